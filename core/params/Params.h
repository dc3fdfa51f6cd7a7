#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The instrument's 105 parameters: the one table that defines them, the host parameters made
// from it, the quantisers that read stepped and switched values, the role table that finds a
// parameter by what it does, the modulation destination codes and the value texts hosts show.
//
// A parameter's row index in `paramDefs` is its number everywhere: host order, patch value
// order, factory bank columns, bank file records and the editor's control table.

namespace Vorn
{

//==============================================================================
// Parameter table

// One row of `paramDefs`. Values are in the parameter's own units (mostly 0..10).
struct ParamDef
{
    const char* id;   // host parameter ID: "p" + 8 upper-case hexadecimal digits
    const char* name; // display name; role lookup matches against it
    float minValue;
    float maxValue;
    float defaultValue;
    float controlFrom;   // value at the start of an on-screen control's travel
    float controlTo;     // value at the end of the travel
    const char* choices; // comma-separated choice names, empty for none
};

constexpr int numParams = 105;
extern const ParamDef paramDefs[numParams];

// The 105 host parameters, one juce::AudioParameterFloat per row in table order, each with its
// value-to-text function. Parameters with choices move in whole steps.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

//==============================================================================
// Quantisers: pure single-precision functions that read stepped and switched values. A
// non-finite value (NaN or infinity) reads as the lowest step.

// Step 0..n-1 of a stepped parameter: floor(n * v / 10 + 0.0001), clamped.
int choiceStep (float value, int numSteps) noexcept;

// A 0..10 switch: on from 4.9995 up.
bool isOn (float value) noexcept;

// Oscillator wave 0..46 selected by an "Osc k Wave" value.
int waveIndex (float value) noexcept;

// Pitch-bend range 0..12 semitones selected by "Bend Range".
int bendSemitones (float value) noexcept;

// Choice 0..n-1 held by a parameter with n choice names: nearest whole number, halves to even.
int choiceIndex (float value, int numChoices) noexcept;

//==============================================================================
// Names and choices

// Lower case, without spaces and tabs: names that differ only in these compare equal.
juce::String normaliseName (const juce::String& name);

// Row index of the parameter with this name (compared normalised), -1 if none.
int findParam (const juce::String& name);

// The choice names of a row, in list order; empty for a parameter without choices.
juce::StringArray choicesOf (int index);

//==============================================================================
// Role table

// Positions within the groups of the role table.
// clang-format off
enum class OscRole : int { octave, tune, semitones, wave, shape, level, route, sync, fm };
enum class LfoRole : int { wave, delay, rate, amount, rateRange, amountRange, destination };
enum class EnvRole : int { delay, attack, decay, sustain, release, invert, amount, destination };
enum class FilterRole : int { cutoff, resonance, type };
// clang-format on

// The single roles, by slot number.
// clang-format off
enum class Role : int
{
    ringInput1 = 72, ringInput2, ringLevel, ringRoute,
    noiseSub, noiseDegrade, noiseLevel, noiseRoute,
    monoPoly = 86, glide, bendRange, volume, fxRoute,
    chorusOn, chorusRate1, chorusRate2, chorusDepth, chorusIntensity, chorusMix,
    flangerOn, flangerSpeed, flangerIntensity, flangerMix,
    echoOn, echoTime, echoRepeat, echoMix,
    reverbOn, reverbSize, reverbDamp, reverbMix
};
// clang-format on

// The role table: for each named role the `paramDefs` row whose name matches, or -1. Groups
// are indexed from 0 (oscillator 0 is "Osc 1").
struct ParamIds
{
    static constexpr int numOscRoles = 9;
    static constexpr int numLfoRoles = 7;
    static constexpr int numEnvRoles = 8;
    static constexpr int firstOscSlot = 0;
    static constexpr int firstLfoSlot = 27;
    static constexpr int firstEnvSlot = 48;
    static constexpr int firstSingleSlot = 72; // ring modulator and noise
    static constexpr int firstFilterSlot = 80;
    static constexpr int firstGlobalSlot = 86; // global and effect roles
    static constexpr int numSlots = 109;

    static constexpr int oscSlot (int osc, OscRole r) noexcept { return firstOscSlot + numOscRoles * osc + (int)r; }
    static constexpr int lfoSlot (int lfo, LfoRole r) noexcept { return firstLfoSlot + numLfoRoles * lfo + (int)r; }
    static constexpr int envSlot (int env, EnvRole r) noexcept { return firstEnvSlot + numEnvRoles * env + (int)r; }
    static constexpr int filterSlot (int filter, FilterRole r) noexcept
    {
        return firstFilterSlot + 2 * (int)r + filter;
    }

    int osc (int oscIndex, OscRole r) const noexcept { return at (oscSlot (oscIndex, r)); }
    int lfo (int lfoIndex, LfoRole r) const noexcept { return at (lfoSlot (lfoIndex, r)); }
    int env (int envIndex, EnvRole r) const noexcept { return at (envSlot (envIndex, r)); }
    int filter (int filterIndex, FilterRole r) const noexcept { return at (filterSlot (filterIndex, r)); }
    int operator[] (Role r) const noexcept { return at ((int)r); }

    // The row of a slot, -1 for a slot outside the table.
    int at (int slot) const noexcept { return slot >= 0 && slot < numSlots ? slots[slot] : -1; }

    int slots[numSlots];
};

static_assert (ParamIds::oscSlot (2, OscRole::fm) == ParamIds::firstLfoSlot - 1, "oscillator groups fill 0..26");
static_assert (ParamIds::lfoSlot (2, LfoRole::destination) == ParamIds::firstEnvSlot - 1, "LFO groups fill 27..47");
static_assert (ParamIds::envSlot (2, EnvRole::destination) == ParamIds::firstSingleSlot - 1, "envelopes fill 48..71");
static_assert (ParamIds::filterSlot (1, FilterRole::type) == ParamIds::firstGlobalSlot - 1, "filters fill 80..85");
static_assert ((int)Role::noiseRoute == ParamIds::firstFilterSlot - 1, "ring and noise fill 72..79");
static_assert ((int)Role::reverbMix == ParamIds::numSlots - 1, "global roles fill 86..108");

// The process-wide role table, built on first use (safely against concurrent first use) and
// read-only afterwards.
const ParamIds& ids();

//==============================================================================
// Modulation destinations

// The common destination code 0..15 of the choice that `value` selects in row `paramIndex` (a
// destination parameter). The five destination lists differ in wording and order; this maps
// every position of every list to one code. 0 for a row outside the table.
int destinationOf (int paramIndex, float value);

//==============================================================================
// Value texts

// The text a host shows for `value` of row `paramIndex`: a choice name, wave name, frequency,
// number of semitones, switch state or plain number, chosen by the row's role. A non-finite
// value shows as the row's default and a value outside the range as the nearest end.
juce::String valueText (int paramIndex, float value);

// Name of oscillator wave 0..46 ("Sine" below 0, empty above 46).
juce::String oscWaveName (int wave);

// Menu category of an oscillator wave: "Classic" for 0..10 and outside 0..46.
juce::String oscWaveCategory (int wave);

// The same lookups as stored constant text: the name form gives the extended wave's name for
// 11..46 and an empty text for every other wave, classic waves included.
const char* oscWaveNameText (int wave) noexcept;
const char* oscWaveCategoryText (int wave) noexcept;

} // namespace Vorn
