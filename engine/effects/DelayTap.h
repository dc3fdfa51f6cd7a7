#pragma once

#include "math/PortableMath.h"

#include <cmath>
#include <new>
#include <vector>

// Building blocks shared by the chorus, flanger and echo: a circular delay line of length L with
// a write index w (0 <= w < L), read at a fractional delay with linear interpolation, and the
// phase increment of the sweeps of the chorus and flanger (whose sines come from effects/SineSweep.h).

namespace Vorn::fx
{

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

// A fresh line of `length` zeros in `line`; false, and `line` left as it was, when memory runs out.
inline bool makeLine (std::vector<float>& line, int length) noexcept
{
    try
    {
        std::vector<float> fresh ((size_t) length, 0.0f);
        line.swap (fresh);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// v limited to [low, high]; a value that is not a number gives low.
inline float limit (float v, float low, float high) noexcept
{
    if (! (v >= low))
        return low;
    return v > high ? high : v;
}

// The line's value whole + fraction samples before the sample about to be written at `write`,
// for a delay already limited to [1, length - 2] and split (see splitDelays and readDelayTap).
inline float readSplitTap (const float* line, int length, int write, int whole, float fraction) noexcept
{
    int read = write - whole;
    read += read < 0 ? length : 0;
    const int before = (read <= 0 ? read + length : read) - 1;
    return line[read] + (line[before] - line[read]) * fraction;
}

// A delay limited to [1, length - 2] (a value that is not a number becomes 1) and split into
// whole samples and a fraction, branch-free.
inline void splitDelay (float delay, int length, int& whole, float& fraction) noexcept
{
    const auto longest = (float) (length - 2);
    float d = delay >= 1.0f ? delay : 1.0f;
    d = d > longest ? longest : d;
    whole = (int) d;
    fraction = d - (float) whole;
}

// The line's value `delay` samples before the sample about to be written at `write`. The delay
// is limited to [1, length - 2] (a value that is not a number reads at 1), so a delay of exactly 1
// returns the previous sample. The line must hold at least 4 samples.
inline float readDelayTap (const float* line, int length, int write, float delay) noexcept
{
    int whole;
    float fraction;
    splitDelay (delay, length, whole, fraction);
    return readSplitTap (line, length, write, whole, fraction);
}

// splitDelay for a run of delays, in one loop that the compiler vectorises.
inline void splitDelays (const float* delay, int n, int length, int* whole, float* fraction) noexcept
{
    for (int k = 0; k < n; ++k)
        splitDelay (delay[k], length, whole[k], fraction[k]);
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

} // namespace Vorn::fx
