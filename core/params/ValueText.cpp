#include "params/Params.h"

#include "Settings.h"
#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The value texts hosts show for the parameters, chosen by each row's role.

namespace Vorn
{

namespace
{

const char* const lfoWaveNames[] = {"Sine", "Saw", "Ramp", "Triangle", "Pulse", "White Noise"};
const char* const filterTypeNames[] = {"Moog low pass", "Low pass", "Band pass", "High pass"};
const char* const fxRouteNames[] = {"Direct",           "Chorus",        "Flanger",        "Echo",
                                    "Reverb",           "Chorus > Echo", "Flanger > Echo", "Chorus > Reverb",
                                    "Flanger > Reverb", "Echo > Reverb"};

constexpr int numOctaveSteps = 5;  // -2..+2 octaves
constexpr int numLfoWaveSteps = 7; // read over 0..10 although the knob stops at 8
constexpr int numFilterTypes = (int)std::size (filterTypeNames);
constexpr int numFxRoutes = (int)std::size (fxRouteNames);
constexpr float longestEchoSeconds = 3.0f;

enum class TextFormat
{
    number,
    octave,
    oscWave,
    tune,
    onOff,
    lfoWave,
    lfoRate,
    invert,
    filterType,
    cutoff,
    fxRoute,
    monoPoly,
    noiseSub,
    bend,
    echoTime,
    chorusDepth
};

using F = TextFormat;

// Formats of the group roles, by position in the group (the order of OscRole, LfoRole, EnvRole
// and FilterRole); every other role of a group is a plain number.
const TextFormat oscFormats[ParamIds::numOscRoles] = {F::octave, F::tune,   F::onOff, F::oscWave, F::number,
                                                      F::number, F::number, F::onOff, F::number};
const TextFormat lfoFormats[ParamIds::numLfoRoles] = {F::lfoWave, F::number, F::lfoRate, F::number,
                                                      F::number,  F::number, F::number};
const TextFormat envFormats[ParamIds::numEnvRoles] = {F::number, F::number, F::number, F::number,
                                                      F::number, F::invert, F::number, F::number};
const TextFormat filterFormats[] = {F::cutoff, F::number, F::filterType};

// The single roles with a format of their own; the others are plain numbers.
const struct
{
    Role role;
    TextFormat format;
} singleFormats[] = {{Role::monoPoly, F::monoPoly}, {Role::noiseSub, F::noiseSub}, {Role::bendRange, F::bend},
                     {Role::fxRoute, F::fxRoute},   {Role::echoTime, F::echoTime}, {Role::chorusDepth, F::chorusDepth},
                     {Role::chorusOn, F::onOff},    {Role::flangerOn, F::onOff},   {Role::echoOn, F::onOff},
                     {Role::reverbOn, F::onOff}};

TextFormat formatOfSlot (int slot)
{
    if (slot < 0)
        return F::number;
    if (slot < ParamIds::firstLfoSlot)
        return oscFormats[(slot - ParamIds::firstOscSlot) % ParamIds::numOscRoles];
    if (slot < ParamIds::firstEnvSlot)
        return lfoFormats[(slot - ParamIds::firstLfoSlot) % ParamIds::numLfoRoles];
    if (slot < ParamIds::firstSingleSlot)
        return envFormats[(slot - ParamIds::firstEnvSlot) % ParamIds::numEnvRoles];
    if (slot >= ParamIds::firstFilterSlot && slot < ParamIds::firstGlobalSlot)
        return filterFormats[(slot - ParamIds::firstFilterSlot) / numFilters];

    for (const auto& e : singleFormats)
        if ((int)e.role == slot)
            return e.format;

    return F::number;
}

// The role slot that holds row `paramIndex`, -1 when the row has no role.
int roleSlotOf (int paramIndex)
{
    const auto& table = ids();
    for (int s = 0; s < ParamIds::numSlots; ++s)
        if (table.slots[s] == paramIndex)
            return s;
    return -1;
}

// Frequency in Hz of a pitch in volts, single precision: 440 * 2^(v - 5).
float frequencyOf (float volts)
{
    return 440.0f * std::pow (2.0f, volts - 5.0f);
}

// Nearest whole number, halves to the even neighbour; x - floor(x) is exact in doubles.
double roundHalfEven (double x)
{
    const double below = std::floor (x);
    const double fraction = x - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod (below, 2.0) == 0.0 ? below : below + 1.0;
}

juce::String withDecimals (float value, int decimals)
{
    return juce::String (static_cast<double> (value), decimals);
}

juce::String formatValue (TextFormat format, const ParamDef& def, float v)
{
    switch (format)
    {
    case F::octave:
    {
        const int octave = choiceStep (v, numOctaveSteps) - numOctaveSteps / 2;
        return octave > 0 ? "+" + juce::String (octave) : juce::String (octave);
    }
    case F::oscWave:
        return oscWaveName (waveIndex (v));
    case F::tune:
        return withDecimals (12.0f * v, 2) + " semitones";
    case F::onOff:
        return isOn (v) ? "On" : "Off";
    case F::lfoWave:
        return lfoWaveNames[std::min (choiceStep (v, numLfoWaveSteps), (int)std::size (lfoWaveNames) - 1)];
    case F::lfoRate:
        return withDecimals (frequencyOf (v), 3) + " Hz (LFO)";
    case F::invert:
        return isOn (v) ? "Inverted" : "Normal";
    case F::filterType:
        return filterTypeNames[choiceStep (v, numFilterTypes)];
    case F::cutoff:
        return juce::String ((juce::int64)roundHalfEven (static_cast<double> (frequencyOf (v)))) + " Hz";
    case F::fxRoute:
        return fxRouteNames[choiceStep (v, numFxRoutes)];
    case F::monoPoly:
        return isOn (v) ? "Poly" : "Mono";
    case F::noiseSub:
        return isOn (v) ? "Sub" : "Noise";
    case F::bend:
        return juce::String (bendSemitones (v)) + " semitones";
    case F::echoTime:
        return withDecimals (std::min (v, longestEchoSeconds), 2) + " s";
    case F::chorusDepth:
        return withDecimals (v, 1) + " ms";
    case F::number:
        break;
    }

    return withDecimals (v, std::abs (def.maxValue - def.minValue) < 0.5f ? 4 : 2);
}

} // namespace

juce::String valueText (int paramIndex, float value)
{
    if (paramIndex < 0 || paramIndex >= numParams)
        return {};

    const auto& def = paramDefs[paramIndex];
    const int slot = roleSlotOf (paramIndex);

    // A parameter can hold neither a non-finite value nor one outside its range; such a value
    // shows as the default or the nearest end, so that no text reads "nan" or "inf".
    if (!std::isfinite (value))
        value = def.defaultValue;
    value = juce::jlimit (def.minValue, def.maxValue, value);

    if (def.choices[0] != 0)
    {
        const auto names = choicesOf (paramIndex);
        return names.isEmpty() ? juce::String() : names[choiceIndex (value, names.size())];
    }

    return formatValue (formatOfSlot (slot), def, value);
}

juce::String oscWaveName (int wave)
{
    static const char* const classic[numClassicWaves] = {"Sine",      "Saw",       "Ramp",     "Soft Ramp",
                                                         "Peak Ramp", "Square",    "Triangle", "Peak",
                                                         "Octava",    "Cluster 1", "Cluster 2"};
    if (wave < numClassicWaves)
        return classic[std::max (wave, 0)];
    return oscWaveNameText (wave);
}

juce::String oscWaveCategory (int wave)
{
    return oscWaveCategoryText (wave);
}

const char* oscWaveNameText (int wave) noexcept
{
    const int row = wave - numClassicWaves;
    return row >= 0 && row < numExtendedWaves ? extended[row].name : "";
}

const char* oscWaveCategoryText (int wave) noexcept
{
    const int row = wave - numClassicWaves;
    return row >= 0 && row < numExtendedWaves ? extended[row].category : "Classic";
}

} // namespace Vorn
