#include "files/SafeXml.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vorn
{

namespace
{

bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isNameStart (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int digitValue (char c, int base) noexcept
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

void appendUtf8 (std::string& out, std::uint32_t code)
{
    char bytes[4];
    std::size_t length = 1;
    if (code < 0x80)
    {
        bytes[0] = (char)code;
    }
    else if (code < 0x800)
    {
        bytes[0] = (char)(0xC0 | (code >> 6));
        bytes[1] = (char)(0x80 | (code & 0x3F));
        length = 2;
    }
    else if (code < 0x10000)
    {
        bytes[0] = (char)(0xE0 | (code >> 12));
        bytes[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (code & 0x3F));
        length = 3;
    }
    else
    {
        bytes[0] = (char)(0xF0 | (code >> 18));
        bytes[1] = (char)(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = (char)(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = (char)(0x80 | (code & 0x3F));
        length = 4;
    }
    out.append (bytes, length);
}

// One pass over the bytes of a document with an explicit stack instead of recursion. Every
// construct it accepts is one the framework's reader takes the same way; anything else is refused
// rather than guessed at.
class XmlReader
{
public:
    XmlReader (const char* text, std::size_t size) : p (text), end (text + size)
    {
        if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
            end = zero;
    }

    // The root element, or null when refused.
    std::unique_ptr<juce::XmlElement> document()
    {
        if (!skipMisc() || !startTag())
            return {};

        while (!open.empty())
        {
            const auto c = peek();
            if (c == 0)
                return {}; // ends inside an element

            if (c == '&')
            {
                if (!reference (nullptr))
                    return {};
            }
            else if (c == '<')
            {
                if (!markup())
                    return {};
            }
            else
            {
                ++p;
            }
        }

        return std::move (root);
    }

private:
    // An element whose end tag is still to come, with the children read so far.
    struct OpenElement
    {
        juce::XmlElement* element = nullptr;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    char peek() const noexcept { return p < end ? *p : 0; }

    bool startsWith (const char* ascii) const noexcept
    {
        const auto length = std::strlen (ascii);
        return (std::size_t) (end - p) >= length && std::memcmp (p, ascii, length) == 0;
    }

    // Moves past the next `terminator`; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        for (; (std::size_t) (end - p) >= length; ++p)
        {
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        }
        return false;
    }

    void skipSpaces() noexcept
    {
        while (isSpace (peek()))
            ++p;
    }

    bool name (const char*& start) noexcept
    {
        start = p;
        if (!isNameStart (peek()))
            return false;
        while (isNameChar (peek()))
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
                p += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;
                if (!skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" in any letter case, or "&#ddd;" / "&#xhhh;"
    // naming a character; appended to `out` when given.
    bool reference (std::string* out)
    {
        ++p; // '&'

        if (peek() == '#')
        {
            ++p;
            const bool hex = peek() == 'x' || peek() == 'X';
            if (hex)
                ++p;

            const int base = hex ? 16 : 10;
            std::uint32_t code = 0;
            bool anyDigit = false;
            for (int d; (d = digitValue (peek(), base)) >= 0; ++p)
            {
                anyDigit = true;
                code = code * (std::uint32_t)base + (std::uint32_t)d;
                if (code > 0x10FFFF)
                    return false;
            }

            if (!anyDigit || peek() != ';' || code == 0)
                return false;
            ++p;
            if (out != nullptr)
                appendUtf8 (*out, code);
            return true;
        }

        static constexpr struct
        {
            const char* name;
            char character;
        } entities[] = {{"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};

        for (const auto& entity : entities)
        {
            const auto length = std::strlen (entity.name);
            if ((std::size_t) (end - p) < length)
                continue;

            bool same = true;
            for (std::size_t i = 0; i < length && same; ++i)
                same = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char)p[i]) ==
                       (juce::juce_wchar)entity.name[i];

            if (same)
            {
                p += length;
                if (out != nullptr)
                    *out += entity.character;
                return true;
            }
        }

        return false;
    }

    // A start tag at '<'; opens the element unless it closes itself.
    bool startTag()
    {
        if (peek() != '<')
            return false;
        ++p;

        const char* tagStart = nullptr;
        if ((int)open.size() + 1 > XmlLimits::maxDepth || ++numElements > XmlLimits::maxElements || !name (tagStart))
            return false;

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tagStart, (int)(p - tagStart)));

        for (int attributes = 0;; ++attributes)
        {
            skipSpaces();

            const bool closesItself = startsWith ("/>");
            if (closesItself || peek() == '>')
            {
                p += closesItself ? 2 : 1;
                auto* raw = element.get();
                if (open.empty())
                    root = std::move (element);
                else
                    open.back().children.push_back (std::move (element));

                if (!closesItself)
                    open.push_back ({raw, {}});
                return true;
            }

            if (attributes >= XmlLimits::maxAttributesPerElement || !attribute (*element))
                return false;
        }
    }

    // name = "value" or name = 'value'; the value holds no '<' and only well-formed references.
    bool attribute (juce::XmlElement& element)
    {
        const char* nameStart = nullptr;
        if (!name (nameStart))
            return false;
        const auto nameEnd = p;

        skipSpaces();
        if (peek() != '=')
            return false;
        ++p;
        skipSpaces();

        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        // The value cannot hold its quote, so it ends at the next one; it holds no '<'. Decoded it
        // is never longer than as written, so it is copied into room made for it once, a plain
        // run between references at a time.
        const auto* close = static_cast<const char*> (std::memchr (p, quote, (std::size_t) (end - p)));
        if (close == nullptr || std::memchr (p, '<', (std::size_t) (close - p)) != nullptr)
            return false;

        value.clear();
        value.reserve ((std::size_t) (close - p));
        while (p < close)
        {
            const auto* ampersand = static_cast<const char*> (std::memchr (p, '&', (std::size_t) (close - p)));
            const auto* runEnd = ampersand != nullptr ? ampersand : close;
            if (runEnd > p)
                value.append (p, (std::size_t) (runEnd - p));
            p = runEnd;

            // A reference ends at its ';', so it cannot run past the closing quote.
            if (p < close && !reference (&value))
                return false;
        }
        ++p; // the closing quote

        const juce::Identifier id (juce::String::fromUTF8 (nameStart, (int)(nameEnd - nameStart)));
        if (element.hasAttribute (id.toString()))
            return false; // a name given twice: not well-formed
        element.setAttribute (id, juce::String::fromUTF8 (value.data(), (int)value.size()));
        return true;
    }

    // Markup inside an element, at '<'.
    bool markup()
    {
        if (startsWith ("</"))
        {
            p += 2;
            const char* tagStart = nullptr;
            if (!name (tagStart))
                return false;
            skipSpaces();
            if (peek() != '>')
                return false;
            ++p;
            closeElement();
            return true;
        }

        if (startsWith ("<!--"))
        {
            p += 4;
            return skipPast ("-->");
        }

        if (startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>");
        }

        if (startsWith ("<?"))
        {
            p += 2;
            return skipPast ("?>");
        }

        return startTag();
    }

    // Gives the element its children in their order. Each is put at the front, last first, so
    // that a long list of children costs no walks along it.
    void closeElement()
    {
        auto& top = open.back();
        for (auto child = top.children.rbegin(); child != top.children.rend(); ++child)
            top.element->prependChildElement (child->release());
        open.pop_back();
    }

    const char* p;
    const char* end;
    int numElements = 0;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::string value;
};

// The number of bytes of a well-formed sequence starting at `p` (at most `left` bytes), or 0.
std::size_t utf8SequenceLength (const unsigned char* p, std::size_t left) noexcept
{
    const auto lead = p[0];
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t code = 0;

    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        lowest = 0x80;
        code = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        lowest = 0x800;
        code = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        lowest = 0x10000;
        code = lead & 0x07u;
    }
    else
    {
        return 0;
    }

    if (left < length)
        return 0;

    for (std::size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }

    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool isValidUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + size;

    while (p < end)
    {
        // Plain ASCII, which is nearly all of a saved state, eight bytes at a time.
        while (end - p >= 8)
        {
            std::uint64_t word;
            std::memcpy (&word, p, sizeof (word));
            if ((word & 0x8080808080808080ull) != 0)
                break;
            p += 8;
        }

        if (p == end)
            break;

        if (*p < 0x80)
        {
            ++p;
            continue;
        }

        const auto length = utf8SequenceLength (p, (std::size_t) (end - p));
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool isSafeXmlDocument (const juce::String& text)
{
    return parseXmlSafely (text) != nullptr;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    return parseXmlSafely (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, std::size_t size)
{
    if (utf8 == nullptr)
        return {};

    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, size)))
        size = (std::size_t) (zero - utf8);

    if (!isValidUtf8 (utf8, size))
        return {};

    return XmlReader (utf8, size).document();
}

} // namespace Vorn
