#pragma once

#include <cstddef>

// A counting replacement of the global operator new for tests that prove code allocates nothing.
// Counting is on only while a CountedAllocations object lives. The replacement is defined weak so
// that it never clashes with another test helper replacing operator new; allocationCounterWorks()
// tells whether this one is the one linked.

namespace VornTest
{

class CountedAllocations
{
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;

    int count() const;                 // operator new calls since construction
    std::size_t largestBytes() const;  // largest size asked for since construction
};

// While armed, the next nothrow operator new / new[] (on any thread) returns null instead of
// allocating, which disarms it again; false disarms it without a failure.
void failNextNothrowAllocation (bool fail = true);

// True when allocations made through operator new are counted.
bool allocationCounterWorks();

} // namespace VornTest
