/*
 * Checks the bank file writer against byte layouts built in the test and against the reader.
 * Strings are checked first as three marker bytes, a count byte and UTF-16 little-endian units,
 * capped at 254 units. Whole banks are then compared byte by byte: a 160-byte big-endian header,
 * then a little-endian chunk with the parameter handles, the program names and one record per
 * parameter. Further cases cover out-of-range and non-finite values. Round trips write a bank,
 * read it back through a temporary file and expect the same bytes when the result is written
 * again.
 */
#include <gtest/gtest.h>

#include "files/BankFile.h"
#include "BankFileBytes.h"
#include "params/Params.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace BankFileBytes;
using Vorn::Bank;
using Vorn::numParams;
using Vorn::paramDefs;
using Vorn::Patch;

namespace
{
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

std::uint32_t handleOf (int row)
{
    // The parameter handle is the id text after its first character, parsed as hexadecimal.
    return (std::uint32_t)std::stoul (std::string (paramDefs[row].id + 1), nullptr, 16);
}

bool hasChoices (int row)
{
    // A parameter has choices when its choices text is not empty; its values go into the file as
    // whole numbers, the others as float bits.
    return paramDefs[row].choices[0] != 0;
}

Bytes toBytes (const juce::MemoryBlock& m)
{
    auto* p = static_cast<const std::uint8_t*> (m.getData());
    return Bytes (p, p + m.getSize());
}

Bytes stringBytes (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Uses the writer's own string encoder, so these tests see exactly the bytes a bank file holds
    // for one name.
    Vorn::writeBankString (out, text);
    return toBytes (out.getMemoryBlock());
}

Patch patchOf (const juce::String& name, std::vector<float> values)
{
    Patch p;
    p.name = name;
    p.values = std::move (values);
    // A trim other than 1.0, so the round trips can show that the reader gives 1.0 back instead.
    p.trim = 0.3f; // trims are not part of the file
    return p;
}

std::vector<float> defaults()
{
    std::vector<float> v;
    // One entry per parameter in table order, so index k is parameter k.
    for (int k = 0; k < numParams; ++k)
        v.push_back (paramDefs[k].defaultValue);
    return v;
}

std::int32_t le32At (const Bytes& b, std::size_t at)
{
    // Reads four bytes from `at` as little-endian, the order the chunk uses; callers keep at + 4
    // within the size.
    return (std::int32_t) ((std::uint32_t)b[at] | (std::uint32_t)b[at + 1] << 8 | (std::uint32_t)b[at + 2] << 16 |
                           (std::uint32_t)b[at + 3] << 24);
}

std::int32_t be32At (const Bytes& b, std::size_t at)
{
    // The big-endian counterpart, for the 160-byte header whose fields put the most significant
    // byte first.
    return (std::int32_t) ((std::uint32_t)b[at + 3] | (std::uint32_t)b[at + 2] << 8 | (std::uint32_t)b[at + 1] << 16 |
                           (std::uint32_t)b[at] << 24);
}

// Reads bytes back through a file named `fileName` in a fresh folder.
Bank readBack (const Bytes& bytes, const juce::String& fileName)
{
    // createTempFile only yields an unused path; making it a folder leaves the file name free to
    // choose, and the reader takes the bank name from that name.
    const auto dir = juce::File::createTempFile ("bankwrite");
    dir.createDirectory();
    const auto f = dir.getChildFile (fileName);
    f.replaceWithData (bytes.data(), bytes.size());
    Bank bank;
    juce::String message;
    // A failed read is reported, but the empty bank is still returned and the test goes on with
    // it.
    EXPECT_TRUE (Vorn::readSynthEditBank (f, bank, message)) << message;
    dir.deleteRecursively();
    return bank;
}
} // namespace

