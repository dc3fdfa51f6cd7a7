#include "ProcessorRig.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VORN_TEST_HAS_MXCSR 1
#endif

// Allocation counting for this test program: every heap allocation, whether through operator new
// or straight through malloc (as the framework's buffers do), is noted on the thread that makes
// it. Only a thread that has switched counting on counts, so other threads of the framework do
// not disturb it. Each allocation can also note the floating-point mode in force: a window into
// the audio callback's mode while it runs.
//
// In a plain build this file replaces malloc, its relatives and operator new, forwarding to the C
// library's own allocator. Under AddressSanitizer, whose allocator must stay in charge, the
// sanitizer's allocation hook does the noting instead.

namespace
{

thread_local bool counting = false;
thread_local int allocations = 0;
thread_local bool notingFpMode = false;
thread_local int fpModeNotes = 0;
thread_local int fpModeFlushed = 0;

#if VORN_TEST_HAS_MXCSR
constexpr unsigned int flushToZeroAndDenormalsAreZero = 0x8040;

unsigned int flushBits() noexcept
{
    return _mm_getcsr() & flushToZeroAndDenormalsAreZero;
}
#endif

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;

#if VORN_TEST_HAS_MXCSR
    if (notingFpMode)
    {
        ++fpModeNotes;
        if (flushBits() == flushToZeroAndDenormalsAreZero)
            ++fpModeFlushed;
    }
#endif
}

// Counts the allocations on this thread while it lives.
struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    int count() const { return allocations; }
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t)
{
    noteAllocation();
}
void onSanitizerFree (const volatile void*) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

extern "C"
{
    void* __libc_malloc (std::size_t);
    void __libc_free (void*);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (std::size_t size)
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size)
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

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
    const CountAllocations counter;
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
    const CountAllocations counter;
    delete new int (3);
    std::free (std::malloc (10));
    juce::HeapBlock<float> block (100);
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

    fpModeNotes = 0;
    fpModeFlushed = 0;
    notingFpMode = true;
    processor.processBlock (buffer, midi);
    notingFpMode = false;
    const unsigned int after = flushBits();

    _mm_setcsr (saved);

    EXPECT_GT (fpModeNotes, 0);
    EXPECT_EQ (fpModeFlushed, fpModeNotes) << "denormals flushed inside the callback";
    EXPECT_EQ (after, 0u) << "the caller's mode is restored";
}
#endif
