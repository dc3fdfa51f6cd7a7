#include "processor/PluginProcessor.h"
#include "synth/VoicePaths.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <string>

// The processor's audio callback as a host drives it: a heavy patch on all 9 voices, the echo
// then reverb route, blocks of 512, 64 and 32 samples at 48 kHz, on each instruction set of the
// voices compiled into the build (processBlockHeavyPatchNineVoices/block:512/path:avx2); and the
// default program (program 0, its effects as it has them) idle and through the silence after a
// note. The "realtime" counter is the real-time factor: seconds of audio rendered per second of
// processing on one core. Run pinned to one core (taskset -c N). --voice_path=NAME renders every
// benchmark of the program, the factory programs' among them, with that instruction set.

namespace
{

constexpr double benchRate = 48000.0;

void set (VornProcessor& p, const char* name, float value)
{
    auto* parameter = p.parameters.getParameter (Vorn::paramDefs[Vorn::findParam (name)].id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The wave knob value of wave k (the middle of its slot).
float waveValue (int k)
{
    return k < Vorn::numClassicWaves ? ((float)k + 0.5f) * 10.0f / 11.0f
                                     : ((float)(k - 11) + 0.5f) * 10.0f / 11.0f + 10.0f;
}

// Everything that costs: morphing and classic waves with sync and FM, ring and noise, both
// filters (ladder and state-variable) with resonance, every envelope and LFO modulating, a long
// release so that released voices keep sounding.
void heavyPatch (VornProcessor& p)
{
    set (p, "Osc 1 Wave", waveValue (30));
    set (p, "Osc 2 Wave", waveValue (1));
    set (p, "Osc 3 Wave", waveValue (40));
    for (const char* level : {"Osc 1 Level", "Osc 2 Level", "Osc 3 Level", "Noise Level"})
        set (p, level, 7.0f);
    set (p, "Ring Mod Level", 10.0f);
    for (const char* shape : {"Osc 1 Shape", "Osc 2 Shape", "Osc 3 Shape"})
        set (p, shape, 5.0f);
    set (p, "Osc 2 Sync", 10.0f);
    set (p, "Osc 3 FM", 4.0f);
    for (const char* route : {"Osc 1 Route", "Osc 2 Route", "Osc 3 Route", "Ring Mod Route", "Noise Route"})
        set (p, route, 2.0f);
    set (p, "Filter 1 Type", 0.0f);
    set (p, "Filter 2 Type", 5.0f);
    set (p, "Filter 1 Resonance", 6.0f);
    set (p, "Filter 2 Resonance", 6.0f);
    for (const char* amount : {"Env 1 Amount", "Env 2 Amount", "Env 3 Amount"})
        set (p, amount, 5.0f);
    set (p, "Env 2 Destination", 2.0f);
    set (p, "Env 3 Destination", 9.0f);
    for (int k = 1; k <= 3; ++k)
    {
        const juce::String lfo = "LFO " + juce::String (k) + " ";
        set (p, (lfo + "Wave").toRawUTF8(), (float)k * 2.0f);
        set (p, (lfo + "Amount").toRawUTF8(), 0.15f);
        set (p, (lfo + "Delay").toRawUTF8(), 0.0f);
        set (p, (lfo + "Destination").toRawUTF8(), (float)(k * 4));
    }
    set (p, "Env 1 Sustain", 8.0f);
    set (p, "Env 1 Release", 10.0f);
    set (p, "Mono/Poly", 10.0f);
    set (p, "Glide", -2.0f);
    for (const char* on : {"Echo On", "Reverb On"})
        set (p, on, 10.0f);
    set (p, "Echo Time", 0.4f);
    set (p, "FX Route", 9.5f); // echo then reverb
    set (p, "Volume", 5.0f);
}

// The nine notes: six held and three released by the held-voice limit, all sounding.
void addNotes (juce::MidiBuffer& midi)
{
    for (int i = 0; i < Vorn::numVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8)100), 0);
}

void processBlockHeavyPatchNineVoices (benchmark::State& state, int blockSize, const Vorn::VoicePath& path)
{
    const auto previous = Vorn::voicePath();
    if (!Vorn::selectVoicePath (path))
    {
        state.SkipWithError ("instruction set not available here");
        return;
    }

    VornProcessor processor;
    processor.prepareToPlay (benchRate, blockSize);
    heavyPatch (processor);

    juce::MidiBuffer midi;
    addNotes (midi);
    juce::AudioBuffer<float> buffer (2, blockSize);
    processor.processBlock (buffer, midi);

    // The released voices fade out within about 17 seconds: the notes are played again every 8
    // seconds of audio, so that all nine keep sounding however long the benchmark runs.
    const int blocksBetweenNotes = static_cast<int> (8.0 * benchRate / blockSize);
    int block = 0;

    for (auto _ : state)
    {
        if (++block % blocksBetweenNotes == 0)
            addNotes (midi);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double audioSeconds = (double)state.iterations() * blockSize / benchRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    Vorn::selectVoicePath (previous);
}

const bool registered = []
{
    for (int block : {512, 64, 32})
        for (const auto& path : Vorn::compiledVoicePaths())
            benchmark::RegisterBenchmark (("processBlockHeavyPatchNineVoices/block:" + std::to_string (block) +
                                           "/path:" + path.name)
                                              .c_str(),
                                          [block, path] (benchmark::State& state)
                                          { processBlockHeavyPatchNineVoices (state, block, path); })
                ->Unit (benchmark::kMicrosecond);
    return true;
}();

// Takes --voice_path=NAME out of the arguments and renders with that path; false when the path
// is unknown or not available here.
bool chooseVoicePath (int& argc, char** argv)
{
    const std::string flag = "--voice_path=";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind (flag, 0) != 0)
            continue;
        const auto* path = Vorn::findVoicePath (arg.substr (flag.size()).c_str());
        if (path == nullptr || !Vorn::selectVoicePath (*path))
        {
            std::fprintf (stderr, "no voice path %s here; paths:", arg.substr (flag.size()).c_str());
            for (const auto& p : Vorn::compiledVoicePaths())
                std::fprintf (stderr, " %s%s", p.name, Vorn::voicePathAvailable (p) ? "" : " (not on this processor)");
            std::fprintf (stderr, "\n");
            return false;
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return true;
}

constexpr int silenceBlock = 512;

// Idle: the default program as a new instance has it, prepared, and not a note: one block of
// 512 samples per iteration (a minute of audio takes 5625 of them).
void processBlockIdle (benchmark::State& state)
{
    VornProcessor processor; // program 0
    processor.prepareToPlay (benchRate, silenceBlock);
    juce::AudioBuffer<float> buffer (2, silenceBlock);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] =
        benchmark::Counter ((double)state.iterations() * silenceBlock / benchRate, benchmark::Counter::kIsRate);
}

// The 20 seconds of silence after a note: each iteration prepares the default program afresh,
// plays middle C for one second (untimed), then times the 20 seconds that follow, tails and all.
void processBlockAfterTail (benchmark::State& state)
{
    VornProcessor processor; // program 0
    juce::AudioBuffer<float> buffer (2, silenceBlock);
    juce::MidiBuffer midi;
    constexpr int noteBlocks = (int)(1.0 * benchRate) / silenceBlock;
    constexpr int silentBlocks = (int)(20.0 * benchRate) / silenceBlock;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.prepareToPlay (benchRate, silenceBlock);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        for (int b = 0; b < noteBlocks; ++b)
        {
            if (b == noteBlocks - 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), silenceBlock - 1);
            processor.processBlock (buffer, midi);
        }
        state.ResumeTiming();

        for (int b = 0; b < silentBlocks; ++b)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    state.counters["realtime"] = benchmark::Counter ((double)state.iterations() * silentBlocks * silenceBlock / benchRate,
                                                     benchmark::Counter::kIsRate);
}

// prepareToPlay once the wave tables exist: sizing, clearing the effects and the warm-up that
// runs the sound's code before the first chord needs it.
void prepareToPlayAgain (benchmark::State& state)
{
    VornProcessor processor;
    processor.prepareToPlay (benchRate, silenceBlock);
    for (auto _ : state)
        processor.prepareToPlay (benchRate, silenceBlock);
}

BENCHMARK (processBlockIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (prepareToPlayAgain)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockAfterTail)->Unit (benchmark::kMillisecond);

} // namespace

// bench/processor/FirstChordBench.cpp: when this process was started to measure one first chord,
// does so and returns true.
bool runFirstChordChild();

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (runFirstChordChild())
        return 0;
    if (!chooseVoicePath (argc, argv))
        return 1;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
