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

// The shared counter cannot refuse allocations: the tests that need it skip.
FailingAllocations::FailingAllocations (int, bool) {}
FailingAllocations::~FailingAllocations() = default;
int FailingAllocations::attempts() const
{
    return 0;
}
bool FailingAllocations::failed() const
{
    return false;
}
bool allocationFailuresWork()
{
    return false;
}

} // namespace VornTest

#else

namespace
{
thread_local bool counting = false;
thread_local int counted = 0;

// Failure injection: while failing, the call numbered failAt (counted in attempts) fails, and
// every later one too when failEveryLater is set.
thread_local bool failing = false;
thread_local int attempted = 0;
thread_local int failAtAttempt = 0;
thread_local bool failEveryLater = false;
thread_local bool madeOneFail = false;

bool refuseThisAllocation() noexcept
{
    if (! failing)
        return false;
    ++attempted;
    if (attempted == failAtAttempt || (failEveryLater && attempted > failAtAttempt))
    {
        madeOneFail = true;
        return true;
    }
    return false;
}

void* allocate (std::size_t size) noexcept
{
    if (refuseThisAllocation())
        return nullptr;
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

FailingAllocations::FailingAllocations (int failAt, bool andEveryLater)
{
    attempted = 0;
    failAtAttempt = failAt;
    failEveryLater = andEveryLater;
    madeOneFail = false;
    failing = true;
}

FailingAllocations::~FailingAllocations()
{
    failing = false;
}

int FailingAllocations::attempts() const
{
    return attempted;
}

bool FailingAllocations::failed() const
{
    return madeOneFail;
}

bool allocationFailuresWork()
{
    const FailingAllocations failure (1);
    try
    {
        ::operator delete (::operator new (sizeof (int)));
    }
    catch (const std::bad_alloc&)
    {
        return failure.failed();
    }
    return false;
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
