#pragma once

#include <memory>

// Counts the allocations made through the global operator new on the current thread while a
// CountedAllocations object lives, to prove that code allocates nothing, and makes chosen
// allocations fail while a FailingAllocations object lives, to prove that code survives running
// out of memory. When the test program carries the shared counter (AllocationCounter.h), counting
// goes through it and failures cannot be injected; otherwise this brings a replacement of
// operator new of its own, defined weak so that it can never clash with another.

namespace VornTest
{

class CountedAllocations
{
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;

    // operator new calls on this thread since construction.
    int count() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// True when allocations made through operator new are counted.
bool allocationCounterWorks();

// While one lives, the failAt-th call of operator new on this thread (1 = the next call) fails,
// and so does every later one when `andEveryLater` is set: the throwing forms throw
// std::bad_alloc, the nothrow forms return null. Not nested.
class FailingAllocations
{
public:
    explicit FailingAllocations (int failAt, bool andEveryLater = false);
    ~FailingAllocations();
    FailingAllocations (const FailingAllocations&) = delete;
    FailingAllocations& operator= (const FailingAllocations&) = delete;

    // Calls of operator new on this thread since construction, failed ones included.
    int attempts() const;

    // True once an allocation has been made to fail.
    bool failed() const;
};

// True when FailingAllocations can make allocations fail.
bool allocationFailuresWork();

} // namespace VornTest
