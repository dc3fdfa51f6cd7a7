// Cost of the effects in nanoseconds per sample at 48 kHz in 512-sample blocks: each effect on its
// own (through its single-effect route) and every two-effect route, all effects on with feedback.

#include "effects/FxChain.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

void BM_FxRoute (benchmark::State& state)
{
    const int route = static_cast<int> (state.range (0));
    const Vorn::ChorusSettings chorus { true, -5.0f, -6.0f, 20.0f, 5.0f, 6.0f };
    const Vorn::FlangerSettings flanger { true, -3.0f, 6.0f, 7.0f };
    const Vorn::EchoSettings echo { true, 0.35f, 6.0f, 4.0f };
    const Vorn::ReverbSettings reverb { true, 7.0f, 4.0f, 4.0f };

    Vorn::FxChain chain;
    chain.prepare (sampleRate, blockLength);
    std::vector<float> block (blockLength);
    uint32_t seed = 1u;
    for (auto _ : state)
    {
        for (auto& s : block)
        {
            seed = seed * 1664525u + 1013904223u;
            s = (float) (seed >> 8) / 8388608.0f - 1.0f;
        }
        chain.process (block.data(), blockLength, route, chorus, flanger, echo, reverb);
        benchmark::DoNotOptimize (block.data());
    }
    const double samples = (double) state.iterations() * blockLength;
    state.counters["ns_per_sample"] =
        benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The echo's worst case: its time changes every block, so the delay never comes to rest and
// glides sample by sample (route 3, with the same settings otherwise).
void BM_FxEchoGliding (benchmark::State& state)
{
    const Vorn::ChorusSettings chorus;
    const Vorn::FlangerSettings flanger;
    Vorn::EchoSettings echo{true, 0.35f, 6.0f, 4.0f};
    const Vorn::ReverbSettings reverb;

    Vorn::FxChain chain;
    chain.prepare (sampleRate, blockLength);
    std::vector<float> block (blockLength);
    uint32_t seed = 1u;
    for (auto _ : state)
    {
        for (auto& s : block)
        {
            seed = seed * 1664525u + 1013904223u;
            s = (float) (seed >> 8) / 8388608.0f - 1.0f;
        }
        echo.time = echo.time == 0.35f ? 0.36f : 0.35f;
        chain.process (block.data(), blockLength, 3, chorus, flanger, echo, reverb);
        benchmark::DoNotOptimize (block.data());
    }
    const double samples = (double) state.iterations() * blockLength;
    state.counters["ns_per_sample"] =
        benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_FxEchoGliding);

// Routes: 0 direct (the cost of the noise input alone), 1 chorus, 2 flanger, 3 echo, 4 reverb,
// 5 chorus > echo, 6 flanger > echo, 7 chorus > reverb, 8 flanger > reverb, 9 echo > reverb.
BENCHMARK (BM_FxRoute)->ArgName ("route")->DenseRange (0, 9);

} // namespace
