#pragma once

// Scratch folders and a bounded file size for the tests that write files.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
#include <sys/resource.h>
#endif

// A fresh folder in the system's temporary folder, removed with everything in it at the end.
// The name is random, so test processes running side by side never share (or delete) a folder.
struct TempFolder
{
    explicit TempFolder (const juce::String& prefix = "vorn_files")
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile (prefix + "_" + juce::Uuid().toDashedString()))
    {
        dir.createDirectory();
    }

    ~TempFolder() { dir.deleteRecursively(); }

    template <typename Bytes> juce::File write (const juce::String& name, const Bytes& bytes) const
    {
        // The framework deletes a file given no bytes; an empty file is made by hand.
        const auto f = dir.getChildFile (name);
        if (bytes.empty())
            f.deleteFile() && f.create();
        else
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    // Every entry's name, hidden ones included, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator (dir.getFullPathName().toStdString()))
            names.push_back (e.path().filename().string());
        std::sort (names.begin(), names.end());
        return names;
    }

    juce::File dir;
};

#if JUCE_LINUX || JUCE_MAC
// While it lives, no file of this process can grow past `bytes`: a write that would cross the
// bound stops short at it, as on a full disk. The signal such a write may raise is ignored.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto bounded = previous;
        bounded.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &bounded);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    rlimit previous{};
    void (*previousHandler) (int) = SIG_DFL;
};
#endif
