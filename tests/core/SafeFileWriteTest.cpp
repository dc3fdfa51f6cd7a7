/*
 * Tests writeFileSafely: a write that succeeds replaces the target whole, and one that fails
 * leaves the target and its folder as they were. Each test works in its own TempFolder and checks
 * the folder's listing as well as the contents, so a temporary file left beside the target would
 * show up as an extra entry.
 */
#include "FileTestSupport.h"
#include "files/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vorn::writeFileSafely;

namespace
{

std::vector<char> bytesOf (const std::string& text)
{
    return std::vector<char> (text.begin(), text.end());
}

// The load's result is not checked, so a file that cannot be read compares as an empty string.
std::string contentsOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m.toString().toStdString();
}

} // namespace

TEST (SafeFileWrite, WritesANewFileAndReplacesAnOldOne)
{
    TempFolder folder;
    const auto target = folder.dir.getChildFile ("bank.fxb");

    const auto first = bytesOf ("first contents");
    ASSERT_TRUE (writeFileSafely (target, first.data(), first.size()));
    EXPECT_EQ (contentsOf (target), "first contents");

    const auto second = bytesOf ("2nd");
    ASSERT_TRUE (writeFileSafely (target, second.data(), second.size()));
    EXPECT_EQ (contentsOf (target), "2nd");
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"bank.fxb"});

    // A null pointer with a size of zero is still a write: the old file is replaced by an empty
    // one, not left alone.
    ASSERT_TRUE (writeFileSafely (target, nullptr, 0));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"bank.fxb"});
}

TEST (SafeFileWrite, TargetsThatCannotBeWrittenFailWithoutTouchingAnything)
{
    TempFolder folder;
    const auto plain = folder.write ("plain.txt", bytesOf ("plain"));
    const auto sub = folder.dir.getChildFile ("Sub.fxb");
    ASSERT_TRUE (sub.createDirectory());
    const auto inside = sub.getChildFile ("inside.txt");
    ASSERT_TRUE (inside.replaceWithText ("inside"));

    const auto data = bytesOf ("new bytes");
    struct Case
    {
        const char* what;
        juce::File target;
    };
    // Each target is refused for a different reason, and the last is a juce::File with no path at
    // all.
    const Case cases[] = {
        {"parent is a regular file", plain.getChildFile ("bank.fxb")},
        {"target is a folder", sub},
        {"parent folder does not exist", folder.dir.getChildFile ("missing").getChildFile ("bank.fxb")},
        {"no file at all", juce::File()},
    };

    for (const auto& c : cases)
        EXPECT_FALSE (writeFileSafely (c.target, data.data(), data.size())) << c.what;

    EXPECT_EQ (contentsOf (plain), "plain");
    EXPECT_TRUE (sub.isDirectory());
    EXPECT_EQ (contentsOf (inside), "inside");
    // Only the two entries made above remain, so none of the failed writes left a file or folder
    // behind.
    EXPECT_EQ (folder.entries(), (std::vector<std::string>{"Sub.fxb", "plain.txt"}));
}

#if JUCE_LINUX || JUCE_MAC
TEST (SafeFileWrite, AShortWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto target = folder.write ("bank.fxb", bytesOf ("old contents"));

    const std::vector<char> big (64 * 1024, 'x');
    {
        // The limit holds only inside this block, so the 64 KiB write stops short at 4096 bytes,
        // while the write after the block runs without it.
        const FileSizeLimit limit (4096);
        EXPECT_FALSE (writeFileSafely (target, big.data(), big.size()));
    }

    // After the short write the old bytes are still there and no partly written copy remains in
    // the folder.
    EXPECT_EQ (contentsOf (target), "old contents");
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"bank.fxb"});

    // Without the bound the same write goes through.
    ASSERT_TRUE (writeFileSafely (target, big.data(), big.size()));
    EXPECT_EQ (target.getSize(), (juce::int64)big.size());
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"bank.fxb"});
}
#endif
