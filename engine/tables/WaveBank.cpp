#include "tables/Wavetables.h"
#include "tables/WaveBuild.h"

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
    return n > static_cast<int> (a) ? 0.0f : 1.0f / std::sqrt (static_cast<float> (n));
}

float all (int n, float a, float)
{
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
    if (n > static_cast<int> (a))
        return 0.0f;
    return n % 2 == 1 ? 1.0f : 0.0f;
}

float even (int n, float, float)
{
    if (n == 1)
        return 1.0f;
    return n % 2 == 1 ? 0.0f : 1.0f / static_cast<float> (n);
}

float organ (int n, float a, float)
{
    const bool full = a > 0.0f;
    switch (n)
    {
    case 1:
        return 1.0f;
    case 2:
        return 0.8f;
    case 3:
        return full ? 0.6f : 0.0f;
    case 4:
        return 0.6f;
    case 6:
    case 8:
        return full ? 0.4f : 0.0f;
    default:
        return 0.0f;
    }
}

// exp(-x^2); beyond |x| = sqrt(105) that is below half the smallest float, 0, which comes
// without the library's slow path for results that small.
float gaussian (float x) noexcept
{
    const float square = x * x;
    return square > 105.0f ? 0.0f : std::exp (-square);
}

float formant (int n, float a, float)
{
    const auto nf = static_cast<float> (n);
    const float peak = gaussian ((nf - a) / (0.15f * a + 1.0f));
    return n == 1 ? peak + 0.5f : peak;
}

float resonant (int n, float a, float)
{
    const auto nf = static_cast<float> (n);
    return 1.5f * gaussian ((nf - a) / 0.7f) + 0.5f / nf;
}

float vowel (int n, float a, float b)
{
    const auto nf = static_cast<float> (n);
    const float peaks = gaussian ((nf - a) / 1.2f) + 0.7f * gaussian ((nf - b) / (0.1f * b + 1.5f));
    return n == 1 ? peaks + 0.5f : peaks;
}

} // namespace

const WaveDef extended[numExtendedWaves] = {
    {"Peaked sine", "Shaped sines", 0, 1.0f, 0.0f, nullptr},
    {"Half sine", "Shaped sines", 0, 2.0f, 0.0f, nullptr},
    {"Half peaked", "Shaped sines", 0, 3.0f, 0.0f, nullptr},
    {"Double sine", "Shaped sines", 0, 4.0f, 0.0f, nullptr},
    {"Double peaked", "Shaped sines", 0, 5.0f, 0.0f, nullptr},
    {"Double rect.", "Shaped sines", 0, 6.0f, 0.0f, nullptr},
    {"Double rect. pk", "Shaped sines", 0, 7.0f, 0.0f, nullptr},
    {"All bright", "Harmonic series", 1, 64.0f, 0.0f, bright},
    {"All 1/n", "Harmonic series", 1, 1.0f, 0.0f, all},
    {"All soft", "Harmonic series", 1, 2.0f, 0.0f, all},
    {"All flat 16", "Harmonic series", 1, 16.0f, 0.0f, allFlat},
    {"Odd bright", "Harmonic series", 1, 63.0f, 0.0f, oddBright},
    {"Odd 1/n", "Harmonic series", 1, 1.0f, 0.0f, odd},
    {"Odd soft", "Harmonic series", 1, 2.0f, 0.0f, odd},
    {"Odd flat 9", "Harmonic series", 1, 9.0f, 0.0f, oddFlat},
    {"Even", "Harmonic series", 1, 0.0f, 0.0f, even},
    {"Organ 8' 4' 2'", "Harmonic series", 1, 0.0f, 0.0f, organ},
    {"Organ full", "Harmonic series", 1, 1.0f, 0.0f, organ},
    {"Formant 2", "Formants", 1, 2.0f, 0.0f, formant},
    {"Formant 3", "Formants", 1, 3.0f, 0.0f, formant},
    {"Formant 4", "Formants", 1, 4.0f, 0.0f, formant},
    {"Formant 5", "Formants", 1, 5.0f, 0.0f, formant},
    {"Formant 6", "Formants", 1, 6.0f, 0.0f, formant},
    {"Formant 8", "Formants", 1, 8.0f, 0.0f, formant},
    {"Formant 11", "Formants", 1, 11.0f, 0.0f, formant},
    {"Formant 15", "Formants", 1, 15.0f, 0.0f, formant},
    {"Formant 20", "Formants", 1, 20.0f, 0.0f, formant},
    {"Resonant 4", "Formants", 1, 4.0f, 0.0f, resonant},
    {"Resonant 8", "Formants", 1, 8.0f, 0.0f, resonant},
    {"Resonant 16", "Formants", 1, 16.0f, 0.0f, resonant},
    {"Resonant 32", "Formants", 1, 32.0f, 0.0f, resonant},
    {"Vowel A", "Formants", 1, 7.0f, 11.0f, vowel},
    {"Vowel E", "Formants", 1, 4.0f, 19.0f, vowel},
    {"Vowel I", "Formants", 1, 2.0f, 24.0f, vowel},
    {"Vowel O", "Formants", 1, 3.0f, 8.0f, vowel},
    {"Vowel U", "Formants", 1, 3.0f, 6.0f, vowel},
};

