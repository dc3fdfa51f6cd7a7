#include "files/SafeFileWrite.h"

namespace Vorn
{

namespace
{

// Writes the bytes unbuffered, so that a short write shows as a failed call instead of being
// dropped by a later flush, then forces them to the disk and checks the stream's status.
bool writeWhole (const juce::File& file, const void* data, std::size_t size)
{
    juce::FileOutputStream out (file, 0);
    if (!out.openedOk())
        return false;

    if (size > 0 && !out.write (data, size))
        return false;

    out.flush();
    return out.getStatus().wasOk() && out.getPosition() == static_cast<juce::int64> (size);
}

} // namespace

bool writeFileSafely (const juce::File& target, const void* data, std::size_t size)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;

    if (data == nullptr && size > 0)
        return false;

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& temporaryFile = temporary.getFile();

    const bool written =
        writeWhole (temporaryFile, data, size) && temporaryFile.getSize() == static_cast<juce::int64> (size);

    // On failure the temporary file goes when `temporary` does; the target was never touched.
    return written && temporary.overwriteTargetFileWithTemporary();
}

} // namespace Vorn
