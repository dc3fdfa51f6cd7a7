/*
 * Checks XML text before the framework's reader sees it, then parses it and prunes it. XmlPreScan
 * walks the text once with a single cursor, keeping the element nesting in an integer rather than
 * on the call stack. document() skips the prolog, reads the root start tag, and then loops over
 * content until the depth returns to zero. parseXmlSafely parses only text that this scan accepts,
 * and removeTextElements then strips text nodes from the result level by level.
 */
#include "SafeXml.h"

#include <cstring>

namespace Vorn
{

namespace
{

// One linear pass over a document with an explicit depth counter instead of recursion. Every
// construct it accepts is one the framework's reader takes the same way; anything else is
// refused rather than guessed at.
class XmlPreScan
{
public:
    // The cursor points into the string's own buffer and only moves forward, so the text must
    // outlive the scanner, and a scanner answers document() once.
    explicit XmlPreScan (const juce::String& text) : p (text.getCharPointer()) {}

    bool document()
    {
        if (!skipMisc())
            return false;

        int depth = 0;
        // A self-closing root such as "<Vorn/>" leaves depth at 0, so the loop below is skipped
        // and the document is accepted.
        if (!element (depth))
            return false;

        while (depth > 0)
        {
            const auto c = *p;

            if (c == 0)
                return false; // ends inside an element

            if (c == '&')
            {
                if (!reference())
                    return false;
            }
            else if (c == '<')
            {
                if (!markup (depth))
                    return false;
            }
            else
            {
                // Plain character data, including '>' and quote characters, is passed over one
                // character at a time.
                ++p;
            }
        }

        return true; // whatever follows the root element is never read
    }

private:
    // Space plus the characters 9 to 13 (tab through carriage return), used between attributes,
    // around '=' and in the prolog.
    static bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        // Names use ASCII letters, digits and "_-:." only. For example "<Vorn>" passes, while a
        // name starting with any other character makes name() fail.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    }

    // Gives a digit's value from 0 to 15, or -1. The caller also rejects values not below its
    // base, so 'a' ends a decimal reference.
    static int hexValue (juce::juce_wchar c) noexcept
    {
        if (c >= '0' && c <= '9')
            return (int)(c - '0');
        if (c >= 'a' && c <= 'f')
            return (int)(c - 'a') + 10;
        if (c >= 'A' && c <= 'F')
            return (int)(c - 'A') + 10;
        return -1;
    }

    // Compares without moving p. The terminating zero matches no ASCII character, so the
    // comparison never reads past the end of the text.
    bool startsWith (const char* ascii) const noexcept
    {
        auto q = p;
        for (; *ascii != 0; ++ascii, ++q)
            if (*q != (juce::juce_wchar) (unsigned char)*ascii)
                return false;
        return true;
    }

    void skip (int count) noexcept
    {
        // Stops at the terminating zero, so a count longer than the remaining text never moves p
        // beyond the end.
        for (int i = 0; i < count && *p != 0; ++i)
            ++p;
    }

    // Moves past the next `terminator`; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = (int)std::strlen (terminator);
        while (*p != 0)
        {
            if (startsWith (terminator))
            {
                skip (length);
                return true;
            }
            ++p;
        }
        // An unterminated comment, CDATA section or processing instruction lands here, and the
        // document is refused.
        return false;
    }

    void skipSpaces() noexcept
    {
        while (isSpace (*p))
            ++p;
    }

    bool name() noexcept
    {
        if (!isNameChar (*p))
            return false;
        while (isNameChar (*p))
            ++p;
        return true;
    }

