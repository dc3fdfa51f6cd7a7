#pragma once

// The engine's view of the instrument's parameters: a plain record that the processor rebuilds at
// the top of every block and the voices read by const reference. Knob values arrive in parameter
// units (mostly 0..10); pitch-like values arrive in volts, where v volts is 440 * 2^(v - 5) Hz.

namespace Vorn
{

// Where a source's output goes. Any other value behaves like routeOff.
enum RouteCode : int
{
    routeFilter1 = 0,
    routeFilter2 = 1,
    routeBothFilters = 2,
    routeDirect = 3,
    routeOff = 4
};

// Filter types. Every nonzero code other than 1 and 2 behaves like filterHighPass.
enum FilterTypeCode : int
{
    filterLadder = 0,
    filterLowPass = 1,
    filterBandPass = 2,
    filterHighPass = 3
};

// Ring-modulator inputs. Any other code behaves like ringInputNoise.
enum RingInputCode : int
{
    ringInputOsc1Sine = 0,
    ringInputOsc2 = 1,
    ringInputOsc3 = 2,
    ringInputNoise = 3
};

// Modulation destinations of envelopes and LFOs; codes outside 0..15 modulate nothing.
enum DestinationCode : int
{
    destFilter1Cutoff = 0,
    destFilter2Cutoff = 1,
    destBothCutoffs = 2,
    destOsc1Pitch = 3,
    destOsc2Pitch = 4,
    destOsc3Pitch = 5,
    destOsc12Pitch = 6,
    destAllPitch = 7,
    destOsc1Shape = 8,
    destOsc2Shape = 9,
    destOsc3Shape = 10,
    destOsc1Level = 11,
    destOsc2Level = 12,
    destOsc3Level = 13,
    destRingLevel = 14,
    destNoiseLevel = 15,
    numDestinations = 16
};

constexpr int numOscillators = 3;
constexpr int numEnvelopes = 3;
constexpr int numLfos = 3;
constexpr int numFilters = 2;

struct OscSettings
{
    float pitch = 0.0f;    // volts, offset from the voice's pitch
    int wave = 0;          // wave table 0..46
    float shape = 0.0f;    // 0..10: pulse-width warp (waves 0..17) or morph position (18..46)
    float level = 0.0f;    // 0..10
    int route = routeOff;  // RouteCode
    bool sync = false;     // hard sync to oscillator 1 (oscillators 2 and 3 only)
    float fm = 0.0f;       // 0..10, FM depth by oscillator 1's sine (oscillators 2 and 3 only)
};

struct EnvSettings
{
    float attack = 0.0f;   // knob values 0..10
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
};

struct EnvModSettings
{
    int dest = 0;          // DestinationCode
    float amount = 0.0f;   // 0..10
};

struct Settings
{
    double sampleRate = 44100.0;
    OscSettings osc[numOscillators] {};
    int ringInput1 = 0;
    int ringInput2 = 0;
    float ringLevel = 0.0f;            // 0..30
    int ringRoute = routeOff;
    bool noiseIsSub = false;
    int noiseHold = 1;                 // samples each noise or sub value is held, 1..256
    float noiseLevel = 0.0f;           // 0..10
    int noiseRoute = routeOff;
    int filterType[numFilters] {};
    float filterCutoff[numFilters] {};      // volts 0..10
    float filterResonance[numFilters] {};   // 0..9.8
    EnvSettings env[numEnvelopes] {};
    float envDelay[numEnvelopes] {};        // seconds 0..4, delays both gate on and gate off
    bool envInvert[numEnvelopes] {};        // output is 10 minus the envelope
    EnvModSettings envMod[numEnvelopes] {};
    int lfoDest[numLfos] {};
    float lfoDelay[numLfos] {};             // seconds 0..3 after a voice starts
    float bend = 0.0f;                      // volts -1..+1
    float glide = 0.0f;                     // -10..0; glide is on only below 0
    bool mono = false;
    // Per LFO, the first sample of the current block's output, or null (that LFO adds 0).
    // Valid only for the block in which it was set; the record owns nothing.
    const float* lfoOut[numLfos] {};
};

} // namespace Vorn
