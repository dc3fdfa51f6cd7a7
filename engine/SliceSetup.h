#pragma once

#include "Settings.h"

// What a render call of the voices holds fixed for all its samples and all its voices: the
// settings turned into the values the per-sample work reads (envelope coefficients, the tables
// each oscillator reads, the filters' damping and feedback), and which signals can reach the
// output. Computed once per call, before the lanes run.

namespace Vorn
{

class Wavetables;

constexpr int maxMorphFrames = 17;

struct EnvSetup
{
    float attackStep = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustain = 1.0f;
    bool inverted = false;
    int dest = numDestinations; // modulation destination (nothing outside 0..15)
    float amount = 0.0f;
};

struct OscSetup
{
    // Frame 0 (the base table) and the morph frames 1 .. numFrames - 1, each 10 levels of 2049
    // samples; rows[0] is null when the table is unavailable, and the oscillator plays silence.
    const float* rows[maxMorphFrames]{};
    int numFrames = 1;
    const float* dcOffset = nullptr; // per level, for the pulse-width warp
    bool morph = false;              // waves 18..46 crossfade frames; waves 0..17 warp
    bool heard = false;              // its table value reaches the output or the ring modulator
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
    int lfoDest[numLfos]{};
    const float* lfo[numLfos]{};
    bool glideOn = false;
    float glideCoef = 1.0f;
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

SliceSetup makeSliceSetup (const Settings& settings, const Wavetables& tables) noexcept;

// Whether a route code sends a signal anywhere.
inline bool isRouted (int code) noexcept
{
    return code >= routeFilter1 && code <= routeDirect;
}

} // namespace Vorn
