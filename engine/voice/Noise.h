#pragma once

#include <cstdint>

// The voice's noise sources: pink noise from a linear congruential generator through a
// seven-state filter bank, and a band-limited square for the sub-oscillator.

namespace Vorn
{

constexpr std::uint32_t noiseSeed = 22222;

// White noise in [-1, 1) from the generator state, which it advances.
inline float whiteNoise (std::uint32_t& rng) noexcept
{
    rng = rng * 1664525u + 1013904223u;
    return static_cast<float> (rng >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

// One sample of pink noise (falling 3 dB per octave) from white noise w; b holds the seven
// filter states. Each of b0..b5 is a one-pole low pass with its own corner; their weighted sum
// approximates a 1/f spectrum across the audio band.
inline float pinkNoise (float (&b)[7], float w) noexcept
{
    b[0] = 0.99886f * b[0] + 0.0555179f * w;
    b[1] = 0.99332f * b[1] + 0.0750759f * w;
    b[2] = 0.969f * b[2] + 0.153852f * w;
    b[3] = 0.8665f * b[3] + 0.3104856f * w;
    b[4] = 0.55f * b[4] + 0.5329522f * w;
    b[5] = -0.7616f * b[5] - 0.016898f * w;
    const float out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.2f;
    b[6] = 0.115926f * w;
    return out;
}

// The polynomial band-limited step correction at phase t for increment dt.
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }

    return 0.0f;
}

// A band-limited square, +1 in the first half of the cycle, at phase p with increment dt.
inline float blepSquare (float p, float dt) noexcept
{
    const float square = p < 0.5f ? 1.0f : -1.0f;
    float q = p + 0.5f; // (p + 0.5) modulo 1, exact for p in [0, 1)
    if (q >= 1.0f)
        q -= 1.0f;
    return square + polyBlep (p, dt) - polyBlep (q, dt);
}

} // namespace Vorn
