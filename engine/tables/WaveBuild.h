#pragma once

// Shared machinery of the wave table build (WaveBank and Wavetables): level measurements, the
// inverse transform of one band-limited level, and a small task runner that spreads independent
// pieces of the build over a few threads. Every piece writes only its own output and is computed
// the same way whichever thread runs it, so the tables do not depend on the thread count.

#include "tables/Wavetables.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Vorn::waveBuild
{

using Complex = std::complex<float>;

constexpr int cycleFftOrder = 11; // 2048 points, one cycle
constexpr int halfCycle = waveCycleLength / 2;
constexpr int shapeFftOrder = 14; // 16384 points, the drawn shapes
constexpr int shapeLength = 1 << shapeFftOrder;
constexpr int maxHarmonic = waveCycleLength / 2 - 1; // 1023; the Nyquist bin stays empty

// Root of the mean square of samples 0..2047, accumulated in double.
inline float rms (const float* level) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < waveCycleLength; ++i)
        sum += static_cast<double> (level[i]) * static_cast<double> (level[i]);
    return static_cast<float> (std::sqrt (sum / waveCycleLength));
}

// Largest magnitude of samples 0..2047.
inline float peak (const float* level) noexcept
{
    float result = 0.0f;
    for (int i = 0; i < waveCycleLength; ++i)
        result = std::max (result, std::abs (level[i]));
    return result;
}

// Multiplies samples 0..2047 of every level of a table by gain and writes each guard sample.
inline void applyGain (float* table, float gain) noexcept
{
    for (int k = 0; k < numWaveLevels; ++k)
    {
        float* level = table + k * waveLevelLength;
        for (int i = 0; i < waveCycleLength; ++i)
            level[i] *= gain;
        level[waveCycleLength] = level[0];
    }
}

// Creates an FFT after checking that its tables can be allocated: the framework's FFT does not
// report a failed allocation of its twiddle tables, so a throwing allocation of their size comes
// first (a direct call of operator new, which the compiler may not drop).
inline std::unique_ptr<juce::dsp::FFT> makeFft (int order)
{
    const size_t twiddleBytes = sizeof (Complex) << order;
    ::operator delete (::operator new (2 * twiddleBytes + 4096));
    return std::make_unique<juce::dsp::FFT> (order);
}

// The discrete sine transform of 1024 points in double precision: y[i] := sum over j = 1..1023
// of y[j] sin(pi j i / 1024), for i = 0..1023. By the classic route (Press et al., Numerical
// Recipes, "sinft" and "realft"): the input is folded into a real sequence whose real transform,
// one complex transform of 512 points and a pass untangling its bins, carries the sine
// transform's even outputs directly and its odd ones as running sums (which double precision
// keeps exact to far below a float).
class SineTransform
{
public:
    static constexpr int size = halfCycle;

    SineTransform()
        : data ((size_t)size), foldSines ((size_t)size / 2 + 1), untangleTurns ((size_t)size / 4), turns ((size_t)size / 4),
          reversed ((size_t)size / 2)
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr int points = size / 2;
        for (int j = 0; j <= size / 2; ++j)
            foldSines[(size_t)j] = std::sin (pi * j / size);
        for (int i = 0; i < size / 4; ++i)
            untangleTurns[(size_t)i] = {std::cos (2.0 * pi * i / size), std::sin (2.0 * pi * i / size)};
        for (int j = 0; j < points / 2; ++j)
            turns[(size_t)j] = {std::cos (2.0 * pi * j / points), std::sin (2.0 * pi * j / points)};
        for (int m = 0; m < points; ++m)
        {
            int r = 0;
            for (int bit = 1, from = m; bit < points; bit <<= 1, from >>= 1)
                r = (r << 1) | (from & 1);
            reversed[(size_t)m] = r;
        }
    }

    // The values to transform, in place: [0] and [1..1023].
    double* values() noexcept { return data.data(); }

    void transform() noexcept
    {
        constexpr int n = size;
        double* const y = data.data();

        // Fold: y[j] := sin(pi j / n) (y[j] + y[n - j]) + (y[j] - y[n - j]) / 2.
        for (int j = 1; j <= n / 2; ++j)
        {
            const double w = foldSines[(size_t)j];
            const double sum = y[j] + y[n - j], difference = y[j] - y[n - j];
            y[j] = w * sum + 0.5 * difference;
            y[n - j] = w * sum - 0.5 * difference;
        }
        y[0] = 0.0;

        // The real transform (positive exponent) of the n folded values: the complex transform
        // of their n / 2 pairs, then each pair of bins k and n / 2 - k untangled.
        complexTransform (y);
        for (int i = 1; i < n / 4; ++i)
        {
            const int a = 2 * i, b = n - 2 * i;
            const double wr = untangleTurns[(size_t)i].first, wi = untangleTurns[(size_t)i].second;
            const double h1r = 0.5 * (y[a] + y[b]);
            const double h1i = 0.5 * (y[a + 1] - y[b + 1]);
            const double h2r = 0.5 * (y[a + 1] + y[b + 1]);
            const double h2i = -0.5 * (y[a] - y[b]);
            y[a] = h1r + wr * h2r - wi * h2i;
            y[a + 1] = h1i + wr * h2i + wi * h2r;
            y[b] = h1r - wr * h2r + wi * h2i;
            y[b + 1] = -h1i + wr * h2i + wi * h2r;
        }
        const double first = y[0];
        y[0] = first + y[1];
        y[1] = first - y[1];

        // Even outputs are the real parts, odd ones the running sum of the imaginary parts.
        y[0] *= 0.5;
        y[1] = 0.0;
        double sum = 0.0;
        for (int j = 0; j < n; j += 2)
        {
            sum += y[j];
            y[j] = y[j + 1];
            y[j + 1] = sum;
        }
    }

