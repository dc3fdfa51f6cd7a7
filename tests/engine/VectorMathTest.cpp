// The voices' vector math, written out or taken from Highway, against the C library's functions
// in double precision, on every instruction set this processor has: the largest and the RMS
// relative error over a sweep of each function's range, and, for the precise functions, how often
// they miss the float nearest the exact value (they feed the oscillators' phases, which must
// follow the C library's).

#include "voice/Oscillator.h"
#include "synth/VoicePaths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Vorn::VectorMathFunction;
using Vorn::VoicePath;

struct MathCase
{
    const char* name;
    VectorMathFunction function;
    double (*exact) (double);
    float from, to;
    double maxRelative; // bound on the largest relative error
    double rmsRelative; // bound on the RMS of the relative error
    double notNearest;  // bound on the share of results other than the float nearest the exact value
};

const MathCase mathCases[]{
    {"preciseExp2", VectorMathFunction::preciseExp2, [] (double x) { return std::exp2 (x); }, -126.0f, 127.9f, 6.0e-8,
     3.0e-8, 1.0e-6},
    {"closeExp2", VectorMathFunction::closeExp2, [] (double x) { return std::exp2 (x); }, -126.0f, 127.9f, 6.0e-8,
     3.0e-8, 1.0e-2},
    {"sine", VectorMathFunction::sine, [] (double x) { return std::sin (x); }, -6.2832f, 6.2832f, 1.5e-7, 4.0e-8,
     1.0},
    {"fastExp2", VectorMathFunction::fastExp2, [] (double x) { return std::exp2 (x); }, -126.0f, 126.0f, 1.2e-7, 3.5e-8,
     1.0},
    {"fastTan", VectorMathFunction::fastTan, [] (double x) { return std::tan (x); }, 1.0e-6f, 1.5f, 2.5e-7, 6.0e-8,
     1.0},
    {"fastTanh", VectorMathFunction::fastTanh, [] (double x) { return std::tanh (x); }, -20.0f, 20.0f, 4.0e-7, 3.0e-7,
     1.0},
};

struct Sweep
{
    double maxRelative = 0.0;
    double rmsRelative = 0.0;
    long notNearest = 0;
    long count = 0;
};

// Two million evenly spaced points and, near zero where a range holds it, a logarithmic sweep.
std::vector<float> inputsOf (const MathCase& c)
{
    std::vector<float> x;
    const int n = 2000000;
    for (int i = 0; i <= n; ++i)
        x.push_back (c.from + (c.to - c.from) * (float)((double)i / n));
    if (c.from < 0.0f && c.to > 0.0f)
        for (float v = 1.0e-30f; v < 1.0f; v *= 1.01f)
            x.insert (x.end(), {v, -v});
    return x;
}

Sweep sweep (const VoicePath& path, const MathCase& c)
{
    const auto in = inputsOf (c);
    std::vector<float> out (in.size());
    EXPECT_TRUE (Vorn::evaluateVectorMath (path, c.function, in.data(), out.data(), (int)in.size()));

    Sweep s;
    double sumSquares = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double exact = c.exact ((double)in[i]);
        if (exact == 0.0)
        {
            EXPECT_EQ (out[i], 0.0f) << "at " << in[i];
            continue;
        }
        const double relative = std::abs ((double)out[i] - exact) / std::abs (exact);
        s.maxRelative = std::max (s.maxRelative, relative);
        sumSquares += relative * relative;
        s.notNearest += out[i] != (float)exact;
        ++s.count;
    }
    s.rmsRelative = std::sqrt (sumSquares / (double)s.count);
    return s;
}

struct PathCase
{
    VoicePath path;
    const MathCase* math;
};

std::string nameOf (const PathCase& c)
{
    return std::string (c.path.name) + "_" + c.math->name;
}

void PrintTo (const PathCase& c, std::ostream* os)
{
    *os << nameOf (c);
}

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (const auto& path : Vorn::compiledVoicePaths())
        for (const auto& m : mathCases)
            cases.push_back ({path, &m});
    return cases;
}

class VectorMath : public testing::TestWithParam<PathCase>
{
};

