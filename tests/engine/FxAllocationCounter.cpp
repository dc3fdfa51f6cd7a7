#include "FxAllocationCounter.h"
#include <cstdlib>
#include <new>

#if __has_include("AllocationCounter.h")

#include "AllocationCounter.h"

namespace VornTest
{

struct CountedAllocations::State
{
    AllocationCounter::Scope scope;
};

int CountedAllocations::count() const
{
    return (int) state->scope.allocations();
}

} // namespace VornTest

#else

namespace
{
thread_local bool counting = false;
thread_local int counted = 0;

void* allocate (std::size_t size) noexcept
{
    if (counting)
        ++counted;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Weak on ELF, where a strong replacement elsewhere in the program then wins. A weak definition
// in a Windows object is only a fallback that the C++ runtime's own operator new, linked
// statically there, would override, so it is strong on Windows (this is the program's only one).
#if defined(_WIN32)
#define VORN_WEAK
#else
#define VORN_WEAK __attribute__ ((weak))
#endif

VORN_WEAK void* operator new (std::size_t size) { return allocateOrThrow (size); }
VORN_WEAK void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
VORN_WEAK void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
VORN_WEAK void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
VORN_WEAK void operator delete (void* p) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p) noexcept { std::free (p); }
VORN_WEAK void operator delete (void* p, std::size_t) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
VORN_WEAK void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace VornTest
{

struct CountedAllocations::State
{
    State()
    {
        counted = 0;
        counting = true;
    }
    ~State() { counting = false; }
};

int CountedAllocations::count() const
{
    return counted;
}

} // namespace VornTest

#endif

namespace VornTest
{

// The state is created before counting starts and destroyed after it stops, so the counter's own
// allocation is never counted.
CountedAllocations::CountedAllocations() : state (std::make_unique<State>()) {}

CountedAllocations::~CountedAllocations() = default;

bool allocationCounterWorks()
{
    const CountedAllocations counter;
    void* probe = ::operator new (sizeof (int));
    ::operator delete (probe);
    return counter.count() == 1;
}

} // namespace VornTest
