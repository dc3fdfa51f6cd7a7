/*
 * Checks the bank loader and the factory bank built from the embedded texts. The loader turns a
 * patch text of comma-separated lines, plus an optional text of one trim per line, into a named
 * Bank of patches. The helpers at the top call readBankTexts with the bank name "Test" and either
 * a trims text or a null pointer of size zero. Each test then inspects the patches' names, their
 * numParams values and their trims. readBankNumber is tested on its own, and the factory tests
 * compare the list from factoryBanks with the parameter table and with a fresh read of the same
 * embedded texts.
 */
#include "files/Banks.h"
#include "params/Params.h"
#include "VornAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace
{

using Vorn::Bank;
using Vorn::numParams;
using Vorn::paramDefs;

// Passes each text as a pointer and a byte count rather than as a terminated string, so bytes
// after a zero byte still reach the loader.
Bank readTexts (const std::string& factory, const std::string& trims)
{
    return Vorn::readBankTexts ("Test", factory.data(), factory.size(), trims.data(), trims.size());
}

Bank readWithoutTrims (const std::string& factory)
{
    // A null trims pointer with size zero means there is no trims text, and the tests then expect
    // a trim of 1 for every patch.
    return Vorn::readBankTexts ("Test", factory.data(), factory.size(), nullptr, 0);
}

// Requires exactly numParams values, and that each value from firstParam on equals its parameter's
// default, which is what the loader must give for fields a line leaves out. The size check is an
// ASSERT, which returns from the helper on failure, so the loop never indexes past a short vector.
void expectDefaultsFrom (const Vorn::Patch& patch, int firstParam)
{
    ASSERT_EQ ((int) patch.values.size(), numParams);

    for (int p = firstParam; p < numParams; ++p)
        EXPECT_EQ (patch.values[(size_t) p], paramDefs[p].defaultValue) << paramDefs[p].name;
}

TEST (BankLoader, LineWithOnlyANameTakesEveryDefault)
{
    // A line holding only a name, with no comma, still yields one patch with every default and
    // trim 1.
    const auto bank = readWithoutTrims ("Solo\n");
    ASSERT_EQ (bank.patches.size(), 1u);
    EXPECT_EQ (bank.name, "Test");
    EXPECT_EQ (bank.patches[0].name, "Solo");
    EXPECT_EQ (bank.patches[0].trim, 1.0f);
    expectDefaultsFrom (bank.patches[0], 0);
}

TEST (BankLoader, EmptyFieldReadsZeroNotTheDefault)
{
    // The field after the name is empty and reads as 0, "5" fills the second value, and the absent
    // fields from the third on take defaults. So an empty field and a missing field give different
    // results.
    const auto bank = readWithoutTrims ("Gap,,5\n");
    ASSERT_EQ (bank.patches.size(), 1u);
    const auto& values = bank.patches[0].values;
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_NE (paramDefs[0].defaultValue, 0.0f); // so the zero is not the default by chance
    EXPECT_EQ (values[1], 5.0f);
    expectDefaultsFrom (bank.patches[0], 2);
}

TEST (BankLoader, SpacesAroundANameStayInTheName)
{
    // Neither the leading spaces nor the trailing space and tab are stripped, because only the
    // comma ends the name.
    const auto bank = readWithoutTrims ("  Warm Pad \t,1\n");
    ASSERT_EQ (bank.patches.size(), 1u);
    EXPECT_EQ (bank.patches[0].name, "  Warm Pad \t");
    EXPECT_EQ (bank.patches[0].values[0], 1.0f);
}

TEST (BankLoader, WhitespaceLineIsDroppedAndTakesNoTrimsLine)
{
    // The whitespace-only line and the empty line yield no patch and use up no trims line. The
    // three trims therefore pair in order with First, Second and Third as 0.5, 0.25 and 2. The
    // last line of each text has no line end and is still read.
    const auto bank = readTexts ("First\n  \t \nSecond\n\nThird", "0.5\r\n0.25\r\n2");
    ASSERT_EQ (bank.patches.size(), 3u);
    EXPECT_EQ (bank.patches[0].name, "First");
    EXPECT_EQ (bank.patches[1].name, "Second");
    EXPECT_EQ (bank.patches[2].name, "Third");
    EXPECT_EQ (bank.patches[0].trim, 0.5f);
    EXPECT_EQ (bank.patches[1].trim, 0.25f);
    EXPECT_EQ (bank.patches[2].trim, 2.0f);
}

TEST (BankLoader, TrimsLineOfSpacesReadsZeroEmptyOrMissingLineGivesOne)
{
    // Lines of the trims text: "   ", "", "1.5", then nothing for the fourth patch.
    const auto bank = readTexts ("A\nB\nC\nD\n", "   \r\n\r\n1.5");
    ASSERT_EQ (bank.patches.size(), 4u);
    // A trims line of spaces counts as present and reads as 0. An empty trims line, or a patch
    // past the end of the trims text, gets trim 1. The final line end of the patch text adds no
    // fifth patch.
    EXPECT_EQ (bank.patches[0].trim, 0.0f);
    EXPECT_EQ (bank.patches[1].trim, 1.0f);
    EXPECT_EQ (bank.patches[2].trim, 1.5f);
    EXPECT_EQ (bank.patches[3].trim, 1.0f);
}

TEST (BankLoader, NoTrimsTextGivesEveryPatchTrimOne)
{
    const auto bank = readWithoutTrims ("A\nB\n");
    ASSERT_EQ (bank.patches.size(), 2u);
    EXPECT_EQ (bank.patches[0].trim, 1.0f);
    EXPECT_EQ (bank.patches[1].trim, 1.0f);
}

TEST (BankLoader, ExtraFieldsAfterTheLastParameterAreIgnored)
{
    // Field k holds the number k, so parameter p must read p + 1. Any fields beyond numParams are
    // dropped and the vector keeps exactly numParams entries.
    std::string line = "Long";

    for (int k = 1; k < 120; ++k)
        line += "," + std::to_string (k);

    const auto bank = readWithoutTrims (line + "\n");
    ASSERT_EQ (bank.patches.size(), 1u);
    ASSERT_EQ ((int) bank.patches[0].values.size(), numParams);

    for (int p = 0; p < numParams; ++p)
        EXPECT_EQ (bank.patches[0].values[(size_t) p], (float) (p + 1));
}

TEST (BankLoader, ValuesAreNeitherClampedNorNormalised)
{
    // Negative, huge and tiny values come back as plain float conversions of their text, so the
    // loader does no clamping against the ranges in paramDefs.
    const auto bank = readWithoutTrims ("Wild,-250,1e6,0.000001,2.79397e-09\n");
    ASSERT_EQ (bank.patches.size(), 1u);
    const auto& v = bank.patches[0].values;
    EXPECT_EQ (v[0], -250.0f);
    EXPECT_EQ (v[1], 1.0e6f);
    EXPECT_EQ (v[2], 0.000001f);
    EXPECT_EQ (v[3], (float) 2.79397e-09);
}

TEST (BankLoader, LineEndsOfEveryKindGiveTheSameBank)
{
    // The same two patches and two trims are written with LF, CR LF and lone CR line ends. The
    // loop checks the other two readings against the LF reading field by field.
    const auto lf = readTexts ("A,1,2\nB,3\n", "0.5\n0.75");
    const auto crlf = readTexts ("A,1,2\r\nB,3\r\n", "0.5\r\n0.75");
    const auto cr = readTexts ("A,1,2\rB,3\r", "0.5\r0.75");

    for (const auto* other : { &crlf, &cr })
    {
        ASSERT_EQ (other->patches.size(), lf.patches.size());

        for (size_t i = 0; i < lf.patches.size(); ++i)
        {
            EXPECT_EQ (other->patches[i].name, lf.patches[i].name);
            EXPECT_EQ (other->patches[i].values, lf.patches[i].values);
            EXPECT_EQ (other->patches[i].trim, lf.patches[i].trim);
        }
    }

    // Pins the LF reading itself: the second patch's first value is 3 and its trim is 0.75.
    // Without this, three equally wrong banks would still pass the comparison.
    ASSERT_EQ (lf.patches.size(), 2u);
    EXPECT_EQ (lf.patches[1].values[0], 3.0f);
    EXPECT_EQ (lf.patches[1].trim, 0.75f);
}

TEST (BankLoader, TextWithoutUsableLinesGivesAnEmptyBank)
{
    // An empty text, a text of only whitespace lines, and null pointers with a nonzero size each
    // give no patches. The third call requires a null pointer to override the size passed with it.
    EXPECT_TRUE (readTexts ("", "1.0").patches.empty());
    EXPECT_TRUE (readTexts (" \r\n\t\n\n", "1.0").patches.empty());
    EXPECT_TRUE (Vorn::readBankTexts ("Test", nullptr, 100, nullptr, 100).patches.empty());
}

TEST (BankLoader, NumbersAreReadAsFarAsTheyGo)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    // Leading spaces are skipped, and reading stops at the first character that cannot continue a
    // number: "7.5xyz" gives 7.5 and "12,5" gives 12. Text with no number ("abc", "", "--4") gives
    // 0, and the underflowing "1e-999" also gives 0.
    const Case cases[] = {
        { "abc", 0.0f },   { "", 0.0f },       { "  7.5", 7.5f },     { "7.5xyz", 7.5f },   { "-3e1", -30.0f },
        { "+2", 2.0f },    { "1e-999", 0.0f }, { "--4", 0.0f },       { ".25", 0.25f },     { "12,5", 12.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Vorn::readBankNumber (c.text), c.expected) << c.text;
}

TEST (BankLoader, OutOfRangeAndNonFiniteNumbersNarrowSafely)
{
    // Too-large results become signed infinity. This holds for values beyond double range
    // ("1e999") and for values a double can hold but a float cannot ("1e300"). "inf" and "nan" are
    // read as those values, and the largest float is kept exactly.
    EXPECT_EQ (Vorn::readBankNumber ("1e999"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (Vorn::readBankNumber ("1e300"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (Vorn::readBankNumber ("-1e300"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (Vorn::readBankNumber ("inf"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (Vorn::readBankNumber ("nan")));
    EXPECT_EQ (Vorn::readBankNumber ("3.4028234e38"), std::numeric_limits<float>::max());
    // Exponents too long for an int, as a damaged file may hold.
    EXPECT_EQ (Vorn::readBankNumber ("-7e98765432109"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (Vorn::readBankNumber ("7e-98765432109"), 0.0f);
    // The exponent is -1 behind a long run of leading zeros, so 75 becomes 7.5 and the trailing x
    // ends the number.
    EXPECT_EQ (Vorn::readBankNumber ("75e-0000000000000000000001x"), 7.5f);

    // The loader passes non-finite results into values and into the trim unchanged. A trim of
    // 1e300 becomes infinity, not 1.
    const auto bank = readTexts ("Odd,nan,inf,-1e300\n", "1e300");
    ASSERT_EQ (bank.patches.size(), 1u);
    EXPECT_TRUE (std::isnan (bank.patches[0].values[0]));
    EXPECT_TRUE (std::isinf (bank.patches[0].values[1]));
    EXPECT_TRUE (std::isinf (bank.patches[0].values[2]));
    EXPECT_TRUE (std::isinf (bank.patches[0].trim));
}

TEST (BankLoader, MalformedTextNeverBreaksTheLoader)
{
    // The fixed seed makes the random junk identical on every run, so a failure repeats.
    std::mt19937 random (1234);
    std::vector<std::string> texts;

    // Random bytes, zero bytes and invalid UTF-8 included.
    for (int n = 0; n < 20; ++n)
    {
        std::string junk;

        // The low eight bits of each draw cover every byte value, zero included.
        for (int i = 0; i < 2000; ++i)
            junk += (char) (random() & 0xff);

        texts.push_back (junk);
    }

    // UTF-16 byte-order marks with an odd byte count, a lone lead byte, a cut multi-byte character.
    texts.push_back ("\xff\xfe" "A\0,\0" "1");
    texts.push_back ("\xfe\xff\0A\0,");
    texts.push_back ("\xf0");
    texts.push_back ("Name,\xe2\x82");
    texts.push_back ("\xef\xbb\xbfWith BOM,1\n");

    // Very long lines: many fields, and one field of many digits.
    std::string manyFields = "Many";

    // A hundred thousand numeric fields follow the name, and at most numParams of them may land in
    // values.
    for (int i = 0; i < 100000; ++i)
        manyFields += ",123456.789";

    texts.push_back (manyFields);
    texts.push_back ("Digits," + std::string (100000, '9') + "\n");
    // Only commas, so the name and every field are empty.
    texts.push_back (std::string (300000, ','));

    for (const auto& text : texts)
    {
        // Each text is fed as both the patch text and the trims text. The only demand is that
        // reading returns and that every patch it yields has exactly numParams values.
        const auto bank = readTexts (text, text);

        for (const auto& patch : bank.patches)
            EXPECT_EQ ((int) patch.values.size(), numParams);
    }

    // Four hundred nines overflow a float, so the field must read as infinity rather than 0 or a
    // cut-off value.
    const auto digits = readWithoutTrims ("Digits," + std::string (400, '9') + "\n");
    ASSERT_EQ (digits.patches.size(), 1u);
    EXPECT_EQ (digits.patches[0].values[0], std::numeric_limits<float>::infinity());

    // The leading UTF-8 byte-order mark must not end up in the first patch's name.
    const auto withMark = readWithoutTrims ("\xef\xbb\xbfWith BOM,1\n");
    ASSERT_EQ (withMark.patches.size(), 1u);
    EXPECT_EQ (withMark.patches[0].name, "With BOM");
}

//==============================================================================
// The shipped factory bank

const char* const firstPatchNames[64] = {
    "Opened Slowly", "Heavens Choir", "Brat Sync", "3-Layer-Analog", "Bhangra Lhi", "Bright Stringensemble",
    "Deep Male Choir", "DM Sync Bass", "Doomish Choir", "Duality", "Euro Brass", "ESQ-1 Polyesque",
    "Fairytale Sync", "Fantasy Organ", "Fat Anna Bazz", "FM Fantasy", "For the Big Gig", "Formanta Banta",
    "Quorvel Flute", "Italian 60s Movie", "JP8080 Pad", "Vorn Plucktero", "Keys of the sky", "LFO GLides",
    "Little Westminster", "Mental Atmosphere", "Mrs Soprano", "My old K700", "Pad & Plucks", "Mirrant Guitar",
    "Polyphased", "Poppy Harpsichord", "Prodigy Sync", "Pseudo Chorus Guit", "Remember Genesis", "RMO Marimbas",
    "Sax Reed in Albert Hall", "SH1000 Trumpet", "Smooth Lead", "SQ Sound I", "SQ Sound II", "SQ Sound III",
    "SQ Sound IV", "SQ Sound V", "SQ Sound VI", "DRM Kick_c2", "DRM Snare", "DRM HH Cl", "DRM HH Op",
    "DRM Perc Zap", "DRM Shaker", "Steppin Poly", "StringOrchestra", "Syntha Brass", "Table Piano",
    "Techno Bazz", "The Syntha Vocal", "Tubular Bells", "VHS Synth", "PhysMod Guitar", "Welson Strings",
    "Waveterm B Landscape", "Valley Carillon", "TS10 Pad",
};

TEST (FactoryBank, HoldsOneBankOf128NamedPatches)
{
    // factoryBanks must return the same list object on every call, holding a single bank of 128
    // patches.
    const auto& banks = Vorn::factoryBanks();
    ASSERT_EQ (banks.size(), 1u);
    EXPECT_EQ (&banks, &Vorn::factoryBanks());
    EXPECT_EQ (banks[0].name, "Vorn (built in)");
    ASSERT_EQ (banks[0].patches.size(), 128u);

    for (int i = 0; i < 128; ++i)
    {
        // The first 64 names come from the table, and the rest follow the copy pattern. For
        // example, index 64 is named "(Copy 63) Default" and index 127 is named "(Copy 126)
        // Default".
        const auto expected = i < 64 ? juce::String (firstPatchNames[i])
                                     : "(Copy " + juce::String (i - 1) + ") Default"; // patch i + 1 names index i - 1
        EXPECT_EQ (banks[0].patches[(size_t) i].name, expected) << "patch " << i + 1;
    }
}

TEST (FactoryBank, EveryValueLiesInItsRangeAndEveryTrimIsAGain)
{
    // Unlike in the loader tests, every factory value must lie within its parameter's min and max,
    // and every trim must be finite and positive.
    for (const auto& patch : Vorn::factoryBanks()[0].patches)
    {
        ASSERT_EQ ((int) patch.values.size(), numParams);
        EXPECT_TRUE (std::isfinite (patch.trim) && patch.trim > 0.0f) << patch.name;

        for (int p = 0; p < numParams; ++p)
        {
            EXPECT_GE (patch.values[(size_t) p], paramDefs[p].minValue) << patch.name << " " << paramDefs[p].name;
            EXPECT_LE (patch.values[(size_t) p], paramDefs[p].maxValue) << patch.name << " " << paramDefs[p].name;
        }
    }
}

TEST (FactoryBank, FirstPatchHoldsTheDefaultsAsTheTextWritesThem)
{
    const auto& first = Vorn::factoryBanks()[0].patches[0];

    // The default is printed with %g, which keeps six significant digits, and then read back. The
    // expected value is therefore the rounded default as the text would hold it, not the exact
    // float: 0.1234567 would be expected as 0.123457.
    for (int p = 0; p < numParams; ++p)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) paramDefs[p].defaultValue);
        EXPECT_EQ (first.values[(size_t) p], (float) std::strtod (text, nullptr)) << paramDefs[p].name;
    }
}

TEST (FactoryBank, CopiesDifferOnlyInChorusEchoAndReverb)
{
    const auto& patches = Vorn::factoryBanks()[0].patches;
    // Index 64, the first copy, is the reference. Every later patch must match it on each
    // parameter whose name does not begin with Chorus, Echo or Reverb.
    const auto& reference = patches[64];

    for (size_t i = 65; i < patches.size(); ++i)
    {
        for (int p = 0; p < numParams; ++p)
        {
            const juce::String name (paramDefs[p].name);
            const bool effect = name.startsWith ("Chorus") || name.startsWith ("Echo") || name.startsWith ("Reverb");

            if (! effect)
            {
                EXPECT_EQ (patches[i].values[(size_t) p], reference.values[(size_t) p]) << patches[i].name << " " << name;
            }
        }
    }
}

TEST (FactoryBank, TextsWithEitherLineEndGiveTheSameBank)
{
    // The factory text as the Audio Unit (LF) and the Windows deliverables (CR LF) carry it.
    std::string lf;

    // Strips every CR from the embedded text to get an LF-only version, then builds the CR LF
    // version by expanding each LF. Both versions are tested whatever line ends the embedded copy
    // has.
    for (int i = 0; i < VornAssets::factory_csvSize; ++i)
        if (VornAssets::factory_csv[i] != '\r')
            lf += VornAssets::factory_csv[i];

    std::string crlf;

    for (const char c : lf)
        crlf += c == '\n' ? std::string ("\r\n") : std::string (1, c);

    int trimsSize = 0;
    // trimsSize receives the byte count that is passed to the loader below.
    const char* trims = VornAssets::getNamedResource ("trims_factory_txt", trimsSize);
    ASSERT_NE (trims, nullptr);
    const auto& shipped = Vorn::factoryBanks()[0];

    for (const auto* text : { &lf, &crlf })
    {
        // Reading under factoryBankName with the same trims must reproduce the shipped bank's name
        // and every patch exactly.
        const auto bank = Vorn::readBankTexts (Vorn::factoryBankName, text->data(), text->size(), trims, (size_t) trimsSize);
        EXPECT_EQ (bank.name, shipped.name);
        ASSERT_EQ (bank.patches.size(), shipped.patches.size());

        for (size_t i = 0; i < bank.patches.size(); ++i)
        {
            EXPECT_EQ (bank.patches[i].name, shipped.patches[i].name);
            EXPECT_EQ (bank.patches[i].values, shipped.patches[i].values);
            EXPECT_EQ (bank.patches[i].trim, shipped.patches[i].trim);
        }
    }
}

TEST (FactoryBank, CopiesOfTheBankLeaveTheListUntouched)
{
    // Plain auto makes a copy of the bank, so these edits must not reach the list that
    // factoryBanks returns.
    auto copy = Vorn::factoryBanks()[0];
    copy.name = "Edited";
    copy.patches[0].name = "Renamed";
    copy.patches[0].values[0] = -1.0f;

    EXPECT_EQ (Vorn::factoryBanks()[0].name, "Vorn (built in)");
    EXPECT_EQ (Vorn::factoryBanks()[0].patches[0].name, "Opened Slowly");
    EXPECT_NE (Vorn::factoryBanks()[0].patches[0].values[0], -1.0f);
}

} // namespace
