#include "tables/Wavetables.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{

// The cold build of the whole table set: the bank, its offsets and every morph frame, built
// fresh on each iteration (not through the process-wide objects).
void BM_WavetablesColdBuild (benchmark::State& state)
{
    const int numThreads = static_cast<int> (state.range (0));
    for (auto _ : state)
    {
        Vorn::WaveBank bank (numThreads);
        Vorn::Wavetables tables (bank, numThreads);
        benchmark::DoNotOptimize (tables.morphFrames[Vorn::numWaveTables - 1].back().data());
    }
    state.counters["threads"] = numThreads;
    state.counters["default_threads"] = Vorn::defaultBuildThreads();
    state.counters["cores"] = static_cast<double> (std::thread::hardware_concurrency());
}

// The bank alone, for comparison.
void BM_WaveBankColdBuild (benchmark::State& state)
{
    const int numThreads = static_cast<int> (state.range (0));
    for (auto _ : state)
    {
        Vorn::WaveBank bank (numThreads);
        benchmark::DoNotOptimize (bank.tables[Vorn::numWaveTables - 1].data());
    }
}

void threadCounts (benchmark::internal::Benchmark* bench)
{
    for (const int threads : {1, 2, 4, 8})
        bench->Arg (threads);
}

} // namespace

BENCHMARK (BM_WavetablesColdBuild)->Apply (threadCounts)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_WaveBankColdBuild)->Apply (threadCounts)->Unit (benchmark::kMillisecond)->UseRealTime();
