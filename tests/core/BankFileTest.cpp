/*
 * Tests the SynthEdit bank reader against files built byte by byte with BankFileBytes. It covers
 * names and per-parameter records, matching records to rows by handle, the value-count and
 * value-type rules, UTF-16 names, the exact failure messages, and file-size limits. readBytes
 * starts every read from a sentinel bank and checks it is unchanged whenever the read fails, so
 * each failing case also checks that the bank is untouched. Offsets come from the fixed layout
 * (160-byte header, tag, parameter count, handles, program count, names, records) or from
 * recordOffset, which builds a partial file and takes its size.
 */
#include <gtest/gtest.h>

#include "files/BankFile.h"
#include "BankFileBytes.h"
#include "params/Params.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

using namespace BankFileBytes;
using Vorn::Bank;
using Vorn::numParams;
using Vorn::paramDefs;
using Vorn::Patch;

namespace
{
namespace Msg = Vorn::BankFileMessages;

// The handle of a row, parsed here from its id independently of the codec.
std::uint32_t handleOf (int row)
{
    return (std::uint32_t)std::stoul (std::string (paramDefs[row].id + 1), nullptr, 16);
}

std::vector<std::uint32_t> allHandles()
{
    std::vector<std::uint32_t> h;
    for (int k = 0; k < numParams; ++k)
        h.push_back (handleOf (k));
    return h;
}

bool isKnownHandle (std::uint32_t h)
{
    for (int k = 0; k < numParams; ++k)
        if (handleOf (k) == h)
            return true;
    return false;
}

// A handle that no parameter has.
std::uint32_t unknownHandle (int i)
{
    auto h = 0xDEAD0000u + (std::uint32_t)i;
    // The test fails if the made-up handle clashes with a real parameter's handle.
    EXPECT_FALSE (isKnownHandle (h));
    return h;
}

// A chunk with all 105 handles, the given names and, per parameter, a float record holding
// value(program, row) for every program.
template <typename ValueFn> Chunk fullChunk (const std::vector<std::string>& names, ValueFn value)
{
    // Handle k goes with record k, and the program count is the number of names given.
    Chunk c;
    c.handles = allHandles();
    c.numPrograms = (std::int32_t)names.size();
    for (const auto& n : names)
        c.names.push_back (asciiUnits (n));
    for (int k = 0; k < numParams; ++k)
    {
        std::vector<float> v;
        for (int j = 0; j < c.numPrograms; ++j)
            v.push_back (value (j, k));
        c.records.push_back (floats (v));
    }
    return c;
}

Chunk defaultsChunk (const std::vector<std::string>& names)
{
    return fullChunk (names, [] (int, int k) { return paramDefs[k].defaultValue; });
}

// A bank that a failed read must leave exactly as it was.
Bank sentinelBank()
{
    // Its values (1.25, trim 0.5) differ from anything a successful read produces, so any change
    // is visible.
    Bank b;
    b.name = "Untouched";
    Patch p;
    p.name = "Keep me";
    p.values.assign ((std::size_t)numParams, 1.25f);
    p.trim = 0.5f;
    b.patches.push_back (p);
    return b;
}

void expectSentinel (const Bank& b)
{
    ASSERT_EQ (b.name, juce::String ("Untouched"));
    ASSERT_EQ (b.patches.size(), 1u);
    EXPECT_EQ (b.patches[0].name, juce::String ("Keep me"));
    EXPECT_EQ (b.patches[0].values, std::vector<float> ((std::size_t)numParams, 1.25f));
    EXPECT_EQ (b.patches[0].trim, 0.5f);
}

struct ReadResult
{
    bool ok;
    juce::String message;
    Bank bank;
};

ReadResult readBytes (const Bytes& bytes, const juce::String& name = "Mem")
{
    // The name passed in, "Mem" by default, becomes the bank's name on success.
    ReadResult r{false, {}, sentinelBank()};
    r.ok = Vorn::readSynthEditBankData (bytes.data(), bytes.size(), name, r.bank, r.message);
    if (!r.ok)
        expectSentinel (r.bank);
    return r;
}

ReadResult readOk (const Bytes& bytes)
{
    auto r = readBytes (bytes);
    EXPECT_TRUE (r.ok) << r.message;
    return r;
}

// Offset of record k's first byte in a file built from `c`.
std::size_t recordOffset (const Chunk& c, std::size_t k)
{
    // Keeps only the first k records; the size of the file built from that is where record k
    // starts, because nothing follows the records.
    auto partial = c;
    partial.records.resize (k);
    return file (partial).size();
}
} // namespace