private:
    // The complex transform, positive exponent and unscaled, of the n / 2 pairs (real,
    // imaginary) in y, in place: radix 2, decimation in time.
    void complexTransform (double* y) noexcept
    {
        constexpr int points = size / 2;
        for (int m = 0; m < points; ++m)
        {
            const int r = reversed[(size_t)m];
            if (r > m)
            {
                std::swap (y[2 * m], y[2 * r]);
                std::swap (y[2 * m + 1], y[2 * r + 1]);
            }
        }
        for (int span = 1; span < points; span *= 2)
        {
            const int stride = points / (2 * span);
            for (int start = 0; start < points; start += 2 * span)
                for (int j = 0; j < span; ++j)
                {
                    const auto& w = turns[(size_t)(j * stride)];
                    double* const lo = y + 2 * (start + j);
                    double* const hi = y + 2 * (start + j + span);
                    const double tr = w.first * hi[0] - w.second * hi[1];
                    const double ti = w.first * hi[1] + w.second * hi[0];
                    hi[0] = lo[0] - tr;
                    hi[1] = lo[1] - ti;
                    lo[0] += tr;
                    lo[1] += ti;
                }
        }
    }

    std::vector<double> data;
    std::vector<double> foldSines;                        // sin(pi j / 1024), j <= 512
    std::vector<std::pair<double, double>> untangleTurns; // e^(2 pi i j / 1024), j < 256
    std::vector<std::pair<double, double>> turns;         // e^(2 pi i j / 512), j < 256
    std::vector<int> reversed;                    // bit-reversed indices of 512 points
};

// Per-thread working memory: the transforms and their buffers, created on first use.
class Scratch
{
public:
    // Writes the 10 band-limited levels of a 2048-bin spectrum (both halves: bin 2048 - n is the
    // conjugate of bin n, as in the spectrum of a real cycle) into table: level k gets the real
    // cycle of harmonics 1..levelHarmonics(k), samples 0..2047 (the guard sample stays for the
    // caller). Two levels come from each transform: as both are real, the spectrum of level k
    // plus i times that of level k + 1 transforms into level k plus i times level k + 1.
    void synthesiseLevels (const Complex* spectrum, float* table)
    {
        if (cycleFft == nullptr)
        {
            cycleIn.resize (waveCycleLength);
            cycleOut.resize (waveCycleLength);
            cycleFft = makeFft (cycleFftOrder);
        }

        static_assert (numWaveLevels % 2 == 0, "levels are made in pairs");
        for (int k = 0; k < numWaveLevels; k += 2)
        {
            const int both = levelHarmonics (k + 1);
            const int firstOnly = levelHarmonics (k);
            std::fill (cycleIn.begin(), cycleIn.end(), Complex());
            for (int n = 1; n <= firstOnly; ++n)
            {
                const Complex up = spectrum[n];
                const Complex down = spectrum[waveCycleLength - n];
                const bool inBoth = n <= both;
                cycleIn[(size_t)n] = inBoth ? Complex (up.real() - up.imag(), up.imag() + up.real()) : up;
                cycleIn[(size_t)(waveCycleLength - n)] =
                    inBoth ? Complex (down.real() - down.imag(), down.imag() + down.real()) : down;
            }
            cycleFft->perform (cycleIn.data(), cycleOut.data(), true);

            float* const first = table + k * waveLevelLength;
            float* const second = first + waveLevelLength;
            for (int i = 0; i < waveCycleLength; ++i)
            {
                first[i] = cycleOut[(size_t)i].real();
                second[i] = cycleOut[(size_t)i].imag();
            }
        }
    }

