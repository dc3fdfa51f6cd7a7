#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vorn
{

// Reads the whole of `file` into `bytes`, at most `maxBytes` of it. Only a regular file is read:
// a folder, a named pipe, a socket or a device is refused without waiting on it (opening a named
// pipe would otherwise block until something writes to it). The file is opened without blocking
// and the opened file itself is checked, so the path cannot be swapped for a pipe between the
// check and the open. Its size, taken once from the opened file, sizes the buffer, which the
// file is read into in one go (readAllBytes). Returns false, leaving `bytes` untouched, when the
// file is not a regular file, cannot be opened or read, or holds more than `maxBytes` bytes.
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);

// Where readAllBytes takes its bytes from: an opened file, or anything else that hands out bytes
// in order.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Reads at most `want` bytes (at least 1) into `into`: the number read, 0 at the end, or less
    // than 0 on failure.
    virtual long long read (char* into, std::size_t want) = 0;
};

// Reads `source` to its end into `bytes`, which must come to at most `maxBytes` bytes.
// `expectedBytes` is what the source said it holds when it was opened: one buffer of that size is
// taken and filled, and the end is then confirmed by asking for one byte more, so a source that
// keeps its size is read without any growth or copy. One that turns out shorter gives the bytes
// it had; one that runs on past its size (a file growing while it is read) grows the buffer by
// doubling, never to more than maxBytes + 1 bytes read, so it can neither run on for ever nor pass
// the cap. Returns false, leaving `bytes` untouched, when `expectedBytes` or what the source holds
// is more than `maxBytes` (nothing is read when `expectedBytes` is), or when a read fails.
bool readAllBytes (ByteSource& source, std::size_t expectedBytes, std::size_t maxBytes, juce::MemoryBlock& bytes);

} // namespace Vorn
