/*
 * Feeds the in-memory reader readSynthEditBankData with mutated valid banks, random bytes behind a
 * valid header, forged program and value counts, and any corpus files on disk. Every input goes
 * through checkOutcome. A failure must carry one of five fixed messages or the different-plugin
 * message, and must leave the bank's name and empty patch list unchanged. A success must name the
 * bank after the given name, hold at most maxPrograms patches, and give each patch numParams
 * finite values and a trim of 1. Fixed mt19937 seeds give the same inputs on every run.
 */
#include <gtest/gtest.h>

#include "files/BankFile.h"
#include "BankFileBytes.h"
#include "params/Params.h"

#include <cmath>
#include <random>
#include <string>

// Many mutated and random files through the in-memory reader: each must end in one of the six
// messages with the bank untouched, or in a bank whose patches hold 105 finite values. The
// seeds are fixed, so a failure repeats; the same check replays the committed corpus.

using namespace BankFileBytes;
using Vorn::Bank;
using Vorn::numParams;
using Vorn::paramDefs;

namespace
{
namespace Msg = Vorn::BankFileMessages;

std::uint32_t handleOf (int row)
{
    // Drops the id's first character and parses the rest as hexadecimal, independently of the
    // codec's own handle function.
    return (std::uint32_t)std::stoul (std::string (paramDefs[row].id + 1), nullptr, 16);
}

Bytes seedBank (int numPrograms, std::mt19937& rng)
{
    // Builds a well-formed bank to mutate: all handles in row order, one name per program, and one
    // record per parameter with a value for each program.
    Chunk c;
    for (int k = 0; k < numParams; ++k)
        c.handles.push_back (handleOf (k));
    c.numPrograms = numPrograms;
    for (int j = 0; j < numPrograms; ++j)
        c.names.push_back (Units ((std::size_t) (rng() % 12), (std::uint16_t) ('a' + j % 26)));
    for (int k = 0; k < numParams; ++k)
    {
        Record r;
        // Rows whose choices text is not empty get integer records holding the program index; the
        // others get float records holding the default value.
        r.type = paramDefs[k].choices[0] != 0 ? 0 : 6;
        for (int j = 0; j < numPrograms; ++j)
            r.values.push_back (r.type == 6 ? floatBits (paramDefs[k].defaultValue) : (std::uint32_t)j);
        // Parameter names of 0 to 2 units vary the record lengths that the reader must skip.
        r.nameUnits = (int)(rng() % 3);
        c.records.push_back (r);
    }
    return file (c);
}

// The outcome check every input must pass.
void checkOutcome (const Bytes& input, const std::string& what)
{
    // Static, so the message list is built once and shared by every call.
    static const juce::StringArray fixed{Msg::couldNotRead, Msg::notAChunkBank, Msg::parameterList, Msg::programNames,
                                         Msg::endsEarly};
    Bank bank;
    bank.name = "before";
    juce::String message;
    const bool ok = Vorn::readSynthEditBankData (input.data(), input.size(), "fuzz", bank, message);
    if (!ok)
    {
        // The different-plugin message embeds a count, so only its fixed start and end are
        // checked.
        ASSERT_TRUE (fixed.contains (message) || (message.startsWith ("This bank is for a different plugin (") &&
                                                  message.endsWith (" of 105 Vorn parameters).")))
            << what << ": " << message;
        ASSERT_EQ (bank.name, juce::String ("before")) << what;
        ASSERT_TRUE (bank.patches.empty()) << what;
        return;
    }
    ASSERT_EQ (bank.name, juce::String ("fuzz")) << what;
    // A success must never yield more patches than the reader's bound, whatever count the file
    // claims.
    ASSERT_LE (bank.patches.size(), (std::size_t)Vorn::BankFileLimits::maxPrograms) << what;
    for (const auto& p : bank.patches)
    {
        ASSERT_EQ (p.values.size(), (std::size_t)numParams) << what;
        ASSERT_EQ (p.trim, 1.0f) << what;
        for (auto v : p.values)
            ASSERT_TRUE (std::isfinite (v)) << what;
    }
}

// Values that mutate writes over aligned 32-bit fields: counts at and around bounds the reader
// checks (such as 1024/1025 parameters and 254/255 for name lengths), sign and wrap edges, and the
// float infinities and NaN.
const std::uint32_t interesting32[] = {0u,
                                       1u,
                                       2u,
                                       3u,
                                       6u,
                                       51u,
                                       52u,
                                       105u,
                                       254u,
                                       255u,
                                       1023u,
                                       1024u,
                                       1025u,
                                       4096u,
                                       4097u,
                                       0x7FFFFFFFu,
                                       0x80000000u,
                                       0xFFFFFFFFu,
                                       0xFFFFFFFEu,
                                       0x7F800000u /* +inf */,
                                       0xFF800000u /* -inf */,
                                       0x7FC00000u /* NaN */};

const std::uint8_t edgeBytes[] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};
// 255 switches a name to the long form with a 16-bit length, so 254 and 255 test both sides of
// that switch.
const std::uint8_t edgeLengths[] = {0, 1, 254, 255};

