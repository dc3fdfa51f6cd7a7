#include "files/StateText.h"

#include "files/FrameworkNumber.h"
#include "files/PatchValue.h"
#include "files/SafeXml.h"

#include <charconv>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

// The saved state's bytes apart from the processor: the bank text an edited bank is saved as and
// the reading of a whole chunk into a RestoredState. Nothing here touches a processor, so the
// whole reader runs on its own (a fuzzer drives it without one).

namespace Vorn
{

namespace
{

const juce::Identifier viewId ("view");
const juce::Identifier idId ("id");
const juce::Identifier valueId ("value");

// Appends `value` in fixed-point notation with `decimals` digits after the point, rounded to
// nearest and independent of the locale (what "%.5f" writes in the classic locale).
void appendFixed (std::string& out, double value, int decimals)
{
    char buffer[128];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        out.append (buffer, result.ptr);
}

// A name as one field of a bank line: a comma would split its line into fields and a line break
// into lines, so each becomes a space. Every other character (tabs included) is kept.
void appendName (std::string& out, const juce::String& name)
{
    const auto start = out.size();
    out += name.toStdString();
    for (auto i = start; i < out.size(); ++i)
        if (out[i] == ',' || out[i] == '\n' || out[i] == '\r')
            out[i] = ' ';
}

// A number as the framework reads it from text, narrowed to single precision; a magnitude beyond
// the float range becomes an infinity of its sign.
float narrowed (double v) noexcept
{
    if (std::abs (v) > (double)std::numeric_limits<float>::max())
        return v > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return (float)v;
}

// The first `maxFields` fields of `text` split at every ",", empty ones included, as the
// framework's tokeniser splits with no quote characters; the rest is not looked at.
std::vector<juce::String> firstFields (const juce::String& text, size_t maxFields)
{
    std::vector<juce::String> fields;
    if (text.isEmpty() || maxFields == 0)
        return fields;

    auto start = text.getCharPointer();
    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c != ',' && c != 0)
            continue;

        fields.emplace_back (start, p);
        if (c == 0 || fields.size() == maxFields)
            break;
        start = p + 1;
    }
    return fields;
}

// One bank line (UTF-8, without its line break), split in place in `scratch`: each field is
// ended by a zero byte, so that reading a number from it can never run into the next field.
Patch readPatchLine (const char* line, std::size_t length, std::string& scratch)
{
    scratch.assign (line, length);
    scratch += '\0';

    Patch patch;
    patch.values.resize ((size_t)numParams);

    char* field = scratch.data();
    char* const end = scratch.data() + length;
    for (int k = 0; k <= numParams; ++k)
    {
        const bool present = field <= end;
        char* fieldEnd = end;
        if (present)
        {
            if (auto* comma = static_cast<char*> (std::memchr (field, ',', (std::size_t) (end - field))))
                fieldEnd = comma;
            *fieldEnd = '\0';
        }

        if (k == 0)
            patch.name = juce::String::fromUTF8 (field, (int)(fieldEnd - field));
        else if (present)
            patch.values[(size_t)(k - 1)] =
                patchValue (k - 1, readNumberText (field, (std::size_t) (fieldEnd - field)));
        else
            patch.values[(size_t)(k - 1)] = paramDefs[k - 1].defaultValue;

        field = fieldEnd + 1; // past the end when this was the last field
    }
    return patch;
}

// A number as the framework reads it from text, narrowed to single precision, when that is finite.
std::optional<float> finiteNumber (const juce::var& value)
{
    const auto number = readFrameworkNumber (value);
    if (!std::isfinite (number) || std::abs (number) > (double)std::numeric_limits<float>::max())
        return {};
    return static_cast<float> (number);
}

// Row of the parameter with this id, -1 for none.
int rowOfId (const juce::String& id)
{
    static const std::map<juce::String, int> rows = []
    {
        std::map<juce::String, int> m;
        for (int k = 0; k < numParams; ++k)
            m.emplace (paramDefs[k].id, k);
        return m;
    }();

    const auto found = rows.find (id);
    return found == rows.end() ? -1 : found->second;
}

} // namespace

