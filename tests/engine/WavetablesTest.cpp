/*
 * Checks the engine's wave tables against references built here: an O(N²) double-precision
 * transform that validates the `spectrumOf` helper first, then closed-form Fourier series and the
 * harmonic sets each named table states. Every test reads the shared `tables()` data through
 * `baseLevel`, `frameLevel` and `frameCount`. Each table or frame lays out `numWaveLevels`
 * band-limited levels back to back at a stride of `waveLevelLength`. `forEachTable` walks every
 * base table and morph frame so a check runs over all of them. The checks cover layout and guard
 * samples, band limits with one shared gain, loudness or peak normalisation, DC removal and the
 * contents of the last and vowel frames.
 */
#include <gtest/gtest.h>
#include "WaveTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <random>
#include <vector>

// Checks of the wave tables against independent references: a double-precision transform of
// each level written here, closed-form Fourier series, and the tables' stated harmonic sets.

namespace
{

using namespace VornWaveTest;

// Calls fn (table, frame, level samples) for every level of every base table and morph frame.
void forEachTable (const std::function<void (int, int, const float*)>& fn)
{
    // Only the level-0 pointer is passed; callers reach level k at samples + k * waveLevelLength,
    // so every level must follow contiguously.
    for (int t = 0; t < Vorn::numWaveTables; ++t)
        for (int m = 0; m < frameCount (t); ++m)
            fn (t, m, frameLevel (t, m, 0));
}

} // namespace

// A fixed seed of 7 makes the random signal the same on every run, so a failing bin is
// reproducible.
TEST (Wavetables, ReferenceTransformMatchesDirectSum)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> signal (waveCycleLength);
    for (auto& x : signal)
        x = value (random);

    const Spectrum fast = spectrumOf (signal.data());
    for (int n : {0, 1, 5, 511, 1023, 1024, 2047})
    {
        std::complex<double> direct = 0.0;
        for (int i = 0; i < waveCycleLength; ++i)
            direct += (double)signal[(size_t)i] * std::polar (1.0, -2.0 * pi * n * i / waveCycleLength);
        EXPECT_NEAR (std::abs (fast[(size_t)n] - direct), 0.0, 1e-9) << "bin " << n;
    }
}

// The loop runs to i == waveCycleLength inclusive, so it also checks the guard sample after the
// cycle, which must equal sin(2π), that is 0.
TEST (Wavetables, SineTableIsOneSineCycleAtEveryLevel)
{
    for (int k = 0; k < numWaveLevels; ++k)
    {
        const float* level = baseLevel (0, k);
        double worst = 0.0;
        for (int i = 0; i <= waveCycleLength; ++i)
            worst = std::max (worst, std::abs (level[i] - std::sin (2.0 * pi * i / waveCycleLength)));
        EXPECT_LT (worst, 1e-6) << "level " << k;
    }
}

TEST (Wavetables, TablesAndFramesHaveTheirLayoutAndGuardSamples)
{
    const auto& t = tables();
    for (int table = 0; table < Vorn::numWaveTables; ++table)
    {
        // Tables 0–17 must have no morph frames, 18–28 six entries and 29 onward seventeen; entry
        // 0 of a non-empty list holds no samples of its own.
        const int expectedFrames = table < 18 ? 0 : table < 29 ? 6 : 17;
        ASSERT_EQ (t.morphFrames[table].size(), (size_t)expectedFrames) << "table " << table;
        ASSERT_EQ (t.waveBank->tables[table].size(), (size_t)Vorn::waveTableLength);
        if (expectedFrames > 0)
            EXPECT_TRUE (t.morphFrames[table][0].empty()) << "table " << table;
        for (int m = 1; m < expectedFrames; ++m)
            ASSERT_EQ (t.morphFrames[table][(size_t)m].size(), (size_t)Vorn::waveTableLength);
    }

    forEachTable (
        [] (int table, int frame, const float* samples)
        {
            for (int k = 0; k < numWaveLevels; ++k)
            {
                const float* level = samples + k * waveLevelLength;
                // The sample just past each cycle must repeat sample 0, so a read that runs one
                // past the end wraps onto the start of the cycle.
                ASSERT_EQ (level[waveCycleLength], level[0])
                    << "table " << table << " frame " << frame << " level " << k;
            }
        });
}

