#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#if defined(__linux__)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

// The first chord: the first block that starts 9 notes after prepareToPlay, against a steady
// block of the same chord (the mean of blocks 20 to 59), 48 kHz, blocks of 512, the default
// program. Whatever the first use pays for shows as the ratio first / steady ("ratio"); the
// counters are medians over the iterations.
//
// firstChordFreshProcess: each iteration starts this program anew (Linux), so that the
// measuring process has built nothing and run nothing yet, as a host that has just loaded the
// plug-in: the wave tables are built by its first prepareToPlay (not timed) and the voice code
// runs for the first time in the timed block. Reports the first block's CPU time, the steady
// block's, their ratio and the page faults the first block took ("faults").
// firstChordNewInstance: a new processor in this same process per iteration, as a host that
// opens one more instance.

namespace
{

constexpr double chordRate = 48000.0;
constexpr int chordBlock = 512;
constexpr const char* childVariable = "VORN_FIRST_CHORD_CHILD";

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

long minorFaults()
{
#if defined(__linux__)
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
#else
    return 0;
#endif
}

struct FirstChord
{
    double firstSeconds = 0.0;
    double steadySeconds = 0.0;
    long faults = 0;
};

// A new processor, prepared; the chord's first block timed, then the steady blocks.
FirstChord measureFirstChord()
{
    VornProcessor processor;
    processor.prepareToPlay (chordRate, chordBlock);
    juce::AudioBuffer<float> buffer (2, chordBlock);
    juce::MidiBuffer midi;
    for (const int note : {36, 43, 48, 52, 55, 60, 64, 67, 72})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);

    FirstChord result;
    const long faultsBefore = minorFaults();
    const double start = threadSeconds();
    processor.processBlock (buffer, midi);
    result.firstSeconds = threadSeconds() - start;
    result.faults = minorFaults() - faultsBefore;
    benchmark::DoNotOptimize (buffer.getReadPointer (0));

    constexpr int firstSteady = 20, steadyBlocks = 40;
    double steady = 0.0;
    for (int b = 1; b < firstSteady + steadyBlocks; ++b)
    {
        const double blockStart = threadSeconds();
        processor.processBlock (buffer, midi);
        if (b >= firstSteady)
            steady += threadSeconds() - blockStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    result.steadySeconds = steady / steadyBlocks;
    return result;
}

// The medians over the runs (a busy machine sometimes takes a core away in the middle of a block).
void report (benchmark::State& state, std::vector<FirstChord> runs)
{
    if (runs.empty())
        return;
    const auto median = [&] (auto field)
    {
        std::vector<double> values;
        for (const auto& r : runs)
            values.push_back ((double)(r.*field));
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double first = median (&FirstChord::firstSeconds);
    const double steady = median (&FirstChord::steadySeconds);
    state.counters["first_us"] = first * 1e6;
    state.counters["steady_us"] = steady * 1e6;
    state.counters["ratio"] = first / std::max (steady, 1e-12);
    state.counters["faults"] = median (&FirstChord::faults);
}

void firstChordNewInstance (benchmark::State& state)
{
    std::vector<FirstChord> runs;
    for (auto _ : state)
    {
        const auto run = measureFirstChord();
        state.SetIterationTime (run.firstSeconds);
        runs.push_back (run);
    }
    report (state, runs);
}

#if defined(__linux__)
// Starts this program again with the child variable set; reads back what it measured.
bool measureInFreshProcess (FirstChord& run)
{
    int channel[2];
    if (pipe (channel) != 0)
        return false;

    std::vector<std::string> environment{std::string (childVariable) + "=" + std::to_string (channel[1])};
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back (*e);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn (&child, self, nullptr, nullptr, argv, envp.data());
    close (channel[1]);
    if (spawned != 0)
    {
        close (channel[0]);
        return false;
    }

    char text[256]{};
    size_t length = 0;
    for (ssize_t got; length < sizeof (text) - 1 && (got = read (channel[0], text + length, sizeof (text) - 1 - length)) > 0;)
        length += (size_t)got;
    close (channel[0]);
    int status = 0;
    waitpid (child, &status, 0);
    return std::sscanf (text, "%lf %lf %ld", &run.firstSeconds, &run.steadySeconds, &run.faults) == 3;
}

void firstChordFreshProcess (benchmark::State& state)
{
    std::vector<FirstChord> runs;
    for (auto _ : state)
    {
        FirstChord run;
        if (!measureInFreshProcess (run))
        {
            state.SkipWithError ("could not start the measuring process");
            return;
        }
        state.SetIterationTime (run.firstSeconds);
        runs.push_back (run);
    }
    report (state, runs);
}

BENCHMARK (firstChordFreshProcess)->UseManualTime()->Iterations (15)->Unit (benchmark::kMicrosecond);
#endif

BENCHMARK (firstChordNewInstance)->UseManualTime()->Iterations (50)->Unit (benchmark::kMicrosecond);

} // namespace

bool runFirstChordChild()
{
#if defined(__linux__)
    const char* channel = std::getenv (childVariable);
    if (channel == nullptr)
        return false;

    const auto run = measureFirstChord();
    char text[256];
    const int length = std::snprintf (text, sizeof (text), "%.9f %.9f %ld\n", run.firstSeconds, run.steadySeconds, run.faults);
    const int fd = std::atoi (channel);
    if (length > 0 && write (fd, text, (size_t)length) < 0)
        std::perror ("first chord");
    close (fd);
    return true;
#else
    return false;
#endif
}
