/*
 * Defines the harmonic amplitude functions and the table of extended waves, and builds the one
 * shared wave bank that get constructs on its first call. Each harmonic function maps a harmonic
 * number n and the parameters a and b to an amplitude; the table's shaped sines name no function.
 */
#include "Wavetables.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace Vorn
{

namespace
{

// Harmonic functions of the extended waves: amplitude of harmonic n >= 1, single precision.

float bright (int n, float a, float)
{
    // Harmonics up to a, truncated to an integer, fall as 1/sqrt(n): with a = 64, n = 4 gives 0.5
    // and n = 65 gives 0.
    return n > static_cast<int> (a) ? 0.0f : 1.0f / std::sqrt (static_cast<float> (n));
}

float all (int n, float a, float)
{
    // a = 1 gives 1/n and a = 2 gives 1/n², so n = 2 gives 0.5 or 0.25.
    return 1.0f / std::pow (static_cast<float> (n), a);
}

float allFlat (int n, float a, float)
{
    return n > static_cast<int> (a) ? 0.0f : 1.0f;
}

float oddBright (int n, float a, float)
{
    return (n % 2 == 0 || n > static_cast<int> (a)) ? 0.0f : 1.0f / std::sqrt (static_cast<float> (n));
}

float odd (int n, float a, float)
{
    return n % 2 == 0 ? 0.0f : 1.0f / std::pow (static_cast<float> (n), a);
}

float oddFlat (int n, float a, float)
{
    // With a = 9, harmonics 1, 3, 5, 7 and 9 give 1 and all others 0.
    if (n > static_cast<int> (a))
        return 0.0f;
    return n % 2 == 1 ? 1.0f : 0.0f;
}

float even (int n, float, float)
{
    // The fundamental is kept; the other odd harmonics are 0 and even ones fall as 1/n, so n = 4
    // gives 0.25.
    if (n == 1)
        return 1.0f;
    return n % 2 == 1 ? 0.0f : 1.0f / static_cast<float> (n);
}

float organ (int n, float a, float)
{
    // a = 0 keeps only harmonics 1, 2 and 4 (1, 0.8, 0.6); any a > 0 adds 3, 6 and 8.
    const bool full = a > 0.0f;
    switch (n)
    {
        case 1: return 1.0f;
        case 2: return 0.8f;
        case 3: return full ? 0.6f : 0.0f;
        case 4: return 0.6f;
        case 6:
        case 8: return full ? 0.4f : 0.0f;
        default: return 0.0f;
    }
}

float gaussian (float x) noexcept
{
    return std::exp (-(x * x));
}

float formant (int n, float a, float)
{
    const auto nf = static_cast<float> (n);
    // A Gaussian peak of height 1 at n = a whose width grows with a: a = 4 gives width 1.6, so n =
    // 5 gets exp(-0.390625), about 0.68.
    const float peak = gaussian ((nf - a) / (0.15f * a + 1.0f));
    // The fundamental is raised by 0.5 above its peak value.
    return n == 1 ? peak + 0.5f : peak;
}

float resonant (int n, float a, float)
{
    const auto nf = static_cast<float> (n);
    // A narrow peak of 1.5 at n = a over a 0.5/n floor: with a = 8, n = 8 gives 1.5625.
    return 1.5f * gaussian ((nf - a) / 0.7f) + 0.5f / nf;
}

float vowel (int n, float a, float b)
{
    const auto nf = static_cast<float> (n);
    // Two peaks, height 1 at a and 0.7 at b, the second widening as b grows.
    const float peaks = gaussian ((nf - a) / 1.2f) + 0.7f * gaussian ((nf - b) / (0.1f * b + 1.5f));
    return n == 1 ? peaks + 0.5f : peaks;
}

} // namespace

const WaveDef extended[numExtendedWaves] = {
    { "Peaked sine", "Shaped sines", 0, 1.0f, 0.0f, nullptr },
    { "Half sine", "Shaped sines", 0, 2.0f, 0.0f, nullptr },
    { "Half peaked", "Shaped sines", 0, 3.0f, 0.0f, nullptr },
    { "Double sine", "Shaped sines", 0, 4.0f, 0.0f, nullptr },
    { "Double peaked", "Shaped sines", 0, 5.0f, 0.0f, nullptr },
    { "Double rect.", "Shaped sines", 0, 6.0f, 0.0f, nullptr },
    { "Double rect. pk", "Shaped sines", 0, 7.0f, 0.0f, nullptr },
    { "All bright", "Harmonic series", 1, 64.0f, 0.0f, bright },
    { "All 1/n", "Harmonic series", 1, 1.0f, 0.0f, all },
    { "All soft", "Harmonic series", 1, 2.0f, 0.0f, all },
    { "All flat 16", "Harmonic series", 1, 16.0f, 0.0f, allFlat },
    { "Odd bright", "Harmonic series", 1, 63.0f, 0.0f, oddBright },
    { "Odd 1/n", "Harmonic series", 1, 1.0f, 0.0f, odd },
    { "Odd soft", "Harmonic series", 1, 2.0f, 0.0f, odd },
    { "Odd flat 9", "Harmonic series", 1, 9.0f, 0.0f, oddFlat },
    { "Even", "Harmonic series", 1, 0.0f, 0.0f, even },
    { "Organ 8' 4' 2'", "Harmonic series", 1, 0.0f, 0.0f, organ },
    { "Organ full", "Harmonic series", 1, 1.0f, 0.0f, organ },
    { "Formant 2", "Formants", 1, 2.0f, 0.0f, formant },
    { "Formant 3", "Formants", 1, 3.0f, 0.0f, formant },
    { "Formant 4", "Formants", 1, 4.0f, 0.0f, formant },
    { "Formant 5", "Formants", 1, 5.0f, 0.0f, formant },
    { "Formant 6", "Formants", 1, 6.0f, 0.0f, formant },
    { "Formant 8", "Formants", 1, 8.0f, 0.0f, formant },
    { "Formant 11", "Formants", 1, 11.0f, 0.0f, formant },
    { "Formant 15", "Formants", 1, 15.0f, 0.0f, formant },
    { "Formant 20", "Formants", 1, 20.0f, 0.0f, formant },
    { "Resonant 4", "Formants", 1, 4.0f, 0.0f, resonant },
    { "Resonant 8", "Formants", 1, 8.0f, 0.0f, resonant },
    { "Resonant 16", "Formants", 1, 16.0f, 0.0f, resonant },
    { "Resonant 32", "Formants", 1, 32.0f, 0.0f, resonant },
    { "Vowel A", "Formants", 1, 7.0f, 11.0f, vowel },
    { "Vowel E", "Formants", 1, 4.0f, 19.0f, vowel },
    { "Vowel I", "Formants", 1, 2.0f, 24.0f, vowel },
    { "Vowel O", "Formants", 1, 3.0f, 8.0f, vowel },
    { "Vowel U", "Formants", 1, 3.0f, 6.0f, vowel },
};

// Placeholder build: tables of silence with the right layout, replaced by the full build.
WaveBank::WaveBank()
{
    // assign can throw std::bad_alloc, which then propagates out of get.
    for (auto& table : tables)
        table.assign (static_cast<size_t> (waveTableLength), 0.0f);
}

WaveBank::~WaveBank()
{
    // Swapping each table with an empty vector releases its storage, last table first.
    for (int t = numWaveTables; --t >= 0;)
        std::vector<float>().swap (tables[t]);
}

const WaveBank& WaveBank::get()
{
    // Built once, on the first call; the language makes this initialisation thread-safe, and if it
    // throws, the next call tries again.
    static const WaveBank bank;
    return bank;
}

} // namespace Vorn
