#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vorn
{

// Reads the whole of `file` into `bytes`, at most `maxBytes` of it. Only a regular file is read:
// a folder, a named pipe, a socket or a device is refused without waiting on it (opening a named
// pipe would otherwise block until something writes to it). The file is opened without blocking
// and the opened descriptor itself is checked, so the path cannot be swapped for a pipe between
// the check and the open. It is then read as a stream until its end rather than trusting its
// reported size, so a file that grows while it is read cannot make the read run on. Returns
// false, leaving `bytes` untouched, when the file is not a regular file, cannot be opened or
// read, or holds more than `maxBytes` bytes.
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);

} // namespace Vorn
