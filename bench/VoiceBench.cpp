// Render cost of the voices: nanoseconds per voice-sample for a light voice (one saw through one
// ladder filter) and a heavy one (three morphing oscillators with FM and sync, ring, noise, two
// ladder filters, every envelope and three LFOs modulating), and nine heavy voices at 48 kHz as
// a real-time factor (seconds of audio per second of computing).

#include "Synth.h"
#include "Wavetables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;
constexpr int slice = 32;

struct Patch
{
    Vorn::Settings st;
    std::vector<float> lfo[3];
};

void lightPatch (Patch& p)
{
    auto& st = p.st;
    st.sampleRate = sampleRate;
    st.osc[0] = { 0.0f, 1, 0.0f, 8.0f, Vorn::routeFilter1, false, 0.0f };
    st.filterType[0] = Vorn::filterLadder;
    st.filterCutoff[0] = 6.0f;
    st.filterResonance[0] = 3.0f;
    st.env[0] = { 1.0f, 4.0f, 8.0f, 3.0f };
    for (auto& m : st.envMod)
        m.dest = 16;
    for (auto& d : st.lfoDest)
        d = 16;
}

void heavyPatch (Patch& p)
{
    auto& st = p.st;
    st.sampleRate = sampleRate;
    st.osc[0] = { 0.0f, 30, 4.0f, 7.0f, Vorn::routeFilter1, false, 0.0f };
    st.osc[1] = { 0.5f, 22, 6.0f, 6.0f, Vorn::routeFilter2, true, 3.0f };
    st.osc[2] = { -1.0f, 40, 2.0f, 5.0f, Vorn::routeBothFilters, false, 1.5f };
    st.ringInput1 = Vorn::ringInputOsc2;
    st.ringInput2 = Vorn::ringInputOsc3;
    st.ringLevel = 8.0f;
    st.ringRoute = Vorn::routeDirect;
    st.noiseLevel = 3.0f;
    st.noiseRoute = Vorn::routeFilter1;
    st.filterType[0] = st.filterType[1] = Vorn::filterLadder;
    st.filterCutoff[0] = 6.0f;
    st.filterCutoff[1] = 5.5f;
    st.filterResonance[0] = 6.0f;
    st.filterResonance[1] = 7.0f;
    st.env[0] = { 2.0f, 5.0f, 7.0f, 4.0f };
    st.env[1] = { 4.0f, 3.0f, 5.0f, 5.0f };
    st.env[2] = { 1.0f, 6.0f, 3.0f, 6.0f };
    st.envMod[0] = { Vorn::destAllPitch, 0.3f };
    st.envMod[1] = { Vorn::destFilter1Cutoff, 5.0f };
    st.envMod[2] = { Vorn::destOsc2Shape, 6.0f };
    st.glide = -3.0f;

    const double rates[3] { 3.0, 5.5, 0.7 };
    const float depths[3] { 1.5f, 0.2f, 4.0f };
    const int dests[3] { Vorn::destFilter2Cutoff, Vorn::destOsc1Pitch, Vorn::destOsc3Shape };

    for (int k = 0; k < 3; ++k)
    {
        p.lfo[k].resize (blockLength);
        for (int i = 0; i < blockLength; ++i)
            p.lfo[k][(size_t) i] = depths[k] * (float) std::sin (2.0 * M_PI * rates[k] * i / blockLength);
        st.lfoOut[k] = p.lfo[k].data();
        st.lfoDest[k] = dests[k];
    }
}

// Renders blocks of 512 samples in slices of 32 with `voices` voices held.
void renderVoices (benchmark::State& state, void (*makePatch) (Patch&), int voices)
{
    Vorn::Wavetables::get();
    Patch patch;
    makePatch (patch);
    Vorn::Synth synth;
    for (int i = 0; i < voices; ++i)
        synth.voices[i].start (36 + 5 * i, patch.st); // nine held voices, past the poly limit
    std::vector<float> out (blockLength);

    for (auto _ : state)
    {
        std::fill (out.begin(), out.end(), 0.0f);
        for (int pos = 0; pos < blockLength; pos += slice)
            synth.renderVoices (out.data(), pos, slice, patch.st);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    const double voiceSamples = (double) state.iterations() * blockLength * voices;
    const double audioSeconds = (double) state.iterations() * blockLength / sampleRate;
    state.counters["seconds_per_voice_sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void BM_VoiceLight (benchmark::State& state)
{
    renderVoices (state, lightPatch, 1);
}

void BM_VoiceHeavy (benchmark::State& state)
{
    renderVoices (state, heavyPatch, 1);
}

void BM_NineHeavyVoices (benchmark::State& state)
{
    renderVoices (state, heavyPatch, 9);
}
} // namespace

BENCHMARK (BM_VoiceLight);
BENCHMARK (BM_VoiceHeavy);
BENCHMARK (BM_NineHeavyVoices);
