/*
 * Defines the synth's parameter table, rows 0 to 104, and builds the host's parameter layout from
 * it. Each row holds an id, a display name, a host range, a default, a control range and a choice
 * list. createLayout walks the rows in index order and makes each one a float parameter: stepped
 * in whole numbers when the row has a choice list, continuous otherwise. Each parameter's display
 * text comes from valueText with that row's index. The row index is the parameter's number
 * throughout, since valueText reads paramDefs[paramIndex] directly. So rows keep their order, and
 * a row's choice list must have one name per whole step of its range.
 */
#include "params/Params.h"

// The parameter table and the host parameters made from it.

namespace Vorn
{

namespace
{

// The choice lists, each typed once. The destination lists differ in wording and order between
// LFOs and envelopes; the destination table maps them to common codes.
constexpr const char* none = "";
// Two names for a 0..1 stepped row: 0 reads "LFO", 1 reads "HFO". Used by the three LFO Rate Range
// rows (1, 25 and 71).
constexpr const char* rateRanges = "LFO,HFO";
// Two names for the LFO Amount Range rows (28, 65 and 69), each with range 0..1, so value 1 reads
// "High".
constexpr const char* amountRanges = "Low,High";
// Four names matching the 0..3 range of both Ring Mod Input rows (63 and 64). Input 2's default of
// 2 reads "Osc3", and input 1's default of 0 reads "Osc1".
constexpr const char* ringInputs = "Osc1,Osc2,Osc3,Noise/Sub";
// Five names for the route rows (60, 61, 66, 67 and 68), whose range 0..4 gives one step per name.
// For example, Noise Route's default of 2 reads "Filter 1 and 2", and 4 reads "Off".
constexpr const char* routes = "Filter 1,Filter 2,Filter 1 and 2,Direct,Off";
// Sixteen names, one per step of the 0..15 destination range, shared by LFO 2 (row 26) and LFO 3
// (row 30). Index 11 is "RM Level" and index 13 is "Osc 1 Level".
constexpr const char* lfoDestinations = // LFO 2 and LFO 3
    "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,"
    "Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,RM Level,Noise/Sub Level,Osc 1 Level,Osc 2 Level,Osc 3 Level";
// Used only by LFO 1 Destination (row 29). It has the same sixteen positions as the list above,
// but is kept as its own string because its wording differs. The default 3 reads "Osc 1 Pitch".
constexpr const char* lfo1Destinations = // LFO 1
    "Filter 1,Filter 2,Flter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,"
    "Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,RM Level,Noise/Sub Level,Osc 1 Level,Osc 2 Level,Osc 3 Level";
// The envelope lists put the three oscillator levels before RM and Noise/Sub, so the last five
// indices name different targets than in the LFO lists. Index 11 reads "Osc 1 Level" here but "RM
// Level" for an LFO, and index 14 reads "RM Level" here but "Osc 2 Level" there. Used by row 62,
// whose default 2 reads "Filter 1 and 2".
constexpr const char* env1Destinations = // Env 1
    "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Oscs,"
    "Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";
// Used by Env 2 Destination (row 101), whose default 1 reads "Filter 2". It follows the envelope
// ordering above.
constexpr const char* env2Destinations = // Env 2
    "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc 1 and 2,All Osc,"
    "Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";
// Used by Env 3 Destination (row 27), whose default 0 reads "Filter 1". It follows the envelope
// ordering above.
constexpr const char* env3Destinations = // Env 3
    "Filter 1,Filter 2,Filter 1 and 2,Osc 1 Pitch,Osc 2 Pitch,Osc 3 Pitch,Osc1 and 2,All Osc,"
    "Osc 1 Shape,Osc 2 Shape,Osc 3 Shape,Osc 1 Level,Osc 2 Level,Osc 3 Level,RM Level,Noise/Sub Level";

} // namespace

// id, name, min, max, default, control from, control to, choices. Each value is the shortest
// decimal that reads back as the intended single-precision value.
// clang-format off
const ParamDef paramDefs[numParams] = {
    { "p00002FBB", "Mono/Poly", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 0
    { "p49A917D3", "LFO 3 Rate Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, rateRanges }, // 1
    { "p78D1AB44", "Osc 1 Tune", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, none }, // 2
    { "p6245531C", "Echo On", 0.0f, 10.0f, 7.900004f, 0.0f, 10.0f, none }, // 3
    { "p7EE514F9", "Osc 2 Shape", 0.0f, 10.0f, 0.65f, 0.0f, 10.0f, none }, // 4
    { "p1E48BDE6", "Osc 1 Octave", 0.0f, 10.0f, 4.699999f, 0.0f, 10.0f, none }, // 5
    { "p0DFAD118", "Env 3 Sustain", 0.0f, 10.0f, 7.0f, 0.0f, 10.0f, none }, // 6
    { "p4C40555E", "Osc 1 Level", 0.0f, 10.0f, 7.95f, 0.0f, 10.0f, none }, // 7
    { "p3AE80FD4", "LFO 2 Delay", 0.0f, 30.0f, 8.999998f, 0.0f, 30.0f, none }, // 8
    { "p72A76208", "Osc 2 Octave", 0.0f, 10.0f, 5.049997f, 0.0f, 10.0f, none }, // 9
    { "p0000440D", "Chorus Mix", 2.0f, 9.0f, 6.759997f, 2.0f, 9.0f, none }, // 10
    { "p414F32E9", "Filter 1 Resonance", 0.0f, 9.8f, 6.224999f, 0.0f, 9.8f, none }, // 11
    { "p589C26ED", "LFO 1 Rate", -10.0f, -1.0f, -1.225f, -10.0f, -1.0f, none }, // 12
    { "p6610AA51", "Filter 2 Cutoff", 0.0f, 10.0f, 3.700006f, 0.0f, 10.0f, none }, // 13
    { "p377C7E38", "LFO 1 Delay", 0.0f, 30.0f, 5.700002f, 0.0f, 30.0f, none }, // 14
    { "p44DF6021", "Osc 3 Tune", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, none }, // 15
    { "p277EDEF6", "Env 1 Attack", 0.0f, 10.0f, 9.400001f, 0.0f, 10.0f, none }, // 16
    { "p3BA2E861", "Osc 2 Tune", 0.0f, 1.0f, 0.015f, 0.0f, 1.0f, none }, // 17
    { "p3D53E8A6", "Env 2 Decay", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 18
    { "p035F53E4", "Osc 3 Octave", 0.0f, 10.0f, 4.899999f, 0.0f, 10.0f, none }, // 19
    { "p777E4B5D", "Osc 2 Level", 0.0f, 10.0f, 8.799994f, 0.0f, 10.0f, none }, // 20
    { "p0DBDDDC2", "Osc 1 Shape", 0.0f, 10.0f, 1.05f, 0.0f, 10.0f, none }, // 21
    { "p36035647", "Env 2 Sustain", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 22
    { "p22B88414", "Filter 2 Resonance", 0.0f, 9.8f, 3.285002f, 0.0f, 9.8f, none }, // 23
    { "p00000000", "Osc 2 FM", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 24
    { "p62251280", "LFO 2 Rate Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, rateRanges }, // 25
    { "p7D4094D3", "LFO 2 Destination", 0.0f, 15.0f, 4.0f, 0.0f, 15.0f, lfoDestinations }, // 26
    { "p44FD99B8", "Env 3 Destination", 0.0f, 15.0f, 0.0f, 0.0f, 15.0f, env3Destinations }, // 27
    { "p4B25FFE3", "LFO 2 Amount Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, amountRanges }, // 28
    { "p5973C460", "LFO 1 Destination", 0.0f, 15.0f, 3.0f, 0.0f, 15.0f, lfo1Destinations }, // 29
    { "p2920A562", "LFO 3 Destination", 0.0f, 15.0f, 5.0f, 0.0f, 15.0f, lfoDestinations }, // 30
    { "p4005EB7F", "Echo Mix", 0.0f, 10.0f, 4.149999f, 0.0f, 10.0f, none }, // 31
    { "p461A26DA", "Echo Time", 0.0f, 10.0f, 3.7f, 0.0f, 10.0f, none }, // 32
    { "p16C7CACE", "Reverb Mix", 0.0f, 10.0f, 6.549996f, 0.0f, 10.0f, none }, // 33
    { "p00A88100", "Env 3 Release", 0.0f, 10.0f, 4.0f, 0.0f, 10.0f, none }, // 34
    { "p64E57ADE", "Env 2 Amount", 0.0f, 10.0f, 0.05f, 0.0f, 10.0f, none }, // 35
    { "p11378455", "LFO 1 Amount", 0.0f, 0.18f, 0.0108f, 0.0f, 0.18f, none }, // 36
    { "p00000120", "Chorus On", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 37
    { "p48EEDA95", "Noise Degrade", 0.0f, 5.0f, 1.163749f, 5.0f, 0.05f, none }, // 38
    { "p00003B25", "Chorus Depth", 0.01f, 70.0f, 50.744976f, 0.01f, 70.0f, none }, // 39
    { "p27491E63", "Filter 1 Type", 0.0f, 10.0f, 2.85f, 0.0f, 10.0f, none }, // 40
    { "p340C0BFD", "Ring Mod Level", 0.0f, 30.0f, 3.599998f, 0.0f, 30.0f, none }, // 41
    { "p1CDC0FF8", "Env 3 Decay", 0.0f, 10.0f, 5.0f, 0.0f, 10.0f, none }, // 42
    { "p3EFA1CE2", "LFO 3 Wave", 0.0f, 8.0f, 0.0f, 0.0f, 8.0f, none }, // 43
    { "p17C30DC6", "Osc 3 Level", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 44
    { "p0D5EDA83", "Osc 3 Sync", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 45
    { "p6463143C", "Filter 2 Type", 0.0f, 10.0f, 3.399999f, 0.0f, 10.0f, none }, // 46
    { "p00007FF5", "Chorus Intensity", 0.0f, 6.0f, 1.74f, 0.0f, 6.0f, none }, // 47
    { "p704E2FB6", "Env 1 Decay", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 48
    { "p26B6F41A", "Env 1 Sustain", 0.0f, 10.0f, 5.550002f, 0.0f, 10.0f, none }, // 49
    { "p11A2691C", "Osc 2 Semitones", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 50
    { "p43B692CD", "Env 2 Invert", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 51
    { "p3B7A9D46", "Env 3 Amount", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 52
    { "p19CBAB7E", "LFO 1 Wave", 0.0f, 8.0f, 0.16f, 0.0f, 8.0f, none }, // 53
    { "p4515FF93", "LFO 3 Amount", 0.0f, 0.18f, 0.0f, 0.0f, 0.18f, none }, // 54
    { "p00004823", "Chorus Rate 2", -10.0f, -4.0f, -8.62f, -10.0f, -4.0f, none }, // 55
    { "p5AEC7703", "LFO 3 Delay", 0.0f, 30.0f, 3.15f, 0.0f, 30.0f, none }, // 56
    { "p04123C9B", "Osc 3 Shape", 0.0f, 10.0f, 0.85f, 0.0f, 10.0f, none }, // 57
    { "p1DEB0A9E", "Osc 1 Semitones", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 58
    { "p6937C8DE", "Bend Range", 0.0f, 10.0f, 2.968668f, 0.0f, 10.0f, none }, // 59
    { "p59A86EB6", "Noise Route", 0.0f, 4.0f, 2.0f, 0.0f, 4.0f, routes }, // 60
    { "p658046CF", "Osc 3 Route", 0.0f, 4.0f, 1.0f, 0.0f, 4.0f, routes }, // 61
    { "p3A43A4A3", "Env 1 Destination", 0.0f, 15.0f, 2.0f, 0.0f, 15.0f, env1Destinations }, // 62
    { "p1B5FDF31", "Ring Mod Input 2", 0.0f, 3.0f, 2.0f, 0.0f, 3.0f, ringInputs }, // 63
    { "p6EF4E621", "Ring Mod Input 1", 0.0f, 3.0f, 0.0f, 0.0f, 3.0f, ringInputs }, // 64
    { "p000008AE", "LFO 1 Amount Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, amountRanges }, // 65
    { "p2A570C9E", "Osc 1 Route", 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, routes }, // 66
    { "p0EED09F6", "Ring Mod Route", 0.0f, 4.0f, 1.0f, 0.0f, 4.0f, routes }, // 67
    { "p5AFE2A1C", "Osc 2 Route", 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, routes }, // 68
    { "p52F3AF5F", "LFO 3 Amount Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, amountRanges }, // 69
    { "p444D1B0C", "Osc 3 FM", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 70
    { "p4A2BA4FE", "LFO 1 Rate Range", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, rateRanges }, // 71
    { "p18C713B8", "Osc 2 Wave", 0.0f, 42.717274f, 1.6f, 0.0f, 42.717274f, none }, // 72
    { "p7289B2A0", "Reverb Damp", 0.0f, 10.0f, 2.650007f, 0.0f, 10.0f, none }, // 73
    { "p5143D440", "Flanger Mix", 0.0f, 10.0f, 6.879801f, 0.0f, 10.0f, none }, // 74
    { "p66EB2307", "Noise/Sub", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 75
    { "p3B9B6D98", "Env 1 Release", 0.0f, 10.0f, 9.449995f, 0.0f, 10.0f, none }, // 76
    { "p5195C93F", "Glide", -10.0f, 0.0f, 0.0f, 0.0f, -10.0f, none }, // 77
    { "p3F664B60", "FX Route", 0.0f, 10.0f, 1.65f, 0.0f, 10.0f, none }, // 78
    { "p22B9BB95", "Filter 1 Cutoff", 0.0f, 10.0f, 3.700006f, 0.0f, 10.0f, none }, // 79
    { "p05084E03", "Env 2 Delay", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 80
    { "p46FD3328", "Volume", 0.0f, 10.0f, 3.000005f, 0.0f, 10.0f, none }, // 81
    { "p64415CF7", "Reverb Size", 0.0f, 10.0f, 8.599998f, 0.0f, 10.0f, none }, // 82
    { "p5340DE32", "LFO 2 Rate", -10.0f, -1.0f, -2.889998f, -10.0f, -1.0f, none }, // 83
    { "p6DD027EC", "Env 3 Invert", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 84
    { "p7A96DDB3", "LFO 3 Rate", -10.0f, -1.0f, -1.57f, -10.0f, -1.0f, none }, // 85
    { "p1A18F01A", "Reverb On", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f, none }, // 86
    { "p24695092", "LFO 2 Wave", 0.0f, 8.0f, 0.0f, 0.0f, 8.0f, none }, // 87
    { "p326C20A3", "Flanger Speed", -8.0f, -2.0f, -7.279999f, -8.0f, -2.0f, none }, // 88
    { "p4E1D269D", "Env 2 Attack", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 89
    { "p4828E376", "Flanger On", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 90
    { "p653BF98B", "Osc 3 Wave", 0.0f, 42.717274f, 1.1f, 0.0f, 42.717274f, none }, // 91
    { "p00000029", "Flanger Intensity", 0.0f, 10.0f, 6.83434f, 0.0f, 10.0f, none }, // 92
    { "p04F633BB", "Env 2 Release", 0.0f, 10.0f, 7.500002f, 0.0f, 10.0f, none }, // 93
    { "p26E5F0C9", "Osc 3 Semitones", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 94
    { "p3099B539", "Env 3 Delay", 0.0f, 10.0f, 1.0f, 0.0f, 10.0f, none }, // 95
    { "p00005D03", "Chorus Rate 1", -10.0f, -4.0f, -7.090002f, -10.0f, -4.0f, none }, // 96
    { "p2DFF6F31", "LFO 2 Amount", 0.0f, 0.18f, 0.0072f, 0.0f, 0.18f, none }, // 97
    { "p3AA7360B", "Env 3 Attack", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 98
    { "p4F6A9000", "Env 1 Amount", 0.0f, 10.0f, 3.1f, 0.0f, 10.0f, none }, // 99
    { "p01D79A9C", "Osc 1 Wave", 0.0f, 42.717274f, 2.1f, 0.0f, 42.717274f, none }, // 100
    { "p626B3EA3", "Env 2 Destination", 0.0f, 15.0f, 1.0f, 0.0f, 15.0f, env2Destinations }, // 101
    { "p2FDE848E", "Echo Repeat", 0.0f, 10.0f, 1.750001f, 0.0f, 10.0f, none }, // 102
    { "p1E443538", "Osc 2 Sync", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 103
    { "p07DB8C61", "Noise Level", 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, none }, // 104
};
// clang-format on

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    // Starts empty and is filled in row order, so the host sees the parameters in the same order
    // as paramDefs.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // One parameter per row. Row i becomes host parameter i, which is the index the text lambda
    // below captures.
    for (int i = 0; i < numParams; ++i)
    {
        // A reference into the static table, which stays valid for the program's lifetime. The
        // lambda captures the index, not this reference.
        const auto& def = paramDefs[i];
        // A row has choices when its list has any character. The empty none list marks a plain
        // numeric row.
        const bool hasChoices = def.choices[0] != 0;
        // A step of 1 snaps choice rows to whole indices, while a step of 0 leaves numeric rows
        // continuous; a skew of 1 keeps every row linear. The host range comes from the min and
        // max columns only. The control columns play no part here, so Noise Degrade's control run
        // of 5 to 0.05 and Glide's of 0 to -10 leave their host ranges at 0..5 and -10..0. Every
        // row's min is below its max, which the range needs.
        const juce::NormalisableRange<float> range (def.minValue, def.maxValue, hasChoices ? 1.0f : 0.0f, 1.0f);
        // Captures i by value so each parameter formats through its own row. The maximum length is
        // ignored, so the text is never shortened. valueText replaces a non-finite value with the
        // row's default and clamps the value to min..max before choosing a name or a number.
        const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes().withStringFromValueFunction (
            [i] (float value, int /*maximumLength*/) { return valueText (i, value); });

        // The parameter state's own kind of float parameter: its live value follows a write that
        // tells no listener, which a program switch relies on (the listeners are told afterwards).
        layout.add (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID (def.id, 1), def.name, range, def.defaultValue, attributes));
    }

    // The layout is handed over by value, moving its parameters to the caller, which then owns
    // them.
    return layout;
}

} // namespace Vorn
