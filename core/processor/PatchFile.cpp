#include "files/PatchFileText.h"
#include "processor/PluginProcessor.h"
#include "files/SafeFileRead.h"
#include "files/SafeFileWrite.h"

// Single-patch files (.vornpatch): the parameter tree as XML text with the current program's name
// on the root. Loading sets the live parameters and renames the current program; the patch's
// stored values stay as they are.

namespace
{

const juce::Identifier nameId ("name");

} // namespace

bool VornProcessor::savePatchFile (const juce::File& file)
{
    auto tree = parameters.copyState();
    tree.setProperty (nameId, getProgramName (getCurrentProgram()), nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    // The framework's default text format: declaration, attributes wrapped at 60 characters,
    // CR LF line ends.
    const auto text = xml->toString();
    return Vorn::writeFileSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool VornProcessor::loadPatchFile (const juce::File& file)
{
    using namespace Vorn;

    // Only a regular file is read; a named pipe or a device is refused without waiting on it.
    juce::MemoryBlock bytes;
    if (!readFileBytes (file, maxPatchFileBytes, bytes))
        return false;

    const auto contents = readPatchFileData (bytes.getData(), bytes.getSize());
    if (!contents)
        return false;

    const juce::ScopedLock change (changeLock);

    // The parameter's conversion brings each value into its range (and onto a whole step).
    for (const auto& [row, value] : contents->values)
        if (auto* parameter = parameters.getParameter (paramDefs[row].id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    changeProgramName (getCurrentProgram(), contents->name.value_or (file.getFileNameWithoutExtension()));
    return true;
}
