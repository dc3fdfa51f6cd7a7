#include "effects/Reverb.h"
#include "effects/DelayTap.h"
#include <algorithm>
#include <new>

namespace Vorn
{

namespace
{
constexpr double defaultSampleRate = 44100.0;

// The global heap through the plain operator new and delete (the standard library's own heap
// resource goes through their aligned forms instead).
class HeapMemory final : public std::pmr::memory_resource
{
    void* do_allocate (std::size_t bytes, std::size_t alignment) override
    {
        if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new (bytes, std::align_val_t (alignment));
        return ::operator new (bytes);
    }

    void do_deallocate (void* p, std::size_t, std::size_t alignment) override
    {
        if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete (p, std::align_val_t (alignment));
        else
            ::operator delete (p);
    }

    bool do_is_equal (const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::pmr::memory_resource* heapMemory()
{
    static HeapMemory heap;
    return &heap;
}
} // namespace

Reverb::Reverb (std::pmr::memory_resource* memoryToUse)
    : memory (memoryToUse != nullptr ? memoryToUse : heapMemory())
{
    // The reverb starts at the framework's default gains, which include dry signal. Setting the
    // parameters before the sample rate makes its gain smoothers start at their targets.
    const auto& current = reverb.getParameters();
    setParameters (current.roomSize, current.damping);
    reverb.setSampleRate (defaultSampleRate); // if memory runs out, unprepared: blocks pass unchanged
}

Reverb::~Reverb()
{
    freeScratch();
}

bool Reverb::prepare (double sampleRate, int maxBlockSize) noexcept
{
    // Everything that can run out of memory comes first; only then does anything change.
    float* grown = nullptr;
    if (maxBlockSize > scratchSize && (grown = allocateScratch (maxBlockSize)) == nullptr)
        return false;

    // Parameters first, so that the sample rate's reset starts every smoother at its target.
    const auto& current = reverb.getParameters();
    setParameters (current.roomSize, current.damping);
    if (! reverb.setSampleRate (fx::usableSampleRate (sampleRate)))
    {
        releaseScratch (grown, maxBlockSize);
        return false;
    }
    reverb.reset();
    if (grown != nullptr)
        adoptScratch (grown, maxBlockSize);
    quiet.reset();
    asleep = true; // empty lines: silence in, silence out
    return true;
}

float* Reverb::allocateScratch (int n) noexcept
{
    float* block = nullptr;
    try
    {
        block = static_cast<float*> (memory->allocate ((size_t) n * sizeof (float), alignof (float)));
    }
    catch (...)
    {
        return nullptr;
    }
    std::fill (block, block + n, 0.0f);
    return block;
}

void Reverb::adoptScratch (float* block, int n) noexcept
{
    freeScratch();
    scratch = block;
    scratchSize = n;
}

void Reverb::releaseScratch (float* block, int n) noexcept
{
    if (block != nullptr)
        memory->deallocate (block, (size_t) n * sizeof (float), alignof (float));
}

bool Reverb::growScratch (int n) noexcept
{
    float* const grown = allocateScratch (n);
    if (grown == nullptr)
        return false; // keep the old block and its size
    adoptScratch (grown, n);
    return true;
}

void Reverb::freeScratch() noexcept
{
    releaseScratch (scratch, scratchSize);
    scratch = nullptr;
    scratchSize = 0;
}

void Reverb::setParameters (float roomSize, float damping) noexcept
{
    ReverbTank::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = 1.0f / 3.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 0.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

void Reverb::process (float* buffer, int n, const ReverbSettings& settings, float quietFloor) noexcept
{
    if (! settings.on)
        return;
    if (n > scratchSize && ! growScratch (n))
        return; // no room for the wet signal: the block passes unchanged

    setParameters (fx::limit (settings.size * 0.1f, 0.0f, 1.0f), fx::limit (settings.damp * 0.1f, 0.0f, 1.0f));
    if (n <= 0)
        return;

    const bool silentInput = fx::isSilent (buffer, n);
    if (asleep)
    {
        if (silentInput)
        {
            reverb.passSilence (n); // silence in, and a wet signal of silence: silence out
            return;
        }
        asleep = false;
    }

    float* wet = scratch;
    std::copy (buffer, buffer + n, wet);
    reverb.processMono (wet, n);

    const float share = fx::limit (settings.mix * 0.1f, 0.0f, 1.0f);
    for (int j = 0; j < n; ++j)
        buffer[j] = buffer[j] * (1.0f - share) + wet[j] * share;

    // The wet output is the sum of eight combs through four all-passes at a gain of 1/2: what
    // lines holding at most m still give out, measured over rooms and dampings, stays below
    // 0.8 m, so lines within the floor keep the output within it. (Fed silence, the framework's
    // reverb never falls silent: the rounding of its denormal guard keeps a remainder circling
    // in its combs, about 1e-6 at room size 5 and 1e-5 at 10, which this floor lets it drop.)
    quiet.note (silentInput && reverb.recentWithinFloor (n, quietFloor), n);
    if (quiet.reached (reverb.longestLine()))
    {
        reverb.reset();
        quiet.reset();
        asleep = true;
    }
}

} // namespace Vorn
