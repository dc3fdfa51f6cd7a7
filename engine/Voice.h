#pragma once

#include "Envelope.h"
#include "Filters.h"
#include "Settings.h"

#include <cstdint>

// One voice of the instrument: three wave-table oscillators, a noise or sub source with
// sample-and-hold, a ring modulator, two filters and three envelopes, the first of which shapes
// the amplitude. A fixed-size value object without heap memory; the voice set starts and releases
// it and the audio callback renders it in short slices.

namespace Vorn
{

class Wavetables;

class Voice
{
public:
    Voice() = default;

    // Starts the voice on a note, or restarts it when it is already sounding (retrigger and
    // legato: phases, filter memories and envelope levels carry on).
    void start (int note, const Settings& settings) noexcept;

    // The key is up: each envelope releases after its delay.
    void release() noexcept;

    // Silences the voice at once and forgets its pitch.
    void reset() noexcept;

    // Adds count samples into out[start] .. out[start + count - 1]; start is also the block
    // position at which the LFO samples are read. Does nothing while the voice is idle, and adds
    // silence while the wave tables are unavailable.
    void render (float* out, int start, int count, const Settings& settings) noexcept;

    // As above with the wave tables given (null: the tables are unavailable).
    void render (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept;

    // As above, computed with the C library's tan and tanh instead of the voice's own: the
    // reference that the voice's faster arithmetic is checked against.
    void renderReference (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept;

    bool active = false;                // sounding; render does nothing while false
    bool held = false;                  // the key is down
    int note = -1;                      // MIDI note of the last start
    std::uint32_t stamp = 0;            // age stamp from the voice set; smaller is older
    float targetPitch = 5.0f;           // the note's pitch in volts
    float glideCoef = 1.0f;             // one-pole glide coefficient per sample
    float pitch = 0.0f;                 // current pitch in volts, bend included, after glide
    bool pitchValid = false;            // false: the next start jumps to its pitch
    double phase[4] {};                 // oscillators 1, 2, 3 and the sub square, 0..1
    float heldNoise = 0.0f;             // the held noise or sub value (volts)
    int holdCount = 0;                  // samples left before the next noise or sub value
    float pink[7] {};                   // pink-noise filter states
    std::uint32_t rng = 22222;          // noise generator state
    EnvState env[numEnvelopes] {};
    int lfoDelayCount[numLfos] {};      // samples left before each LFO reaches this voice
    LadderState ladder[numFilters] {};
    SvfStage svf[numFilters][2] {};
    int lastFilterType[numFilters] { -1, -1 };
};

} // namespace Vorn
