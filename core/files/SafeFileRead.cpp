#include "files/SafeFileRead.h"

#include <algorithm>
#include <cstdint>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Vorn
{

bool readAllBytes (ByteSource& source, std::size_t expectedBytes, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (expectedBytes > maxBytes)
        return false;

    // The smallest step a source that runs on past its size grows the buffer by.
    constexpr std::size_t minimumGrowth = 64 * 1024;

    juce::MemoryBlock data (expectedBytes, false);
    std::size_t got = 0;

    for (;;)
    {
        if (got < data.getSize())
        {
            const auto n = source.read (static_cast<char*> (data.getData()) + got, data.getSize() - got);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += std::min ((std::size_t)n, data.getSize() - got); // never more than was asked for
            continue;
        }

        // The buffer is full: the source should end here. One byte more is asked for, into a byte
        // of its own, so that a source of exactly its size needs no larger buffer.
        char extra = 0;
        const auto n = source.read (&extra, 1);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (got >= maxBytes)
            return false; // one byte over the cap

        // It runs on: the buffer doubles (by at least minimumGrowth), up to the cap.
        const auto room = maxBytes - got;
        const auto grown = got + std::min (room, std::max (got, minimumGrowth));
        data.setSize (grown, false);
        static_cast<char*> (data.getData())[got++] = extra;
    }

    if (got < data.getSize())
        data.setSize (got, false);
    bytes = std::move (data);
    return true;
}

#if JUCE_WINDOWS

namespace
{

struct HandleSource final : ByteSource
{
    explicit HandleSource (HANDLE h) : handle (h) {}

    long long read (char* into, std::size_t want) override
    {
        // ReadFile takes a 32-bit count.
        const auto count = (DWORD)std::min<std::size_t> (want, 1u << 30);
        DWORD done = 0;
        if (!::ReadFile (handle, into, count, &done, nullptr))
            return -1;
        return (long long)done;
    }

    HANDLE handle;
};

} // namespace

bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // A folder is not opened at all without backup semantics; a pipe or a device (NUL, CON, a
    // serial port) is told by the opened handle's type.
    const auto handle = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    LARGE_INTEGER size{};
    bool ok = ::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileSizeEx (handle, &size) && size.QuadPart >= 0
              && (std::uint64_t)size.QuadPart <= (std::uint64_t)maxBytes;

    if (ok)
    {
        HandleSource source (handle);
        ok = readAllBytes (source, (std::size_t)size.QuadPart, maxBytes, bytes);
    }

    ::CloseHandle (handle);
    return ok;
}

#else

namespace
{

struct DescriptorSource final : ByteSource
{
    explicit DescriptorSource (int d) : fd (d) {}

    long long read (char* into, std::size_t want) override
    {
        for (;;)
        {
            const auto n = ::read (fd, into, want);
            if (n >= 0 || errno != EINTR)
                return (long long)n;
        }
    }

    int fd;
};

} // namespace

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
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
              && (std::uint64_t)info.st_size <= (std::uint64_t)maxBytes;

    if (ok)
    {
        DescriptorSource source (fd);
        ok = readAllBytes (source, (std::size_t)info.st_size, maxBytes, bytes);
    }

    ::close (fd);
    return ok;
}

#endif

} // namespace Vorn
