#pragma once

#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// Measurements shared by the wave table tests: a double-precision transform written here (an
// independent reference for the framework's single-precision one), and access to the levels of
// the base tables and morph frames.

namespace VornWaveTest
{

using Vorn::numWaveLevels;
using Vorn::waveCycleLength;
using Vorn::waveLevelLength;
using Spectrum = std::vector<std::complex<double>>;

constexpr double pi = 3.14159265358979323846;

// Plain radix-2 transform in double precision, X[n] = sum x[i] e^(-2 pi i n i / N); any power of
// two in length.
inline Spectrum transform (std::vector<std::complex<double>> x)
{
    const size_t size = x.size();
    for (size_t i = 1, j = 0; i < size; ++i)
    {
        size_t bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t length = 2; length <= size; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / static_cast<double> (length));
        for (size_t start = 0; start < size; start += length)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const auto even = x[start + k];
                const auto odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
    return x;
}

// Spectrum of one cycle (samples 0..2047) of a level.
inline Spectrum spectrumOf (const float* level)
{
    return transform ({level, level + waveCycleLength});
}

// Amplitude of harmonic n of a level's cycle.
inline double amplitude (const Spectrum& spectrum, int n)
{
    return 2.0 * std::abs (spectrum[(size_t)n]) / waveCycleLength;
}

inline double rmsOf (const float* level)
{
    double sum = 0.0;
    for (int i = 0; i < waveCycleLength; ++i)
        sum += (double)level[i] * level[i];
    return std::sqrt (sum / waveCycleLength);
}

inline double peakOf (const float* level)
{
    double peak = 0.0;
    for (int i = 0; i < waveCycleLength; ++i)
        peak = std::max (peak, (double)std::abs (level[i]));
    return peak;
}

inline const Vorn::Wavetables& tables()
{
    return Vorn::Wavetables::get();
}

inline const float* baseLevel (int table, int level)
{
    return tables().waveBank->tables[table].data() + level * waveLevelLength;
}

// Level `level` of frame `frame` of a table; frame 0 is the base table.
inline const float* frameLevel (int table, int frame, int level)
{
    return frame == 0 ? baseLevel (table, level)
                      : tables().morphFrames[table][(size_t)frame].data() + level * waveLevelLength;
}

// Frames of a table, the base table counted: 1 for tables without morph frames.
inline int frameCount (int table)
{
    return std::max (1, static_cast<int> (tables().morphFrames[table].size()));
}

} // namespace VornWaveTest
