#pragma once

// Allocation counting for the core test program: every heap allocation, whether through operator
// new or straight through malloc (as the framework's buffers do), is noted on the thread that
// makes it. Only a thread that has switched counting on counts, so other threads of the framework
// do not disturb it. Each allocation can also note the floating-point mode in force: a window into
// the audio callback's mode while it runs. Not in the Windows build (HeapAllocations.cpp says why).

#if defined(__SSE__) || defined(_M_X64)
#define VORN_TEST_HAS_MXCSR 1
#endif

namespace HeapAllocations
{

// Counts the heap allocations made on this thread while it lives (a realloc counts as one). Not
// nested.
class Count
{
public:
    Count();
    ~Count();
    Count (const Count&) = delete;
    Count& operator= (const Count&) = delete;

    int count() const;
};

#if VORN_TEST_HAS_MXCSR
// The flush-to-zero and denormals-are-zero bits of the MXCSR register.
constexpr unsigned int flushToZeroAndDenormalsAreZero = 0x8040;

// Those of the two bits that are set on this thread now.
unsigned int flushBits() noexcept;

// While one lives, each heap allocation on this thread notes whether both bits were set when it
// was made. Not nested.
class FpModeNotes
{
public:
    FpModeNotes();
    ~FpModeNotes();
    FpModeNotes (const FpModeNotes&) = delete;
    FpModeNotes& operator= (const FpModeNotes&) = delete;

    int notes() const;   // allocations noted
    int flushed() const; // of those, made with both bits set
};
#endif

} // namespace HeapAllocations
