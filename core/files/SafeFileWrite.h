#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vorn
{

// Writes `size` bytes to `target` so that the target is either replaced whole or not touched:
// the bytes go to a hidden temporary file beside the target, every step of writing it is checked
// (opening, each write, flushing to the disk, the final size), and only then does it replace the
// target. On any failure the temporary file is removed, the target keeps its old contents and the
// result is false. A target that is a folder, or whose parent is not a folder, fails at once.
bool writeFileSafely (const juce::File& target, const void* data, std::size_t size);

} // namespace Vorn
