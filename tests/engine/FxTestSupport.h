#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Signals and measurements shared by the effect tests.

namespace VornTest
{

constexpr double pi = 3.141592653589793;

constexpr double effectSampleRates[] = { 44100.0, 48000.0, 96000.0 };

// n samples, 1 at `at` and 0 elsewhere.
inline std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> v ((size_t) n, 0.0f);
    v[(size_t) at] = 1.0f;
    return v;
}

// n samples of a unit-slope ramp starting at `start`: any delayed, linearly interpolated copy of
// it reads start + j - d, so the delay d of a tap shows directly in the output.
inline std::vector<float> ramp (int n, float start = 0.0f)
{
    std::vector<float> v ((size_t) n);
    for (int j = 0; j < n; ++j)
        v[(size_t) j] = start + (float) j;
    return v;
}

// n samples of reproducible white noise in [-1, 1).
inline std::vector<float> noise (int n, uint32_t seed = 12345u)
{
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (float) (seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// Sum of v[begin..end-1].
inline double sumOf (const std::vector<float>& v, int begin, int end)
{
    double s = 0.0;
    for (int j = begin; j < end; ++j)
        s += v[(size_t) j];
    return s;
}

// Sum of |v[begin..end-1]|.
inline double sumOfMagnitudes (const std::vector<float>& v, int begin, int end)
{
    double s = 0.0;
    for (int j = begin; j < end; ++j)
        s += std::abs (v[(size_t) j]);
    return s;
}

// Centre of gravity (in samples) of v[begin..end-1]: where a possibly interpolated spike sits.
inline double centroid (const std::vector<float>& v, int begin, int end)
{
    double weighted = 0.0;
    double total = 0.0;
    for (int j = begin; j < end; ++j)
    {
        weighted += (double) j * v[(size_t) j];
        total += v[(size_t) j];
    }
    return weighted / total;
}

// Largest |v| and whether every sample is finite.
struct Peak
{
    double largest = 0.0;
    bool finite = true;
};

inline Peak peakOf (const std::vector<float>& v)
{
    Peak p;
    for (float s : v)
    {
        if (! std::isfinite (s))
            p.finite = false;
        else if (std::abs (s) > p.largest)
            p.largest = std::abs (s);
    }
    return p;
}

// 440 * 2^(v - 5) Hz.
inline double hertzOfVolts (double volts)
{
    return 440.0 * std::exp2 (volts - 5.0);
}

} // namespace VornTest
