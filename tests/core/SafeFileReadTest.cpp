#include "FileTestSupport.h"
#include "files/SafeFileRead.h"

#if !JUCE_WINDOWS
#include "HeapAllocations.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// Reading a whole file, or any source of bytes, under a cap: in one buffer of the size the file
// reports, bounded however the file changes while it is read.

namespace
{

// The byte at `index` of every source and file here.
char patternByte (std::size_t index)
{
    return (char)((index * 131 + index / 251) & 0xff);
}

std::vector<char> pattern (std::size_t size)
{
    std::vector<char> bytes (size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = patternByte (i);
    return bytes;
}

bool holdsPattern (const juce::MemoryBlock& block, std::size_t size)
{
    if (block.getSize() != size)
        return false;
    const auto* data = static_cast<const char*> (block.getData());
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != patternByte (i))
            return false;
    return true;
}

// A source of `holds` bytes of the pattern (or of endless ones), handing out at most `perRead`
// bytes a call and failing from call `failAt` on, that notes every call.
struct ScriptedSource final : Vorn::ByteSource
{
    std::optional<std::size_t> holds; // none: it never ends
    std::size_t perRead = SIZE_MAX;
    int failAt = -1; // the first call (from 0) that fails; -1: none does

    struct Call
    {
        const char* into;
        std::size_t want;
    };
    std::vector<Call> calls;
    std::size_t handedOut = 0;

