#pragma once

// Helpers for the voice tests: plain settings, rendering in slices as the audio callback does,
// and measurements of the rendered sound (frequency, amplitude of a partial, spectra).

#include "synth/Synth.h"
#include "synth/Voice.h"
#include "synth/VoiceLanes.h"
#include "synth/VoicePaths.h"
#include "tables/Wavetables.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace VoiceTest
{

using Vorn::Settings;

constexpr int sliceLength = 32;

// Renders with the given instruction set while in scope, then goes back to the one before.
class ScopedVoicePath
{
public:
    explicit ScopedVoicePath (const Vorn::VoicePath& path)
        : previous (Vorn::voicePath()), available (Vorn::selectVoicePath (path))
    {
    }
    ~ScopedVoicePath() { Vorn::selectVoicePath (previous); }
    ScopedVoicePath (const ScopedVoicePath&) = delete;
    ScopedVoicePath& operator= (const ScopedVoicePath&) = delete;

    // False when this processor lacks the instruction set (the path is then unchanged).
    bool isAvailable() const noexcept { return available; }

private:
    Vorn::VoicePath previous;
    bool available;
};

// The instruction sets the tests run every voice render on: all that the build compiled ("scalar"
// being the portable fallback); those this processor lacks are skipped where they come up.
inline const Vorn::VoicePathList& voicePaths()
{
    return Vorn::compiledVoicePaths();
}

inline std::string nameOf (const Vorn::VoicePath& path)
{
    return path.name;
}

// One voice on its own: lane 0 of a set of voice lanes, rendered as the voice set renders its
// voices (the other lanes stay silent).
struct SoloVoice
{
    Vorn::VoiceLanes lanes;

    Vorn::Voice voice() noexcept { return {lanes, 0}; }
    void start (int note, const Settings& st) noexcept { voice().start (note, st); }
    void release() noexcept { voice().release(); }
    void reset() noexcept { voice().reset(); }
    bool active() const noexcept { return lanes.active[0]; }
    Vorn::VoiceState state() const noexcept { return lanes.read (0); }

    void render (float* out, int start, int count, const Settings& st, const Vorn::Wavetables* tables) noexcept
    {
        lanes.render (out, start, count, st, tables);
    }

    // As the voice set does it: the tables are obtained only while the voice sounds.
    void render (float* out, int start, int count, const Settings& st) noexcept
    {
        if (active())
            lanes.render (out, start, count, st, Vorn::Wavetables::tryGet());
    }

    void renderReference (float* out, int start, int count, const Settings& st, const Vorn::Wavetables* tables) noexcept
    {
        lanes.renderReference (out, start, count, st, tables);
    }
};

// One oscillator: a sine at the note's pitch, level 10, straight to the output; envelope 1
// opens within 2 ms and sustains at full level; everything else silent.
inline Settings plainSine (double sampleRate = 48000.0)
{
    Settings st;
    st.sampleRate = sampleRate;
    st.osc[0].wave = 0;
    st.osc[0].level = 10.0f;
    st.osc[0].route = Vorn::routeDirect;
    st.env[0] = {0.0f, 0.0f, 10.0f, 0.0f};
    for (auto& m : st.envMod)
        m.dest = 16;
    for (auto& d : st.lfoDest)
        d = 16;
    st.filterCutoff[0] = st.filterCutoff[1] = 5.0f;
    return st;
}

// The pitch offset in volts that makes a voice on `note` play `frequency`.
inline float offsetFor (int note, double frequency)
{
    const double notePitch = (note - 69) / 12.0 + 5.0;
    return static_cast<float> (std::log2 (frequency / 440.0) + 5.0 - notePitch);
}

// Renders n samples, in slices of at most 32, at block positions 0..n-1 (so LFO buffers given
// in the settings must hold n samples); adds into `into` when given.
inline std::vector<float> render (SoloVoice& v, const Settings& st, int n, bool reference = false)
{
    std::vector<float> out ((size_t)n, 0.0f);
    const auto* tables = Vorn::Wavetables::tryGet();

    for (int pos = 0; pos < n; pos += sliceLength)
    {
        const int count = std::min (sliceLength, n - pos);
        if (reference)
            v.renderReference (out.data(), pos, count, st, tables);
        else
            v.render (out.data(), pos, count, st, tables);
    }

    return out;
}

inline std::vector<float> render (Vorn::Synth& synth, const Settings& st, int n)
{
    std::vector<float> out ((size_t)n, 0.0f);

    for (int pos = 0; pos < n; pos += sliceLength)
        synth.renderVoices (out.data(), pos, std::min (sliceLength, n - pos), st);

    return out;
}

inline std::vector<float> segment (const std::vector<float>& x, double sampleRate, double fromSeconds, double toSeconds)
{
    const auto a = (size_t)std::clamp (fromSeconds * sampleRate, 0.0, (double)x.size());
    const auto b = (size_t)std::clamp (toSeconds * sampleRate, (double)a, (double)x.size());
    return {x.begin() + (long)a, x.begin() + (long)b};
}

// Frequency from the rising zero crossings, located by linear interpolation.
inline double measureFrequency (const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double)(i - 1) + (double)-x[i - 1] / ((double)x[i] - (double)x[i - 1]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }

    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Amplitude of the sinusoid at `frequency`, by a least-squares fit of a sine, a cosine and a
// constant: exact for a pure partial whatever the length of the segment.
inline double amplitudeAt (const std::vector<float>& x, double sampleRate, double frequency)
{
    double m[3][3]{}, r[3]{};
    const double w = 2.0 * M_PI * frequency / sampleRate;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const double b[3]{std::sin (w * (double)i), std::cos (w * (double)i), 1.0};
        for (int p = 0; p < 3; ++p)
        {
            r[p] += b[p] * x[i];
            for (int q = 0; q < 3; ++q)
                m[p][q] += b[p] * b[q];
        }
    }

    // Gaussian elimination on the 3x3 normal equations.
    for (int p = 0; p < 3; ++p)
    {
        for (int q = p + 1; q < 3; ++q)
        {
            const double f = m[q][p] / m[p][p];
            for (int c = p; c < 3; ++c)
                m[q][c] -= f * m[p][c];
            r[q] -= f * r[p];
        }
    }

    double c[3];
    for (int p = 2; p >= 0; --p)
    {
        double s = r[p];
        for (int q = p + 1; q < 3; ++q)
            s -= m[p][q] * c[q];
        c[p] = s / m[p][p];
    }

    return std::hypot (c[0], c[1]);
}

