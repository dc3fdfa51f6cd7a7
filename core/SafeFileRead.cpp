#include "SafeFileRead.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Vorn
{

namespace
{

// Reads from `readSome` (which returns the bytes it read, 0 at the end, or less than 0 on
// failure) until the end, at most maxBytes + 1 bytes: one byte more than allowed is asked for, so
// that a file over the cap is told from one exactly at it.
template <typename ReadSome> bool readAll (ReadSome&& readSome, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    constexpr std::size_t chunk = 64 * 1024;
    juce::MemoryBlock data;
    std::size_t got = 0;

    for (;;)
    {
        const auto want = std::min (chunk, maxBytes + 1 - got);
        data.ensureSize (got + want);
        const auto n = readSome (static_cast<char*> (data.getData()) + got, want);
        if (n < 0)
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

} // namespace

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD

bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Without O_NONBLOCK, opening a named pipe waits for a writer; with it the open returns at
    // once and fstat tells what was opened.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    if (ok)
    {
        ok = readAll (
            [fd] (char* into, std::size_t want) -> long
            {
                for (;;)
                {
                    const auto n = ::read (fd, into, want);
                    if (n >= 0 || errno != EINTR)
                        return (long)n;
                }
            },
            maxBytes, bytes);
    }

    ::close (fd);
    return ok;
}

#else

// Elsewhere the framework's stream reads it; only plain files and folders are found by path.
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (!file.existsAsFile())
        return false;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return false;

    return readAll (
        [&in] (char* into, std::size_t want) -> long
        {
            const auto n = in.read (into, static_cast<int> (want));
            return in.getStatus().failed() ? -1 : (long)n;
        },
        maxBytes, bytes);
}

#endif

} // namespace Vorn