TEST_P (VectorMath, StaysWithinItsErrorBounds)
{
    const auto& c = GetParam();
    if (!Vorn::voicePathAvailable (c.path))
        GTEST_SKIP() << "instruction set not available here";

    const auto s = sweep (c.path, *c.math);
    EXPECT_LE (s.maxRelative, c.math->maxRelative);
    EXPECT_LE (s.rmsRelative, c.math->rmsRelative);
    EXPECT_LE ((double)s.notNearest, c.math->notNearest * (double)s.count) << s.notNearest << " of " << s.count;
    std::cout << "max " << s.maxRelative << " rms " << s.rmsRelative << " not nearest " << s.notNearest << " of "
              << s.count << '\n';
}

INSTANTIATE_TEST_SUITE_P (Paths, VectorMath, testing::ValuesIn (pathCases()),
                          [] (const testing::TestParamInfo<PathCase>& info) { return nameOf (info.param); });

TEST (VectorMathEdges, OutOfRangeAndNaNInputs)
{
    for (const auto& path : Vorn::compiledVoicePaths())
    {
        if (!Vorn::voicePathAvailable (path))
            continue;

        auto at = [path] (VectorMathFunction f, float x)
        {
            float y = 0.0f;
            Vorn::evaluateVectorMath (path, f, &x, &y, 1);
            return y;
        };
        const float nan = std::nanf ("");
        EXPECT_TRUE (std::isnan (at (VectorMathFunction::preciseExp2, nan))) << path.name;
        // Far beyond the float range: the largest float or infinity, as the instruction set narrows.
        EXPECT_GE (at (VectorMathFunction::preciseExp2, 300.0f), FLT_MAX) << path.name;
        EXPECT_EQ (at (VectorMathFunction::preciseExp2, -300.0f), 0.0f) << path.name;
        EXPECT_EQ (at (VectorMathFunction::preciseExp2, 7.0f), 128.0f) << path.name;
        EXPECT_GT (at (VectorMathFunction::fastExp2, nan), 0.0f) << path.name;
        EXPECT_TRUE (std::isfinite (at (VectorMathFunction::fastTan, 100.0f))) << path.name;
        EXPECT_TRUE (std::isnan (at (VectorMathFunction::fastTanh, nan))) << path.name;
        EXPECT_NEAR (at (VectorMathFunction::fastTanh, 30.0f), 1.0f, 4.0e-7f) << path.name;
        EXPECT_NEAR (at (VectorMathFunction::fastTanh, -30.0f), -1.0f, 4.0e-7f) << path.name;
    }
}

// The lanes choose an oscillator's level from the bits of the increment, without the division of
// mipLevel: they must choose the same level for every increment. Checked here around each of the
// increments where the level changes, 2^16 floats on either side, and at a spread of increments
// from 0 to far above the highest possible one.
TEST (VectorMathEdges, LevelsFromTheIncrementsBitsAreMipLevels)
{
    std::vector<float> in;
    for (int level = 0; level < Vorn::numWaveLevels; ++level)
    {
        // The smallest increment of each level, found by bisection on the float's bits.
        std::uint32_t lo = 0, hi = 0x7f800000u;
        while (hi - lo > 1)
        {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            float x;
            std::memcpy (&x, &mid, sizeof x);
            (Vorn::mipLevel (x) >= level ? hi : lo) = mid;
        }
        for (std::uint32_t b = hi - 65536; b <= hi + 65536; ++b)
        {
            float x;
            std::memcpy (&x, &b, sizeof x);
            in.push_back (x);
        }
    }
    for (std::uint32_t b = 0; b < 0x7f800000u; b += 997)
    {
        float x;
        std::memcpy (&x, &b, sizeof x);
        in.push_back (x);
    }
    in.push_back (INFINITY);

    for (const auto& path : Vorn::compiledVoicePaths())
    {
        if (!Vorn::voicePathAvailable (path))
            continue;
        std::vector<float> out (in.size());
        Vorn::evaluateVectorMath (path, VectorMathFunction::mipLevel, in.data(), out.data(), (int)in.size());
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[i], (float)Vorn::mipLevel (in[i])) << "increment " << in[i];
    }
}
} // namespace
