#pragma once

#include <cmath>

// The sine that sweeps a modulated delay, a run of samples at a time: sin(2 pi phase) while the
// phase advances by a fixed increment per sample, without a sine call per sample.
//
// Method: the run's first sine and cosine come from std::sin and std::cos of its exact phase (so
// nothing drifts from one run to the next); four interleaved phasors, started at 0, 1, 2 and 3
// increments, are then turned by four increments per step, a complex multiplication in double
// precision that the compiler vectorises.
//
// Error bound: within a run of at most maxRun samples each phasor takes at most maxRun / 4 steps,
// and each step adds at most a few units in the last place of a double, so every value is within
// 1e-13 of sin(2 pi (phase + k increment)) (the tests hold it to 2e-13 over many runs). After the
// conversion to float that is the correctly rounded float of the exact sine, except where the
// exact value lies within 1e-13 of a rounding boundary: there it may differ by one unit in the
// last place of the float (at most 6e-8).

namespace Vorn::fx
{

class SineSweep
{
public:
    // The longest run: the effects work through a block in runs of this many samples.
    static constexpr int maxRun = 256;

    // out[k] = sin(2 pi (phase + k increment)) for k = 0..n-1 (n <= maxRun), in float or double
    // (the tests check the bound in double), and the phase
    // advanced by n increments, reduced to [0, 1). The phase must lie in [0, 1); an increment
    // that is negative or not finite holds the phase where it is.
    template <typename Sample> void run (double& phase, double increment, Sample* out, int n) noexcept
    {
        const double step = usableIncrement (increment);
        turnFor (step);

        double s[lanes], c[lanes];
        {
            const double angle = twoPi * phase;
            const double s0 = std::sin (angle), c0 = std::cos (angle);
            for (int l = 0; l < lanes; ++l)
            {
                s[l] = s0 * laneCos[l] + c0 * laneSin[l];
                c[l] = c0 * laneCos[l] - s0 * laneSin[l];
            }
        }

        int k = 0;
        for (; k + lanes <= n; k += lanes)
        {
            for (int l = 0; l < lanes; ++l)
            {
                out[k + l] = (Sample)s[l];
                const double turnedS = s[l] * stepCos + c[l] * stepSin;
                const double turnedC = c[l] * stepCos - s[l] * stepSin;
                s[l] = turnedS;
                c[l] = turnedC;
            }
        }
        for (int l = 0; l < lanes && k + l < n; ++l)
            out[k + l] = (Sample)s[l];

        advance (phase, step, n);
    }

    // The phase advanced by n increments of `increment`, reduced to [0, 1), as run() leaves it:
    // within two units in the last place of the exact phase + n increment, reduced.
    static void advance (double& phase, double increment, int n) noexcept
    {
        const double step = usableIncrement (increment);
        for (; n > maxExactSteps; n -= maxExactSteps)
            advanceExactly (phase, step, maxExactSteps);
        if (n > 0)
            advanceExactly (phase, step, n);
    }

private:
    static constexpr int lanes = 4;
    static constexpr int maxExactSteps = 4096;

    // n (at most maxExactSteps) steps of a step in [0, 1). The step is split into a head of 40
    // fraction bits, whose multiple by n is exact, and a tail below 2^-40, whose multiple's
    // rounding is negligible; so only the two final additions round.
    static void advanceExactly (double& phase, double step, int n) noexcept
    {
        const double head = std::floor (step * 0x1p40) * 0x1p-40;
        const double tail = step - head;
        const double whole = (double)n * head;
        const double moved = phase + (whole - std::floor (whole)) + (double)n * tail;
        phase = moved - std::floor (moved);
        if (phase >= 1.0) // a sum just below a whole number can round up to it
            phase = 0.0;
    }
    static constexpr double twoPi = 6.283185307179586;

    // Only the fraction of a cycle per sample matters to the sine; a nonsense increment stops.
    static double usableIncrement (double increment) noexcept
    {
        if (!(increment >= 0.0) || !std::isfinite (increment))
            return 0.0;
        return increment - std::floor (increment);
    }

    // Recomputes the lanes' offsets and the step's rotation when the increment changes.
    void turnFor (double step) noexcept
    {
        if (step == cachedStep)
            return;
        cachedStep = step;
        const double angle = twoPi * step;
        const double c1 = std::cos (angle), s1 = std::sin (angle);
        laneCos[0] = 1.0;
        laneSin[0] = 0.0;
        for (int l = 1; l < lanes; ++l)
        {
            laneCos[l] = laneCos[l - 1] * c1 - laneSin[l - 1] * s1;
            laneSin[l] = laneSin[l - 1] * c1 + laneCos[l - 1] * s1;
        }
        stepCos = std::cos (lanes * angle);
        stepSin = std::sin (lanes * angle);
    }

    double cachedStep = -1.0;
    double laneCos[lanes]{}, laneSin[lanes]{};
    double stepCos = 1.0, stepSin = 0.0;
};

} // namespace Vorn::fx
