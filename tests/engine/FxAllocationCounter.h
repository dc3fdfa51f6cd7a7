#pragma once

#include <memory>

// Counts the allocations made through the global operator new on the current thread while a
// CountedAllocations object lives, to prove that code allocates nothing. When the test program
// carries the shared counter (AllocationCounter.h), this counts through it; otherwise it brings
// a replacement of operator new of its own, defined weak so that it can never clash with another.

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

} // namespace VornTest
