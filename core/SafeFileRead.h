#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vorn
{

// Reads the whole of `file` into `bytes`, at most `maxBytes` of it. The file is read as a stream
// until its end rather than trusting its reported size, so a device or a file that grows while
// it is read (which report a size of 0 or a stale one) cannot make the read run on. Returns
// false, leaving `bytes` untouched, when the file cannot be opened or read, or holds more than
// `maxBytes` bytes.
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);

} // namespace Vorn
