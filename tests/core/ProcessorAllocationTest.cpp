#include "HeapAllocations.h"
#include "ProcessorRig.h"

#include <cstdlib>
#include <thread>

#if VORN_TEST_HAS_MXCSR
#include <xmmintrin.h>

using HeapAllocations::flushBits;
using HeapAllocations::flushToZeroAndDenormalsAreZero;
#endif

namespace
{

// Every effect on, LFOs on moving and noisy shapes, all sources sounding through the filters.
void busyPatch (ProcessorRig& rig)
{
    for (const char* on : {"Chorus On", "Flanger On", "Echo On", "Reverb On", "Osc 2 Sync", "Noise/Sub"})
        rig.set (on, 10.0f);
    for (const char* level : {"Osc 2 Level", "Osc 3 Level", "Noise Level", "Ring Mod Level"})
        rig.set (level, 6.0f);
    for (const char* route : {"Osc 1 Route", "Osc 2 Route", "Osc 3 Route", "Ring Mod Route", "Noise Route"})
        rig.set (route, 2.0f);
    rig.set ("Echo Time", 0.3f);
    rig.set ("LFO 1 Wave", 8.0f);
    rig.set ("LFO 2 Wave", 0.0f);
    rig.set ("LFO 3 Wave", 5.0f);
    for (const char* amount : {"LFO 1 Amount", "LFO 2 Amount", "LFO 3 Amount"})
        rig.set (amount, 0.1f);
    rig.set ("Env 2 Amount", 5.0f);
    rig.set ("Glide", -2.0f);
}

// One block rendered with its MIDI, counting only the processor's own work.
int allocationsOfBlock (ProcessorRig& rig, juce::AudioBuffer<float>& buffer)
{
    const HeapAllocations::Count counter;
    rig.processor.processBlock (buffer, rig.midi);
    return counter.count();
}

// Plays every effect route once, so that everything built on first use in the process exists.
void warmUp()
{
    ProcessorRig rig;
    busyPatch (rig);
    for (int route = 0; route < 10; ++route)
    {
        rig.set ("FX Route", (float)route + 0.5f);
        rig.chord ({60, 64, 67});
        rig.render (512);
    }
}

} // namespace

TEST (ProcessorAllocation, CounterCountsThisThread)
{
    // Each block's address goes through a volatile, so the compiler cannot leave out an
    // allocation whose block is never used (the counter lives in another file).
    const HeapAllocations::Count counter;
    int* volatile fromNew = new int (3);
    delete fromNew;
    void* volatile fromMalloc = std::malloc (10);
    std::free (fromMalloc);
    juce::HeapBlock<float> block (100);
    float* volatile fromHeapBlock = block.get();
    juce::ignoreUnused (fromHeapBlock);
    EXPECT_EQ (counter.count(), 3);
}

