#include "files/BankFile.h"
#include "processor/BankImportExport.h"
#include "BoundedWait.h"
#include "FileTestSupport.h"
#include "files/SafeFileRead.h"
#include "StateTestSupport.h"

// A named pipe, a device or a folder chosen as a bank or patch file: each is refused at once,
// without waiting for a writer that never comes, and changes nothing.

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StateTest;

namespace
{

// A named pipe in a scratch folder. Opening it for reading blocks until a writer appears.
struct Fifo
{
    explicit Fifo (const juce::String& name) : file (scratch.dir.getChildFile (name))
    {
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // Frees a reader blocked in opening the pipe: a writer comes and goes, so the reader sees the
    // end of the data.
    void unblockReader() const
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    TempFolder scratch{"vorn_fifo"};
    juce::File file;
};

constexpr auto limit = std::chrono::seconds (10);

} // namespace

TEST (NonRegularFiles, ReadingRefusesAPipeADeviceAndAFolderAtOnce)
{
    const Fifo fifo ("pipe.fxb");
    ASSERT_TRUE (fifo.file.existsAsFile()); // what the chooser callbacks check lets it through

    for (const auto& f : {fifo.file, juce::File ("/dev/zero"), juce::File ("/dev/null"), fifo.scratch.dir})
    {
        juce::MemoryBlock bytes ("keep", 4);
        bool read = true;
        EXPECT_TRUE (BoundedWait::finishesWithin (
            limit, [&] { read = Vorn::readFileBytes (f, 1 << 20, bytes); }, [&] { fifo.unblockReader(); }))
            << f.getFullPathName();
        EXPECT_FALSE (read) << f.getFullPathName();
        EXPECT_EQ (bytes.toString(), "keep");
    }
}

TEST (NonRegularFiles, ABankImportFromAPipeOrADeviceShowsCouldNotReadAndChangesNothing)
{
    const Fifo fifo ("pipe.fxb");
    VornProcessor p;
    disturb (p);
    const Fingerprint before (p);

    for (const auto& f : {fifo.file, juce::File ("/dev/zero")})
    {
        juce::StringArray shown;
        bool imported = true;
        EXPECT_TRUE (BoundedWait::finishesWithin (
            limit, [&] { imported = Vorn::loadChosenBankFile (p, f, [&] (const juce::String& m) { shown.add (m); }); },
            [&] { fifo.unblockReader(); }))
            << f.getFullPathName();
        EXPECT_FALSE (imported);
        EXPECT_EQ (shown, juce::StringArray (Vorn::BankFileMessages::couldNotRead)) << f.getFullPathName();
    }
    EXPECT_TRUE (Fingerprint (p) == before);
}

TEST (NonRegularFiles, APatchLoadFromAPipeADeviceOrAFolderChangesNothing)
{
    const Fifo fifo ("pipe.vornpatch");
    VornProcessor p;
    disturb (p);
    const Fingerprint before (p);

    for (const auto& f : {fifo.file, juce::File ("/dev/zero"), fifo.scratch.dir})
    {
        bool loaded = true;
        EXPECT_TRUE (BoundedWait::finishesWithin (
            limit, [&] { loaded = p.loadPatchFile (f); }, [&] { fifo.unblockReader(); }))
            << f.getFullPathName();
        EXPECT_FALSE (loaded) << f.getFullPathName();
    }
    EXPECT_TRUE (Fingerprint (p) == before);
}

#endif