//==============================================================================
TEST (BankFileHandles, AreTheIdsReadAsHexadecimal)
{
    // Pins a few handles to literal values, then checks every row against the test's own parser.
    EXPECT_EQ (Vorn::paramHandle (0), 0x00002FBBu);
    EXPECT_EQ (Vorn::paramHandle (1), 0x49A917D3u);
    EXPECT_EQ (Vorn::paramHandle (24), 0x00000000u);
    EXPECT_EQ (Vorn::paramHandle (104), 0x07DB8C61u);
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (Vorn::paramHandle (k), handleOf (k)) << k;
}

//==============================================================================
// Reading hand-built files

TEST (BankFileRead, ParsesAHandBuiltBank)
{
    // k * 0.01 + j gives every row and program a distinct value, so a misplaced value fails.
    const auto c = fullChunk ({"First", "Second", "Third"}, [] (int j, int k) { return (float)k * 0.01f + (float)j; });
    const auto r = readOk (file (c));
    EXPECT_EQ (r.bank.name, juce::String ("Mem"));
    ASSERT_EQ (r.bank.patches.size(), 3u);
    const char* names[] = {"First", "Second", "Third"};
    for (int j = 0; j < 3; ++j)
    {
        const auto& p = r.bank.patches[(std::size_t)j];
        EXPECT_EQ (p.name, juce::String (names[j]));
        EXPECT_EQ (p.trim, 1.0f);
        ASSERT_EQ (p.values.size(), (std::size_t)numParams);
        for (int k = 0; k < numParams; ++k)
            EXPECT_EQ (p.values[(std::size_t)k], (float)k * 0.01f + (float)j);
    }
}

TEST (BankFileRead, OnlyTheTwoMagicsOfTheHeaderAreExamined)
{
    const auto c = defaultsChunk ({"A", "B"});
    const auto chunk = chunkBytes (c);
    Bytes b;
    // Wrong chunk size, 77 programs, current -3, another plugin id and other versions; only the
    // two magics are right.
    header (b, 12345, 77, -3, "CcnK", "FBCh", "xyzw", 99, 42);
    b.insert (b.end(), chunk.begin(), chunk.end());
    // Offset 23 is the last byte of the plugin version field and offset 40 lies in the 124
    // reserved bytes.
    b[20 + 3] = 0xFF; // nonsense in the reserved area and sizes
    b[40] = 0x55;
    // Offset 160 is the first chunk field, the tag.
    putLe32 (b, 160, 0xBADC0DE); // the chunk tag is not examined either
    const auto r = readOk (b);
    // The patch count comes from the chunk's two names, not from the header's 77.
    EXPECT_EQ (r.bank.patches.size(), 2u);
}