// Each level k holds harmonics 1..H(k) only, and a harmonic has the same amplitude at every
// level that holds it: the levels share one gain.
TEST (Wavetables, EveryLevelHoldsOnlyHarmonicsUpToItsLimit)
{
    forEachTable (
        [] (int table, int frame, const float* samples)
        {
            // The level-0 spectrum is computed once; it serves as level 0's own spectrum and as
            // the gain reference for every higher level.
            const Spectrum top = spectrumOf (samples);
            for (int k = 0; k < numWaveLevels; ++k)
            {
                const Spectrum spectrum = k == 0 ? top : spectrumOf (samples + k * waveLevelLength);
                const int limit = Vorn::levelHarmonics (k);
                double inBand = 0.0;
                double outOfBand = 0.0;
                double sameGainError = 0.0;
                // Bin 0 fails the n >= 1 test and so counts as out of band, which means every
                // level must also carry no DC.
                for (int n = 0; n <= waveCycleLength / 2; ++n)
                {
                    const double a = amplitude (spectrum, n);
                    if (n >= 1 && n <= limit)
                    {
                        inBand = std::max (inBand, a);
                        sameGainError = std::max (sameGainError, std::abs (a - amplitude (top, n)));
                    }
                    else
                    {
                        outOfBand = std::max (outOfBand, a);
                    }
                }
                ASSERT_GT (inBand, 0.0) << "table " << table << " frame " << frame << " level " << k;
                // The out-of-band bound is relative to the level's loudest harmonic, but never
                // tighter than 1e-6 in absolute terms.
                ASSERT_LT (outOfBand, 1e-6 * std::max (1.0, inBand))
                    << "table " << table << " frame " << frame << " level " << k;
                // The gain check is absolute: a harmonic that drifts by 1e-6 or more between level
                // 0 and level k fails.
                ASSERT_LT (sameGainError, 1e-6) << "table " << table << " frame " << frame << " level " << k;
            }
        });
}

// Saw level 0 peaks at 1, level 1 at about 0.999 and level 9 at about 0.54; the loop allows no
// level's peak to rise above the one before it by more than 1e-6.
TEST (Wavetables, SawLevelZeroPeaksAtOneAndHigherLevelsKeepItsGain)
{
    EXPECT_NEAR (peakOf (baseLevel (1, 0)), 1.0, 1e-6);
    EXPECT_NEAR (peakOf (baseLevel (1, 1)), 0.999, 0.002);
    EXPECT_NEAR (peakOf (baseLevel (1, 9)), 0.54, 0.01);
    for (int k = 1; k < numWaveLevels; ++k)
        EXPECT_LT (peakOf (baseLevel (1, k)), peakOf (baseLevel (1, k - 1)) + 1e-6) << "level " << k;
}

// Each extended wave must fall into one of two cases: it matches the Saw's level-0 RMS with a peak
// of at most 2, or it is scaled to a peak of 2 and stays quieter than the Saw.
TEST (Wavetables, ExtendedWavesHaveTheSawsLoudnessOrAPeakOfTwo)
{
    const double rmsSaw = rmsOf (baseLevel (1, 0));
    int peakLimited = 0;
    for (int wave = Vorn::numClassicWaves; wave < Vorn::numWaveTables; ++wave)
    {
        const double rms = rmsOf (baseLevel (wave, 0));
        const double peak = peakOf (baseLevel (wave, 0));
        // The branch is chosen by a relative RMS tolerance of 1e-5; any wave outside it must sit
        // on the peak limit.
        if (std::abs (rms - rmsSaw) < 1e-5 * rmsSaw)
        {
            EXPECT_LE (peak, 2.0 * (1.0 + 1e-6)) << "wave " << wave;
        }
        else
        {
            ++peakLimited;
            EXPECT_NEAR (peak, 2.0, 2.0 * 1e-6) << "wave " << wave;
            EXPECT_LT (rms, rmsSaw) << "wave " << wave;
        }
    }
    EXPECT_GT (peakLimited, 0); // the narrow formants cannot reach the Saw's loudness
}

// `dcOffset` is indexed by table and then level; for the Sine table every level must store 2/π
// within 1e-6.
TEST (Wavetables, SineOffsetIsTwoOverPiAtEveryLevel)
{
    for (int k = 0; k < numWaveLevels; ++k)
        EXPECT_NEAR (tables().dcOffset[0][k], 2.0 / pi, 1e-6) << "level " << k;
}

