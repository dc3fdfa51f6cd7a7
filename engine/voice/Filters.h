#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

// The two filter kinds of a voice, one sample at a time as the plain render computes them: a
// four-stage ladder low pass with resonance feedback and input saturation, and a state-variable
// stage (low, band and high pass at once) of which a filter runs two in series. Both are the
// bilinear transforms of their analog prototypes, solved without a delay in the feedback path,
// and take their frequency warp g = tan(pi fc / sampleRate) from the caller. The lane render
// (lanes/Filters.h) computes the same filters for several voices at once.

namespace Vorn
{

constexpr float filterPi = 3.14159265358979323846f;
constexpr float filterFloorHz = 10.0f;
constexpr float ladderCeiling = 0.42f; // times the sample rate
constexpr float svfCeiling = 0.45f;

// The angle pi fc with fc held between 10 Hz and ceiling * sampleRate.
inline float filterAngle (float fc, float sampleRate, float ceiling) noexcept
{
    return fc < filterFloorHz ? filterFloorHz * filterPi : filterPi * std::min (fc, ceiling * sampleRate);
}

// The ladder's resonance feedback k for a resonance knob (4.018 at 9.8).
inline float ladderFeedbackOf (float resonance) noexcept
{
    const float r = resonance / 10.0f;
    return 4.1f * (r > 0.0f ? (r < 1.0f ? r : 1.0f) : 0.0f); // a NaN takes 0
}

// The state-variable damping 1/Q for a resonance knob (Q = sqrt(0.5) at 0).
inline float svfDampingOf (float resonance) noexcept
{
    return 1.0f / std::sqrt (0.4f * (resonance * resonance) + 0.5f);
}

struct LadderState
{
    float state[4]{};      // memories of the four one-pole stages
    float gain = 0.0f;     // one-pole gain G of the current sample
    float feedback = 0.0f; // resonance feedback k of the current sample

    void clear() noexcept { std::fill (std::begin (state), std::end (state), 0.0f); }

    // One sample through the ladder with warp g and feedback k: the feedback solved without
    // delay, the input saturated at +-6, four one-pole stages, and the output raised by 1 + k/4
    // to make up for the pass-band loss that the feedback causes.
    float step (float x, float g, float k) noexcept
    {
        const float G = g / (1.0f + g);
        gain = G;
        feedback = k;
        const float S = (1.0f - G) * (G * G * G * state[0] + G * G * state[1] + G * state[2] + state[3]);
        const float u = (x - k * S) / (1.0f + k * G * G * G * G);
        float in = 6.0f * std::tanh (u / 6.0f);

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
    float ic1eq = 0.0f; // the two integrator memories, the only state carried between samples
    float ic2eq = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

    void clear() noexcept { ic1eq = ic2eq = low = band = high = 0.0f; }

    // The coefficients for warp g and damping k.
    void setCoefficients (float warp, float damping) noexcept
    {
        g = warp;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // One sample with the coefficients set.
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
    float output (int type) const noexcept { return type == 1 ? low : (type == 2 ? band : high); }
};

} // namespace Vorn
