/*
 * Checks the text shown for parameter values. A table of name, value and expected text is run
 * through the host parameter, through valueText directly, and through the parameter state after
 * setting the value, so a text function bound to the wrong row shows up. Other tests check that
 * texts are not cut to the host's length limit and that LFO rate text ignores the rate range. They
 * also check that every row shows finite, non-empty text over its whole range, and that non-finite
 * or out-of-range values show the default or the nearer end. The last test checks oscillator wave
 * names and categories.
 */
#include "ParamTestHost.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

using namespace Vorn;

namespace
{

// Texts the host shows, looked up by parameter name and read through the host parameter, so
// that a value-to-text function bound to the wrong row shows up.
struct TextCase
{
    const char* name;
    float value;
    const char* text;
};

// Worked readings: Osc 2 Tune 0.015 shows 0.015 * 12 = "0.18 semitones". Cutoff values follow 440
// * 2^(v - 5): 0 gives 13.75, shown as "14 Hz", and 10 gives "14080 Hz". LFO rates use the same
// curve with three decimals: -1 gives 440 / 64 = "6.875 Hz (LFO)" and -10 gives "0.013". Echo Time
// 3.7 lies above its range and shows the top, "3.00 s".
const TextCase textCases[] = {
    {"Osc 1 Octave", 0.0f, "-2"},
    {"Osc 1 Octave", 4.699999f, "0"},
    {"Osc 1 Octave", 6.0f, "+1"},
    {"Osc 1 Octave", 10.0f, "+2"},
    {"Osc 3 Octave", 2.0f, "-1"},
    {"Osc 2 Wave", 1.6f, "Saw"},
    {"Osc 2 Wave", 10.0f, "Cluster 2"},
    {"Osc 2 Wave", 10.5f, "Peaked sine"},
    {"Osc 2 Wave", 42.717274f, "Vowel U"},
    {"Osc 1 Wave", 0.0f, "Sine"},
    {"Osc 3 Wave", 29.5f, "Formant 5"},
    {"Osc 2 Tune", 0.015f, "0.18 semitones"},
    {"Osc 2 Tune", 1.0f, "12.00 semitones"},
    {"Osc 1 Tune", 0.0f, "0.00 semitones"},
    {"Filter 1 Cutoff", 0.0f, "14 Hz"},
    {"Filter 1 Cutoff", 3.700006f, "179 Hz"},
    {"Filter 1 Cutoff", 10.0f, "14080 Hz"},
    {"Filter 2 Cutoff", 5.0f, "440 Hz"},
    {"LFO 1 Rate", -10.0f, "0.013 Hz (LFO)"},
    {"LFO 1 Rate", -1.0f, "6.875 Hz (LFO)"},
    {"LFO 2 Rate", -3.0f, "1.719 Hz (LFO)"},
    {"LFO 3 Wave", 8.0f, "White Noise"},
    {"LFO 1 Wave", 0.16f, "Sine"},
    {"LFO 2 Wave", 4.3f, "Triangle"},
    {"Echo Time", 3.7f, "3.00 s"},
    {"Echo Time", 1.25f, "1.25 s"},
    {"Chorus Depth", 50.744976f, "50.7 ms"},
    {"LFO 1 Amount", 0.0108f, "0.0108"},
    {"LFO 2 Amount", 0.18f, "0.1800"},
    {"Volume", 3.000005f, "3.00"},
    {"Glide", -3.25f, "-3.25"},
    {"Chorus Mix", 6.759997f, "6.76"},
    {"Noise Degrade", 1.163749f, "1.16"},
    {"Bend Range", 2.968668f, "3 semitones"},
    {"Bend Range", 10.0f, "12 semitones"},
    {"Mono/Poly", 10.0f, "Poly"},
    {"Mono/Poly", 0.0f, "Mono"},
    {"Noise/Sub", 4.9994f, "Noise"},
    {"Noise/Sub", 10.0f, "Sub"},
    {"Env 1 Destination", 7.0f, "All Oscs"},
    {"Env 3 Destination", 6.0f, "Osc1 and 2"},
    {"LFO 1 Destination", 2.0f, "Flter 1 and 2"},
    {"LFO 2 Destination", 11.0f, "RM Level"},
    {"Env 2 Destination", 11.0f, "Osc 1 Level"},
    {"Noise Route", 2.0f, "Filter 1 and 2"},
    {"Osc 1 Route", 4.0f, "Off"},
    {"Ring Mod Input 1", 3.0f, "Noise/Sub"},
    {"LFO 2 Rate Range", 1.0f, "HFO"},
    {"LFO 3 Amount Range", 1.0f, "High"},
    {"Filter 1 Type", 2.85f, "Low pass"},
    {"Filter 2 Type", 0.0f, "Moog low pass"},
    {"Filter 2 Type", 5.0f, "Band pass"},
    {"Filter 1 Type", 10.0f, "High pass"},
    {"FX Route", 1.65f, "Chorus"},
    {"FX Route", 0.0f, "Direct"},
    {"FX Route", 10.0f, "Echo > Reverb"},
    {"Osc 2 Sync", 10.0f, "On"},
    {"Osc 3 Sync", 0.0f, "Off"},
    {"Osc 1 Semitones", 10.0f, "On"},
    {"Echo On", 7.900004f, "On"},
    {"Flanger On", 0.0f, "Off"},
    {"Env 2 Invert", 10.0f, "Inverted"},
    {"Env 3 Invert", 0.0f, "Normal"},
    {"Ring Mod Level", 30.0f, "30.00"},
    {"Env 3 Delay", 1.0f, "1.00"},
};

// Not empty and no word "nan" or "inf" (a wave called "Resonant 4" is fine).
bool isUsableText (const juce::String& text)
{
    // Word boundaries keep a longer word containing these letters from matching, and icase also
    // catches "NaN" or "Inf". The static regex is built once.
    static const std::regex nonFinite ("\\b(nan|inf|infinity)\\b", std::regex::icase);
    return text.isNotEmpty() && !std::regex_search (text.toStdString(), nonFinite);
}

} // namespace