// Named tables carry exactly their stated harmonics at level 0: each is a sine series whose
// coefficient of harmonic n, relative to the fundamental's, is given here (signed).
TEST (Wavetables, NamedTablesCarryTheirHarmonicSets)
{
    // Each case pairs a table index with a function giving the signed coefficient of harmonic n
    // relative to harmonic 1.
    struct Case
    {
        int table;
        const char* name;
        std::function<double (int)> relative; // expected coefficient of harmonic n over harmonic 1
    };
    const auto oneOver = [] (int n) { return 1.0 / n; };
    // The map is captured by value, so the returned lookup keeps its own copy; harmonics missing
    // from the set must be zero.
    const auto only = [] (std::map<int, double> set)
    { return [set] (int n) { return set.count (n) ? set.at (n) : 0.0; }; };

    const Case cases[] = {
        {0, "Sine", only ({{1, 1.0}})},
        {1, "Saw", oneOver},
        {5, "Square", [] (int n) { return n % 2 == 1 ? 1.0 / n : 0.0; }},
        {6, "Triangle", [] (int n) { return n % 2 == 0 ? 0.0 : (n % 4 == 1 ? 1.0 : -1.0) / (n * n); }},
        {18, "All bright", [] (int n) { return n <= 64 ? 1.0 / std::sqrt (n) : 0.0; }},
        {21, "All flat 16", [] (int n) { return n <= 16 ? 1.0 : 0.0; }},
        {22, "Odd bright", [] (int n) { return n % 2 == 1 && n <= 63 ? 1.0 / std::sqrt (n) : 0.0; }},
        {23, "Odd 1/n", [] (int n) { return n % 2 == 1 ? 1.0 / n : 0.0; }},
        {24, "Odd soft", [] (int n) { return n % 2 == 1 ? 1.0 / (n * n) : 0.0; }},
        {25, "Odd flat 9", only ({{1, 1.0}, {3, 1.0}, {5, 1.0}, {7, 1.0}, {9, 1.0}})},
        {26, "Even", [] (int n) { return n == 1       ? 1.0
                                         : n % 2 == 0 ? 1.0 / n
                                                      : 0.0; }},
        {27, "Organ 8' 4' 2'", only ({{1, 1.0}, {2, 0.8}, {4, 0.6}})},
        {28, "Organ full", only ({{1, 1.0}, {2, 0.8}, {3, 0.6}, {4, 0.6}, {6, 0.4}, {8, 0.4}})},
    };

    for (const auto& c : cases)
    {
        const Spectrum spectrum = spectrumOf (baseLevel (c.table, 0));
        // The complex bin ratio is compared with a real number, so a harmonic must match both in
        // amplitude and in phase relative to the fundamental; for example, Triangle harmonic 3
        // must give the ratio -1/9.
        for (int n = 1; n <= Vorn::levelHarmonics (0); ++n)
            ASSERT_NEAR (std::abs (spectrum[(size_t)n] / spectrum[1] - c.relative (n)), 0.0, 1e-5)
                << c.name << " harmonic " << n;
    }
}

// Closed-form series of the drawn shapes: max(0, sin x) = 1/pi + sin(x)/2 - (2/pi) sum cos(2kx)/(4k^2 - 1),
// and |sin x| sin x has only odd harmonics. The shapes' DC is dropped.
TEST (Wavetables, ShapedSinesFollowTheirFourierSeries)
{
    // Relative to the fundamental sin x, cos(2kx) has coefficient -(4/pi)/(4k^2 - 1); in the
    // transform that is the ratio -i (4/pi)/(4k^2 - 1) of bin 2k to bin 1.
    const Spectrum halfSine = spectrumOf (baseLevel (12, 0));
    // For k = 1 the expected ratio is -i·4/(3π), about -0.424i; for k = 8 it is -i·4/(255π).
    for (int k = 1; k <= 8; ++k)
    {
        const std::complex<double> expected (0.0, -4.0 / (pi * (4.0 * k * k - 1.0)));
        EXPECT_NEAR (std::abs (halfSine[(size_t)(2 * k)] / halfSine[1] - expected), 0.0, 1e-5) << "harmonic " << 2 * k;
    }
    // Apart from the fundamental, table 12 must have no odd harmonics below 200.
    for (int n = 3; n < 200; n += 2)
        EXPECT_NEAR (amplitude (halfSine, n) / amplitude (halfSine, 1), 0.0, 1e-5) << "harmonic " << n;

    // Table 11 must have no even harmonics below 200.
    const Spectrum peaked = spectrumOf (baseLevel (11, 0));
    for (int n = 2; n < 200; n += 2)
        EXPECT_NEAR (amplitude (peaked, n) / amplitude (peaked, 1), 0.0, 1e-5) << "harmonic " << n;

    // The mean over one cycle, without the guard sample, must be zero within 1e-6 at every level
    // of these tables.
    for (int wave : {12, 14, 15, 16, 17})
        for (int k = 0; k < numWaveLevels; ++k)
        {
            double sum = 0.0;
            for (int i = 0; i < waveCycleLength; ++i)
                sum += baseLevel (wave, k)[i];
            EXPECT_NEAR (sum / waveCycleLength, 0.0, 1e-6) << "wave " << wave << " level " << k;
        }
}

