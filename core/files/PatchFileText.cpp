/*
 * Turns a single-patch file's bytes into what a load would set. A leading byte order mark picks
 * the decoding, the safe parser builds the document, and the root must be "Vorn". Each paramDefs
 * row is then looked up by its id among the root's children.
 */
#include "files/PatchFileText.h"

#include "files/FrameworkNumber.h"
#include "files/PatchValue.h"
#include "files/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Vorn
{

namespace
{

const juce::Identifier nameId ("name");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

std::unique_ptr<juce::XmlElement> parseDocument (const char* bytes, std::size_t size)
{
    const auto* u = reinterpret_cast<const unsigned char*> (bytes);
    // Either UTF-16 mark sends the bytes through the framework's text conversion first; its int
    // count is safe because size is already bounded by maxPatchFileBytes.
    const bool utf16 = size >= 2 && ((u[0] == 0xFE && u[1] == 0xFF) || (u[0] == 0xFF && u[1] == 0xFE));
    if (utf16)
        return parseXmlSafely (juce::String::createStringFromData (bytes, (int)size));

    // A UTF-8 mark is skipped so the parser sees only the document.
    if (size >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
        return parseXmlSafely (bytes + 3, size - 3);

    return parseXmlSafely (bytes, size);
}

} // namespace

std::optional<PatchFileContents> readPatchFileData (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > maxPatchFileBytes)
        return {};

    const auto xml = parseDocument (static_cast<const char*> (data), size);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("Vorn"))
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);

    PatchFileContents contents;
    for (int k = 0; k < numParams; ++k)
    {
        const auto child = tree.getChildWithProperty (idId, juce::String (paramDefs[k].id));
        // Parameters the file does not name get no entry at all, rather than a default.
        if (child.isValid())
            contents.values.emplace_back (k, patchValue (k, readFrameworkNumber (child[valueId])));
    }

    // Checked by presence, so an empty "name" still replaces the patch name.
    if (tree.hasProperty (nameId))
        contents.name = tree[nameId].toString();
    return contents;
}

} // namespace Vorn
