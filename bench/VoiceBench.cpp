// Render cost of the voices: nanoseconds per voice-sample for a light voice (one saw through one
// ladder filter) and for 1, 4, 8 and 9 heavy voices (three morphing oscillators with FM and sync,
// ring, noise, two ladder filters, every envelope and three LFOs modulating) on each instruction
// set compiled into the build (the "path" in the name: BM_VoiceHeavy/path:avx2/voices:8), with
// the real-time factor at 48 kHz (seconds of audio per second of computing). As in the audio
// callback, denormals are flushed. Run pinned to one core (taskset -c N).

#include "synth/Synth.h"
#include "synth/VoicePaths.h"
#include "tables/Wavetables.h"
#include "engine/VoiceTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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
    st.osc[0] = {0.0f, 1, 0.0f, 8.0f, Vorn::routeFilter1, false, 0.0f};
    st.filterType[0] = Vorn::filterLadder;
    st.filterCutoff[0] = 6.0f;
    st.filterResonance[0] = 3.0f;
    st.env[0] = {1.0f, 4.0f, 8.0f, 3.0f};
    for (auto& m : st.envMod)
        m.dest = 16;
    for (auto& d : st.lfoDest)
        d = 16;
}

// The heavy patch of the voice tests, its LFO buffers one block long.
void heavyPatch (Patch& p)
{
    const VoiceTest::HeavyPatch heavy (sampleRate, blockLength);
    p.st = heavy.st;
    for (int k = 0; k < 3; ++k)
    {
        p.lfo[k] = heavy.lfo[k];
        p.st.lfoOut[k] = p.lfo[k].data();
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
        synth.voice (i).start (36 + 5 * i, patch.st); // nine held voices, past the poly limit
    std::vector<float> out (blockLength);

#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush denormals, as the audio callback does
#endif
    for (auto _ : state)
    {
        std::fill (out.begin(), out.end(), 0.0f);
        for (int pos = 0; pos < blockLength; pos += slice)
            synth.renderVoices (out.data(), pos, slice, patch.st);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    const double voiceSamples = (double)state.iterations() * blockLength * voices;
    const double audioSeconds = (double)state.iterations() * blockLength / sampleRate;
    state.counters["seconds_per_voice_sample"] =
        benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// Renders with the path, and afterwards goes back to the one before.
void onPath (benchmark::State& state, const Vorn::VoicePath& path, void (*makePatch) (Patch&), int voices)
{
    const auto previous = Vorn::voicePath();
    if (!Vorn::selectVoicePath (path))
    {
        state.SkipWithError ("instruction set not available here");
        return;
    }
    renderVoices (state, makePatch, voices);
    Vorn::selectVoicePath (previous);
}

// BM_VoiceLight/path:NAME and BM_VoiceHeavy/path:NAME/voices:N for every compiled path.
const bool registered = []
{
    for (const auto& path : Vorn::compiledVoicePaths())
    {
        const std::string onName = std::string ("/path:") + path.name;
        benchmark::RegisterBenchmark (("BM_VoiceLight" + onName).c_str(),
                                      [path] (benchmark::State& state) { onPath (state, path, lightPatch, 1); });
        for (int voices : {1, 2, 3, 4, 6, 8, 9})
            benchmark::RegisterBenchmark (("BM_VoiceHeavy" + onName + "/voices:" + std::to_string (voices)).c_str(),
                                          [path, voices] (benchmark::State& state)
                                          { onPath (state, path, heavyPatch, voices); });
    }
    return true;
}();
} // namespace
