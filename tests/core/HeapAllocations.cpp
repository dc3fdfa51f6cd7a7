/*
 * Counts the heap allocations made on the calling thread and, while asked, the floating-point mode
 * in force at each one, so a test can show that a stretch of code allocates nothing or runs with
 * both flush bits set. Every path into the heap ends in noteAllocation. Under AddressSanitizer
 * that path is the sanitizer's malloc hook. Otherwise it is the replacements of malloc and its
 * relatives, which forward to the C library's internal entry points, with operator new and delete
 * built on them. Count and FpModeNotes switch on the thread_local flags and counters on
 * construction, read them while alive and switch them off on destruction.
 */
#include "HeapAllocations.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if VORN_TEST_HAS_MXCSR
#include <xmmintrin.h>
#endif

// In a plain build this file replaces malloc, its relatives and operator new, forwarding to the C
// library's own allocator. Under AddressSanitizer, whose allocator must stay in charge, the
// sanitizer's allocation hook does the noting instead. A Windows program has no counterpart of
// the GNU C library's allocator to forward to, so the Windows build leaves this file out.

namespace
{

// One copy per thread, so a Count on the test thread switches on only its own flag, and
// allocations on other threads never reach its counter.
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local bool notingFpMode = false;
thread_local int fpModeNotes = 0;
thread_local int fpModeFlushed = 0;

// Reached from every allocating entry point, including the sanitizer hook, so it must not allocate
// itself or it would recurse into malloc.
void noteAllocation() noexcept
{
    if (counting)
        ++allocations;

#if VORN_TEST_HAS_MXCSR
    if (notingFpMode)
    {
        ++fpModeNotes;
        // Counts as flushed only when both bits are set; with just one of them, flushBits returns
        // a value unequal to the mask.
        if (HeapAllocations::flushBits() == HeapAllocations::flushToZeroAndDenormalsAreZero)
            ++fpModeFlushed;
    }
#endif
}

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
// Initialising a namespace-scope constant from the call installs the hooks during static
// initialisation, before any test runs.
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

    // Every realloc counts as one allocation, whether it grows, shrinks or is given a null
    // pointer.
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

    // For example, on a 64-bit target alignment 24 is a multiple of 8 but 24 & 23 is 16, so it
    // gets EINVAL, and alignment 4 fails the first test; the allocation is noted even if memalign
    // then fails, and on any failure *result is left untouched.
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
// Zero bytes become one, so a successful new never gets the null that malloc(0) may return and
// throw by mistake; going through std::malloc means each new is noted once, by the replaced
// malloc.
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

namespace HeapAllocations
{

// Resets the tally before switching counting on; a second Count made while one lives would zero
// the first one's tally, and its destruction would stop counting for both.
Count::Count()
{
    allocations = 0;
    counting = true;
}

Count::~Count()
{
    counting = false;
}

int Count::count() const
{
    return allocations;
}

#if VORN_TEST_HAS_MXCSR
unsigned int flushBits() noexcept
{
    return _mm_getcsr() & flushToZeroAndDenormalsAreZero;
}

FpModeNotes::FpModeNotes()
{
    fpModeNotes = 0;
    fpModeFlushed = 0;
    notingFpMode = true;
}

FpModeNotes::~FpModeNotes()
{
    notingFpMode = false;
}

int FpModeNotes::notes() const
{
    return fpModeNotes;
}

int FpModeNotes::flushed() const
{
    return fpModeFlushed;
}
#endif

} // namespace HeapAllocations
