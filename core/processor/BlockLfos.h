#pragma once

#include "params/Conversion.h"
#include "Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The instrument's three LFOs: global, free-running, rendered once per block for the whole block
// into one channel each of the LFO buffer, which every voice then reads at the same positions.

namespace Vorn
{

// LFO shapes by the step of "LFO k Wave" (its 0..8 range reaches steps 0..5).
enum LfoShape : int
{
    lfoSine = 0,
    lfoSaw = 1,      // falls from +1 to -1
    lfoRamp = 2,     // rises from -1 to +1
    lfoTriangle = 3, // -1 at phase 0, +1 at phase 0.5
    lfoPulse = 4,    // +1 for the first half of the cycle
    lfoNoise = 5,    // a new white-noise value every sample
    numLfoShapeSteps = 7
};

// Frequency in Hz of an LFO rate in volts: 2^(t - 5) * 440 in single precision, where t is the
// rate, or (rate + 10) * 1.1 in the "HFO" range.
float lfoFrequency (float rate, bool hfoRange) noexcept;

// Renders LFOs 1, 2, 3 for n samples into channels 0, 1, 2 of `buffer`, advancing `phases`
// (cycles, kept in [0, 1)), and points settings.lfoOut at the channels. Rate, range, amount and
// shape are read once per LFO per block. The white-noise shape draws from `random`, in LFO order.
// A buffer with fewer than 3 channels or n samples renders nothing and sets the pointers to null.
void renderLfos (juce::AudioBuffer<float>& buffer, double (&phases)[numLfos], juce::Random& random,
                 const RawParameters& raw, double sampleRate, int n, Settings& settings) noexcept;

// As renderLfos, for a block whose LFO samples nobody reads (no voice sounds): the phases and the
// white-noise source end exactly where rendering the block would leave them, bit for bit, but no
// sample is written, so the channels hold stale values. Costs a few operations per LFO, not per
// sample.
void advanceLfos (juce::AudioBuffer<float>& buffer, double (&phases)[numLfos], juce::Random& random,
                  const RawParameters& raw, double sampleRate, int n, Settings& settings) noexcept;

// The phase after n samples of the LFOs' stepping (add the increment; a phase that reaches 1
// loses its whole part), bit for bit as stepping sample by sample leaves it.
double advanceLfoPhase (double phase, double increment, int n) noexcept;

// Moves `random` on by `draws` values, as that many calls of nextInt (or nextFloat) would.
void skipRandom (juce::Random& random, std::int64_t draws) noexcept;

} // namespace Vorn
