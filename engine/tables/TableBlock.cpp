#include "tables/Wavetables.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vorn
{

namespace
{
#if defined(__linux__)
constexpr std::size_t largePage = std::size_t{2} << 20; // the x86-64 large page

std::size_t roundedUp (std::size_t bytes, std::size_t unit) noexcept
{
    return (bytes + unit - 1) / unit * unit;
}
#endif
} // namespace

TableBlock::TableBlock (std::size_t numFloats)
{
    const std::size_t bytes = numFloats * sizeof (float);
    if (bytes == 0)
        return;

#if defined(__linux__)
    // Mapped with a large page's worth of room, so that the block can start on a large page
    // boundary; the system is asked to back it with large pages (it may not, which only costs
    // time). The unused head and tail are given back.
    const std::size_t wanted = roundedUp (bytes, largePage);
    const std::size_t mapped = wanted + largePage;
    void* raw = mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();

    auto* const first = static_cast<char*> (raw);
    auto* const aligned = reinterpret_cast<char*> (roundedUp (reinterpret_cast<std::size_t> (first), largePage));
    const std::size_t head = (std::size_t) (aligned - first);
    if (head > 0)
        munmap (first, head);
    if (mapped - head > wanted)
        munmap (aligned + wanted, mapped - head - wanted);
    madvise (aligned, wanted, MADV_HUGEPAGE);

    mapping = aligned;
    mappedBytes = wanted;
    floats = reinterpret_cast<float*> (aligned);
#else
    mapping = ::operator new (bytes, std::align_val_t (64));
    mappedBytes = bytes;
    floats = static_cast<float*> (mapping);
#endif
}

TableBlock::~TableBlock()
{
    release();
}

TableBlock::TableBlock (TableBlock&& other) noexcept
    : floats (std::exchange (other.floats, nullptr)),
      mapping (std::exchange (other.mapping, nullptr)),
      mappedBytes (std::exchange (other.mappedBytes, 0))
{
}

TableBlock& TableBlock::operator= (TableBlock&& other) noexcept
{
    if (this != &other)
    {
        release();
        floats = std::exchange (other.floats, nullptr);
        mapping = std::exchange (other.mapping, nullptr);
        mappedBytes = std::exchange (other.mappedBytes, 0);
    }
    return *this;
}

void TableBlock::release() noexcept
{
    if (mapping == nullptr)
        return;
#if defined(__linux__)
    munmap (mapping, mappedBytes);
#else
    ::operator delete (mapping, std::align_val_t (64));
#endif
    mapping = nullptr;
    floats = nullptr;
    mappedBytes = 0;
}

} // namespace Vorn