TEST (BankFileRead, ValueCountsPerRecord)
{
    // Row 2 ("Osc 1 Tune", float) gets the record under test; P = 3.
    struct Case
    {
        const char* what;
        std::vector<float> values;
        std::vector<float> expected;
    };
    // With P = 3 programs: C = P gives one value each, C = 1 repeats it, C = 0 gives zeros, and
    // any other C uses the last value, e.g. {0.4, 0.9} gives 0.9 for all three.
    const Case cases[] = {
        {"C = P: one value per program", {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
        {"C = 1: one value for all", {0.7f}, {0.7f, 0.7f, 0.7f}},
        {"C = 0: all zero", {}, {0.0f, 0.0f, 0.0f}},
        {"C = 2: the last value for all", {0.4f, 0.9f}, {0.9f, 0.9f, 0.9f}},
        {"C = 5: the last value for all", {1, 2, 3, 4, 0.25f}, {0.25f, 0.25f, 0.25f}},
    };
    for (const auto& tc : cases)
    {
        auto c = defaultsChunk ({"a", "b", "c"});
        // Only the record changes; handle 2 stays in place, so the values still land on row 2.
        c.records[2] = floats (tc.values);
        const auto r = readOk (file (c));
        ASSERT_EQ (r.bank.patches.size(), 3u) << tc.what;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ (r.bank.patches[(std::size_t)j].values[2], tc.expected[(std::size_t)j]) << tc.what;
    }
}

TEST (BankFileRead, ValueTypes)
{
    auto c = defaultsChunk ({"one"});
    c.records[4] = floats ({0.65f});     // type 6: float bits
    c.records[26] = ints ({3}, 0);       // type 0: integer
    c.records[27] = ints ({7}, 2);       // any other type: integer too
    // -4 is stored as its two's-complement bits, and type 0x7FFF, like any type other than 6, is
    // read as a signed integer.
    c.records[12] = ints ({-4}, 0x7FFF); // negative integers stay negative
    const auto r = readOk (file (c));
    const auto& v = r.bank.patches[0].values;
    EXPECT_EQ (v[4], 0.65f);
    EXPECT_EQ (v[26], 3.0f);
    EXPECT_EQ (v[27], 7.0f);
    EXPECT_EQ (v[12], -4.0f);
}

// Finite values outside a row's range pass through; NaN becomes the default, +inf the maximum and
// -inf the minimum.
TEST (BankFileRead, ValuesOutsideTheRangeAreKeptButNonFiniteOnesAreReplaced)
{
    auto c = defaultsChunk ({"one", "two"});
    c.records[7] = floats ({123.5f, -7.0f});
    c.records[6] = floats ({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()});
    c.records[8] = floats ({std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()});
    // A single NaN with C = 1 is replaced for both programs.
    c.records[9] = floats ({std::numeric_limits<float>::quiet_NaN()}); // C = 1
    const auto r = readOk (file (c));
    for (int j = 0; j < 2; ++j)
    {
        const auto& v = r.bank.patches[(std::size_t)j].values;
        EXPECT_EQ (v[7], j == 0 ? 123.5f : -7.0f);
        EXPECT_EQ (v[6], paramDefs[6].defaultValue);
        EXPECT_EQ (v[8], j == 0 ? paramDefs[8].maxValue : paramDefs[8].minValue);
        EXPECT_EQ (v[9], paramDefs[9].defaultValue);
    }
}

TEST (BankFileRead, ALaterRecordWithTheSameHandleWins)
{
    auto c = defaultsChunk ({"one"});
    // An extra handle for row 13 is appended with its own record after the original one.
    c.handles.push_back (handleOf (13));
    c.records.push_back (floats ({9.5f}));
    c.records[13] = floats ({1.5f});
    EXPECT_EQ (readOk (file (c)).bank.patches[0].values[13], 9.5f);
}

TEST (BankFileRead, RecordsAreMatchedByHandleNotPosition)
{
    // Handles in reverse order plus records of unknown handles in between.
    Chunk c;
    c.numPrograms = 1;
    c.names = {asciiUnits ("rev")};
    // Handles run from row 104 down to 0; every tenth row (100, 90, … 0) is followed by a record
    // of an unknown handle holding -1000, which must be ignored.
    for (int k = numParams - 1; k >= 0; --k)
    {
        c.handles.push_back (handleOf (k));
        c.records.push_back (floats ({(float)k}));
        if (k % 10 == 0)
        {
            c.handles.push_back (unknownHandle (k));
            c.records.push_back (floats ({-1000.0f}));
        }
    }
    const auto r = readOk (file (c));
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (r.bank.patches[0].values[(std::size_t)k], (float)k);
}

TEST (BankFileRead, NoProgramsWhenTheCountIsZeroOrNegative)
{
    // Includes INT32_MIN, whose negation would overflow.
    for (std::int32_t p : {0, -1, -100000, std::numeric_limits<std::int32_t>::min()})
    {
        auto c = defaultsChunk ({});
        c.numPrograms = p;
        const auto r = readOk (file (c));
        EXPECT_TRUE (r.bank.patches.empty()) << p;
    }
}

TEST (BankFileRead, FiftyTwoKnownHandlesAreEnough)
{
    auto c = fullChunk ({"x", "y"}, [] (int, int k) { return paramDefs[k].minValue; });
    // Rows 52 to 104 get unknown handles, so 52 of 105 are known; the messages section shows 51 is
    // refused.
    for (int k = 52; k < numParams; ++k)
        c.handles[(std::size_t)k] = unknownHandle (k);
    const auto r = readOk (file (c));
    for (const auto& p : r.bank.patches)
        for (int k = 0; k < numParams; ++k)
            EXPECT_EQ (p.values[(std::size_t)k], k < 52 ? paramDefs[k].minValue : paramDefs[k].defaultValue) << k;
}

TEST (BankFileRead, MaximumParameterCountIsAccepted)
{
    auto c = defaultsChunk ({"big"});
    // Grows the list to 1024 handles with empty integer records; 1025 is refused in the messages
    // section.
    for (int i = numParams; i < 1024; ++i)
    {
        c.handles.push_back (unknownHandle (i));
        c.records.push_back (ints ({}));
    }
    ASSERT_EQ (c.handles.size(), 1024u);
    EXPECT_EQ (readOk (file (c)).bank.patches.size(), 1u);
}

TEST (BankFileRead, LongNamesAndTheShortFormWithLength255)
{
    auto c = defaultsChunk ({"short"});
    c.numPrograms = 3;
    // 300 units exceed 254, so bankString writes the long form.
    c.names.push_back (Units (300, (std::uint16_t)'L')); // long form, 300 units
    // 255 in the short length byte announces the long form, so a 255-unit name must use it too.
    c.names.push_back (Units (255, (std::uint16_t)'M')); // 255 needs the long form too
    const auto b = file (c);
    const auto r = readOk (b);
    ASSERT_EQ (r.bank.patches.size(), 3u);
    EXPECT_EQ (r.bank.patches[1].name, juce::String::repeatedString ("L", 300));
    EXPECT_EQ (r.bank.patches[2].name, juce::String::repeatedString ("M", 255));

    // A short name written with the long form reads the same.
    Bytes n;
    // The long form with a 16-bit length of 2.
    bankString (n, asciiUnits ("hi"), true);
    Chunk d = defaultsChunk ({});
    d.numPrograms = 1;
    auto f = file (d);
    const auto at = recordOffset (d, 0);
    // d has no names, so record 0 starts where the names end, and the name is inserted there.
    f.insert (f.begin() + (std::ptrdiff_t)at, n.begin(), n.end());
    EXPECT_EQ (readOk (f).bank.patches[0].name, juce::String ("hi"));
}

TEST (BankFileRead, Utf16NamesWithSurrogates)
{
    struct Case
    {
        const char* what;
        Units units;
        std::vector<juce::juce_wchar> expected;
    };
    // A high–low pair combines into one code point (0x1F600); lone or unpaired surrogates are kept
    // as they are; a zero unit ends the name.
    const Case cases[] = {
        {"pair", {'A', 0xD83D, 0xDE00, 'B'}, {'A', 0x1F600, 'B'}},
        {"lone high at the end", {'A', 0xD83D}, {'A', 0xD83D}},
        {"lone low", {0xDE00, 'x'}, {0xDE00, 'x'}},
        {"high then non-low", {0xD800, 'y'}, {0xD800, 'y'}},
        {"latin-1 and BMP", {0xE9, 0x20AC}, {0xE9, 0x20AC}},
        {"zero ends the name", {'a', 'b', 0, 'c'}, {'a', 'b'}},
    };
    for (const auto& tc : cases)
    {
        auto c = defaultsChunk ({"first", "after"});
        c.names[0] = tc.units;
        const auto r = readOk (file (c));
        ASSERT_EQ (r.bank.patches.size(), 2u) << tc.what;
        const auto& name = r.bank.patches[0].name;
        std::vector<juce::juce_wchar> got;
        // Walks the result by code point, so a combined pair shows up as one entry.
        for (auto p = name.getCharPointer(); !p.isEmpty();)
            got.push_back (p.getAndAdvance());
        EXPECT_EQ (got, tc.expected) << tc.what;
        // The next name starts right after the L units.
        EXPECT_EQ (r.bank.patches[1].name, juce::String ("after")) << tc.what;
    }
}

TEST (BankFileRead, TrailingBytesAndATruncatedLastParameterNameAreFine)
{
    auto c = defaultsChunk ({"t"});
    auto withTail = file (c);
    // 1000 bytes after the last record are ignored.
    withTail.insert (withTail.end(), 1000, 0xAB);
    EXPECT_TRUE (readOk (withTail).ok);

    c.records.back().nameUnits = 40;
    auto cut = file (c);
    // 40 units are 80 bytes of text; cutting 50 ends inside it, and a short last parameter name is
    // tolerated.
    cut.resize (cut.size() - 50); // inside the last record's 80-byte name
    EXPECT_TRUE (readOk (cut).ok);
}

TEST (BankFileRead, BankTakesTheFileNameWithoutExtension)
{
    // Uses a temporary folder so "Pads.fxb" has a known name; readSynthEditBank names the bank
    // after the file without its extension.
    const auto dir = juce::File::createTempFile ("bankdir");
    ASSERT_TRUE (dir.createDirectory());
    const auto f = dir.getChildFile ("Pads.fxb");
    const auto b = file (defaultsChunk ({"p"}));
    ASSERT_TRUE (f.replaceWithData (b.data(), b.size()));
    Bank bank;
    juce::String message;
    EXPECT_TRUE (Vorn::readSynthEditBank (f, bank, message)) << message;
    EXPECT_EQ (bank.name, juce::String ("Pads"));
    dir.deleteRecursively();
}

//==============================================================================
// The six messages, each from its own malformed file

namespace
{
// Header, tag and parameter count take 168 bytes; the rest, up to totalSize, is zeros.
Bytes withParameterCount (std::int32_t n, std::size_t totalSize)
{
    Bytes b;
    header (b, 0, 0, 0);
    le32 (b, 852174);
    le32 (b, (std::uint32_t)n);
    b.resize (totalSize, 0);
    return b;
}

// A default bank whose byte at offset `at` onward is replaced by `patch`.
Bytes patched (const Chunk& c, std::size_t at, const Bytes& patch)
{
    auto b = file (c);
    std::copy (patch.begin(), patch.end(), b.begin() + (std::ptrdiff_t)at);
    return b;
}

std::size_t firstNameOffset()
{
    // 160 header bytes, 8 for tag and parameter count, 4 per handle and 4 for the program count:
    // 592 for 105 parameters.
    return 160 + 8 + 4 * (std::size_t)numParams + 4;
}

struct MessageCase
{
    const char* what;
    Bytes bytes;
    juce::String message;
};

std::vector<MessageCase> messageCases()
{
    std::vector<MessageCase> cases;
    const auto good = file (defaultsChunk ({"a", "b"}));

    cases.push_back ({"empty", {}, Msg::couldNotRead});
    // Files shorter than 172 bytes are refused as unreadable, before either magic is examined.
    cases.push_back ({"171 bytes", Bytes (good.begin(), good.begin() + 171), Msg::couldNotRead});

    auto badChunkMagic = good;
    // A lower-case first byte breaks the chunk magic.
    badChunkMagic[0] = 'c';
    cases.push_back ({"chunk magic", badChunkMagic, Msg::notAChunkBank});
    auto badBankMagic = good;
    std::memcpy (badBankMagic.data() + 8, "FxBk", 4);
    cases.push_back ({"bank magic", badBankMagic, Msg::notAChunkBank});

    cases.push_back ({"N = 0 at 172 bytes", withParameterCount (0, 172), Msg::parameterList});
    cases.push_back ({"N = -1", withParameterCount (-1, 4000), Msg::parameterList});
    cases.push_back ({"N = 1025", withParameterCount (1025, 8000), Msg::parameterList});
    // 10 handles end at 208, and 4 more bytes are required after them, so 211 bytes are one short.
    cases.push_back ({"short handle list", withParameterCount (10, 172 + 4 * 10 - 1), Msg::parameterList});

    // The third marker byte is 0xFE instead of 0xFF.
    Bytes badMarker{0xFF, 0xFE, 0xFE, 1};
    cases.push_back (
        {"bad name marker", patched (defaultsChunk ({"a", "b"}), firstNameOffset(), badMarker), Msg::programNames});
    {
        // P = 2 but only one name and no records: fewer than 4 bytes for the second name.
        Chunk c = defaultsChunk ({"a"});
        c.numPrograms = 2;
        c.records.clear();
        auto b = file (c);
        // A single byte is left where the second name's 3-byte marker and length should be.
        b.push_back (0xFF);
        cases.push_back ({"name with fewer than 4 bytes left", b, Msg::programNames});
    }
    {
        Chunk c = defaultsChunk ({});
        // A program count over the bound is refused as damaged names even with no names present.
        c.numPrograms = Vorn::BankFileLimits::maxPrograms + 1;
        cases.push_back ({"too many programs", file (c), Msg::programNames});
    }
    {
        Chunk c = defaultsChunk ({});
        c.numPrograms = 1;
        c.records.clear();
        auto b = file (c);
        bankString (b, asciiUnits ("abcdef"));
        // A 6-unit name needs 12 bytes of text; removing one leaves it short.
        b.resize (b.size() - 1);
        cases.push_back ({"name text past the end", b, Msg::endsEarly});
    }
    {
        Chunk c = defaultsChunk ({});
        c.numPrograms = 1;
        c.records.clear();
        auto b = file (c);
        marker (b);
        u8 (b, 255);
        // Length 255 announces a 16-bit length, but only one of its two bytes follows.
        u8 (b, 3); // only one byte of the long length
        cases.push_back ({"long length past the end", b, Msg::endsEarly});
    }
    {
        auto c = defaultsChunk ({"a", "b"});
        // The count field is written as -1 in place of the real value count.
        c.records[5].countOverride = -1;
        cases.push_back ({"negative value count", file (c), Msg::endsEarly});
    }
    {
        auto c = defaultsChunk ({"a", "b"});
        // INT32_MAX values could never fit in the file.
        c.records[5].countOverride = std::numeric_limits<std::int32_t>::max();
        cases.push_back ({"huge value count", file (c), Msg::endsEarly});
    }
    {
        auto c = defaultsChunk ({"a", "b"});
        auto b = file (c);
        // Type and count take 8 bytes, so 7 leaves the count incomplete.
        b.resize (recordOffset (c, numParams - 1) + 7); // the last record lacks its count
        cases.push_back ({"record header past the end", b, Msg::endsEarly});
    }
    {
        auto c = defaultsChunk ({"a", "b"});
        auto b = file (c);
        // Type, count, two values and the -1 take 20 bytes, so 23 leaves only 3 of the name's
        // marker and length bytes.
        b.resize (recordOffset (c, numParams - 1) + 8 + 8 + 7); // one trailing byte short
        cases.push_back ({"record trailer past the end", b, Msg::endsEarly});
    }
    {
        // A parameter name length of 200 units with no name text: the skip passes the two
        // records after it and the end of the file.
        const auto c = defaultsChunk ({"a"});
        auto b = file (c);
        // With P = 1 the record's fixed fields take 16 bytes and the marker 3, so this is the
        // length byte. 200 units ask to skip 400 bytes, but the two records after it are only 20
        // bytes each.
        b[recordOffset (c, numParams - 3) + 4 + 4 + 4 + 4 + 3] = 200;
        cases.push_back ({"parameter name skips past the end", b, Msg::endsEarly});
    }
    {
        auto c = defaultsChunk ({"a"});
        // One fewer known handle than the 52 accepted above.
        for (int k = 51; k < numParams; ++k)
            c.handles[(std::size_t)k] = unknownHandle (k);
        cases.push_back (
            {"51 known handles", file (c), "This bank is for a different plugin (51 of 105 Vorn parameters)."});
    }
    {
        // No programs and one unknown handle: 0 of 105 known.
        Chunk c;
        c.handles = {unknownHandle (1)};
        c.records = {floats ({})};
        cases.push_back (
            {"a foreign bank", file (c), "This bank is for a different plugin (0 of 105 Vorn parameters)."});
    }
    return cases;
}
} // namespace

TEST (BankFileMessagesTest, EachMalformedFileGivesItsMessageAndLeavesTheBankUntouched)
{
    for (const auto& tc : messageCases())
    {
        // readBytes checks the sentinel bank whenever the read fails.
        const auto r = readBytes (tc.bytes);
        EXPECT_FALSE (r.ok) << tc.what;
        EXPECT_EQ (r.message, tc.message) << tc.what;
    }
}

TEST (BankFileMessagesTest, TheMessageTextsAreExact)
{
    EXPECT_STREQ (Msg::couldNotRead, "Could not read the file.");
    EXPECT_STREQ (Msg::notAChunkBank, "This is not a SynthEdit chunk bank.");
    EXPECT_STREQ (Msg::parameterList, "The bank's parameter list is damaged.");
    EXPECT_STREQ (Msg::programNames, "The bank's program names are damaged.");
    EXPECT_STREQ (Msg::endsEarly, "The bank ends early.");
    // The count is formatted into the message text.
    EXPECT_EQ (Msg::differentPlugin (7),
               juce::String ("This bank is for a different plugin (7 of 105 Vorn parameters)."));
}

TEST (BankFileMessagesTest, FilesThatCannotBeReadWhole)
{
    const auto dir = juce::File::createTempFile ("bankfiles");
    ASSERT_TRUE (dir.createDirectory());

    const auto expectCouldNotRead = [] (const juce::File& f, const char* what)
    {
        auto bank = sentinelBank();
        juce::String message;
        EXPECT_FALSE (Vorn::readSynthEditBank (f, bank, message)) << what;
        EXPECT_EQ (message, juce::String (Msg::couldNotRead)) << what;
        expectSentinel (bank);
    };

    expectCouldNotRead (dir.getChildFile ("missing.fxb"), "missing");
    // A folder path must also give couldNotRead.
    expectCouldNotRead (dir, "a folder");

    const auto empty = dir.getChildFile ("empty.fxb");
    ASSERT_TRUE (empty.create());
    expectCouldNotRead (empty, "empty");

    // A file over the size bound is refused before anything is read (a sparse file).
    const auto huge = dir.getChildFile ("huge.fxb");
    const auto good = file (defaultsChunk ({"a"}));
    ASSERT_TRUE (huge.replaceWithData (good.data(), good.size()));
    // Growing the file past maxFileBytes pads it with zero bytes; the read must refuse it by its
    // size.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(),
                                  (std::uintmax_t)Vorn::BankFileLimits::maxFileBytes + 1);
    expectCouldNotRead (huge, "over the size bound");

    // Exactly at the bound it is read (trailing bytes are ignored).
    std::filesystem::resize_file (huge.getFullPathName().toStdString(),
                                  (std::uintmax_t)Vorn::BankFileLimits::maxFileBytes);
    Bank bank;
    juce::String message;
    EXPECT_TRUE (Vorn::readSynthEditBank (huge, bank, message)) << message;

    dir.deleteRecursively();
}

TEST (BankFileMessagesTest, TruncationAtEveryOffsetNeverCrashes)
{
    auto c = fullChunk ({"one", "two", "three"}, [] (int j, int k) { return (float)(j + k); });
    // A 300-unit name makes the truncation walk through a long-form name too.
    c.names[1] = Units (300, (std::uint16_t)'z');
    c.records.back().nameUnits = 3;
    const auto whole = file (c);
    // The last record's 3-unit name takes the final 6 bytes; from there on, a cut only shortens
    // that name, which is tolerated.
    const auto lastName = whole.size() - 6;

    const juce::StringArray fixed{Msg::couldNotRead, Msg::notAChunkBank, Msg::parameterList, Msg::programNames,
                                  Msg::endsEarly};
    // The same 592 as firstNameOffset: names start right after the handles and the program count.
    const auto handlesEnd = 160 + 8 + 4 * (std::size_t)numParams + 4;
    const auto recordsStart = recordOffset (c, 0);
    for (std::size_t n = 0; n <= whole.size(); ++n)
    {
        const Bytes cut (whole.begin(), whole.begin() + (std::ptrdiff_t)n);
        const auto r = readBytes (cut);
        if (n >= lastName)
        {
            ASSERT_TRUE (r.ok) << n << ": " << r.message;
            ASSERT_EQ (r.bank.patches.size(), 3u);
            continue;
        }
        ASSERT_FALSE (r.ok) << n;
        ASSERT_TRUE (fixed.contains (r.message)) << n << ": " << r.message;
        // Below 172 bytes the file is unreadable; up to the end of the handle list and program
        // count the parameter list is damaged; from the first record on it ends early. Inside the
        // names, a cut may give programNames or endsEarly, depending on where it lands.
        const auto* expected = n < 172             ? Msg::couldNotRead
                               : n < handlesEnd    ? Msg::parameterList
                               : n >= recordsStart ? Msg::endsEarly
                                                   : nullptr; // inside the names: either of two
        if (expected != nullptr)
        {
            ASSERT_EQ (r.message, juce::String (expected)) << n;
        }
    }
}