//==============================================================================
TEST (BankFileStrings, ShortFormWithUtf16Units)
{
    struct Case
    {
        const char* what;
        juce::String text;
        Bytes expected;
    };
    // Each expected string is the marker FF FE FF, a one-byte count of UTF-16 units, then the
    // units low byte first. The empty text has count 0, each BMP character takes one unit, and
    // U+1F600 becomes the pair D83D DE00, counted as two units.
    const Case cases[] = {
        {"empty", {}, {0xFF, 0xFE, 0xFF, 0}},
        {"ascii", "abc", {0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b', 0, 'c', 0}},
        {"BMP",
         juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac")),
         {0xFF, 0xFE, 0xFF, 2, 0xE9, 0, 0xAC, 0x20}},
        {"above U+FFFF as a surrogate pair",
         juce::String::charToString (0x1F600),
         {0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ (stringBytes (tc.text), tc.expected) << tc.what;
}

TEST (BankFileStrings, CutAt254UnitsWithoutSplittingAPair)
{
    // 300 units are cut to 254: 4 bytes of marker and count, plus 508 bytes of units.
    const auto longName = stringBytes (juce::String::repeatedString ("n", 300));
    ASSERT_EQ (longName.size(), 4u + 2 * 254);
    EXPECT_EQ (longName[3], 254);

    const auto emoji = juce::String::charToString (0x1F600);
    // 252 units plus a pair make exactly 254, so the pair stays; byte 4 + 504 + 1 is the high byte
    // of D83D.
    const auto fits = stringBytes (juce::String::repeatedString ("a", 252) + emoji);
    EXPECT_EQ (fits[3], 254);
    EXPECT_EQ (fits[4 + 2 * 252 + 1], 0xD8);

    // 253 units plus a pair would make 255, so the cut falls before the pair: the pair and the
    // trailing b are both dropped rather than half a pair being kept.
    const auto wouldSplit = stringBytes (juce::String::repeatedString ("a", 253) + emoji + "b");
    EXPECT_EQ (wouldSplit[3], 253);
    EXPECT_EQ (wouldSplit.size(), 4u + 2 * 253);
}

//==============================================================================
TEST (BankFileWrite, ATinyBankMatchesHandBuiltBytes)
{
    auto maxima = std::vector<float>();
    for (int k = 0; k < numParams; ++k)
        maxima.push_back (paramDefs[k].maxValue);

    Bank bank;
    bank.name = "Tiny";
    // Program 0 holds every default and program 1 every maximum, under a name with a surrogate
    // pair, so both value encodings are checked at both ends.
    bank.patches = {patchOf ("A", defaults()), patchOf (juce::String::charToString (0x1F600) + "z", maxima)};

    // Expected, built from the layout: the chunk, then the header around it.
    Bytes chunk;
    // The chunk opens with a fixed word and the parameter count 105, then one handle per parameter
    // and then the program count.
    le32 (chunk, 852174);
    le32 (chunk, 105);
    for (int k = 0; k < numParams; ++k)
        le32 (chunk, handleOf (k));
    le32 (chunk, 2);
    bankString (chunk, {'A'});
    bankString (chunk, {0xD83D, 0xDE00, 'z'});
    // One record per parameter: type 0 for choices or 6 for floats, the value count, one value per
    // program, the word -1 and an empty name string.
    for (int k = 0; k < numParams; ++k)
    {
        const bool choice = hasChoices (k);
        le32 (chunk, choice ? 0u : 6u);
        le32 (chunk, 2);
        for (float v : {paramDefs[k].defaultValue, paramDefs[k].maxValue})
            le32 (chunk, choice ? (std::uint32_t) (std::int32_t)v : floatBits (v));
        le32 (chunk, 0xFFFFFFFFu);
        chunk.insert (chunk.end(), {0xFF, 0xFE, 0xFF, 0x00});
    }
    Bytes expected;
    ascii (expected, "CcnK");
    // The size field counts everything after itself and the magic: 152 header bytes plus the
    // chunk.
    be32 (expected, (std::uint32_t)chunk.size() + 152);
    ascii (expected, "FBCh");
    be32 (expected, 2);
    ascii (expected, "vorn");
    be32 (expected, 1);
    be32 (expected, 2);
    be32 (expected, 1); // current program as passed
    // The zero padding fills the header so that the chunk size field lands at offset 156 and the
    // chunk starts at 160.
    expected.insert (expected.end(), 124, 0);
    be32 (expected, (std::uint32_t)chunk.size());
    expected.insert (expected.end(), chunk.begin(), chunk.end());

    // The second argument becomes the current-program field at offset 28.
    const auto written = toBytes (Vorn::writeSynthEditBank (bank, 1));
    ASSERT_EQ (written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (written[i], expected[i]) << "byte " << i;
}

TEST (BankFileWrite, ValuesAreMadeSafeBeforeConversion)
{
    // Row 26 "LFO 2 Destination" (choices, 0..15, default 4), row 1 "LFO 3 Rate Range"
    // (choices, 0..1), row 4 "Osc 2 Shape" (float, 0..10, default 0.65).
    struct Case
    {
        int row;
        float value;
        std::uint32_t expected;
    };
    // Choice rows are rounded to whole numbers, with halves going to the even one (2.5 to 2, 3.5
    // to 4), and clamped to the range; NaN becomes the default and the infinities become the ends.
    // Float rows keep finite values even outside the range (12.5 stays 12.5), and only NaN and the
    // infinities are replaced.
    const Case cases[] = {
        {26, 2.5f, 2},
        {26, 3.5f, 4},
        {26, 2.4999f, 2},
        {26, 7.0f, 7},
        {26, -3.0f, 0},
        {26, 99.0f, 15},
        {26, 1e30f, 15},
        {26, nanValue, 4},
        {26, infValue, 15},
        {26, -infValue, 0},
        {1, 0.5f, 0},
        {1, 1.5f, 1},
        {4, 12.5f, floatBits (12.5f)},
        {4, -2.0f, floatBits (-2.0f)},
        {4, nanValue, floatBits (0.65f)},
        {4, infValue, floatBits (10.0f)},
        {4, -infValue, floatBits (0.0f)},
    };
    for (const auto& tc : cases)
    {
        auto values = defaults();
        values[(std::size_t)tc.row] = tc.value;
        Bank bank;
        bank.patches = {patchOf ({}, values)};
        const auto b = toBytes (Vorn::writeSynthEditBank (bank, 0));
        // One empty name (4 bytes), then records of 20 bytes: type, count, one value, -1, name.
        const auto at = 160 + 8 + 4 * (std::size_t)numParams + 4 + 4 + 20 * (std::size_t)tc.row;
        EXPECT_EQ (le32At (b, at), hasChoices (tc.row) ? 0 : 6);
        EXPECT_EQ ((std::uint32_t)le32At (b, at + 8), tc.expected) << tc.row << " " << tc.value;
    }
}

TEST (BankFileWrite, APatchWithoutAllValuesWritesDefaultsForTheRest)
{
    Bank bank;
    // Only three values are given; the writer must fill the rest from the parameter table.
    bank.patches = {patchOf ("short", {1.0f, 0.0f, 0.5f})};
    const auto read = readBack (toBytes (Vorn::writeSynthEditBank (bank, 0)), "s.fxb");
    ASSERT_EQ (read.patches.size(), 1u);
    const auto& v = read.patches[0].values;
    EXPECT_EQ (v[0], 1.0f);
    EXPECT_EQ (v[2], 0.5f);
    for (int k = 3; k < numParams; ++k)
        EXPECT_EQ (v[(std::size_t)k], paramDefs[k].defaultValue) << k;
}

TEST (BankFileWrite, ManyPatchesFillHeaderChunkAndRecords)
{
    Bank bank;
    // 128 patches make every record 16 + 512 bytes long, and the names vary in length.
    for (int j = 0; j < 128; ++j)
        bank.patches.push_back (patchOf ("Patch " + juce::String (j), defaults()));
    const auto b = toBytes (Vorn::writeSynthEditBank (bank, 17));

    std::size_t names = 0;
    for (const auto& p : bank.patches)
        names += 4 + 2 * (std::size_t)p.name.length();
    // 432 is the chunk up to the names: 8, plus 4 for each of the 105 handles, plus 4 for the
    // program count.
    EXPECT_EQ (b.size(), 160 + 432 + names + 105 * (16 + 4 * 128));
    // Header offsets: 4 holds the size after the first 8 bytes, 24 the program count, 28 the
    // current program and 156 the chunk size.
    EXPECT_EQ (be32At (b, 4), (std::int32_t)b.size() - 8);
    EXPECT_EQ (be32At (b, 24), 128);
    EXPECT_EQ (be32At (b, 28), 17);
    EXPECT_EQ (be32At (b, 156), (std::int32_t)b.size() - 160);
    EXPECT_EQ (le32At (b, 160 + 8 + 4 * 105), 128);
    std::size_t at = 160 + 432 + names;
    for (int k = 0; k < numParams; ++k)
    {
        // Each record's count is 128, and its -1 word follows the 128 values; the walk must end
        // exactly at the end of the file.
        EXPECT_EQ (le32At (b, at + 4), 128) << k;
        EXPECT_EQ (le32At (b, at + 8 + 4 * 128), -1) << k;
        at += 16 + 4 * 128;
    }
    EXPECT_EQ (at, b.size());
}

TEST (BankFileWrite, AnEmptyBankIsAValidFile)
{
    Bank bank;
    const auto b = toBytes (Vorn::writeSynthEditBank (bank, 0));
    // An empty bank still writes all 105 records, each 16 bytes with a count of zero: 160 + 432 +
    // 1680 = 2272 bytes.
    EXPECT_EQ (b.size(), 160u + 432 + 105 * 16);
    const auto read = readBack (b, "Empty.fxb");
    EXPECT_TRUE (read.patches.empty());
    // The bank name comes from the file name, since the file holds no bank name.
    EXPECT_EQ (read.name, juce::String ("Empty"));
}

//==============================================================================
TEST (BankFileRoundTrip, NamesValuesAndTrimsComeBack)
{
    // A fixed seed keeps the random values, and with them the bytes, the same on every run.
    std::mt19937 rng (1234);
    Bank bank;
    bank.name = "Anything";
    // The names cover plain text, empty text, characters outside ASCII, a surrogate pair and 320
    // ASCII units, which must come back cut to 254.
    const juce::String names[] = {
        "Plain",
        "",
        juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac")),
        juce::String::charToString (0x1F3B9) + " keys",
        juce::String::repeatedString ("Long", 80),
    };
    for (const auto& name : names)
    {
        std::vector<float> v;
        for (int k = 0; k < numParams; ++k)
        {
            std::uniform_real_distribution<float> d (paramDefs[k].minValue, paramDefs[k].maxValue);
            v.push_back (d (rng));
        }
        bank.patches.push_back (patchOf (name, v));
    }

    const auto bytes = toBytes (Vorn::writeSynthEditBank (bank, 3));
    // The bank is renamed after the file here; the identical rewrite at the end shows that neither
    // the name nor the trims reach the file.
    const auto read = readBack (bytes, "Round Trip.fxb");
    EXPECT_EQ (read.name, juce::String ("Round Trip"));
    ASSERT_EQ (read.patches.size(), bank.patches.size());
    for (std::size_t j = 0; j < bank.patches.size(); ++j)
    {
        const auto& in = bank.patches[j];
        const auto& out = read.patches[j];
        EXPECT_EQ (out.name, in.name.substring (0, 254)) << j;
        // Trims are not stored, so every patch reads back with 1.0 instead of the 0.3 that patchOf
        // set.
        EXPECT_EQ (out.trim, 1.0f);
        ASSERT_EQ (out.values.size(), (std::size_t)numParams);
        for (int k = 0; k < numParams; ++k)
        {
            const auto expected =
                hasChoices (k) ? std::nearbyint (in.values[(std::size_t)k]) : in.values[(std::size_t)k];
            EXPECT_EQ (out.values[(std::size_t)k], expected) << j << " " << k;
        }
    }

    // Writing the read bank gives the same bytes again.
    EXPECT_EQ (toBytes (Vorn::writeSynthEditBank (read, 3)), bytes);
}

TEST (BankFileRoundTrip, TheFactoryBank)
{
    const auto& factory = Vorn::factoryBanks().at (0);
    ASSERT_FALSE (factory.patches.empty());
    const auto bytes = toBytes (Vorn::writeSynthEditBank (factory, 0));
    // Offset 24 holds the program count.
    EXPECT_EQ (be32At (bytes, 24), (std::int32_t)factory.patches.size());

    const auto read = readBack (bytes, "Factory Copy.fxb");
    EXPECT_EQ (read.name, juce::String ("Factory Copy"));
    ASSERT_EQ (read.patches.size(), factory.patches.size());
    for (std::size_t j = 0; j < factory.patches.size(); ++j)
    {
        const auto& in = factory.patches[j];
        const auto& out = read.patches[j];
        EXPECT_EQ (out.name, in.name);
        EXPECT_EQ (out.trim, 1.0f);
        ASSERT_EQ (out.values.size(), (std::size_t)numParams);
        for (int k = 0; k < numParams; ++k)
        {
            const auto v = in.values[(std::size_t)k];
            EXPECT_EQ (out.values[(std::size_t)k], hasChoices (k) ? std::nearbyint (v) : v) << j << " " << k;
        }
    }
    // Names, rounded choice values and float bits are all that the file keeps, so writing the read
    // bank gives the same bytes.
    EXPECT_EQ (toBytes (Vorn::writeSynthEditBank (read, 0)), bytes);
}
