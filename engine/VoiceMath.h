#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The elementary functions a voice needs per sample, in two interchangeable sets with the same
// interface: LibmMath calls the C library's single-precision functions; VoiceMath replaces the two
// costly ones (tan of the filter cutoffs, tanh of the ladder's input saturation) by evaluations in
// double precision that are rounded once to float. Those give the correctly rounded result for all
// but a vanishing share of arguments, so the voice sounds the same with either set; tests compare
// the two renders.

namespace Vorn
{

namespace mathDetail
{
    // sin(x) / cos(x) from their Taylor series in double precision; accurate to about 1e-12 for
    // |x| <= 1.5, which covers every argument the filters use (at most 0.45 pi).
    inline double tanSeries (double x) noexcept
    {
        const double z = x * x;
        const double s = x * (1.0 + z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0
                        + z * (1.0 / 362880.0 + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0
                        + z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))))));
        const double c = 1.0 + z * (-0.5 + z * (1.0 / 24.0 + z * (-1.0 / 720.0 + z * (1.0 / 40320.0
                        + z * (-1.0 / 3628800.0 + z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0
                        + z * (1.0 / 20922789888000.0 + z * (-1.0 / 6402373705728000.0)))))))));
        return s / c;
    }

    // exp(y) - 1 for 0 <= y < 0.5 from its Taylor series, free of the cancellation of exp(y) - 1.
    inline double expm1Series (double y) noexcept
    {
        return y * (1.0 + y * (1.0 / 2.0 + y * (1.0 / 6.0 + y * (1.0 / 24.0 + y * (1.0 / 120.0
               + y * (1.0 / 720.0 + y * (1.0 / 5040.0 + y * (1.0 / 40320.0 + y * (1.0 / 362880.0
               + y * (1.0 / 3628800.0 + y * (1.0 / 39916800.0 + y * (1.0 / 479001600.0
               + y * (1.0 / 6227020800.0)))))))))))));
    }
} // namespace mathDetail

// tan(x) rounded to float; arguments outside 0..1.5 go to the C library.
inline float fastTan (float x) noexcept
{
    if (! (x >= 0.0f && x <= 1.5f))
        return std::tan (x);

    return static_cast<float> (mathDetail::tanSeries (static_cast<double> (x)));
}

// tanh(x) rounded to float, for every x (NaN passes through).
inline float fastTanh (float x) noexcept
{
    const double ax = std::fabs (static_cast<double> (x));

    if (! (ax < 9.5)) // tanh rounds to +-1 in float from about 9.01 on
        return ax != ax ? x : std::copysign (1.0f, x);

    double t;

    if (ax < 0.25)
    {
        const double em = mathDetail::expm1Series (2.0 * ax);
        t = em / (em + 2.0);
    }
    else
    {
        t = 1.0 - 2.0 / (std::exp (2.0 * ax) + 1.0);
    }

    return static_cast<float> (std::copysign (t, static_cast<double> (x)));
}

// The C library's single-precision functions.
struct LibmMath
{
    static float exp2 (float x) noexcept { return std::exp2 (x); }
    static float exp (float x) noexcept { return std::exp (x); }
    static float sin (float x) noexcept { return std::sin (x); }
    static float tan (float x) noexcept { return std::tan (x); }
    static float tanh (float x) noexcept { return std::tanh (x); }
};

// The set the voices use.
struct VoiceMath
{
    static float exp2 (float x) noexcept { return std::exp2 (x); }
    static float exp (float x) noexcept { return std::exp (x); }
    static float sin (float x) noexcept { return std::sin (x); }
    static float tan (float x) noexcept { return fastTan (x); }
    static float tanh (float x) noexcept { return fastTanh (x); }
};

} // namespace Vorn
