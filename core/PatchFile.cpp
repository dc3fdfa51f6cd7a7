#include "PluginProcessor.h"
#include "SafeFileRead.h"
#include "SafeFileWrite.h"
#include "SafeXml.h"
#include "SavedState.h"

// Single-patch files (.vornpatch): the parameter tree as XML text with the current program's name
// on the root. Loading sets the live parameters and renames the current program; the patch's
// stored values stay as they are.

namespace
{

// A real patch file is a few kilobytes; anything larger is not read.
constexpr std::size_t maxPatchFileBytes = 1024 * 1024;

const juce::Identifier nameId ("name");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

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

    juce::MemoryBlock bytes;
    if (!readFileBytes (file, maxPatchFileBytes, bytes))
        return false;

    const auto xml = parseXmlSafely (juce::String::createStringFromData (bytes.getData(), (int)bytes.getSize()));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("Vorn"))
        return false;

    removeTextElements (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);

    for (int k = 0; k < numParams; ++k)
    {
        const auto child = tree.getChildWithProperty (idId, juce::String (paramDefs[k].id));
        if (!child.isValid())
            continue;

        auto* parameter = parameters.getParameter (paramDefs[k].id);
        if (parameter == nullptr)
            continue;

        // Missing or not a number reads 0; "nan", "inf" and the like read as the default.
        const float value = finiteNumberOr (child[valueId], paramDefs[k].defaultValue);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const auto name = tree.hasProperty (nameId) ? tree[nameId].toString() : file.getFileNameWithoutExtension();
    changeProgramName (getCurrentProgram(), name);
    return true;
}