double readNumberText (const char* text, std::size_t length) noexcept
{
    // The framework keeps the first 18 significant digits (zeros after the point count from the
    // point on), raises the exponent for each further digit before the point, drops those after it,
    // and converts the rest with strtod. For "-digits.digits" of up to 64 characters the same exact
    // value is put together here and converted, correctly rounded as strtod does, by from_chars.
    constexpr int maxSignificantDigits = 18;
    const auto slow = [text] { return readFrameworkNumber (text); };

#if defined(_WIN32)
    // The shortcut matches the framework only where the C library's strtod rounds correctly, as
    // the GNU C library's does; the Windows runtime's does not always, so there the framework
    // reads every number itself.
    juce::ignoreUnused (length);
    return slow();
#else
    const auto* p = text;
    const auto* const end = text + length;
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    if (length > 64)
        return slow();

    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end || !isDigit (*p))
        return slow();

    std::uint64_t significand = 0;
    int digits = 0;
    int exponent = 0;

    // Before the point: leading zeros are not significant; digits past the 18th raise the exponent.
    while (p < end && *p == '0')
        ++p;
    for (; p < end && isDigit (*p) && digits < maxSignificantDigits; ++p, ++digits)
        significand = significand * 10 + (std::uint64_t) (*p - '0');
    const auto* const rest = p;
    while (p < end && isDigit (*p))
        ++p;
    exponent = (int)(p - rest);

    // After it every digit counts, zeros too, up to the 18th; the rest are dropped.
    if (p < end && *p == '.')
    {
        ++p;
        if (p == end)
            return slow();
        for (; p < end && isDigit (*p) && digits < maxSignificantDigits; ++p, --exponent, ++digits)
            significand = significand * 10 + (std::uint64_t) (*p - '0');
        while (p < end && isDigit (*p))
            ++p;
    }

    // A zero keeps the framework's sign rules ("-0" reads as +0).
    if (p != end || significand == 0)
        return slow();

    // "-", 18 digits, "e" and an exponent of at most 64 in size.
    char buffer[48] = "-";
    char* const bufferEnd = buffer + sizeof (buffer);
    const auto mantissa = std::to_chars (buffer + 1, bufferEnd - 8, significand);
    if (mantissa.ec != std::errc())
        return slow();
    *mantissa.ptr = 'e';
    const auto power = std::to_chars (mantissa.ptr + 1, bufferEnd, exponent);

    double value = 0.0;
    const auto* first = negative ? buffer : buffer + 1;
    if (power.ec != std::errc() || std::from_chars (first, power.ptr, value).ec != std::errc())
        return slow();
    return value;
#endif
}

float finiteNumberOr (const juce::var& value, float fallback)
{
    return finiteNumber (value).value_or (fallback);
}

int readIntText (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr juce::int64 limit = (juce::int64)INT_MAX + 1;
    juce::int64 value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min (limit, value * 10 + (juce::int64) (c - '0'));

    return (int)juce::jlimit ((juce::int64)INT_MIN, (juce::int64)INT_MAX, negative ? -value : value);
}

juce::String bankDataText (const Bank& bank)
{
    std::string out;
    for (const auto& patch : bank.patches)
    {
        appendName (out, patch.name);
        for (size_t k = 0; k < (size_t)numParams; ++k)
        {
            out += ',';
            appendFixed (out, k < patch.values.size() ? patch.values[k] : paramDefs[k].defaultValue, 5);
        }
        out += '\n';
    }
    return juce::String::fromUTF8 (out.data(), (int)out.size());
}

juce::String bankTrimsText (const Bank& bank)
{
    std::string out;
    for (const auto& patch : bank.patches)
    {
        if (!out.empty())
            out += ',';
        appendFixed (out, patch.trim, 4);
    }
    return juce::String (out);
}

