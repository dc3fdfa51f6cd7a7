#include "SavedState.h"

#include "PluginProcessor.h"
#include "SafeXml.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>

// The host's saved state: the parameter tree (every live value) with the current program, bank
// index and trim on its root and, for an edited bank, the whole bank as text, wrapped as the
// framework's XML-in-binary chunk.
//
// A restore reads and checks everything into a local record first and only then applies it, so a
// chunk that is refused at any point leaves the processor exactly as it was.

namespace Vorn
{

namespace
{

const juce::Identifier programId ("program");
const juce::Identifier bankId ("bank");
const juce::Identifier trimId ("trim");
const juce::Identifier bankNameId ("bankName");
const juce::Identifier bankDataId ("bankData");
const juce::Identifier bankTrimsId ("bankTrims");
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

// A name as one field of a bank line: a comma would split it and a line break or other control
// character would split or corrupt its line, so each becomes a space.
void appendName (std::string& out, const juce::String& name)
{
    juce::String clean;
    clean.preallocateBytes (name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        clean += (c == ',' || control) ? (juce::juce_wchar)' ' : c;
    }
    out += clean.toStdString();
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

Patch readPatchLine (const juce::String& line)
{
    const auto fields = firstFields (line, (size_t)numParams + 1);

    Patch patch;
    patch.name = fields.empty() ? juce::String() : fields.front();
    patch.values.resize ((size_t)numParams);
    for (int k = 1; k <= numParams; ++k)
    {
        const float fallback = paramDefs[k - 1].defaultValue;
        patch.values[(size_t)(k - 1)] =
            (size_t)k < fields.size() ? finiteOr (readBankNumber (fields[(size_t)k]), fallback) : fallback;
    }
    return patch;
}

// A number as the framework reads it from text, narrowed to single precision, when that is finite.
std::optional<float> finiteNumber (const juce::var& value)
{
    const auto number = static_cast<double> (value);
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

// Everything a restore changes, read and checked before anything is applied.
struct RestoredState
{
    juce::ValueTree tree;
    std::optional<Bank> bank; // the bank to install, when one is
    bool bankEdited = false;  // with `bank`
    std::optional<int> bankIndex;
    int program = 0; // not yet clamped to the final bank
    float trim = 1.0f;
};

std::optional<RestoredState> readState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // Only the bytes present are read, and the text ends early at a zero byte.
    const auto* text = bytes + 8;
    const auto available = (size_t)std::min (length, sizeInBytes - 8);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textBytes = zero != nullptr ? (size_t)(zero - text) : available;

    auto xml = parseXmlSafely (juce::String::fromUTF8 (text, (int)textBytes));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("Vorn"))
        return {};

    removeTextElements (*xml);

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

    const auto bankData = tree[bankDataId].toString();
    if (bankData.isNotEmpty())
    {
        Bank bank;
        if (!readBankDataText (tree[bankNameId].toString(), bankData, tree[bankTrimsId].toString(), bank))
            return {};

        if (!bank.patches.empty())
        {
            state.bank = std::move (bank);
            state.bankEdited = true;
        }
        state.bankIndex = intProperty (bankId).value_or (-1);
    }
    else
    {
        const int index = intProperty (bankId).value_or (0);
        const auto& banks = factoryBanks();
        if (index >= 0 && (size_t)index < banks.size())
        {
            state.bank = banks[(size_t)index];
            state.bankEdited = false;
            state.bankIndex = index;
        }
    }

    state.program = intProperty (programId).value_or (0);
    state.trim = tree.hasProperty (trimId) ? finiteNumberOr (tree[trimId], 1.0f) : 1.0f;

    for (const auto* name : {&programId, &bankId, &bankNameId, &bankDataId, &bankTrimsId, &trimId, &viewId})
        tree.removeProperty (*name, nullptr);

    // No non-finite value may reach a parameter: such a saved value reads as the default.
    for (auto child : tree)
    {
        const int row = rowOfId (child[idId].toString());
        if (row < 0 || !child.hasProperty (valueId))
            continue;

        if (!finiteNumber (child[valueId]))
            child.setProperty (valueId, paramDefs[row].defaultValue, nullptr);
    }

    return state;
}

} // namespace

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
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
    const auto lines = juce::StringArray::fromLines (dataText);

    int count = 0;
    for (const auto& line : lines)
        if (line.isNotEmpty() && ++count > maxStatePrograms)
            return false;

    Bank result;
    result.name = name;
    result.patches.reserve ((size_t)count);
    for (const auto& line : lines)
        if (line.isNotEmpty())
            result.patches.push_back (readPatchLine (line));

    const auto trims = firstFields (trimsText, result.patches.size());
    for (size_t j = 0; j < trims.size(); ++j)
    {
        if (trims[j].isEmpty())
            continue;

        const float trim = readBankNumber (trims[j]);
        result.patches[j].trim = std::isfinite (trim) ? juce::jlimit (0.01f, 100.0f, trim) : 1.0f;
    }

    bank = std::move (result);
    return true;
}

} // namespace Vorn

void VornProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    using namespace Vorn;

    auto tree = parameters.copyState();

    int program = 0;
    int index = 0;
    std::optional<Bank> editedBank;
    {
        const juce::ScopedLock lock (bankLock);
        program = currentProgram.load();
        index = bankIndex;
        if (bankEdited)
            editedBank = currentBank;
    }

    tree.setProperty (programId, program, nullptr);
    tree.setProperty (bankId, index, nullptr);
    tree.setProperty (trimId, (double)currentTrim.load(), nullptr);

    if (editedBank)
    {
        tree.setProperty (bankNameId, editedBank->name, nullptr);
        tree.setProperty (bankDataId, bankDataText (*editedBank), nullptr);
        tree.setProperty (bankTrimsId, bankTrimsText (*editedBank), nullptr);
    }

    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VornProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = Vorn::readState (data, sizeInBytes);
    if (!state)
        return;

    // The audio thread sees the restored trim and values as one change.
    const Vorn::ChangeSequence::Scope change (programChange);

    {
        const juce::ScopedLock lock (bankLock);
        if (state->bank)
        {
            currentBank = std::move (*state->bank);
            bankEdited = state->bankEdited;
        }
        if (state->bankIndex)
            bankIndex = *state->bankIndex;

        const int count = static_cast<int> (currentBank.patches.size());
        currentProgram.store (juce::jlimit (0, std::max (1, count) - 1, state->program));
        currentTrim.store (state->trim);
    }

    // The saved live values win over the patch's stored ones: the patch is not applied.
    parameters.replaceState (state->tree);

    // The host hands the state over and takes the values from the processor afterwards: nothing of
    // a program switch before it is left to announce.
    announcer.markAllHeard();
}
