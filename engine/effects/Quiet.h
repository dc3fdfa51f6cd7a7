#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// How the effects notice that they have fallen silent. An effect whose input has been exactly
// zero for as long as its memory reaches back, and whose memory then holds nothing larger than
// its quiet floor, produces (almost) nothing until input comes again: it clears its memory once
// and from then on only keeps its clocks (write positions, sweep phases, glides) where working
// through the silence would have left them, until a block brings input. The floor is the caller's
// (FxChain::setQuietFloor); at 0 only memory that is exactly zero counts as quiet, and skipping
// then changes no sample at all.

namespace Vorn::fx
{

// True when buffer[0..n-1] are all zero (either sign): one pass that the compiler vectorises.
inline bool isSilent (const float* buffer, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, buffer + i, sizeof (b));
        bits |= b & 0x7fffffffu;
    }
    return bits == 0;
}

// True when no value of values[0..n-1] is larger than `floor` in magnitude (a value that is not a
// number never is within it).
inline bool withinFloor (const float* values, int n, float floor) noexcept
{
    int outside = 0;
    for (int i = 0; i < n; ++i)
        outside |= ! (std::abs (values[i]) <= floor) ? 1 : 0;
    return outside == 0;
}

// withinFloor over the `count` values of a circular line of `length` written last, that is the
// ones just before position `next` (the whole line when count >= length).
inline bool recentWithinFloor (const float* line, int length, int next, int count, float floor) noexcept
{
    if (count >= length)
        return withinFloor (line, length, floor);
    const int start = next - count;
    if (start >= 0)
        return withinFloor (line + start, count, floor);
    return withinFloor (line, next, floor) && withinFloor (line + length + start, -start, floor);
}

// A position on a circular line of `length` moved on by n samples.
inline int advancedPosition (int position, int n, int length) noexcept
{
    return length > 0 ? (int) (((long long) position + n) % length) : 0;
}

// Counts the samples of silent input after which everything an effect keeps is within its floor.
// An effect reports each block: `settled` when the input was silent and what it wrote during the
// block is within the floor. Once `memory` such samples have come in a row, it may sleep.
class QuietCounter
{
public:
    void note (bool settled, int n) noexcept
    {
        if (! settled)
            quietSamples = 0;
        else if (quietSamples < maxCount)
            quietSamples += n < maxCount - quietSamples ? n : maxCount - quietSamples;
    }

    bool reached (int memory) const noexcept { return quietSamples >= memory; }
    void reset() noexcept { quietSamples = 0; }

private:
    static constexpr int maxCount = 1 << 30;
    int quietSamples = 0;
};

} // namespace Vorn::fx