class ParamTextTest : public ::testing::Test
{
protected:
    ParamTestHost host;
};

TEST_F (ParamTextTest, HostParametersShowTheDocumentedTexts)
{
    for (const auto& c : textCases)
    {
        // ASSERT stops on an unknown name, since row -1 would index outside the table.
        const int row = findParam (c.name);
        ASSERT_GE (row, 0) << c.name;
        EXPECT_EQ (host.textOf (row, c.value), juce::String (c.text)) << c.name << " at " << c.value;
        // The plain valueText function must give the same text as the host parameter.
        EXPECT_EQ (valueText (row, c.value), juce::String (c.text)) << c.name << " at " << c.value;
    }
}

TEST_F (ParamTextTest, TheCurrentValueShowsThroughTheParameterState)
{
    for (const auto& c : textCases)
    {
        // Reached by id through the parameter state rather than by host index, so a parameter
        // registered under the wrong id fails here.
        auto& p = *host.state.getParameter (paramDefs[findParam (c.name)].id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.value));
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.text)) << c.name << " at " << c.value;
    }
}

TEST_F (ParamTextTest, TextsAreNeverShortened)
{
    const int row = findParam ("LFO 1 Rate");
    // Maximum lengths of 3 and 1 still return the full text.
    EXPECT_EQ (host.textOf (row, -1.0f, 3), "6.875 Hz (LFO)");
    EXPECT_EQ (host.textOf (findParam ("Osc 2 Wave"), 42.717274f, 1), "Vowel U");
}

