#include "FxAllocationCounter.h"
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
std::atomic<std::size_t> largest { 0 };
std::atomic<bool> failNextNothrow { false };

void* allocate (std::size_t size) noexcept
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        if (size > largest.load (std::memory_order_relaxed))
            largest.store (size, std::memory_order_relaxed);
    }
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateNothrow (std::size_t size) noexcept
{
    if (failNextNothrow.exchange (false))
        return nullptr;
    return allocate (size);
}
} // namespace

#define VORN_WEAK __attribute__ ((weak))

VORN_WEAK void* operator new (std::size_t size) { return allocateOrThrow (size); }
VORN_WEAK void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
VORN_WEAK void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNothrow (size); }
VORN_WEAK void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNothrow (size); }
VORN_WEAK void operator delete (void* p) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p) noexcept { std::free (p); }
VORN_WEAK void operator delete (void* p, std::size_t) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
VORN_WEAK void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
VORN_WEAK void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace VornTest
{

CountedAllocations::CountedAllocations()
{
    allocations.store (0);
    largest.store (0);
    counting.store (true);
}

CountedAllocations::~CountedAllocations()
{
    counting.store (false);
}

int CountedAllocations::count() const
{
    return allocations.load();
}

std::size_t CountedAllocations::largestBytes() const
{
    return largest.load();
}

void failNextNothrowAllocation (bool fail)
{
    failNextNothrow.store (fail);
}

bool allocationCounterWorks()
{
    const CountedAllocations counter;
    void* probe = ::operator new (sizeof (int));
    ::operator delete (probe);
    return counter.count() == 1;
}

} // namespace VornTest