void mutate (Bytes& b, std::mt19937& rng)
{
    // Returns 0 for n == 0, so the modulo never divides by zero.
    const auto pick = [&] (std::size_t n) { return n == 0 ? 0 : (std::size_t) (rng() % n); };
    // Picks one of eight mutation kinds per call; later cases guard their own size preconditions.
    switch (rng() % 8)
    {
    case 0: // flip a bit
        if (!b.empty())
            b[pick (b.size())] ^= (std::uint8_t) (1u << (rng() % 8));
        break;
    case 1: // set a byte to an edge value
        if (!b.empty())
            b[pick (b.size())] = edgeBytes[rng() % std::size (edgeBytes)];
        break;
    case 2: // overwrite an aligned 32-bit field with an edge value
        if (b.size() >= 4)
        {
            // pick (size - 3) leaves 4 bytes from the chosen start; rounding down to a multiple of
            // 4 keeps that, e.g. size 10 gives 0 to 6, which becomes 0 or 4.
            const auto at = pick (b.size() - 3) & ~(std::size_t)3;
            putLe32 (b, at, interesting32[rng() % std::size (interesting32)]);
        }
        break;
    case 3: // truncate
        // pick (size + 1) returns 0 to size, so a truncation may empty the file or keep all of it.
        b.resize (pick (b.size() + 1));
        break;
    case 4: // insert random bytes
    {
        const auto at = pick (b.size() + 1);
        Bytes extra ((std::size_t) (1 + rng() % 16));
        for (auto& x : extra)
            x = (std::uint8_t)rng();
        b.insert (b.begin() + (std::ptrdiff_t)at, extra.begin(), extra.end());
        break;
    }
    case 5: // erase a range
        if (!b.empty())
        {
            const auto at = pick (b.size());
            // The length is clipped to the bytes after at, so the erase never runs past the end.
            const auto n = std::min (b.size() - at, (std::size_t) (1 + rng() % 64));
            b.erase (b.begin() + (std::ptrdiff_t)at, b.begin() + (std::ptrdiff_t) (at + n));
        }
        break;
    case 6: // duplicate a range somewhere else
        if (b.size() > 8)
        {
            const auto from = pick (b.size());
            const auto n = std::min (b.size() - from, (std::size_t) (1 + rng() % 256));
            // The piece is copied out first because inserting into b invalidates iterators into
            // it.
            const Bytes piece (b.begin() + (std::ptrdiff_t)from, b.begin() + (std::ptrdiff_t) (from + n));
            const auto at = pick (b.size() + 1);
            b.insert (b.begin() + (std::ptrdiff_t)at, piece.begin(), piece.end());
        }
        break;
    default: // a name marker with an edge length byte
        if (b.size() >= 4)
        {
            // at is at most size - 4, so the four writes stay in range.
            const auto at = pick (b.size() - 3);
            b[at] = 0xFF;
            b[at + 1] = 0xFE;
            b[at + 2] = 0xFF;
            b[at + 3] = edgeLengths[rng() % std::size (edgeLengths)];
        }
        break;
    }
}
} // namespace

