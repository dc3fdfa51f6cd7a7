#pragma once

#include "VoiceSimd.h"

#include <algorithm>
#include <iterator>

// The two filter kinds of a voice: a four-stage ladder low pass with resonance feedback and input
// saturation, and a state-variable stage (low, band and high pass at once) of which a filter runs
// two in series. Both take their frequency warp g = tan(pi * fc / sampleRate) from the caller.
// Both are the bilinear transforms of their analog prototypes, solved without a delay in the
// feedback path.

namespace Vorn
{

constexpr float filterPi = 3.14159265358979323846f;
constexpr float filterFloorHz = 10.0f;
constexpr float ladderCeiling = 0.42f;   // times the sample rate
constexpr float svfCeiling = 0.45f;

// The angle pi * fc with fc held between 10 Hz and ceiling * sampleRate; a NaN cutoff takes the
// ceiling. V is float or Float4 (see VoiceSimd.h).
template <typename V>
inline V filterAngleOf (V fc, float sampleRate, float ceiling) noexcept
{
    const V top = splat<V> (ceiling * sampleRate);
    return vselect (fc < splat<V> (filterFloorHz), splat<V> (filterFloorHz * filterPi), splat<V> (filterPi) * vmin (fc, top));
}

inline float filterAngle (float fc, float sampleRate, float ceiling) noexcept
{
    return filterAngleOf (fc, sampleRate, ceiling);
}

// The coefficients of a ladder for one sample, which depend on its cutoff warp g and feedback k
// alone: the one-pole gain G, its powers, and the drive of the input stage (Math decides its
// form, see VoiceMath.h); the last three serve the regrouped loop.
struct LadderCoefficients
{
    float G = 0.0f;
    float G2 = 0.0f;
    float G3 = 0.0f;
    float G4 = 0.0f;
    float drive = 1.0f;
    float oneMinusG = 1.0f;
    float sixG = 0.0f;
    float feedbackDrive = 0.0f;   // k (1 - G) drive

    template <typename Math>
    void set (float g, float k) noexcept
    {
        G = g / (1.0f + g);
        G2 = G * G;
        G3 = G2 * G;
        G4 = G3 * G;
        drive = Math::ladderDrive (1.0f + k * G4);
        oneMinusG = 1.0f - G;
        sixG = 6.0f * G;
        feedbackDrive = k * oneMinusG * drive;
    }
};

struct LadderState
{
    float state[4] {};       // memories of the four one-pole stages
    float gain = 0.0f;       // one-pole gain G of the current sample
    float feedback = 0.0f;   // resonance feedback k of the current sample

    void clear() noexcept
    {
        std::fill (std::begin (state), std::end (state), 0.0f);
    }

    // One sample through the ladder: the feedback is solved without delay, the input saturates
    // at +-6, four one-pole stages follow, and the output is raised by outGain = 1 + k / 4 to
    // make up for the pass-band loss that the feedback causes.
    template <typename Math>
    float step (float x, const LadderCoefficients& c, float k, float outGain) noexcept
    {
        if constexpr (Math::exactLadder)
        {
            const float S = (1.0f - c.G) * (c.G3 * state[0] + c.G2 * state[1] + c.G * state[2] + state[3]);
            const float u = (x - k * S) / c.drive;
            float in = 6.0f * Math::tanh (u / 6.0f);

            for (float& s : state)
            {
                const float v = (in - s) * c.G;
                const float y = s + v;
                s = y + v;
                in = y;
            }

            return in * outGain;
        }
        else
        {
            // The same loop regrouped so that the chain from one sample's last stage to the next
            // sample's is short: with drive = 1 / (6 (1 + k G^4)), the saturated input is
            // 6 tanh(x drive - k (1 - G) drive T) for T = G^3 s0 + G^2 s1 + G s2 + s3, and each
            // stage is y = G in + (1 - G) s with the new memory 2 y - s.
            const float T = (c.G3 * state[0] + c.G2 * state[1] + c.G * state[2]) + state[3];
            const float t = Math::tanh (x * c.drive - c.feedbackDrive * T);
            float y = c.sixG * t + c.oneMinusG * state[0];
            state[0] = (y + y) - state[0];

            for (int j = 1; j < 4; ++j)
            {
                y = c.G * y + c.oneMinusG * state[j];
                state[j] = (y + y) - state[j];
            }

            return y * outGain;
        }
    }
};

struct SvfCoefficients
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    void set (float warp, float damping) noexcept
    {
        g = warp;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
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

    void use (const SvfCoefficients& c) noexcept
    {
        g = c.g;
        k = c.k;
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
    }

    // One sample with the coefficients c (kept in the stage by `use` once they are final).
    void process (float in, const SvfCoefficients& c) noexcept
    {
        const float d = in - ic2eq;
        const float bp = c.a1 * ic1eq + c.a2 * d;
        const float lp = ic2eq + c.a2 * ic1eq + c.a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        low = lp;
        band = bp;
        high = in - c.k * bp - lp;
    }

    // The output a filter of type code `type` takes: low for 1, band for 2, high for any other.
    float output (int type) const noexcept
    {
        return type == 1 ? low : (type == 2 ? band : high);
    }
};

} // namespace Vorn
