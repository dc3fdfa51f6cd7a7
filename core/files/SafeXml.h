#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace Vorn
{

// Bounds on XML read from outside (saved states, patch files). A document of this instrument is
// two levels deep, with a handful of attributes per element and one element per parameter.
struct XmlLimits
{
    static constexpr int maxDepth = 16;                // deeper documents are refused
    static constexpr int maxAttributesPerElement = 64; // elements with more are refused
    static constexpr int maxElements = 4096;           // documents with more elements are refused
};

// True when the bytes are well-formed UTF-8: no stray continuation bytes, truncated sequences,
// overlong forms, surrogates or code points past U+10FFFF. This is stricter than the framework's
// own check, so text that passes converts to a string without tripping its assertion.
bool isValidUtf8 (const char* bytes, std::size_t size) noexcept;

// True when `text` is one well-formed XML document within XmlLimits: an optional declaration,
// comments and processing instructions, then one element whose names start with a letter, "_" or
// ":", whose attributes are quoted and unique, whose character and entity references are
// well-formed (the five predefined entities, in any letter case as the framework's reader takes
// them, and numeric ones naming U+0001..U+10FFFF with any number of leading zeros) and whose
// content is text, comments, processing instructions, CDATA sections and elements. A document
// type declaration is refused: this instrument never writes one, and it is the only way for a
// document to name external files or define entities. Whatever follows the root element is not
// read.
bool isSafeXmlDocument (const juce::String& text);

// Reads a document that isSafeXmlDocument accepts into elements and attributes, in one pass whose
// time is linear in the size of the text (the framework's reader copies an attribute's whole value
// again for every reference in it, which a hostile value turns into minutes). Text content,
// comments, CDATA and processing instructions are dropped: a value tree has nothing they could
// become. Null when refused.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The same over UTF-8 bytes, which are refused unless isValidUtf8 accepts them; the text ends at
// the end of the bytes or at a zero byte.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, std::size_t size);

} // namespace Vorn