TEST (BankFileFuzz, MutatedValidBanks)
{
    std::mt19937 rng (20240611);
    std::vector<Bytes> seeds;
    for (int p : {0, 1, 3, 8})
        seeds.push_back (seedBank (p, rng));

    for (int i = 0; i < 20000; ++i)
    {
        // Seeds are taken in turn, so the 0-, 1-, 3- and 8-program banks each get a quarter of the
        // mutations.
        auto b = seeds[(std::size_t)i % seeds.size()];
        const int rounds = 1 + (int)(rng() % 6);
        for (int m = 0; m < rounds; ++m)
            mutate (b, rng);
        checkOutcome (b, "mutation " + std::to_string (i));
        // ASSERTs inside checkOutcome return only from that helper, so the loop checks for a fatal
        // failure and stops at the first failing input.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST (BankFileFuzz, RandomBytesBehindAValidHeader)
{
    std::mt19937 rng (77);
    for (int i = 0; i < 5000; ++i)
    {
        Bytes b;
        // A valid header with chunk size 0; the random bytes take the place of the chunk, starting
        // with the tag at 160 and the parameter count at 164.
        header (b, 0, 0, 0);
        const auto n = (std::size_t) (rng() % 2048);
        for (std::size_t k = 0; k < n; ++k)
            b.push_back ((std::uint8_t)rng());
        // Keep the parameter count plausible half of the time so the deeper steps are reached.
        if (b.size() >= 168 && (i & 1) != 0)
            putLe32 (b, 164, (std::uint32_t) (1 + rng() % 120));
        checkOutcome (b, "random " + std::to_string (i));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST (BankFileFuzz, ForgedCountsDoNotAskForMemoryOrTime)
{
    // Names of zero length for as many programs as the bound allows, and records that claim
    // huge value counts: each read ends quickly with a message or a bank.
    std::mt19937 rng (5);
    // At the bound, one past it, and a count far beyond it.
    for (std::int32_t p : {Vorn::BankFileLimits::maxPrograms, Vorn::BankFileLimits::maxPrograms + 1, 1 << 30})
    {
        Chunk c;
        for (int k = 0; k < numParams; ++k)
            c.handles.push_back (handleOf (k));
        c.numPrograms = p;
        // Names are written only up to the bound, so even a claim of 2^30 programs keeps the file
        // small.
        for (int j = 0; j < std::min (p, Vorn::BankFileLimits::maxPrograms); ++j)
            c.names.push_back ({});
        for (int k = 0; k < numParams; ++k)
            c.records.push_back (floats ({1.0f}));
        checkOutcome (file (c), "programs " + std::to_string (p));
    }
    (void)rng;
}

TEST (BankFileFuzz, CommittedCorpusReplays)
{
    const auto dir = juce::File (VORN_CORPUS_DIR).getChildFile ("bank_file");
    // Skips rather than fails when the corpus folder is absent.
    if (!dir.isDirectory())
        GTEST_SKIP() << "no corpus at " << dir.getFullPathName();
    int count = 0;
    // Reads only the files directly inside the folder, without recursing.
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
    {
        juce::MemoryBlock m;
        ASSERT_TRUE (entry.getFile().loadFileAsData (m));
        auto* p = static_cast<const std::uint8_t*> (m.getData());
        checkOutcome (Bytes (p, p + m.getSize()), entry.getFile().getFileName().toStdString());
        ++count;
    }
    // An existing but empty corpus folder fails here.
    EXPECT_GT (count, 0);
}
