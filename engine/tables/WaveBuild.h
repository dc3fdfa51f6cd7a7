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
#include <vector>

namespace Vorn::waveBuild
{

using Complex = std::complex<float>;

constexpr int cycleFftOrder = 11; // 2048 points, one cycle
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

// Per-thread working memory: the transforms and their buffers, created on first use.
class Scratch
{
public:
    // Inverse-transforms harmonics 1..harmonics of a 2048-bin spectrum (bins n and 2048 - n)
    // and writes the real part of the cycle to level[0..2047].
    void synthesiseLevel (const Complex* spectrum, int harmonics, float* level)
    {
        if (cycleFft == nullptr)
        {
            cycleIn.resize (waveCycleLength);
            cycleOut.resize (waveCycleLength);
            cycleFft = makeFft (cycleFftOrder);
        }

        std::fill (cycleIn.begin(), cycleIn.end(), Complex());
        for (int n = 1; n <= harmonics; ++n)
        {
            cycleIn[(size_t)n] = spectrum[n];
            cycleIn[(size_t)(waveCycleLength - n)] = spectrum[waveCycleLength - n];
        }
        cycleFft->perform (cycleIn.data(), cycleOut.data(), true);
        for (int i = 0; i < waveCycleLength; ++i)
            level[i] = cycleOut[(size_t)i].real();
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

    // Room for 16384 floats (the drawn shapes) or 1024 harmonic amplitudes.
    float* samples (int count)
    {
        sampleBuffer.resize ((size_t)count);
        return sampleBuffer.data();
    }

private:
    std::unique_ptr<juce::dsp::FFT> cycleFft, shapeFft;
    std::vector<Complex> cycleIn, cycleOut, shapeIn, shapeOut, spectrumBins;
    std::vector<float> sampleBuffer;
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