namespace
{

using waveBuild::Complex;

constexpr float twoPi = 6.2831855f;

// Amplitude of harmonic n >= 1 of classic wave 0..10, single precision.
float classicHarmonic (int wave, int n) noexcept
{
    const auto nf = static_cast<float> (n);
    const bool oddN = n % 2 == 1;
    switch (wave)
    {
    case 0: // Sine
        return n == 1 ? 1.0f : 0.0f;
    case 1: // Saw
        return 1.0f / nf;
    case 2: // Ramp
        return 1.0f / std::pow (nf, 0.85f);
    case 3: // Soft Ramp
        return 1.0f / std::pow (nf, 1.7f);
    case 4: // Peak Ramp
        return 0.5f * gaussian ((nf - 7.0f) / 3.0f) + 1.0f / nf;
    case 5: // Square
        return oddN ? 1.0f / nf : 0.0f;
    case 6: // Triangle
        if (!oddN)
            return 0.0f;
        return n % 4 == 1 ? 1.0f / (nf * nf) : -(1.0f / (nf * nf));
    case 7: // Peak
        return std::sin (nf * juce::MathConstants<float>::pi * 0.12f) / nf;
    case 8: // Octava
        if (oddN)
            return 1.0f / nf;
        if (n % 4 == 2)
            return 1.4f / nf + 1.0f / nf;
        return 1.4f / nf + 1.0f / nf + 1.0f / nf;
    case 9: // Cluster 1
    {
        const float cluster = 0.4f * gaussian ((nf - 6.0f) / 1.6f) / std::sqrt (nf / 6.0f);
        return n == 1 ? cluster + 0.7f : cluster;
    }
    case 10: // Cluster 2
    {
        const float clusters = 0.3f * gaussian ((nf - 13.0f) / 2.2f) + 0.2f * gaussian ((nf - 21.0f) / 2.5f);
        return n == 1 ? clusters + 0.5f : clusters;
    }
    default:
        return 0.0f;
    }
}

// The drawn shape of a shaped sine at phase x in 0..1.
float shapedSine (int code, float x) noexcept
{
    const float s = std::sin (twoPi * x);
    const float s2 = std::sin (twoPi * (2.0f * x));
    const bool firstHalf = x < 0.5f;
    switch (code)
    {
    case 1:
        return std::abs (s) * s;
    case 2:
        return std::max (0.0f, s);
    case 3:
        return std::max (0.0f, std::abs (s) * s);
    case 4:
        return firstHalf ? s2 : 0.0f;
    case 5:
        return firstHalf ? std::abs (s2) * s2 : 0.0f;
    case 6:
        return firstHalf ? std::abs (s2) : 0.0f;
    case 7:
        return firstHalf ? s2 * s2 : 0.0f;
    default:
        return 0.0f;
    }
}

// Classic wave: a sine series of the wave's amplitudes, level 0 scaled to peak 1 and the other
// levels by the same gain.
void buildClassic (int wave, TableSamples& table, waveBuild::Scratch& scratch)
{
    float* amplitudes = scratch.amplitudes();
    for (int n = 1; n <= waveBuild::maxHarmonic; ++n)
        amplitudes[n] = classicHarmonic (wave, n);

    scratch.synthesiseSineLevels (amplitudes, table.data());

    const float levelPeak = waveBuild::peak (table.data());
    waveBuild::applyGain (table.data(), levelPeak > 0.0f ? 1.0f / levelPeak : 1.0f);
}

// Spectrum of a shaped sine: the drawn shape's harmonics 1..1023, without its DC.
void shapeSpectrum (int code, Complex* spectrum, waveBuild::Scratch& scratch)
{
    float* shape = scratch.samples (waveBuild::shapeLength);
    const float step = 1.0f / static_cast<float> (waveBuild::shapeLength);
    for (int i = 0; i < waveBuild::shapeLength; ++i)
        shape[i] = shapedSine (code, static_cast<float> (i) * step);

    const Complex* bins = scratch.transformShape (shape);
    for (int n = 1; n <= waveBuild::maxHarmonic; ++n)
    {
        spectrum[n] = bins[n];
        spectrum[waveCycleLength - n] = bins[waveBuild::shapeLength - n];
    }
}

// Extended wave 11..46: level 0 gets the Saw's RMS, or a peak of 2 if that RMS would need more.
void buildExtended (int wave, float rmsSaw, TableSamples& table, waveBuild::Scratch& scratch)
{
    const WaveDef& def = extended[wave - numClassicWaves];

    if (def.kind == 0)
    {
        Complex* spectrum = scratch.spectrum();
        shapeSpectrum (static_cast<int> (def.paramA), spectrum, scratch);
        scratch.synthesiseLevels (spectrum, table.data());
    }
    else
    {
        float* amplitudes = scratch.amplitudes();
        for (int n = 1; n <= waveBuild::maxHarmonic; ++n)
            amplitudes[n] = def.harmonicFn (n, def.paramA, def.paramB);
        scratch.synthesiseSineLevels (amplitudes, table.data());
    }

    const float* level0 = table.data();
    const float levelPeak = waveBuild::peak (level0);
    float gain = 1.0f;
    if (levelPeak > 0.0f)
    {
        // RMS of the level divided by its peak; the level itself is left as it is.
        double sum = 0.0;
        for (int i = 0; i < waveCycleLength; ++i)
        {
            const auto x = static_cast<double> (level0[i] / levelPeak);
            sum += x * x;
        }
        const auto relativeRms = static_cast<float> (std::sqrt (sum / waveCycleLength));
        gain = std::min (2.0f, rmsSaw / std::max (1.0e-6f, relativeRms)) / levelPeak;
    }
    waveBuild::applyGain (table.data(), gain);
}

} // namespace

