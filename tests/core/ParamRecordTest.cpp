/*
 * Checks the product's parameter table against a copy typed independently, row by row and bit for
 * bit. Each record row holds its numbers as decimal text. parsed turns that text into a float, and
 * sameFloat compares its bits with the table's value; ids, names and choice lists are compared as
 * strings. Empty control texts stand for the row's own minimum and maximum, so only rows whose
 * control travels elsewhere spell it out. Row order must match the table's index order, and the
 * static_assert on the count guards the length.
 */
#include "params/Params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The parameter table of record: every row's id, name, range, default, control travel and choice
// list, typed here once as decimal text, independently of the product's table. The ids are the
// keys of saved states, patch files and bank records, and the values are what hosts and stored
// projects see, so each float must match bit for bit: a changed id orphans every stored value, a
// default rounded differently (7.9 for 7.900004) changes every new patch.

namespace
{

// clang-format off
constexpr const char* rateRanges = "LFO,HFO";
// Each choice list is one comma-separated string compared whole with the table's, so spaces, order
// and spelling all count.
constexpr const char* amountRanges = "Low,High";
constexpr const char* ringInputs = "Osc1,Osc2,Osc3,Noise/Sub";
constexpr const char* routes = "Filter 1,Filter 2,Filter 1 and 2,Direct,Off";
// LFO 2 and LFO 3 share this list, while LFO 1 and the three envelopes each have their own; the
// lists are not interchangeable, because their wording differs in places and the envelope lists
// name the three oscillator levels before RM Level.
constexpr const char* lfo23Destinations = "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,RM Level,Noise/Sub Level,Osc 1 Level,Osc 2 Level,Osc 3 Level";
constexpr const char* lfo1Destinations = "Filter 1,Filter 2,Flter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,RM Level,Noise/Sub Level,Osc 1 Level,Osc 2 Level,Osc 3 Level";
constexpr const char* env1Destinations = "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Oscs,Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";
constexpr const char* env2Destinations = "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";
constexpr const char* env3Destinations = "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc1 and 2,All Osc,Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";

// One row of the record, all as text, so each number reaches sameFloat through the same parsing;
// choices is empty for rows with no list.
struct RecordRow
{
    const char* id;
    const char* name;
    const char* minValue;
    const char* maxValue;
    const char* defaultValue;
    const char* controlFrom; // empty: the control travels from the minimum
    const char* controlTo;   // empty: the control travels to the maximum
    const char* choices;
};

// Row i is compared with paramDefs[i], so the order is part of the record, and the trailing number
// is that index; rows 38 and 77 are the only ones with control texts, where Noise Degrade's
// control runs from 5 down to 0.05 and Glide's from 0 down to -10.
const RecordRow record[] = {
    {"p00002FBB", "Mono/Poly", "0", "10", "10", "", "", ""}, // 0
    {"p49A917D3", "LFO 3 Rate Range", "0", "1", "0", "", "", rateRanges}, // 1
    {"p78D1AB44", "Osc 1 Tune", "0", "1", "0", "", "", ""}, // 2
    {"p6245531C", "Echo On", "0", "10", "7.900004", "", "", ""}, // 3
    {"p7EE514F9", "Osc 2 Shape", "0", "10", "0.65", "", "", ""}, // 4
    {"p1E48BDE6", "Osc 1 Octave", "0", "10", "4.699999", "", "", ""}, // 5
    {"p0DFAD118", "Env 3 Sustain", "0", "10", "7", "", "", ""}, // 6
    {"p4C40555E", "Osc 1 Level", "0", "10", "7.95", "", "", ""}, // 7
    {"p3AE80FD4", "LFO 2 Delay", "0", "30", "8.999998", "", "", ""}, // 8
    {"p72A76208", "Osc 2 Octave", "0", "10", "5.049997", "", "", ""}, // 9
    {"p0000440D", "Chorus Mix", "2", "9", "6.759997", "", "", ""}, // 10
    {"p414F32E9", "Filter 1 Resonance", "0", "9.8", "6.224999", "", "", ""}, // 11
    {"p589C26ED", "LFO 1 Rate", "-10", "-1", "-1.225", "", "", ""}, // 12
    {"p6610AA51", "Filter 2 Cutoff", "0", "10", "3.700006", "", "", ""}, // 13
    {"p377C7E38", "LFO 1 Delay", "0", "30", "5.700002", "", "", ""}, // 14
    {"p44DF6021", "Osc 3 Tune", "0", "1", "0", "", "", ""}, // 15
    {"p277EDEF6", "Env 1 Attack", "0", "10", "9.400001", "", "", ""}, // 16
    {"p3BA2E861", "Osc 2 Tune", "0", "1", "0.015", "", "", ""}, // 17
    {"p3D53E8A6", "Env 2 Decay", "0", "10", "10", "", "", ""}, // 18
    {"p035F53E4", "Osc 3 Octave", "0", "10", "4.899999", "", "", ""}, // 19
    {"p777E4B5D", "Osc 2 Level", "0", "10", "8.799994", "", "", ""}, // 20
    {"p0DBDDDC2", "Osc 1 Shape", "0", "10", "1.05", "", "", ""}, // 21
    {"p36035647", "Env 2 Sustain", "0", "10", "0", "", "", ""}, // 22
    {"p22B88414", "Filter 2 Resonance", "0", "9.8", "3.285002", "", "", ""}, // 23
    {"p00000000", "Osc 2 FM", "0", "10", "0", "", "", ""}, // 24
    {"p62251280", "LFO 2 Rate Range", "0", "1", "0", "", "", rateRanges}, // 25
    {"p7D4094D3", "LFO 2 Destination", "0", "15", "4", "", "", lfo23Destinations}, // 26
    {"p44FD99B8", "Env 3 Destination", "0", "15", "0", "", "", env3Destinations}, // 27
    {"p4B25FFE3", "LFO 2 Amount Range", "0", "1", "0", "", "", amountRanges}, // 28
    {"p5973C460", "LFO 1 Destination", "0", "15", "3", "", "", lfo1Destinations}, // 29
    {"p2920A562", "LFO 3 Destination", "0", "15", "5", "", "", lfo23Destinations}, // 30
    {"p4005EB7F", "Echo Mix", "0", "10", "4.149999", "", "", ""}, // 31
    {"p461A26DA", "Echo Time", "0", "10", "3.7", "", "", ""}, // 32
    {"p16C7CACE", "Reverb Mix", "0", "10", "6.549996", "", "", ""}, // 33
    {"p00A88100", "Env 3 Release", "0", "10", "4", "", "", ""}, // 34
    {"p64E57ADE", "Env 2 Amount", "0", "10", "0.05", "", "", ""}, // 35
    {"p11378455", "LFO 1 Amount", "0", "0.18", "0.0108", "", "", ""}, // 36
    {"p00000120", "Chorus On", "0", "10", "10", "", "", ""}, // 37
    {"p48EEDA95", "Noise Degrade", "0", "5", "1.163749", "5", "0.05", ""}, // 38
    {"p00003B25", "Chorus Depth", "0.01", "70", "50.744976", "", "", ""}, // 39
    {"p27491E63", "Filter 1 Type", "0", "10", "2.85", "", "", ""}, // 40
    {"p340C0BFD", "Ring Mod Level", "0", "30", "3.599998", "", "", ""}, // 41
    {"p1CDC0FF8", "Env 3 Decay", "0", "10", "5", "", "", ""}, // 42
    {"p3EFA1CE2", "LFO 3 Wave", "0", "8", "0", "", "", ""}, // 43
    {"p17C30DC6", "Osc 3 Level", "0", "10", "0", "", "", ""}, // 44
    {"p0D5EDA83", "Osc 3 Sync", "0", "10", "0", "", "", ""}, // 45
    {"p6463143C", "Filter 2 Type", "0", "10", "3.399999", "", "", ""}, // 46
    {"p00007FF5", "Chorus Intensity", "0", "6", "1.74", "", "", ""}, // 47
    {"p704E2FB6", "Env 1 Decay", "0", "10", "10", "", "", ""}, // 48
    {"p26B6F41A", "Env 1 Sustain", "0", "10", "5.550002", "", "", ""}, // 49
    {"p11A2691C", "Osc 2 Semitones", "0", "10", "0", "", "", ""}, // 50
    {"p43B692CD", "Env 2 Invert", "0", "10", "0", "", "", ""}, // 51
    {"p3B7A9D46", "Env 3 Amount", "0", "10", "0", "", "", ""}, // 52
    {"p19CBAB7E", "LFO 1 Wave", "0", "8", "0.16", "", "", ""}, // 53
    {"p4515FF93", "LFO 3 Amount", "0", "0.18", "0", "", "", ""}, // 54
    {"p00004823", "Chorus Rate 2", "-10", "-4", "-8.62", "", "", ""}, // 55
    {"p5AEC7703", "LFO 3 Delay", "0", "30", "3.15", "", "", ""}, // 56
    {"p04123C9B", "Osc 3 Shape", "0", "10", "0.85", "", "", ""}, // 57
    {"p1DEB0A9E", "Osc 1 Semitones", "0", "10", "0", "", "", ""}, // 58
    {"p6937C8DE", "Bend Range", "0", "10", "2.968668", "", "", ""}, // 59
    {"p59A86EB6", "Noise Route", "0", "4", "2", "", "", routes}, // 60
    {"p658046CF", "Osc 3 Route", "0", "4", "1", "", "", routes}, // 61
    {"p3A43A4A3", "Env 1 Destination", "0", "15", "2", "", "", env1Destinations}, // 62
    {"p1B5FDF31", "Ring Mod Input 2", "0", "3", "2", "", "", ringInputs}, // 63
    {"p6EF4E621", "Ring Mod Input 1", "0", "3", "0", "", "", ringInputs}, // 64
    {"p000008AE", "LFO 1 Amount Range", "0", "1", "0", "", "", amountRanges}, // 65
    {"p2A570C9E", "Osc 1 Route", "0", "4", "0", "", "", routes}, // 66
    {"p0EED09F6", "Ring Mod Route", "0", "4", "1", "", "", routes}, // 67
    {"p5AFE2A1C", "Osc 2 Route", "0", "4", "0", "", "", routes}, // 68
    {"p52F3AF5F", "LFO 3 Amount Range", "0", "1", "0", "", "", amountRanges}, // 69
    {"p444D1B0C", "Osc 3 FM", "0", "10", "0", "", "", ""}, // 70
    {"p4A2BA4FE", "LFO 1 Rate Range", "0", "1", "0", "", "", rateRanges}, // 71
    {"p18C713B8", "Osc 2 Wave", "0", "42.717274", "1.6", "", "", ""}, // 72
    {"p7289B2A0", "Reverb Damp", "0", "10", "2.650007", "", "", ""}, // 73
    {"p5143D440", "Flanger Mix", "0", "10", "6.879801", "", "", ""}, // 74
    {"p66EB2307", "Noise/Sub", "0", "10", "10", "", "", ""}, // 75
    {"p3B9B6D98", "Env 1 Release", "0", "10", "9.449995", "", "", ""}, // 76
    {"p5195C93F", "Glide", "-10", "0", "0", "0", "-10", ""}, // 77
    {"p3F664B60", "FX Route", "0", "10", "1.65", "", "", ""}, // 78
    {"p22B9BB95", "Filter 1 Cutoff", "0", "10", "3.700006", "", "", ""}, // 79
    {"p05084E03", "Env 2 Delay", "0", "10", "0", "", "", ""}, // 80
    {"p46FD3328", "Volume", "0", "10", "3.000005", "", "", ""}, // 81
    {"p64415CF7", "Reverb Size", "0", "10", "8.599998", "", "", ""}, // 82
    {"p5340DE32", "LFO 2 Rate", "-10", "-1", "-2.889998", "", "", ""}, // 83
    {"p6DD027EC", "Env 3 Invert", "0", "10", "0", "", "", ""}, // 84
    {"p7A96DDB3", "LFO 3 Rate", "-10", "-1", "-1.57", "", "", ""}, // 85
    {"p1A18F01A", "Reverb On", "0", "10", "10", "", "", ""}, // 86
    {"p24695092", "LFO 2 Wave", "0", "8", "0", "", "", ""}, // 87
    {"p326C20A3", "Flanger Speed", "-8", "-2", "-7.279999", "", "", ""}, // 88
    {"p4E1D269D", "Env 2 Attack", "0", "10", "0", "", "", ""}, // 89
    {"p4828E376", "Flanger On", "0", "10", "0", "", "", ""}, // 90
    {"p653BF98B", "Osc 3 Wave", "0", "42.717274", "1.1", "", "", ""}, // 91
    {"p00000029", "Flanger Intensity", "0", "10", "6.83434", "", "", ""}, // 92
    {"p04F633BB", "Env 2 Release", "0", "10", "7.500002", "", "", ""}, // 93
    {"p26E5F0C9", "Osc 3 Semitones", "0", "10", "0", "", "", ""}, // 94
    {"p3099B539", "Env 3 Delay", "0", "10", "1", "", "", ""}, // 95
    {"p00005D03", "Chorus Rate 1", "-10", "-4", "-7.090002", "", "", ""}, // 96
    {"p2DFF6F31", "LFO 2 Amount", "0", "0.18", "0.0072", "", "", ""}, // 97
    {"p3AA7360B", "Env 3 Attack", "0", "10", "0", "", "", ""}, // 98
    {"p4F6A9000", "Env 1 Amount", "0", "10", "3.1", "", "", ""}, // 99
    {"p01D79A9C", "Osc 1 Wave", "0", "42.717274", "2.1", "", "", ""}, // 100
    {"p626B3EA3", "Env 2 Destination", "0", "15", "1", "", "", env2Destinations}, // 101
    {"p2FDE848E", "Echo Repeat", "0", "10", "1.750001", "", "", ""}, // 102
    {"p1E443538", "Osc 2 Sync", "0", "10", "0", "", "", ""}, // 103
    {"p07DB8C61", "Noise Level", "0", "10", "0", "", "", ""}, // 104
};
// clang-format on

static_assert (sizeof (record) / sizeof (record[0]) == Vorn::numParams, "one row per parameter");

// The float a decimal text reads as, the way a C++ literal of it would.
float parsed (const char* text)
{
    // Reads straight to float rather than through a double, so the text is rounded once, as a
    // float literal is.
    char* end = nullptr;
    const float value = std::strtof (text, &end);
    // The whole text must be consumed, so an empty text or a trailing character fails the
    // expectation, though a value is still returned.
    EXPECT_TRUE (end != text && *end == 0) << "not a number: " << text;
    return value;
}

uint32_t bitsOf (float value)
{
    uint32_t bits = 0;
    // Copying the bytes reads the float's representation without breaking aliasing rules, which a
    // pointer cast would.
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// Equal bit for bit, so 0 and -0 differ and every last place counts.
::testing::AssertionResult sameFloat (const char* what, float actual, const char* expectedText)
{
    const float expected = parsed (expectedText);
    if (bitsOf (actual) == bitsOf (expected))
        return ::testing::AssertionSuccess();
    // Both floats print in hexfloat, which shows every bit of the mantissa, next to the record's
    // own text.
    return ::testing::AssertionFailure() << what << " is " << std::hexfloat << actual << ", the record says "
                                         << expectedText << " (" << expected << ")";
}

} // namespace

TEST (ParamRecord, EveryRowMatchesTheRecordBitForBit)
{
    for (int i = 0; i < Vorn::numParams; ++i)
    {
        const auto& row = record[i];
        const auto& def = Vorn::paramDefs[i];
        // Tags every failure inside the loop with the row index and record name, since the
        // expectations themselves print only the field.
        SCOPED_TRACE (::testing::Message() << "row " << i << " (" << row.name << ")");

        EXPECT_STREQ (def.id, row.id);
        EXPECT_STREQ (def.name, row.name);
        EXPECT_TRUE (sameFloat ("minimum", def.minValue, row.minValue));
        EXPECT_TRUE (sameFloat ("maximum", def.maxValue, row.maxValue));
        EXPECT_TRUE (sameFloat ("default", def.defaultValue, row.defaultValue));
        EXPECT_TRUE (
            sameFloat ("control start", def.controlFrom, *row.controlFrom != 0 ? row.controlFrom : row.minValue));
        EXPECT_TRUE (sameFloat ("control end", def.controlTo, *row.controlTo != 0 ? row.controlTo : row.maxValue));
        // Rows with no list expect an empty choices string, which EXPECT_STREQ does not treat as
        // equal to a null pointer.
        EXPECT_STREQ (def.choices, row.choices);
    }
}
