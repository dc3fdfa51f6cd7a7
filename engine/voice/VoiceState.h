#pragma once

#include "voice/Envelope.h"
#include "voice/Filters.h"
#include "Settings.h"

#include <cstdint>

// The whole state of one voice as a plain record: what the voice set keeps for each voice, field
// by field. The voice set stores its voices side by side (VoiceLanes); this record is one voice
// taken out of it, the form the plain reference render works on and tests look at.

namespace Vorn
{

struct VoiceState
{
    bool active = false;       // sounding; the render does nothing while false
    bool held = false;         // the key is down
    int note = -1;             // MIDI note of the last start
    std::uint32_t stamp = 0;   // age stamp from the voice set; smaller is older
    float targetPitch = 5.0f;  // the note's pitch in volts
    float glideCoef = 1.0f;    // one-pole glide coefficient per sample
    float pitch = 0.0f;        // current pitch in volts, bend included, after glide
    bool pitchValid = false;   // false: the next start jumps to its pitch
    double phase[4]{};         // oscillators 1, 2, 3 and the sub square, 0..1
    float heldNoise = 0.0f;    // the held noise or sub value (volts)
    int holdCount = 0;         // samples left before the next noise or sub value
    float pink[7]{};           // pink-noise filter states
    std::uint32_t rng = 22222; // noise generator state
    // The envelopes' coefficients and the filters' per-sample values (SvfStage's coefficients and
    // outputs) belong to one render call; they are not kept between calls.
    EnvState env[numEnvelopes]{};
    int lfoDelayCount[numLfos]{}; // samples left before each LFO reaches this voice
    LadderState ladder[numFilters]{};
    SvfStage svf[numFilters][2]{};
    int lastFilterType[numFilters]{-1, -1};
};

} // namespace Vorn
