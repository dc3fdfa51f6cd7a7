#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

// Every wave table recipe checked against the recipe evaluated here, in double precision and with
// a transform of our own: the classic waves' harmonic amplitudes, the drawn shapes' spectra, the
// harmonic series and formants, every morph frame along its morph, and the pulse-width offsets
// of the waves that the oscillator warps. Spectra are compared relative to the fundamental, so
// the tables' loudness rules (checked elsewhere) do not enter.

namespace
{

using namespace VornWaveTest;
using Complex = std::complex<double>;

// Amplitude of harmonic n of classic wave w (a sine series).
double classicAmplitude (int w, int n)
{
    const double x = n;
    switch (w)
    {
    case 0:
        return n == 1 ? 1.0 : 0.0;
    case 1:
        return 1.0 / x;
    case 2:
        return 1.0 / std::pow (x, 0.85);
    case 3:
        return 1.0 / std::pow (x, 1.7);
    case 4:
        return 0.5 * std::exp (-std::pow ((x - 7.0) / 3.0, 2.0)) + 1.0 / x;
    case 5:
        return n % 2 == 1 ? 1.0 / x : 0.0;
    case 6:
        return n % 2 == 0 ? 0.0 : (n % 4 == 1 ? 1.0 : -1.0) / (x * x);
    case 7:
        return std::sin (x * pi * 0.12) / x;
    case 8:
        return n % 2 == 1 ? 1.0 / x : (n % 4 == 2 ? 2.4 / x : 3.4 / x);
    case 9:
        return 0.4 * std::exp (-std::pow ((x - 6.0) / 1.6, 2.0)) / std::sqrt (x / 6.0) + (n == 1 ? 0.7 : 0.0);
    case 10:
        return 0.3 * std::exp (-std::pow ((x - 13.0) / 2.2, 2.0)) + 0.2 * std::exp (-std::pow ((x - 21.0) / 2.5, 2.0)) +
               (n == 1 ? 0.5 : 0.0);
    default:
        return 0.0;
    }
}

// The drawn shape of a shaped sine (shape codes 1..7, waves 11..17) at x in [0, 1).
double shapedSine (int code, double x)
{
    const double s = std::sin (2.0 * pi * x);
    const double s2 = std::sin (2.0 * pi * 2.0 * x);
    const bool firstHalf = x < 0.5;
    switch (code)
    {
    case 1:
        return std::abs (s) * s;
    case 2:
        return std::max (0.0, s);
    case 3:
        return std::max (0.0, std::abs (s) * s);
    case 4:
        return firstHalf ? s2 : 0.0;
    case 5:
        return firstHalf ? std::abs (s2) * s2 : 0.0;
    case 6:
        return firstHalf ? std::abs (s2) : 0.0;
    case 7:
        return firstHalf ? s2 * s2 : 0.0;
    default:
        return 0.0;
    }
}

// Spectrum of a shaped sine: its shape drawn at 16384 points and transformed.
const Spectrum& shapeSpectrum (int code)
{
    static const auto spectra = []
    {
        std::array<Spectrum, 8> result;
        constexpr int points = 1 << 14;
        for (int c = 1; c <= 7; ++c)
        {
            std::vector<Complex> drawn (points);
            for (int i = 0; i < points; ++i)
                drawn[(size_t)i] = shapedSine (c, (double)i / points);
            result[(size_t)c] = transform (drawn);
        }
        return result;
    }();
    return spectra[(size_t)code];
}

// Amplitude of harmonic n of table t (18..46) at morph position p (0 = the base table, 1 = the
// last frame).
double frameAmplitude (int t, int n, double p)
{
    const double x = n;
    const double tilt = std::pow (x / (x / 24.0 + 1.0), p);
    const auto gauss = [x] (double centre, double width) { return std::exp (-std::pow ((x - centre) / width, 2.0)); };

    if (t <= 25) // harmonic series: exponent, odd harmonics only, band limit (0 none), flat
    {
        struct Series
        {
            double exponent;
            bool oddOnly;
            int maxHarmonic;
            bool flat;
        };
        static constexpr Series series[] = {{0.5, false, 64, false}, {1.0, false, 0, false}, {2.0, false, 0, false},
                                            {0.0, false, 16, true},  {0.5, true, 63, false}, {1.0, true, 0, false},
                                            {2.0, true, 0, false},   {0.0, true, 9, true}};
        const auto& s = series[t - 18];
        if (s.oddOnly && n % 2 == 0)
            return 0.0;
        // The band opens by three octaves over the morph (compared in single precision).
        if (s.maxHarmonic > 0 && (float)n > (float)s.maxHarmonic * std::exp2 (3.0f * (float)p))
            return 0.0;
        return s.flat ? tilt : tilt / std::pow (x, s.exponent);
    }
    if (t == 26) // "Even"
        return tilt * (n == 1 ? 1.0 : n % 2 == 1 ? 0.0 : 1.0 / x);
    if (t <= 28) // organs: a base set, and harmonics that enter one after another
    {
        struct Drawbar
        {
            int n;
            double base, slope;         // table 27
            double fullBase, fullSlope; // table 28
        };
        static constexpr Drawbar drawbars[] = {
            {1, 1.0, 0.0, 1.0, 0.0},   {2, 0.8, 0.0, 0.8, 0.0},    {3, 0.0, 0.6, 0.6, 0.0},  {4, 0.6, 0.0, 0.6, 0.0},
            {5, 0.0, 0.45, 0.0, 0.45}, {6, 0.0, 0.45, 0.4, 0.0},   {8, 0.0, 0.45, 0.4, 0.0}, {10, 0.0, 0.3, 0.0, 0.3},
            {16, 0.0, 0.3, 0.0, 0.3},  {12, 0.0, 0.35, 0.0, 0.35}, {20, 0.0, 0.2, 0.0, 0.2}, {24, 0.0, 0.2, 0.0, 0.2}};
        for (const auto& d : drawbars)
            if (d.n == n)
                return (t == 27 ? d.base : d.fullBase) +
                       (t == 27 ? d.slope : d.fullSlope) * std::clamp ((p - 0.6 * x / 24.0) / 0.4, 0.0, 1.0);
        return 0.0;
    }
    // Formant and resonance centres walk from harmonic k up to harmonic 64, in single precision
    // as the tables compute them: the narrow resonances turn a rounding of the centre into a
    // visible change of amplitude.
    const auto centre = [p] (float k) { return (double)(k * std::pow (64.0f / k, (float)p)); };
    if (t <= 37)
    {
        static constexpr float centres[] = {2, 3, 4, 5, 6, 8, 11, 15, 20};
        const double h = centre (centres[t - 29]);
        return gauss (h, 0.15 * h + 1.0) + (n == 1 ? 0.5 : 0.0);
    }
    if (t <= 41)
    {
        static constexpr float centres[] = {4, 8, 16, 32};
        const double h = centre (centres[t - 38]);
        return 1.5 * gauss (h, 0.7) + 0.5 / x;
    }
    // Vowels A E I O U as formant pairs; each table walks through the next four in the cycle.
    static constexpr double vowels[5][2] = {{7, 11}, {4, 19}, {2, 24}, {3, 8}, {3, 6}};
    const double o = (t - 42) + 4.0 * p;
    const double i = std::floor (o);
    const double f = o - i;
    const int j = (int)i % 5;
    const int next = (j + 1) % 5;
    const double f1 = vowels[j][0] + (vowels[next][0] - vowels[j][0]) * f;
    const double f2 = vowels[j][1] + (vowels[next][1] - vowels[j][1]) * f;
    return gauss (f1, 1.2) + 0.7 * gauss (f2, 0.1 * f2 + 1.5) + (n == 1 ? 0.5 : 0.0);
}

// Morph position of frame m of a table with `entries` frame entries, as the tables compute it.
double framePosition (int m, int entries)
{
    const float position = 10.0f * (float)m / (float)(entries - 1);
    return (double)(position * 0.1f);
}

// Expected spectrum bin n of a base table (any scale): a sine series for the classic waves and
// harmonic recipes, the drawn shape's own bins for the shaped sines.
Complex expectedBaseBin (int table, int n)
{
    if (table < Vorn::numClassicWaves)
        return {0.0, -classicAmplitude (table, n)};
    if (table < Vorn::firstMorphTable)
        return shapeSpectrum (table - 10)[(size_t)n];
    return {0.0, -frameAmplitude (table, n, 0.0)};
}

struct RatioError
{
    double worst = 0.0; // relative to the strongest expected harmonic
    int harmonic = 0;
};

// The largest difference, over harmonics 1..1023, between the measured and the expected bins,
// each taken relative to its own fundamental, as a fraction of the strongest expected harmonic.
RatioError compareSpectra (const Spectrum& measured, const std::function<Complex (int)>& expected)
{
    std::vector<Complex> relative ((size_t)Vorn::levelHarmonics (0) + 1);
    double strongest = 0.0;
    for (int n = 1; n <= Vorn::levelHarmonics (0); ++n)
    {
        relative[(size_t)n] = expected (n) / expected (1);
        strongest = std::max (strongest, std::abs (relative[(size_t)n]));
    }

    RatioError error;
    for (int n = 1; n <= Vorn::levelHarmonics (0); ++n)
    {
        const double e = std::abs (measured[(size_t)n] / measured[1] - relative[(size_t)n]) / strongest;
        if (e > error.worst)
            error = {e, n};
    }
    return error;
}

constexpr double ratioTolerance = 2e-6; // of the strongest harmonic

} // namespace

