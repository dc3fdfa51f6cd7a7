#pragma once

#include "tables/Wavetables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// How an oscillator reads the shared wave tables: the choice of band-limited level for a phase
// increment, and linear interpolation within one level.

namespace Vorn
{

constexpr float maxPhaseIncrement = 0.49f;   // cycles per sample
constexpr float levelReferenceRate = 48000.0f;

// The highest level whose harmonics all fit below half the sample rate, given H, the number of
// harmonics that fit: 0 from H = 1024 on, else the smallest n with 1024 / 2^n <= H, and 9 below 4.
// That is 10 minus the binary exponent of H, held to 0..9.
inline int levelForHarmonics (float harmonics) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &harmonics, sizeof bits);
    const int exponent = static_cast<int> ((bits >> 23) & 0xffu) - 127;
    return std::clamp (10 - exponent, 0, numWaveLevels - 1);
}

// The level for a phase increment in cycles per sample, measured at the reference rate 48 kHz.
inline int mipLevel (float increment) noexcept
{
    return levelForHarmonics (24000.0f / std::max (1.0f, levelReferenceRate * increment));
}

// The level for a frequency at a sample rate.
inline int mipLevel (float frequency, float sampleRate) noexcept
{
    return levelForHarmonics ((sampleRate * 0.5f) / std::max (1.0f, frequency));
}

// Linear interpolation at position x (0..2048) of one level of waveLevelLength samples.
inline float readLevel (const float* level, float x) noexcept
{
    const int i = std::clamp (static_cast<int> (x), 0, waveCycleLength - 1);
    const float a = level[i];
    return a + (level[i + 1] - a) * (x - static_cast<float> (i));
}

} // namespace Vorn
