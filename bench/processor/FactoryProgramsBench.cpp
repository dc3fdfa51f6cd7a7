#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

// The whole processor over factory programs 1 to 64 (indices 0..63), each playing two 10-second
// phrases at 48 kHz in 512-sample blocks: a 9-note chord held for 8 seconds and then released,
// and a fast arpeggio over the same 9 notes. Each program's real-time factor is seconds of audio
// per second of the rendering thread's CPU time, the best of a few passes (the machine is shared);
// the counters report every program ("p01".."p64"), the worst and the geometric mean, and the
// table is printed to stderr once.

namespace
{

constexpr double phraseRate = 48000.0;
constexpr int phraseBlock = 512;
constexpr int phraseSamples = 10 * 48000;
constexpr int firstProgram = 0;
constexpr int programCount = 64;
constexpr int passes = 3;

// A wide C major chord: 9 notes, one per voice.
constexpr int chordNotes[] = {36, 43, 48, 52, 55, 60, 64, 67, 72};

struct NoteEvent
{
    int sample;
    int note;
    bool on;
};

// Every note starts at 0 and is released after 8 seconds; the last 2 seconds are release tails.
std::vector<NoteEvent> chordPhrase()
{
    std::vector<NoteEvent> events;
    for (const int note : chordNotes)
        events.push_back ({0, note, true});
    for (const int note : chordNotes)
        events.push_back ({8 * 48000, note, false});
    return events;
}

// A new note of the chord, upwards and round again, every 50 ms, each held for 40 ms.
std::vector<NoteEvent> arpeggioPhrase()
{
    constexpr int step = 2400;
    constexpr int length = 1920;
    std::vector<NoteEvent> events;
    int k = 0;
    for (int start = 0; start + length < phraseSamples; start += step, ++k)
    {
        const int note = chordNotes[k % 9];
        events.push_back ({start, note, true});
        events.push_back ({start + length, note, false});
    }
    std::stable_sort (events.begin(), events.end(),
                      [] (const NoteEvent& a, const NoteEvent& b) { return a.sample < b.sample; });
    return events;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

// Renders the phrase on the program from a freshly prepared processor; returns the CPU seconds.
double renderPhrase (VornProcessor& processor, int program, const std::vector<NoteEvent>& events)
{
    processor.setCurrentProgram (program);
    processor.prepareToPlay (phraseRate, phraseBlock);
    juce::AudioBuffer<float> buffer (2, phraseBlock);
    juce::MidiBuffer midi;

    size_t next = 0;
    const double start = threadSeconds();
    for (int offset = 0; offset < phraseSamples; offset += phraseBlock)
    {
        const int n = std::min (phraseBlock, phraseSamples - offset);
        midi.clear();
        for (; next < events.size() && events[next].sample < offset + n; ++next)
        {
            const auto& e = events[next];
            midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8)100)
                                : juce::MidiMessage::noteOff (1, e.note),
                           e.sample - offset);
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (view, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    return threadSeconds() - start;
}

void runFactoryPrograms (benchmark::State& state, const char* phraseName, const std::vector<NoteEvent>& events)
{
    VornProcessor processor;
    processor.prepareToPlay (phraseRate, phraseBlock); // builds the wave tables outside the timing

    std::vector<double> realtime ((size_t)programCount, 0.0);
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            for (int p = 0; p < programCount; ++p)
            {
                const double seconds = renderPhrase (processor, firstProgram + p, events);
                const double factor = (double)phraseSamples / phraseRate / std::max (seconds, 1.0e-9);
                realtime[(size_t)p] = std::max (realtime[(size_t)p], factor);
            }
        }
    }

    double logSum = 0.0;
    int worst = 0;
    for (int p = 0; p < programCount; ++p)
    {
        logSum += std::log (realtime[(size_t)p]);
        if (realtime[(size_t)p] < realtime[(size_t)worst])
            worst = p;
        char name[8];
        std::snprintf (name, sizeof (name), "p%02d", p + 1);
        state.counters[name] = realtime[(size_t)p];
    }
    const double geometricMean = std::exp (logSum / programCount);
    state.counters["worst"] = realtime[(size_t)worst];
    state.counters["worst_program"] = worst + 1;
    state.counters["geomean"] = geometricMean;

    std::fprintf (stderr, "\n%s: real-time factor per factory program (best of %d passes)\n", phraseName, passes);
    for (int p = 0; p < programCount; ++p)
        std::fprintf (stderr, "  %2d %-32s %8.1f%s", p + 1, processor.getProgramName (firstProgram + p).toRawUTF8(),
                      realtime[(size_t)p], (p % 2 == 1) ? "\n" : "   ");
    std::fprintf (stderr, "  worst: program %d at %.1f x, geometric mean %.1f x\n", worst + 1, realtime[(size_t)worst],
                  geometricMean);
}

void factoryProgramsChord (benchmark::State& state)
{
    runFactoryPrograms (state, "9-note chord", chordPhrase());
}

void factoryProgramsArpeggio (benchmark::State& state)
{
    runFactoryPrograms (state, "fast arpeggio", arpeggioPhrase());
}

BENCHMARK (factoryProgramsChord)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (factoryProgramsArpeggio)->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