// Amplitude of the partial at `frequency` under a 4-term Blackman-Harris window, whose side
// lobes (below -92 dB) keep other partials out of the reading.
inline double windowedAmplitude (const std::vector<float>& x, double sampleRate, double frequency)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double n = (double)x.size();
    std::complex<double> sum;
    double windowSum = 0.0;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = 2.0 * M_PI * (double)i / n;
        const double win = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        windowSum += win;
        sum += win * (double)x[i] * std::polar (1.0, -w * (double)i);
    }

    return 2.0 * std::abs (sum) / windowSum;
}

// Magnitude spectrum (bins 0..size/2) of the first 2^order samples under a 4-term
// Blackman-Harris window (side lobes below -92 dB), scaled so that a sinusoid of amplitude A
// centred on a bin reads A.
inline std::vector<double> spectrum (const std::vector<float>& x, int order)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> in ((size_t)size), out ((size_t)size);
    double windowSum = 0.0;

    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * M_PI * i / size;
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        windowSum += w;
        in[(size_t)i] = {(float)(w * x[(size_t)i]), 0.0f};
    }

    fft.perform (in.data(), out.data(), false);
    std::vector<double> mag ((size_t)size / 2 + 1);

    for (size_t k = 0; k < mag.size(); ++k)
        mag[k] = 2.0 * std::abs (out[k]) / windowSum;

    return mag;
}