    // Writes the 10 band-limited levels of a sine series into table: level k gets, for samples
    // i = 0..2047, the sum over n = 1..levelHarmonics(k) of amplitudes[n] sin(2 pi n i / 2048)
    // (the guard sample stays for the caller). amplitudes holds 1024 values, [0] unused. A sine
    // series is odd (sample 2048 - i is minus sample i, samples 0 and 1024 are 0), so only its
    // first 1023 samples are computed: a discrete sine transform of 1024 points, which takes a
    // complex transform of 512 points and a pass before and after it, a quarter of the work of
    // transforming the whole cycle.
    void synthesiseSineLevels (const float* amplitudes, float* table)
    {
        for (int k = 0; k < numWaveLevels; ++k)
        {
            const int harmonics = levelHarmonics (k);
            double* const y = sine.values();
            y[0] = 0.0;
            for (int n = 1; n < halfCycle; ++n)
                y[n] = n <= harmonics ? (double)amplitudes[n] : 0.0;
            sine.transform();

            float* const level = table + k * waveLevelLength;
            level[0] = 0.0f;
            level[halfCycle] = 0.0f;
            for (int i = 1; i < halfCycle; ++i)
            {
                level[i] = (float)y[i];
                level[waveCycleLength - i] = (float)-y[i];
            }
        }
    }

    // Forward transform of 16384 real samples; returns the 16384 bins.
    const Complex* transformShape (const float* samples)
    {
        if (shapeFft == nullptr)
        {
            shapeIn.resize (shapeLength);
            shapeOut.resize (shapeLength);
            shapeFft = makeFft (shapeFftOrder);
        }

        for (int i = 0; i < shapeLength; ++i)
            shapeIn[(size_t)i] = Complex (samples[i], 0.0f);
        shapeFft->perform (shapeIn.data(), shapeOut.data(), false);
        return shapeOut.data();
    }

    // A 2048-bin spectrum for the caller to fill.
    Complex* spectrum()
    {
        spectrumBins.assign (waveCycleLength, Complex());
        return spectrumBins.data();
    }

    // Room for 16384 floats (the drawn shapes).
    float* samples (int count)
    {
        sampleBuffer.resize ((size_t)count);
        return sampleBuffer.data();
    }

    // Room for the amplitudes of harmonics 1..1023 of a sine series, at [1]..[1023].
    float* amplitudes()
    {
        amplitudeBuffer.assign (halfCycle, 0.0f);
        return amplitudeBuffer.data();
    }

private:
    std::unique_ptr<juce::dsp::FFT> cycleFft, shapeFft;
    std::vector<Complex> cycleIn, cycleOut, shapeIn, shapeOut, spectrumBins;
    std::vector<float> sampleBuffer, amplitudeBuffer;
    SineTransform sine;
};

// Runs task (index, scratch) for every index in 0..numTasks-1 on up to numThreads threads, the
// calling thread included. If a thread cannot be started, the threads already running (at least
// the caller) take over its share. If a task throws, the remaining tasks are skipped and the first
// exception is rethrown here once every thread has stopped.
template <typename Task> void runTasks (int numTasks, int numThreads, Task&& task)
{
    const int numWorkers = std::max (1, std::min (numThreads, numTasks));
    std::atomic<int> nextTask{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors ((size_t)numWorkers);

    auto work = [&] (int worker) noexcept
    {
        try
        {
            Scratch scratch;
            for (int index = nextTask++; index < numTasks && !failed; index = nextTask++)
                task (index, scratch);
        }
        catch (...)
        {
            errors[(size_t)worker] = std::current_exception();
            failed = true;
        }
    };

    std::vector<std::thread> helpers;
    try
    {
        helpers.reserve ((size_t)numWorkers - 1);
        for (int worker = 1; worker < numWorkers; ++worker)
            helpers.emplace_back (work, worker);
    }
    catch (...)
    {
        // Fewer threads than asked for: the ones running share all the work.
    }

    work (0);
    for (auto& helper : helpers)
        helper.join();

    for (auto& error : errors)
        if (error != nullptr)
            std::rethrow_exception (error);
}

} // namespace Vorn::waveBuild
