#include "params/Params.h"

#include "Settings.h"

#include <algorithm>
#include <iterator>

// Name lookup, choice lists, the role table and the destination table. The role table and the
// destination table are derived from the parameter table once per process, on first use.

namespace Vorn
{

namespace
{

// Role words of the groups, in slot order (the order of OscRole, LfoRole, EnvRole, FilterRole).
const char* const oscWords[ParamIds::numOscRoles] = {"Octave", "Tune",  "Semitones", "Wave", "Shape",
                                                     "Level",  "Route", "Sync",      "FM"};
const char* const lfoWords[ParamIds::numLfoRoles] = {"Wave",       "Delay",        "Rate",       "Amount",
                                                     "Rate Range", "Amount Range", "Destination"};
const char* const envWords[ParamIds::numEnvRoles] = {"Delay",   "Attack", "Decay",  "Sustain",
                                                     "Release", "Invert", "Amount", "Destination"};
const char* const filterWords[] = {"Cutoff", "Resonance", "Type"};

// Full names of the single roles: ring modulator and noise (slots 72..79), then global and
// effect roles (slots 86..108).
const char* const ringNoiseNames[] = {"Ring Mod Input 1", "Ring Mod Input 2", "Ring Mod Level", "Ring Mod Route",
                                      "Noise/Sub",        "Noise Degrade",    "Noise Level",    "Noise Route"};
const char* const globalNames[] = {"Mono/Poly",     "Glide",
                                   "Bend Range",    "Volume",
                                   "FX Route",      "Chorus On",
                                   "Chorus Rate 1", "Chorus Rate 2",
                                   "Chorus Depth",  "Chorus Intensity",
                                   "Chorus Mix",    "Flanger On",
                                   "Flanger Speed", "Flanger Intensity",
                                   "Flanger Mix",   "Echo On",
                                   "Echo Time",     "Echo Repeat",
                                   "Echo Mix",      "Reverb On",
                                   "Reverb Size",   "Reverb Damp",
                                   "Reverb Mix"};

static_assert (std::size (filterWords) == 3, "cutoff, resonance, type");
static_assert ((int)std::size (ringNoiseNames) == ParamIds::firstFilterSlot - ParamIds::firstSingleSlot);
static_assert ((int)std::size (globalNames) == ParamIds::numSlots - ParamIds::firstGlobalSlot);

juce::String groupRoleName (const char* group, int number, const char* word)
{
    return juce::String (group) + " " + juce::String (number) + " " + word;
}

// Oscillator 1 has no sync and no FM, envelope 1 no delay and no invert: those slots are never
// looked up and stay -1. Every other slot takes the row whose name matches its role.
ParamIds build()
{
    ParamIds table{};
    std::fill (std::begin (table.slots), std::end (table.slots), -1);

    for (int k = 0; k < numOscillators; ++k)
        for (int w = 0; w < ParamIds::numOscRoles; ++w)
        {
            const auto role = static_cast<OscRole> (w);
            if (k > 0 || (role != OscRole::sync && role != OscRole::fm))
                table.slots[ParamIds::oscSlot (k, role)] = findParam (groupRoleName ("Osc", k + 1, oscWords[w]));
        }

    for (int k = 0; k < numLfos; ++k)
        for (int w = 0; w < ParamIds::numLfoRoles; ++w)
            table.slots[ParamIds::lfoSlot (k, static_cast<LfoRole> (w))] =
                findParam (groupRoleName ("LFO", k + 1, lfoWords[w]));

    for (int k = 0; k < numEnvelopes; ++k)
        for (int w = 0; w < ParamIds::numEnvRoles; ++w)
        {
            const auto role = static_cast<EnvRole> (w);
            if (k > 0 || (role != EnvRole::delay && role != EnvRole::invert))
                table.slots[ParamIds::envSlot (k, role)] = findParam (groupRoleName ("Env", k + 1, envWords[w]));
        }

    for (int i = 0; i < (int)std::size (ringNoiseNames); ++i)
        table.slots[ParamIds::firstSingleSlot + i] = findParam (ringNoiseNames[i]);

    for (int k = 0; k < numFilters; ++k)
        for (int w = 0; w < (int)std::size (filterWords); ++w)
            table.slots[ParamIds::filterSlot (k, static_cast<FilterRole> (w))] =
                findParam (groupRoleName ("Filter", k + 1, filterWords[w]));

    for (int i = 0; i < (int)std::size (globalNames); ++i)
        table.slots[ParamIds::firstGlobalSlot + i] = findParam (globalNames[i]);

    return table;
}

// For each row, the destination code of each position of its choice list (0 where the list
// has no such position, and for rows without choices).
struct DestMaps
{
    int code[numParams][numDestinations]{};
};

// The destination code of one choice name. No exact name below also passes one of the pattern
// tests, so testing all exact names first finds the same code as testing in list order.
int destinationCodeOfName (const juce::String& choiceName)
{
    static const struct
    {
        const char* name;
        int code;
    } exactNames[] = {{"filter1", destFilter1Cutoff}, {"filter2", destFilter2Cutoff}, {"osc1pitch", destOsc1Pitch},
                      {"osc2pitch", destOsc2Pitch},   {"osc3pitch", destOsc3Pitch},   {"osc1and2", destOsc12Pitch},
                      {"osc1shape", destOsc1Shape},   {"osc2shape", destOsc2Shape},   {"osc3shape", destOsc3Shape},
                      {"osc1level", destOsc1Level},   {"osc2level", destOsc2Level},   {"osc3level", destOsc3Level},
                      {"rmlevel", destRingLevel}};

    const auto t = normaliseName (choiceName);

    for (const auto& e : exactNames)
        if (t == e.name)
            return e.code;

    // "Flter 1 and 2" counts as both filters and "All Oscs" as all oscillators.
    if (t.endsWith ("1and2") && t.startsWith ("f"))
        return destBothCutoffs;
    if (t.startsWith ("allosc"))
        return destAllPitch;
    if (t.startsWith ("noise"))
        return destNoiseLevel;

    return destFilter1Cutoff;
}

DestMaps buildDestMaps()
{
    DestMaps maps;

    for (int p = 0; p < numParams; ++p)
    {
        const auto names = choicesOf (p);
        for (int j = 0; j < std::min (names.size(), (int)numDestinations); ++j)
            maps.code[p][j] = destinationCodeOfName (names[j]);
    }

    return maps;
}

} // namespace

juce::String normaliseName (const juce::String& name)
{
    return name.toLowerCase().removeCharacters (" \t");
}

int findParam (const juce::String& name)
{
    const auto key = normaliseName (name);

    for (int i = 0; i < numParams; ++i)
        if (normaliseName (paramDefs[i].name) == key)
            return i;

    return -1;
}

juce::StringArray choicesOf (int index)
{
    juce::StringArray names;
    if (index < 0 || index >= numParams)
        return names;

    // Split at every comma, no quotes recognised, nothing trimmed; entries of blanks only go.
    names.addTokens (paramDefs[index].choices, ",", "");
    names.removeEmptyStrings (true);
    return names;
}

const ParamIds& ids()
{
    static const ParamIds table = build();
    return table;
}

int destinationOf (int paramIndex, float value)
{
    static const DestMaps maps = buildDestMaps();

    if (paramIndex < 0 || paramIndex >= numParams)
        return destFilter1Cutoff;

    // The position is clamped to 0..15 whatever the list's length; beyond the list it reads 0.
    return maps.code[paramIndex][choiceIndex (value, numDestinations)];
}

} // namespace Vorn
