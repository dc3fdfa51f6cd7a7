#pragma once

#include "Settings.h"

#include <cstdint>

// What a render call of the voices holds fixed for all its samples and all its voices: the
// settings turned into the values the per-sample work reads (envelope coefficients, the tables
// each oscillator reads, the filters' damping and feedback), and which signals can reach the
// output. Brought up to date once per call, before the lanes run; the parts that cost (the
// envelopes' and glide's exponentials, the choice of tables) are recomputed only when what they
// are made from has changed, and are then the same values a fresh computation gives.

namespace Vorn
{

class Wavetables;

constexpr int maxMorphFrames = 17;

// The modulation sums of a sample.
enum ModTarget : int
{
    modPitch1,
    modPitch2,
    modPitch3,
    modShape1,
    modShape2,
    modShape3,
    modLevel1,
    modLevel2,
    modLevel3,
    modCutoff1,
    modCutoff2,
    modRing,
    modNoise,
    numModTargets
};

// The modulation sources: envelopes 1..3, then LFOs 1..3.
constexpr int numModSources = numEnvelopes + numLfos;
constexpr int firstLfoSource = numEnvelopes;

// One source's share in a sum: the source's value plus offset.
struct ModTerm
{
    int source = 0;
    float offset = 0.0f;
};

// Which sources add to which sum, each sum's terms in the order they are added (envelope 1,
// LFO 1, envelope 2, LFO 2, envelope 3, LFO 3), as the destination codes of the settings say.
struct ModPlan
{
    int count[numModTargets]{};
    ModTerm terms[numModTargets][numModSources]{};
    bool used[numModSources]{}; // the source adds to some sum

    bool has (int target) const noexcept { return count[target] > 0; }
};

struct EnvSetup
{
    float attackStep = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustain = 1.0f;
    EnvSettings madeFrom{};  // the knobs and rate the four values above were computed for
    float madeAtRate = 0.0f; // 0: not computed yet
    bool inverted = false;
    int dest = numDestinations; // modulation destination (nothing outside 0..15)
    float amount = 0.0f;
};

struct OscSetup
{
    // Frame 0 (the base table) and the morph frames 1 .. numFrames - 1, each 10 levels of 2049
    // samples; rows[0] is null when the table is unavailable, and the oscillator plays silence.
    const float* rows[maxMorphFrames]{};
    // Where each frame starts, in floats from rows[0], when all of them lie within reach of a
    // 32-bit offset (rowsNear); the lane code then reads every frame through rows[0]. Padded to
    // whole vectors of up to 16 entries for the table lookups of the lane code.
    std::int32_t rowOffset[32]{};
    bool rowsNear = false;
    int numFrames = 1;
    float dcOffset[16]{}; // per level, for the pulse-width warp (10 used)
    // The tables, wave and base table the entries above were chosen from.
    const Wavetables* madeFrom = nullptr;
    int madeForWave = -1;
    const float* madeFromBase = nullptr;
    bool morph = false; // waves 18..46 crossfade frames; waves 0..17 warp
    bool heard = false; // its table value reaches the output or the ring modulator
    float pitch = 0.0f;
    float shape = 0.0f;
    float level = 0.0f;
    int route = routeOff;
    bool sync = false;
    float fm = 0.0f;
};

struct FilterSetup
{
    int type = filterLadder;
    bool ladder = true;
    float cutoff = 0.0f;   // volts
    float feedback = 0.0f; // ladder resonance feedback k
    float outGain = 1.0f;  // ladder output gain 1 + k/4
    float damping = 1.0f;  // state-variable 1/Q
};

struct SliceSetup
{
    float sampleRate = 44100.0f;
    EnvSetup env[numEnvelopes];
    ModPlan mod;
    int lfoDest[numLfos]{};
    const float* lfo[numLfos]{};
    bool glideOn = false;
    float glideCoef = 1.0f;
    float glideMadeFrom = 0.0f; // the glide knob and rate glideCoef was computed for (rate 0: none)
    float glideMadeAtRate = 0.0f;
    float bend = 0.0f;
    OscSetup osc[numOscillators];
    bool fmSine = false; // oscillator 1's sine feeds FM or the ring modulator
    bool ring = false;   // the ring modulator can be heard
    int ringInput1 = 0;
    int ringInput2 = 0;
    float ringLevel = 0.0f;
    int ringRoute = routeOff;
    bool noiseIsSub = false;
    int noiseHold = 1;
    float noiseLevel = 0.0f;
    int noiseRoute = routeOff;
    FilterSetup filter[numFilters];
};

// Brings s up to date for the settings and tables.
void updateSliceSetup (SliceSetup& s, const Settings& settings, const Wavetables& tables) noexcept;

// Whether a route code sends a signal anywhere.
inline bool isRouted (int code) noexcept
{
    return code >= routeFilter1 && code <= routeDirect;
}

} // namespace Vorn