// The base tables whose harmonic content no other test names: the classic waves Ramp, Soft Ramp,
// Peak Ramp, Peak, Octava and the clusters, the shaped sines 13..17, the soft harmonic series
// and every formant, resonant and vowel table.
TEST (WaveRecipes, BaseTablesFollowTheirRecipes)
{
    std::vector<int> cases{2, 3, 4, 7, 8, 9, 10, 13, 14, 15, 16, 17, 19, 20};
    for (int t = 29; t < Vorn::numWaveTables; ++t)
        cases.push_back (t);

    for (const int table : cases)
    {
        const auto error =
            compareSpectra (spectrumOf (baseLevel (table, 0)), [table] (int n) { return expectedBaseBin (table, n); });
        EXPECT_LT (error.worst, ratioTolerance) << "table " << table << ", harmonic " << error.harmonic;
    }
}

// Every morph frame of every morphing table: the series tilt and opening band, the organ's
// entering harmonics, the formants and resonances walking up to harmonic 64 and the vowels
// gliding from one to the next.
TEST (WaveRecipes, MorphFramesFollowTheirRecipes)
{
    for (int table = Vorn::firstMorphTable; table < Vorn::numWaveTables; ++table)
    {
        const int entries = frameCount (table);
        for (int m = 1; m < entries; ++m)
        {
            const double p = framePosition (m, entries);
            const auto error = compareSpectra (spectrumOf (frameLevel (table, m, 0)), [table, p] (int n)
                                               { return Complex (0.0, -frameAmplitude (table, n, p)); });
            EXPECT_LT (error.worst, ratioTolerance)
                << "table " << table << " frame " << m << ", harmonic " << error.harmonic;
        }
    }
}