    long long read (char* into, std::size_t want) override
    {
        calls.push_back ({into, want});
        if ((int)calls.size() - 1 == failAt)
            return -1;

        const auto left = holds ? *holds - handedOut : SIZE_MAX;
        const auto n = std::min ({want, perRead, left});
        for (std::size_t i = 0; i < n; ++i)
            into[i] = patternByte (handedOut + i);
        handedOut += n;
        return (long long)n;
    }
};

constexpr std::size_t kib = 1024;

struct SourceCase
{
    const char* name;
    std::size_t reported; // what the source says it holds when opened
    std::optional<std::size_t> holds;
    std::size_t cap;
    std::optional<std::size_t> result; // the bytes read, or none for a refusal
    std::size_t perRead = SIZE_MAX;
    int failAt = -1;
};

void PrintTo (const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadAllBytes : public ::testing::TestWithParam<SourceCase>
{
};

} // namespace

TEST_P (ReadAllBytes, ReadsOnceWhatASourceHoldsAndStaysWithinTheCap)
{
    const auto& c = GetParam();
    ScriptedSource source;
    source.holds = c.holds;
    source.perRead = c.perRead;
    source.failAt = c.failAt;

    juce::MemoryBlock bytes ("keep", 4);
    const bool read = Vorn::readAllBytes (source, c.reported, c.cap, bytes);

    ASSERT_EQ (read, c.result.has_value());
    if (c.result)
    {
        EXPECT_TRUE (holdsPattern (bytes, *c.result));
    }
    else
    {
        EXPECT_EQ (bytes.toString(), "keep");
    }

    // Never more than one byte past the cap is taken from the source, however long it runs on.
    EXPECT_LE (source.handedOut, c.cap + 1);

    if (c.reported > c.cap)
    {
        EXPECT_TRUE (source.calls.empty()) << "a file larger than the cap is not read at all";
    }

    // A source that holds what it reported is read into one buffer of that size, asked for whole
    // at once, and the bytes stay where they were read: no buffer grows and nothing is copied.
    if (c.holds == c.reported && c.result && c.reported > 0)
    {
        ASSERT_FALSE (source.calls.empty());
        EXPECT_EQ (source.calls.front().want, c.reported);
        EXPECT_EQ (static_cast<const char*> (bytes.getData()), source.calls.front().into);
    }

    // A source that runs on past its size grows the buffer by doubling: a few calls, not two for
    // every step of a fixed size (up to 1 MiB the doubling takes at most 5 steps of a probe and a
    // fill each, plus the first fill and the last probe; steps of 64 KiB would take 32 calls).
    if (c.holds.value_or (c.cap + 1) > c.reported && c.perRead == SIZE_MAX)
    {
        EXPECT_LE (source.calls.size(), 12u);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, ReadAllBytes,
    ::testing::Values (SourceCase{"KeepsItsSize", 256 * kib, 256 * kib, 1024 * kib, 256 * kib},
                       SourceCase{"ExactlyAtTheCap", 1024 * kib, 1024 * kib, 1024 * kib, 1024 * kib},
                       SourceCase{"Empty", 0, 0, 1024 * kib, 0},
                       SourceCase{"HandsOutAFewBytesAtATime", 100 * kib, 100 * kib, 1024 * kib, 100 * kib, 999},
                       SourceCase{"SaysItIsOneByteOverTheCap", 1024 * kib + 1, 1024 * kib + 1, 1024 * kib, {}},
                       SourceCase{"HoldsOneByteOverTheCap", 1024 * kib, 1024 * kib + 1, 1024 * kib, {}},
                       SourceCase{"ShrankSinceOpened", 256 * kib, 100 * kib, 1024 * kib, 100 * kib},
                       SourceCase{"GrewSinceOpened", 64 * kib, 900 * kib, 1024 * kib, 900 * kib},
                       SourceCase{"SaidNothingButHoldsTheCap", 0, 1024 * kib, 1024 * kib, 1024 * kib},
                       SourceCase{"RunsOnForEver", 64 * kib, std::nullopt, 1024 * kib, {}},
                       SourceCase{"FailsAtOnce", 256 * kib, 256 * kib, 1024 * kib, {}, SIZE_MAX, 0},
                       SourceCase{"FailsOnTheProbeForItsEnd", 256 * kib, 256 * kib, 1024 * kib, {}, SIZE_MAX, 1},
                       SourceCase{"FailsWhileGrowing", 64 * kib, 900 * kib, 1024 * kib, {}, SIZE_MAX, 3}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Reading files

TEST (ReadFileBytes, ReadsUpToTheCapAndRefusesMore)
{
    const juce::TemporaryFile temp;
    const auto& file = temp.getFile();
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (Vorn::readFileBytes (file, 10, bytes));
    EXPECT_EQ (bytes.toString(), "0123456789");

    juce::MemoryBlock untouched ("keep", 4);
    EXPECT_FALSE (Vorn::readFileBytes (file, 9, untouched));
    EXPECT_EQ (untouched.toString(), "keep");

    ASSERT_TRUE (file.replaceWithText (""));
    EXPECT_TRUE (Vorn::readFileBytes (file, 10, bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
}

TEST (ReadFileBytes, RefusesFoldersMissingFilesAndEndlessDevices)
{
    juce::MemoryBlock bytes;
    EXPECT_FALSE (Vorn::readFileBytes (juce::File::getSpecialLocation (juce::File::tempDirectory), 100, bytes));
    EXPECT_FALSE (Vorn::readFileBytes (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-vorn-file"), 100, bytes));
#if JUCE_LINUX || JUCE_MAC
    EXPECT_FALSE (Vorn::readFileBytes (juce::File ("/dev/zero"), 1 << 20, bytes));
#elif JUCE_WINDOWS
    EXPECT_FALSE (Vorn::readFileBytes (juce::File ("\\\\.\\NUL"), 1 << 20, bytes));
#endif
}

TEST (ReadFileBytes, AFileAtTheCapIsReadWholeInOneAllocation)
{
    // A buffer grown step by step while the file is read (and copied at each step by an allocator
    // that moves blocks, as the sanitizers' and the Windows runtime's do) makes many allocations
    // for a large file; a buffer of the file's size, one. The cap is the largest bank file's.
    constexpr std::size_t cap = 16u << 20;
    const TempFolder scratch;
    for (const std::size_t size : {std::size_t (1), cap})
    {
        const auto file = scratch.write ("bank" + juce::String ((juce::int64)size), pattern (size));
        juce::MemoryBlock bytes;
#if JUCE_WINDOWS
        ASSERT_TRUE (Vorn::readFileBytes (file, cap, bytes));
#else
        int allocations = 0;
        {
            const HeapAllocations::Count counter;
            ASSERT_TRUE (Vorn::readFileBytes (file, cap, bytes));
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 1) << size << " bytes";
#endif
        EXPECT_TRUE (holdsPattern (bytes, size)) << size << " bytes";
    }
}

#if JUCE_LINUX
TEST (ReadFileBytes, AFileLargerThanItsReportedSizeIsReadToItsEnd)
{
    // The kernel's files report a size of 0 and hold text all the same.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (Vorn::readFileBytes (juce::File ("/proc/self/status"), 1 << 20, bytes));
    EXPECT_TRUE (bytes.toString().startsWith ("Name:")) << bytes.toString();
}
#endif