    // Whitespace, comments and processing instructions (the declaration among them).
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpaces();
            if (startsWith ("<!--"))
            {
                skip (4);
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                skip (2);
                if (!skipPast ("?>"))
                    return false;
            }
            else
            {
                // Anything else, such as "<!DOCTYPE", ends the prolog. element() then refuses it
                // because '!' is not a name character.
                return true;
            }
        }
    }

    // "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" (in any letter case, as the reader takes
    // them), "&#ddd;" or "&#xhhh;" naming a character.
    bool reference() noexcept
    {
        ++p; // '&'

        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;

            const int base = hex ? 16 : 10;
            // The digit caps keep the code far inside int64: at most 9999999 decimal or 0xFFFFFF
            // hex. Leading zeros count too, so "&#00000065;", with its eight digits, is refused.
            const int maxDigits = hex ? 6 : 7;
            juce::int64 code = 0;
            int digits = 0;
            for (int d; (d = hexValue (*p)) >= 0 && d < base; ++p)
            {
                if (++digits > maxDigits)
                    return false;
                code = code * base + d;
            }

            // A reference with no digits ("&#;"), a missing ';', a zero value or a value above
            // 0x10FFFF is refused. For example, "&#x41;" reads as 65 and passes.
            if (digits == 0 || *p != ';' || code <= 0 || code > 0x10ffff)
                return false;
            ++p;
            return true;
        }

        // Input is lower-cased before comparing, so "&AMP;" passes. The ';' is part of each
        // pattern, so "&amp" without it fails.
        for (const char* entity : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            auto q = p;
            bool same = true;
            for (const char* e = entity; *e != 0 && same; ++e, ++q)
                same = juce::CharacterFunctions::toLowerCase (*q) == (juce::juce_wchar)*e;

            if (same)
            {
                p = q;
                return true;
            }
        }

        return false;
    }

    // A start tag at '<'; raises depth unless the element closes itself.
    bool element (int& depth)
    {
        if (*p != '<')
            return false;
        ++p;

        // The check comes before depth rises. With maxDepth 16, an element that would open a
        // seventeenth level is refused.
        if (depth + 1 > XmlLimits::maxDepth || !name())
            return false;

        for (int attributes = 0;; ++attributes)
        {
            skipSpaces();

            if (startsWith ("/>"))
            {
                skip (2);
                return true;
            }

            if (*p == '>')
            {
                ++p;
                ++depth;
                return true;
            }

            // attributes counts the ones already read, so with a limit of 64 the 65th attribute is
            // refused.
            if (attributes >= XmlLimits::maxAttributesPerElement || !attribute())
                return false;
        }
    }

    // name = "value" or name = 'value'; the value holds no '<' and only well-formed references.
    bool attribute() noexcept
    {
        if (!name())
            return false;

        skipSpaces();
        if (*p != '=')
            return false;
        ++p;
        skipSpaces();

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        for (;;)
        {
            const auto c = *p;
            if (c == quote)
            {
                ++p;
                return true;
            }
            // A '<' inside a value, or a value cut off by the end of the text, is refused, while
            // '>' is allowed.
            if (c == 0 || c == '<')
                return false;
            if (c == '&')
            {
                if (!reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // Markup inside an element, at '<'.
    bool markup (int& depth)
    {
        if (startsWith ("</"))
        {
            skip (2);
            if (!name())
                return false;
            skipSpaces();
            if (*p != '>')
                return false;
            ++p;
            // A closing tag only lowers depth. When depth reaches zero, document() stops scanning.
            --depth;
            return true;
        }

        if (startsWith ("<!--"))
        {
            skip (4);
            return skipPast ("-->");
        }

        if (startsWith ("<![CDATA["))
        {
            skip (9);
            // CDATA content is skipped up to its terminator, so a '<' or '&' inside it is never
            // examined.
            return skipPast ("]]>");
        }

        if (startsWith ("<?"))
        {
            skip (2);
            return skipPast ("?>");
        }

        // Any other '<' must start a nested element, so "<!DOCTYPE" or "< x" inside content is
        // refused.
        return element (depth);
    }

    juce::String::CharPointerType p;
};

} // namespace

bool isSafeXmlDocument (const juce::String& text)
{
    return XmlPreScan (text).document();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (!isSafeXmlDocument (text))
        return {};

    // Built from text, the document has no source to resolve an external reference against.
    juce::XmlDocument document (text);
    document.setInputSource (nullptr);
    return document.getDocumentElement();
}

void removeTextElements (juce::XmlElement& element)
{
    // In the framework's model, text nodes are children. Deleting them first means the loop below
    // recurses into real elements only.
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}

} // namespace Vorn