TEST_F (ParamTextTest, LfoRateTextIgnoresTheRateRange)
{
    const int rate = ids().lfo (0, LfoRole::rate);
    const int range = ids().lfo (0, LfoRole::rateRange);
    // Normalised 1 puts the range on "HFO", yet the rate text keeps its LFO form.
    host.param (range).setValueNotifyingHost (1.0f);
    EXPECT_EQ (host.textOf (range, 1.0f), "HFO");
    EXPECT_EQ (host.textOf (rate, -10.0f), "0.013 Hz (LFO)");
}

TEST_F (ParamTextTest, EveryParameterShowsUsableTextOverItsWholeRange)
{
    // 2001 points from 0 to 1 inclusive, with a maximum text length of 0.
    constexpr int numPoints = 2000;
    for (int row = 0; row < numParams; ++row)
    {
        auto& p = host.param (row);
        for (int i = 0; i <= numPoints; ++i)
        {
            const float normalised = static_cast<float> (i) / static_cast<float> (numPoints);
            const auto text = p.getText (normalised, 0);
            // ASSERT stops at the first bad text instead of reporting thousands.
            ASSERT_TRUE (isUsableText (text)) << paramDefs[row].name << " at " << normalised << ": " << text;
        }
    }
}

TEST (ParamValueText, NonFiniteValuesShowTheDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int row = 0; row < numParams; ++row)
    {
        const auto expected = valueText (row, paramDefs[row].defaultValue);
        // The default's own text must be usable; otherwise two equal bad texts would pass the
        // comparison below.
        ASSERT_TRUE (isUsableText (expected)) << paramDefs[row].name;
        for (float v : {nan, inf, -inf})
            EXPECT_EQ (valueText (row, v), expected) << paramDefs[row].name << " at " << v;
    }
}

TEST (ParamValueText, ValuesOutsideTheRangeShowTheNearestEnd)
{
    // The largest float stands far outside every range, and its negation is used for the bottom
    // end.
    const float largest = std::numeric_limits<float>::max();
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDefs[row];
        EXPECT_EQ (valueText (row, def.maxValue + 100.0f), valueText (row, def.maxValue)) << def.name;
        EXPECT_EQ (valueText (row, largest), valueText (row, def.maxValue)) << def.name;
        EXPECT_EQ (valueText (row, def.minValue - 100.0f), valueText (row, def.minValue)) << def.name;
        EXPECT_EQ (valueText (row, -largest), valueText (row, def.minValue)) << def.name;
    }
    // A row outside the table gives an empty string.
    EXPECT_EQ (valueText (-1, 0.0f), juce::String());
    EXPECT_EQ (valueText (numParams, 0.0f), juce::String());
}

TEST (OscWaveNames, NamesAndCategories)
{
    const struct
    {
        int wave;
        const char* name;
        const char* category;
    } cases[] = {{-5, "Sine", "Classic"},
                 {0, "Sine", "Classic"},
                 {3, "Soft Ramp", "Classic"},
                 {10, "Cluster 2", "Classic"},
                 {11, "Peaked sine", "Shaped sines"},
                 {17, "Double rect. pk", "Shaped sines"},
                 {18, "All bright", "Harmonic series"},
                 {28, "Organ full", "Harmonic series"},
                 {29, "Formant 2", "Formants"},
                 {46, "Vowel U", "Formants"},
                 {47, "", "Classic"},
                 {50, "", "Classic"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (oscWaveName (c.wave), juce::String (c.name)) << c.wave;
        EXPECT_EQ (oscWaveCategory (c.wave), juce::String (c.category)) << c.wave;
        EXPECT_STREQ (oscWaveCategoryText (c.wave), c.category) << c.wave;
    }

    // The constant-text name form knows only the extended waves.
    EXPECT_STREQ (oscWaveNameText (3), "");
    EXPECT_STREQ (oscWaveNameText (-5), "");
    // The constant-text form answers only for 11..46; Classic waves such as 3 give "", as do
    // indices outside the list.
    EXPECT_STREQ (oscWaveNameText (11), "Peaked sine");
    EXPECT_STREQ (oscWaveNameText (47), "");
}