TEST (ProcessorAllocation, SteadyStateBlocksAllocateNothing)
{
    warmUp();

    ProcessorRig rig (48000.0, 512);
    busyPatch (rig);
    rig.render (512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> shortBuffer (2, 100);
    juce::AudioBuffer<float> emptyBuffer (2, 0);

    for (int round = 0; round < 20; ++round)
    {
        const int route = round % 10;
        rig.set ("FX Route", (float)route + 0.5f);
        rig.set ("Mono/Poly", round % 7 == 6 ? 0.0f : 10.0f);
        rig.chord ({48 + round, 55 + round, 60 + round, 64 + round, 67 + round, 71 + round, 74 + round}, round * 7);
        rig.wheel ((round * 1237) % 16384, 100);
        rig.noteOff (55 + round, 300);
        rig.midi.addEvent (juce::MidiMessage::noteOn (2, 80, (juce::uint8)0), 301);
        rig.midi.addEvent (juce::MidiMessage::channelPressureChange (1, 30), 302);
        rig.midi.addEvent (juce::MidiMessage::programChange (1, 3), 303);
        if (round % 5 == 4)
            rig.controller (round % 2 == 0 ? 123 : 120, 400);

        EXPECT_EQ (allocationsOfBlock (rig, buffer), 0) << "route " << route;
        EXPECT_EQ (allocationsOfBlock (rig, shortBuffer), 0) << "route " << route;
        EXPECT_EQ (allocationsOfBlock (rig, emptyBuffer), 0) << "route " << route;
    }
}

// Through the silence after a chord, as the LFOs stop being rendered, the effects fall asleep one
// after another and the output stage settles, and as a note wakes everything again: no block
// allocates.
TEST (ProcessorAllocation, SilenceAndWakingAllocateNothing)
{
    warmUp();

    for (const float route : {5.5f, 8.5f, 9.5f})
    {
        ProcessorRig rig (48000.0, 512);
        busyPatch (rig);
        rig.set ("FX Route", route);
        rig.set ("Echo Repeat", 3.0f);
        rig.set ("Reverb Size", 5.0f);
        rig.set ("Volume", 3.0f);
        rig.set ("Env 1 Release", 2.0f);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int round = 0; round < 2; ++round)
        {
            rig.chord ({48, 60, 64, 67});
            EXPECT_EQ (allocationsOfBlock (rig, buffer), 0) << "route " << route;
            for (const int note : {48, 60, 64, 67})
                rig.noteOff (note, 100);
            int allocations = 0;
            for (int b = 0; b < 20 * 48000 / 512; ++b)
                allocations += allocationsOfBlock (rig, buffer);
            EXPECT_EQ (allocations, 0) << "route " << route;
            EXPECT_EQ (rms (rig.render (512)), 0.0) << "route " << route << ": silent in the end";
        }
    }
}

// In the VST3 wrapper, a switch on a host's thread leaves the telling of its values to the next
// block, on the audio thread.
TEST (ProcessorAllocation, ABlockThatTellsASwitchAllocatesNothing)
{
    warmUp();

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ProcessorRig rig (48000.0, 512);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    rig.render (512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int program : {3, 4})
    {
        std::thread ([&] { rig.processor.setCurrentProgram (program); }).join();
        EXPECT_EQ (allocationsOfBlock (rig, buffer), 0) << "program " << program;
    }
}

TEST (ProcessorAllocation, BuffersGrowOnceForALongerBlockThanAnnounced)
{
    warmUp();

    ProcessorRig rig (48000.0, 256);
    rig.chord ({60, 64});
    juce::AudioBuffer<float> announced (2, 256), longer (2, 1024), middle (2, 512);

    EXPECT_EQ (allocationsOfBlock (rig, announced), 0);
    EXPECT_GT (allocationsOfBlock (rig, longer), 0) << "the scratch buffers grow";
    EXPECT_EQ (allocationsOfBlock (rig, longer), 0);
    EXPECT_EQ (allocationsOfBlock (rig, middle), 0);
}

TEST (ProcessorAllocation, PreparingForSixteenSamplesStillMakesRoomForASlice)
{
    warmUp();

    ProcessorRig rig (48000.0, 16);
    rig.chord ({60, 64});
    juce::AudioBuffer<float> slice (2, 32);
    EXPECT_EQ (allocationsOfBlock (rig, slice), 0);
}

#if VORN_TEST_HAS_MXCSR
TEST (ProcessorDenormals, FlushedWhileTheCallbackRunsAndRestoredAfter)
{
    // Never prepared, so the first block grows the scratch buffers inside the callback, and each
    // allocation notes the floating-point mode it sees.
    VornProcessor processor;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    juce::AudioBuffer<float> buffer (2, 64);

    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved & ~flushToZeroAndDenormalsAreZero);

    int notes = 0;
    int flushed = 0;
    {
        const HeapAllocations::FpModeNotes noting;
        processor.processBlock (buffer, midi);
        notes = noting.notes();
        flushed = noting.flushed();
    }
    const unsigned int after = flushBits();

    _mm_setcsr (saved);

    EXPECT_GT (notes, 0);
    EXPECT_EQ (flushed, notes) << "denormals flushed inside the callback";
    EXPECT_EQ (after, 0u) << "the caller's mode is restored";
}
#endif
