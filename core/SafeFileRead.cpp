#include "SafeFileRead.h"

#include <algorithm>

namespace Vorn
{

bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (file.isDirectory())
        return false;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return false;

    // One byte more than allowed is asked for, so that a file over the cap is told from one
    // exactly at it.
    constexpr std::size_t chunk = 64 * 1024;
    juce::MemoryBlock data;
    std::size_t got = 0;

    for (;;)
    {
        const auto want = std::min (chunk, maxBytes + 1 - got);
        data.ensureSize (got + want);
        const auto n = in.read (static_cast<char*> (data.getData()) + got, static_cast<int> (want));
        if (n < 0 || in.getStatus().failed())
            return false;
        if (n == 0)
            break;

        got += static_cast<std::size_t> (n);
        if (got > maxBytes)
            return false;
    }

    data.setSize (got);
    bytes = std::move (data);
    return true;
}

} // namespace Vorn
