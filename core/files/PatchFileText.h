#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// Reading a single-patch file's bytes apart from the processor: what a load would set.

namespace Vorn
{

// A real patch file is a few kilobytes; anything larger is not read.
constexpr std::size_t maxPatchFileBytes = 1024 * 1024;

struct PatchFileContents
{
    std::vector<std::pair<int, float>> values; // paramDefs row and value, for the parameters the file names
    std::optional<juce::String> name;          // the root's "name", when it has one (even empty)
};

// Reads the bytes of a patch file: UTF-8 (with or without a byte order mark) or UTF-16 with one.
// Empty when they are not one safe XML document (SafeXml) whose root is "Vorn" in any letter
// case. For each parameter the first child of any tag whose "id" is the parameter's id gives its
// value, read as a number (0 when missing or not a number) and taken as every reader takes it
// (patchValue).
std::optional<PatchFileContents> readPatchFileData (const void* data, std::size_t size);

} // namespace Vorn
