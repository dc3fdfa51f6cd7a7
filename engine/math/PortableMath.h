#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Single-precision exp2, exp and sin that give the same bits on every platform the instrument
// ships on. The C libraries' own single-precision functions differ in the last bit between
// platforms (glibc's are not correctly rounded; MinGW-w64's round a wider result), and where such
// a bit feeds a phase or a pitch the difference grows with every sample.
//
// exp2 and sin are evaluated here in plain double-precision arithmetic (no library call, so the
// same operations on every platform) to within a few parts in 10^16 and rounded once to single
// precision: the correctly rounded result except when the exact value lies within that error of a
// rounding boundary, about once in 10^8 arguments, and then still the same bits everywhere.
// exp, used only for coefficients, rounds the C library's double-precision exp once, which
// agrees across platforms except about once in 2^29 arguments.

namespace Vorn
{

namespace portable
{

// 2^k for a whole k in -1022 .. 1023, built from its bits.
inline double powerOfTwo (int k) noexcept
{
    const auto bits = static_cast<std::uint64_t> (k + 1023) << 52;
    double d;
    std::memcpy (&d, &bits, sizeof (d));
    return d;
}

// e^t for |t| <= 0.35 (half an octave): its Taylor series to t^13, whose next term is below
// 5e-18, summed in pairs of terms (Estrin's scheme) so that few operations wait on each other.
inline double expNearZero (double t) noexcept
{
    const double t2 = t * t;
    const double t4 = t2 * t2;
    const double t8 = t4 * t4;
    const double p01 = 1.0 + t;
    const double p23 = 1.0 / 2.0 + t * (1.0 / 6.0);
    const double p45 = 1.0 / 24.0 + t * (1.0 / 120.0);
    const double p67 = 1.0 / 720.0 + t * (1.0 / 5040.0);
    const double p89 = 1.0 / 40320.0 + t * (1.0 / 362880.0);
    const double p1011 = 1.0 / 3628800.0 + t * (1.0 / 39916800.0);
    const double p1213 = 1.0 / 479001600.0 + t * (1.0 / 6227020800.0);
    const double low = (p01 + t2 * p23) + t4 * (p45 + t2 * p67);
    const double high = (p89 + t2 * p1011) + t4 * p1213;
    return low + t8 * high;
}

// sin r and cos r for |r| <= pi/4: Taylor series to r^17 and r^18, next terms below 2e-17.
inline double sinNearZero (double r) noexcept
{
    const double z = r * r;
    double p = 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

inline double cosNearZero (double r) noexcept
{
    const double z = r * r;
    double p = 1.0 / 6402373705728000.0;
    p = p * z - 1.0 / 20922789888000.0;
    p = p * z + 1.0 / 87178291200.0;
    p = p * z - 1.0 / 479001600.0;
    p = p * z + 1.0 / 3628800.0;
    p = p * z - 1.0 / 40320.0;
    p = p * z + 1.0 / 720.0;
    p = p * z - 1.0 / 24.0;
    p = p * z + 0.5;
    return 1.0 - z * p;
}

// Rounds to the nearest whole number (ties to even) for |d| < 2^51, in the default rounding mode.
inline double nearestWhole (double d) noexcept
{
    const double shift = 6755399441055744.0; // 1.5 * 2^52
    return (d + shift) - shift;
}

} // namespace portable

inline float portableExp2 (float x) noexcept
{
    if (!(x > -160.0f)) // below half the smallest single-precision number; NaN passes through
        return x != x ? x : 0.0f;

    if (x >= 128.0f)
        return HUGE_VALF;

    const double d = x;
    const double k = portable::nearestWhole (d);
    const double t = (d - k) * 0.69314718055994530942; // d - k is exact, within +-0.5
    return static_cast<float> (portable::expNearZero (t) * portable::powerOfTwo (static_cast<int> (k)));
}

inline float portableExp (float x) noexcept
{
    return static_cast<float> (std::exp (static_cast<double> (x)));
}

inline float portableSin (float x) noexcept
{
    const double d = x;

    // Beyond 2^19 (and for infinities and NaN) the C library's double-precision sine, rounded
    // once; no sound reaches it.
    if (!(std::abs (d) < 524288.0))
        return static_cast<float> (std::sin (d));

    // d - k pi/2 with pi/2 split in two: k * first part is exact (33 significant bits), and the
    // second part carries the rest to well below the single-precision resolution of the result.
    const double k = portable::nearestWhole (d * 0.63661977236758134308);
    const double r = (d - k * 1.57079632673412561417) - k * 6.07710050650619224932e-11;
    const auto quadrant = static_cast<int> (k) & 3;
    const double s = (quadrant & 1) == 0 ? portable::sinNearZero (r) : portable::cosNearZero (r);
    return static_cast<float> ((quadrant & 2) == 0 ? s : -s);
}

} // namespace Vorn
