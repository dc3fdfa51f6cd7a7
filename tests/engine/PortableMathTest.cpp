#include "math/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>

// The portable functions give the correctly rounded single-precision result, so the Linux and the
// Windows builds agree bit for bit. The reference is the extended-precision function rounded to
// single precision, whose 64-bit significand leaves no doubt about the rounding.

namespace
{

struct Case
{
    const char* name;
    float (*portable) (float);
    long double (*reference) (long double);
    float from, to;
};

const Case cases[] = {
    {"exp2", Vorn::portableExp2, [] (long double x) { return std::exp2 (x); }, -30.0f, 30.0f},
    {"exp", Vorn::portableExp, [] (long double x) { return std::exp (x); }, -20.0f, 20.0f},
    {"sin", Vorn::portableSin, [] (long double x) { return std::sin (x); }, -7.0f, 7.0f},
    {"exp2 of the extremes", Vorn::portableExp2, [] (long double x) { return std::exp2 (x); }, -155.0f, 130.0f},
    {"sin of large arguments", Vorn::portableSin, [] (long double x) { return std::sin (x); }, -6.0e5f, 6.0e5f},
};

TEST (PortableMath, IsCorrectlyRoundedAcrossTheRange)
{
    constexpr int steps = 200000;

    for (const auto& c : cases)
    {
        int wrong = 0;
        float firstWrong = 0.0f;

        for (int i = 0; i <= steps; ++i)
        {
            const float x = c.from + (c.to - c.from) * (float)i / (float)steps;

            if (c.portable (x) != (float)c.reference ((long double)x) && wrong++ == 0)
                firstWrong = x;
        }

        EXPECT_EQ (wrong, 0) << c.name << " first differs at " << firstWrong;
    }
}

TEST (PortableMath, ExactValuesAndLimits)
{
    EXPECT_EQ (Vorn::portableExp2 (0.0f), 1.0f);
    EXPECT_EQ (Vorn::portableExp2 (-3.0f), 0.125f);
    EXPECT_EQ (Vorn::portableExp2 (10.0f), 1024.0f);
    EXPECT_EQ (Vorn::portableExp (0.0f), 1.0f);
    EXPECT_EQ (Vorn::portableSin (0.0f), 0.0f);
    EXPECT_TRUE (std::isinf (Vorn::portableExp2 (200.0f)));
    EXPECT_EQ (Vorn::portableExp2 (-200.0f), 0.0f);
    EXPECT_TRUE (std::isnan (Vorn::portableSin (std::nanf (""))));
    EXPECT_TRUE (std::isnan (Vorn::portableExp2 (std::nanf (""))));
    EXPECT_EQ (Vorn::portableExp2 (-149.0f), std::ldexp (1.0f, -149)); // the smallest subnormal
    EXPECT_EQ (Vorn::portableSin (-0.0f), 0.0f);
}

} // namespace