// The pulse-width offset of each level of the warped waves (0..17): the mean of the first half
// cycle of the recipe's band-limited level, at the gain measured from the table's fundamental.
TEST (WaveRecipes, PulseWidthOffsetsFollowTheRecipes)
{
    // Mean over samples 0..1023 of e^(2 pi i n s / 2048): 0 for even n, 2 / (1024 (1 - e^(i pi n / 1024))) for odd.
    const auto halfCycleMean = [] (int n)
    { return n % 2 == 0 ? Complex() : 2.0 / (1024.0 * (1.0 - std::polar (1.0, pi * n / 1024.0))); };

    for (int table = 0; table < Vorn::firstMorphTable; ++table)
    {
        const Spectrum measured = spectrumOf (baseLevel (table, 0));
        const Complex gain = measured[1] / expectedBaseBin (table, 1);
        for (int k = 0; k < numWaveLevels; ++k)
        {
            double expected = 0.0;
            for (int n = 1; n <= Vorn::levelHarmonics (k); ++n)
                expected += 2.0 * (gain * expectedBaseBin (table, n) * halfCycleMean (n)).real() / waveCycleLength;
            EXPECT_NEAR (tables().dcOffset[table][k], expected, 1e-6) << "table " << table << " level " << k;
        }
    }
}
