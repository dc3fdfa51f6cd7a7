#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Vorn
{

// Bounds on XML read from outside (saved states, patch files). A document of this instrument is
// two levels deep, with a handful of attributes per element.
struct XmlLimits
{
    static constexpr int maxDepth = 16;                // deeper documents are refused
    static constexpr int maxAttributesPerElement = 64; // elements with more are refused
};

// True when `text` is one well-formed XML document within XmlLimits, checked in one linear pass
// that does not recurse: an optional declaration, comments and processing instructions, then
// one element whose attributes are quoted, whose character and entity references are
// well-formed (the five predefined entities and numeric ones only) and whose content is text,
// comments, processing instructions, CDATA sections and elements. A document type declaration
// is refused: this instrument never writes one, and it is the only way for a document to name
// external files or define entities.
//
// The framework's XML reader recurses once per level of nesting and is lenient enough that
// quoted text or an unquoted attribute can hide the true nesting from a looser check; a
// document this check accepts is read by it with exactly the structure seen here.
bool isSafeXmlDocument (const juce::String& text);

// Parses `text` with the framework's XML reader once isSafeXmlDocument accepts it, from the text
// alone (no file or other source for external references). Null when refused or not XML.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// Removes the text content at every level of a parsed document: a value tree has nothing it
// could become. Recurses once per level, so only for documents parseXmlSafely returned.
void removeTextElements (juce::XmlElement& element);

} // namespace Vorn
