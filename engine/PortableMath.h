#pragma once

#include <cmath>

// Single-precision exp2, exp and sin that give the same bits on every platform the instrument
// ships on. The C libraries' own single-precision functions differ in the last bit between
// platforms (glibc's are not correctly rounded; MinGW-w64's round a wider result), and where such
// a bit feeds a phase or a pitch the difference grows with every sample. These evaluate in double
// precision and round once, which gives the correctly rounded result on any platform whose double
// function is within an ulp or so: the two results can then differ only when the exact value lies
// within that ulp of a single-precision rounding boundary, about once in 2^29 calls.

namespace Vorn
{

inline float portableExp2 (float x) noexcept
{
    return static_cast<float> (std::exp2 (static_cast<double> (x)));
}

inline float portableExp (float x) noexcept
{
    return static_cast<float> (std::exp (static_cast<double> (x)));
}

inline float portableSin (float x) noexcept
{
    return static_cast<float> (std::sin (static_cast<double> (x)));
}

} // namespace Vorn