// Welch power spectral density (arbitrary scale): segments of 2^order with half overlap under a
// Hann window, averaged.
inline std::vector<double> powerSpectrum (const std::vector<float>& x, int order)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> in ((size_t)size), out ((size_t)size);
    std::vector<double> psd ((size_t)size / 2 + 1, 0.0);
    int segments = 0;

    for (size_t startAt = 0; startAt + (size_t)size <= x.size(); startAt += (size_t)size / 2)
    {
        for (int i = 0; i < size; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / size);
            in[(size_t)i] = {(float)(w * x[startAt + (size_t)i]), 0.0f};
        }

        fft.perform (in.data(), out.data(), false);

        for (size_t k = 0; k < psd.size(); ++k)
            psd[k] += std::norm (out[k]);

        ++segments;
    }

    for (auto& p : psd)
        p /= std::max (1, segments);

    return psd;
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

inline float peakOf (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float s : x)
        p = std::max (p, std::abs (s));
    return p;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float s) { return std::isfinite (s); });
}

// Everything at work at once: three morphing oscillators with FM and sync, ring, pink noise,
// both filters, all envelopes modulating and three LFO buffers of n samples modulating.
struct HeavyPatch
{
    HeavyPatch (double sampleRate, int n, int filterType2 = Vorn::filterLadder)
    {
        st.sampleRate = sampleRate;
        st.osc[0] = {0.0f, 30, 4.0f, 7.0f, Vorn::routeFilter1, false, 0.0f};
        st.osc[1] = {0.5f, 22, 6.0f, 6.0f, Vorn::routeFilter2, true, 3.0f};
        st.osc[2] = {-1.0f, 40, 2.0f, 5.0f, Vorn::routeBothFilters, false, 1.5f};
        st.ringInput1 = Vorn::ringInputOsc2;
        st.ringInput2 = Vorn::ringInputOsc3;
        st.ringLevel = 8.0f;
        st.ringRoute = Vorn::routeDirect;
        st.noiseLevel = 3.0f;
        st.noiseRoute = Vorn::routeFilter1;
        st.filterType[0] = Vorn::filterLadder;
        st.filterType[1] = filterType2;
        st.filterCutoff[0] = 6.0f;
        st.filterCutoff[1] = 5.5f;
        st.filterResonance[0] = 6.0f;
        st.filterResonance[1] = 7.0f;
        st.env[0] = {2.0f, 5.0f, 7.0f, 4.0f};
        st.env[1] = {4.0f, 3.0f, 5.0f, 5.0f};
        st.env[2] = {1.0f, 6.0f, 3.0f, 6.0f};
        st.envMod[0] = {Vorn::destAllPitch, 0.3f};
        st.envMod[1] = {Vorn::destFilter1Cutoff, 5.0f};
        st.envMod[2] = {Vorn::destOsc2Shape, 6.0f};
        st.envDelay[2] = 0.01f;
        st.glide = -3.0f;

        const double rates[3]{3.0, 5.5, 0.7};
        const float depths[3]{1.5f, 0.2f, 4.0f};
        const int dests[3]{Vorn::destFilter2Cutoff, Vorn::destOsc1Pitch, Vorn::destOsc3Shape};

        for (int k = 0; k < 3; ++k)
        {
            lfo[k].resize ((size_t)n);
            for (int i = 0; i < n; ++i)
                lfo[k][(size_t)i] = depths[k] * (float)std::sin (2.0 * M_PI * rates[k] * i / sampleRate);
            st.lfoOut[k] = lfo[k].data();
            st.lfoDest[k] = dests[k];
        }
    }

    HeavyPatch (const HeavyPatch&) = delete;
    HeavyPatch& operator= (const HeavyPatch&) = delete;

    Settings st;
    std::vector<float> lfo[3];
};

} // namespace VoiceTest
