#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "PortableMath.h"
#include "VoiceSimd.h"

// The elementary arithmetic a voice needs per sample, in two interchangeable sets with the same
// interface. LibmMath is the plain form: exp2, exp and sin correctly rounded (PortableMath.h), the
// C library's single-precision functions for the rest, and the ladder exactly as written.
// VoiceMath, the set the voices play with, keeps those where errors would accumulate (the
// oscillators' exp2, the FM sine, the envelope and glide coefficients), so that they also give the
// same bits on every platform, and takes short inline forms where they do not: the filters' cutoff exp2 and tan
// (within 5e-7), and the ladder's feedback loop, which bounds how fast a voice can run (a
// rational tanh within 4e-7, and the loop regrouped so that fewer operations wait on each
// other, see LadderState). Tests render with both sets and require the same sound within 1e-5.

namespace Vorn
{

// tan(x) within 5e-7 relative for 0 <= x <= 1.5, the range of the filters' warp (at most
// 0.45 pi): short series of sin and cos on at most pi/4, above that the cotangent of
// pi/2 - x. No branch, so that a loop of them can pipeline. V is float or Float4 (four lanes,
// each giving the bits of the float form).
template <typename V>
inline V fastTanOf (V x) noexcept
{
    const V quarterPi = splat<V> (0.785398163f);
    const V halfPi = splat<V> (1.57079633f);
    const V one = splat<V> (1.0f);
    x = vmin (x, splat<V> (1.5f)); // beyond only at absurd sample rates; a NaN also takes 1.5
    const auto low = x <= quarterPi;
    const V y = vselect (low, x, halfPi - x);
    const V z = y * y;
    const V s = y * (one + z * (splat<V> (-1.0f / 6.0f) + z * (splat<V> (1.0f / 120.0f) + z * (splat<V> (-1.0f / 5040.0f) + z * splat<V> (1.0f / 362880.0f)))));
    const V c = one + z * (splat<V> (-0.5f) + z * (splat<V> (1.0f / 24.0f) + z * (splat<V> (-1.0f / 720.0f) + z * (splat<V> (1.0f / 40320.0f) + z * splat<V> (-1.0f / 3628800.0f)))));
    return vselect (low, s / c, c / s);
}

inline float fastTan (float x) noexcept
{
    return fastTanOf (x);
}

// 2^x within 2e-7 relative, held to 2^-126 .. 2^126 (a NaN gives 2^-126); V as for fastTanOf.
template <typename V>
inline V fastExp2Of (V x) noexcept
{
    const V one = splat<V> (1.0f);
    const V shift = splat<V> (12582912.0f);
    x = vmax (x, splat<V> (-126.0f));
    x = vmin (x, splat<V> (126.0f));
    const V whole = (x + shift) - shift; // x rounded to the nearest integer
    const V f = (x - whole) * splat<V> (0.693147181f);
    const V p = one + f * (one + f * (splat<V> (1.0f / 2.0f) + f * (splat<V> (1.0f / 6.0f) + f * (splat<V> (1.0f / 24.0f)
                + f * (splat<V> (1.0f / 120.0f) + f * (splat<V> (1.0f / 720.0f) + f * splat<V> (1.0f / 5040.0f)))))));
    return p * powerOfTwo (whole);
}

inline float fastExp2 (float x) noexcept
{
    return fastExp2Of (x);
}

// tanh(x) within 4e-7 relative for every x (NaN passes through): a 13/6 odd rational
// approximation on |x| <= 7.905, where tanh reaches 1 to single precision, evaluated in a
// shallow tree so that its latency stays short.
template <typename V>
inline V fastTanhOf (V x) noexcept
{
    const V limit = splat<V> (7.90531110763549805f);
    const V minusLimit = splat<V> (-7.90531110763549805f);
    const V c = vselect (x < minusLimit, minusLimit, vselect (limit < x, limit, x));
    const V x2 = c * c;
    const V x4 = x2 * x2;
    const V x8 = x4 * x4;
    const V num = c * (((splat<V> (4.89352455891786e-03f) + splat<V> (6.37261928875436e-04f) * x2) + (splat<V> (1.48572235717979e-05f) + splat<V> (5.12229709037114e-08f) * x2) * x4)
                       + ((splat<V> (-8.60467152213735e-11f) + splat<V> (2.00018790482477e-13f) * x2) + splat<V> (-2.76076847742355e-16f) * x4) * x8);
    const V den = (splat<V> (4.89352518554385e-03f) + splat<V> (2.26843463243900e-03f) * x2) + (splat<V> (1.18534705686654e-04f) + splat<V> (1.19825839466702e-06f) * x2) * x4;
    return num / den;
}

inline float fastTanh (float x) noexcept
{
    return fastTanhOf (x);
}

// The plain forms: exp2, exp and sin correctly rounded, the C library's single-precision
// functions for the rest, and the ladder exactly as written.
struct LibmMath
{
    static constexpr bool exactLadder = true;
    static constexpr bool lanes = false;   // no four-lane forms: computed one sample at a time

    static float exp2 (float x) noexcept { return portableExp2 (x); }
    static float exp (float x) noexcept { return portableExp (x); }
    static float sin (float x) noexcept { return portableSin (x); }
    static float cutoffExp2 (float x) noexcept { return std::exp2 (x); }
    static float tan (float x) noexcept { return std::tan (x); }
    static float tanh (float x) noexcept { return std::tanh (x); }

    // Per cutoff: the factor the ladder's input stage applies to x - kS.
    template <typename V>
    static V ladderDrive (V onePlusKG4) noexcept { return onePlusKG4; }
};

// The set the voices play with.
struct VoiceMath
{
    static constexpr bool exactLadder = false;
    static constexpr bool lanes = true;   // cutoffExp2, tan and ladderDrive also take Float4

    static float exp2 (float x) noexcept { return portableExp2 (x); }
    static float exp (float x) noexcept { return portableExp (x); }
    static float sin (float x) noexcept { return portableSin (x); }
    template <typename V>
    static V cutoffExp2 (V x) noexcept { return fastExp2Of (x); }
    template <typename V>
    static V tan (V x) noexcept { return fastTanOf (x); }
    template <typename V>
    static V tanh (V x) noexcept { return fastTanhOf (x); }

    template <typename V>
    static V ladderDrive (V onePlusKG4) noexcept { return splat<V> (1.0f) / (splat<V> (6.0f) * onePlusKG4); }
};

} // namespace Vorn