bool readBankDataText (const juce::String& name, const juce::String& dataText, const juce::String& trimsText,
                       Bank& bank)
{
    // The lines as the framework splits them (at "\n", "\r\n" and a lone "\r"), empty ones
    // skipped; counted before any patch is made.
    const char* const text = dataText.toRawUTF8();
    const auto size = std::strlen (text); // the string's bytes, with no zero byte among them

    std::vector<std::pair<std::size_t, std::size_t>> lines; // start, length
    for (std::size_t start = 0; start < size;)
    {
        const auto* feed = static_cast<const char*> (std::memchr (text + start, '\n', size - start));
        auto end = feed != nullptr ? (std::size_t) (feed - text) : size;
        if (const auto* ret = static_cast<const char*> (std::memchr (text + start, '\r', end - start)))
            end = (std::size_t) (ret - text);

        if (end > start)
        {
            if ((int)lines.size() == maxStatePrograms)
                return false;
            lines.emplace_back (start, end - start);
        }

        // Past the break: "\r\n" is one.
        start = end + (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }

    Bank result;
    result.name = name;
    result.patches.reserve (lines.size());
    std::string scratch;
    for (const auto& [start, length] : lines)
        result.patches.push_back (readPatchLine (text + start, length, scratch));

    const auto trims = firstFields (trimsText, result.patches.size());
    for (size_t j = 0; j < trims.size(); ++j)
    {
        if (trims[j].isEmpty())
            continue;

        const float trim = narrowed (readFrameworkNumber (trims[j].toRawUTF8()));
        result.patches[j].trim = std::isnan (trim) ? 1.0f : juce::jlimit (0.01f, 100.0f, trim);
    }

    bank = std::move (result);
    return true;
}

std::optional<RestoredState> readStateChunk (const void* data, int sizeInBytes, const std::vector<Bank>& factoryBanks)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // Only the bytes present are read and the text ends early at a zero byte. A text longer than
    // any the caps allow is refused before any of it is parsed.
    const auto* text = bytes + 8;
    auto available = (size_t)std::min (length, sizeInBytes - 8);

    // A UTF-8 byte order mark before the text, as some tools write one, is not part of it.
    if (available >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        available -= 3;
    }

    const auto* zero = static_cast<const char*> (std::memchr (text, 0, std::min (available, maxStateTextBytes + 1)));
    const auto textBytes = zero != nullptr ? (size_t)(zero - text) : available;
    if (textBytes > maxStateTextBytes)
        return {};

    // Invalid UTF-8 is refused here too, before anything converts it.
    auto xml = parseXmlSafely (text, textBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("Vorn"))
        return {};

    RestoredState state;
    state.tree = juce::ValueTree::fromXml (*xml);
    xml.reset();
    auto& tree = state.tree;

    const auto intProperty = [&tree] (const juce::Identifier& name) -> std::optional<int>
    {
        if (!tree.hasProperty (name))
            return {};
        return readIntText (tree[name].toString());
    };

    const auto bankData = tree[StateAttribute::bankData].toString();
    if (bankData.isNotEmpty())
    {
        Bank bank;
        if (!readBankDataText (tree[StateAttribute::bankName].toString(), bankData, tree[StateAttribute::bankTrims].toString(), bank))
            return {};

        if (!bank.patches.empty())
        {
            state.bank = std::move (bank);
            state.bankEdited = true;
        }
        state.bankIndex = intProperty (StateAttribute::bank).value_or (-1);
    }
    else
    {
        const int index = intProperty (StateAttribute::bank).value_or (0);
        if (index >= 0 && (size_t)index < factoryBanks.size())
        {
            state.bank = factoryBanks[(size_t)index];
            state.bankEdited = false;
            state.bankIndex = index;
        }
    }

    state.program = intProperty (StateAttribute::program).value_or (0);
    state.trim = tree.hasProperty (StateAttribute::trim) ? finiteNumberOr (tree[StateAttribute::trim], 1.0f) : 1.0f;

    for (const auto* name : {&StateAttribute::program, &StateAttribute::bank, &StateAttribute::bankName, &StateAttribute::bankData, &StateAttribute::bankTrims, &StateAttribute::trim, &viewId})
        tree.removeProperty (*name, nullptr);

    // A saved value is read as a number and the parameter's conversion brings it into the range,
    // but NaN has no place in the range and a magnitude beyond single precision cannot be
    // narrowed: those take the value every reader gives them. The number replaces the text, so
    // the framework never reads the text itself.
    for (auto child : tree)
    {
        const int row = rowOfId (child[idId].toString());
        if (row < 0 || !child.hasProperty (valueId))
            continue;

        const auto saved = readFrameworkNumber (child[valueId]);
        child.setProperty (valueId, finiteNumber (saved) ? saved : (double)patchValue (row, saved), nullptr);
    }

    return state;
}

} // namespace Vorn