// One: the build takes a few tens of milliseconds on one core, and on a busy machine (a host
// loading a project) helper threads wait for a core longer than they save (measured with 8
// cores under load: 1 thread 36 to 50 ms, 2 threads 45 to 56, 4 and 8 threads 110 to 160).
int defaultBuildThreads() noexcept
{
    return 1;
}

WaveBank::WaveBank() : WaveBank (defaultBuildThreads()) {}

WaveBank::WaveBank (int numThreads) : memory ((size_t)numWaveTables * waveTableLength)
{
    for (int t = 0; t < numWaveTables; ++t)
        tables[t] = TableSamples (memory.data() + (size_t)t * waveTableLength, waveTableLength);

    // The classic waves come first: the Saw's loudness is the reference of all the others.
    waveBuild::runTasks (numClassicWaves, numThreads,
                         [this] (int wave, waveBuild::Scratch& scratch)
                         { buildClassic (wave, tables[wave], scratch); });

    const float rmsSaw = waveBuild::rms (tables[1].data());

    // Shaped sines first: their forward transform makes them the longest tasks.
    waveBuild::runTasks (numExtendedWaves, numThreads,
                         [this, rmsSaw] (int row, waveBuild::Scratch& scratch)
                         {
                             const int wave = numClassicWaves + row;
                             buildExtended (wave, rmsSaw, tables[wave], scratch);
                         });
}

WaveBank::~WaveBank() = default;

const WaveBank& WaveBank::get()
{
    static const WaveBank bank;
    return bank;
}

} // namespace Vorn
