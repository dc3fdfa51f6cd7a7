#pragma once

#include <algorithm>
#include <iterator>

// The two filter kinds of a voice: a four-stage ladder low pass with resonance feedback and input
// saturation, and a state-variable stage (low, band and high pass at once) of which a filter runs
// two in series. Both take their frequency warp g = tan(pi * fc / sampleRate) from the caller.

namespace Vorn
{

constexpr float filterPi = 3.14159265358979323846f;
constexpr float filterFloorHz = 10.0f;
constexpr float ladderCeiling = 0.42f;   // times the sample rate
constexpr float svfCeiling = 0.45f;

// The angle pi * fc with fc held between 10 Hz and ceiling * sampleRate; a NaN cutoff takes the
// ceiling.
inline float filterAngle (float fc, float sampleRate, float ceiling) noexcept
{
    if (fc < filterFloorHz)
        return filterFloorHz * filterPi;

    const float top = ceiling * sampleRate;
    return filterPi * (fc < top ? fc : top);
}

struct LadderState
{
    float state[4] {};       // memories of the four one-pole stages
    float gain = 0.0f;       // one-pole gain G of the current sample
    float feedback = 0.0f;   // resonance feedback k of the current sample

    void clear() noexcept
    {
        std::fill (std::begin (state), std::end (state), 0.0f);
    }

    // One sample through the ladder with warp g and feedback k (0..4.1).
    template <typename Math>
    float process (float x, float g, float k) noexcept
    {
        const float G = g / (1.0f + g);
        gain = G;
        feedback = k;

        const float G2 = G * G;
        const float G3 = G2 * G;
        const float G4 = G3 * G;
        const float S = (1.0f - G) * (G3 * state[0] + G2 * state[1] + G * state[2] + state[3]);

        float in = (x - k * S) / (1.0f + k * G4);
        in = 6.0f * Math::tanh (in / 6.0f);

        for (float& s : state)
        {
            const float v = (in - s) * G;
            const float y = s + v;
            s = y + v;
            in = y;
        }

        return in * (1.0f + 0.25f * k);
    }
};

struct SvfStage
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;   // the two integrator memories, the only state carried between samples
    float ic2eq = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

    void clear() noexcept
    {
        ic1eq = ic2eq = low = band = high = 0.0f;
    }

    void setCoefficients (float warp, float damping) noexcept
    {
        g = warp;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void copyCoefficients (const SvfStage& other) noexcept
    {
        g = other.g;
        k = other.k;
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
    }

    void process (float in) noexcept
    {
        const float d = in - ic2eq;
        const float bp = a1 * ic1eq + a2 * d;
        const float lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        low = lp;
        band = bp;
        high = in - k * bp - lp;
    }

    // The output a filter of type code `type` takes: low for 1, band for 2, high for any other.
    float output (int type) const noexcept
    {
        return type == 1 ? low : (type == 2 ? band : high);
    }
};

} // namespace Vorn
