#pragma once

#include "PortableMath.h"

#include <cmath>

// Building blocks shared by the chorus, flanger and echo: a circular delay line of length L with
// a write index w (0 <= w < L), read at a fractional delay with linear interpolation, and the
// sine phases that sweep the chorus and flanger delays.

namespace Vorn::fx
{

constexpr double twoPi = 6.283185307179586;

// The highest sample rate the effects size their memory for. Hosts run at most 768 kHz; a larger
// or nonsensical rate would only ask for absurd amounts of memory.
constexpr double maxEffectSampleRate = 1.0e6;

// The sample rate an effect works at: the given rate, limited to maxEffectSampleRate; a rate that
// is not a positive finite number gives the default 44100 Hz.
inline double usableSampleRate (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 44100.0;
    return sampleRate < maxEffectSampleRate ? sampleRate : maxEffectSampleRate;
}

// v limited to [low, high]; a value that is not a number gives low.
inline float limit (float v, float low, float high) noexcept
{
    if (! (v >= low))
        return low;
    return v > high ? high : v;
}

// The line's value `delay` samples before the sample about to be written at `write`. The delay
// is limited to [1, length - 2] (a value that is not a number reads at 1), so a delay of exactly 1
// returns the previous sample. The line must hold at least 4 samples.
inline float readDelayTap (const float* line, int length, int write, float delay) noexcept
{
    const auto longest = (float) (length - 2);
    if (! (delay >= 1.0f))
        delay = 1.0f;
    else if (delay > longest)
        delay = longest;

    const auto whole = (int) delay;
    const float fraction = delay - (float) whole;
    int read = write - whole;
    if (read < 0)
        read += length;
    const int before = read <= 0 ? read - 1 + length : read - 1;
    return line[read] + (line[before] - line[read]) * fraction;
}

// The write index after `write`, wrapping to 0 at the line's end.
inline int nextWriteIndex (int write, int length) noexcept
{
    return write + 1 < length ? write + 1 : 0;
}

// Phase step per sample of a sweep at `volts` (440 * 2^(volts - 5) Hz, in single precision).
inline double phaseIncrement (float volts, double sampleRate) noexcept
{
    const float hertz = 440.0f * portableExp2 (volts - 5.0f);
    return (double) hertz / sampleRate;
}

// Moves a phase in [0, 1) on by one step, wrapping once at 1.
inline void advancePhase (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

} // namespace Vorn::fx