// This starts at frame 1 because frame 0 is the base table itself. At level 3, every frame either
// keeps the base's RMS with a peak of at most 3, or is scaled to a peak of exactly 3.
TEST (Wavetables, FramesKeepTheBaseLoudnessAtLevelThreeOrPeakAtThree)
{
    for (int table = Vorn::firstMorphTable; table < Vorn::numWaveTables; ++table)
    {
        const double ref = rmsOf (baseLevel (table, 3));
        for (int m = 1; m < frameCount (table); ++m)
        {
            const double rms = rmsOf (frameLevel (table, m, 3));
            const double peak = peakOf (frameLevel (table, m, 3));
            if (std::abs (rms - ref) < 1e-5 * ref)
                EXPECT_LE (peak, 3.0 * (1.0 + 1e-6)) << "table " << table << " frame " << m;
            else
                EXPECT_NEAR (peak, 3.0, 3.0 * 1e-6) << "table " << table << " frame " << m;
        }
    }
}

TEST (Wavetables, LastFramesOpenTheirBands)
{
    // This finds the highest level-0 harmonic above 1e-5 of the fundamental; it returns 0 if none
    // is.
    const auto highestHarmonic = [] (int table, int frame)
    {
        const Spectrum spectrum = spectrumOf (frameLevel (table, frame, 0));
        const double fundamental = amplitude (spectrum, 1);
        int highest = 0;
        for (int n = 1; n <= Vorn::levelHarmonics (0); ++n)
            if (amplitude (spectrum, n) > 1e-5 * fundamental)
                highest = n;
        return highest;
    };
    EXPECT_EQ (highestHarmonic (25, 5), 71);  // "Odd flat 9": 9 * 2^3, odd harmonics only
    EXPECT_EQ (highestHarmonic (21, 5), 128); // "All flat 16": 16 * 2^3

    // "Organ 8' 4' 2'" at the end of its morph: every drawbar harmonic is in.
    const Spectrum organ = spectrumOf (frameLevel (27, 5, 0));
    // Within harmonics 1 to 64, exactly these must be present and every other one must be silent.
    const std::vector<int> drawbars{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24};
    for (int n = 1; n <= 64; ++n)
    {
        const bool expected = std::find (drawbars.begin(), drawbars.end(), n) != drawbars.end();
        EXPECT_EQ (amplitude (organ, n) > 1e-5 * amplitude (organ, 1), expected) << "harmonic " << n;
    }
}

// Frames 4, 8, 12 and 16 of a vowel table are the next four vowels of the cycle A E I O U: the
// same wave shape as those vowels' base tables, up to loudness.
TEST (Wavetables, VowelFramesHitTheFollowingVowels)
{
    // The vowel tables are assumed to be the five consecutive indices 42 to 46, in the cycle order
    // A E I O U.
    constexpr int firstVowel = 42;
    for (int vowel = 0; vowel < 5; ++vowel)
        for (int step = 1; step <= 4; ++step)
        {
            const float* frame = frameLevel (firstVowel + vowel, 4 * step, 3);
            // The target wraps around the cycle; for example, vowel 3 at step 4 targets 42 + (7 %
            // 5) = 44.
            const float* target = baseLevel (firstVowel + (vowel + step) % 5, 3);
            const double frameRms = rmsOf (frame);
            const double targetRms = rmsOf (target);
            double worst = 0.0;
            for (int i = 0; i < waveCycleLength; ++i)
                worst = std::max (worst, std::abs (frame[i] / frameRms - target[i] / targetRms));
            EXPECT_LT (worst, 1e-4) << "vowel " << vowel << " step " << step;
        }
}

TEST (Wavetables, ExtendedRowsNameTheirCategories)
{
    // Rows index from 0, while wave numbers add `numClassicWaves`; these two names anchor the
    // first row and row 35.
    ASSERT_STREQ (Vorn::extended[0].name, "Peaked sine");
    ASSERT_STREQ (Vorn::extended[35].name, "Vowel U");
    for (int row = 0; row < Vorn::numExtendedWaves; ++row)
    {
        const int wave = row + Vorn::numClassicWaves;
        const char* expected = wave < 18 ? "Shaped sines" : wave < 29 ? "Harmonic series" : "Formants";
        EXPECT_STREQ (Vorn::extended[row].category, expected) << "wave " << wave;
        // A kind of 0 and a null `harmonicFn` must occur together, and for waves below 18 only.
        EXPECT_EQ (Vorn::extended[row].kind == 0, wave < 18) << "wave " << wave;
        EXPECT_EQ (Vorn::extended[row].harmonicFn == nullptr, wave < 18) << "wave " << wave;
    }
}
