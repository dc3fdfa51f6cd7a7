#include "files/BankFile.h"

#include "params/Params.h"
#include "files/PatchValue.h"
#include "files/SafeFileRead.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Vorn
{
namespace BankFileMessages
{
const char* const couldNotRead = "Could not read the file.";
const char* const notAChunkBank = "This is not a SynthEdit chunk bank.";
const char* const parameterList = "The bank's parameter list is damaged.";
const char* const programNames = "The bank's program names are damaged.";
const char* const endsEarly = "The bank ends early.";

juce::String differentPlugin (int knownParameters)
{
    return "This bank is for a different plugin (" + juce::String (knownParameters) + " of " +
           juce::String (numParams) + " Vorn parameters).";
}
} // namespace BankFileMessages

namespace
{
constexpr std::size_t headerBytes = 160;
constexpr std::size_t minFileBytes = 172; // the header, the chunk tag, N and one handle
constexpr std::size_t parameterCountOffset = 164;
constexpr std::size_t handlesOffset = 168;
constexpr std::int32_t chunkTag = 852174;
constexpr std::int32_t formatVersion = 2;
constexpr std::int32_t pluginVersion = 1;
constexpr const char* pluginIdentifier = "vorn";
constexpr std::int32_t floatRecordType = 6;
constexpr std::int32_t integerRecordType = 0;
constexpr std::int32_t recordTerminator = -1;
constexpr std::size_t recordTrailerBytes = 8; // terminator, marker and name length
constexpr std::uint8_t stringMarker[] = {0xFF, 0xFE, 0xFF};
constexpr int maxShortStringUnits = 254;
constexpr std::uint8_t longLengthFollows = 255;

std::int32_t readInt32LE (const std::uint8_t* p) noexcept
{
    return (std::int32_t) ((std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
                           ((std::uint32_t)p[3] << 24));
}

float readFloat32LE (const std::uint8_t* p) noexcept
{
    const auto bits = (std::uint32_t)readInt32LE (p);
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

bool hasMarker (const std::uint8_t* p) noexcept
{
    return std::equal (std::begin (stringMarker), std::end (stringMarker), p);
}

bool isHighSurrogate (std::uint32_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate (std::uint32_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The sorted (handle, row) pairs of paramDefs, built once.
using HandleRow = std::pair<std::uint32_t, int>;

const std::array<HandleRow, numParams>& handlesByValue()
{
    static const auto table = []
    {
        std::array<HandleRow, numParams> t{};
        for (int k = 0; k < numParams; ++k)
            t[(std::size_t)k] = {paramHandle (k), k};
        std::sort (t.begin(), t.end());
        return t;
    }();
    return table;
}

int rowOfHandle (std::uint32_t handle)
{
    const auto& table = handlesByValue();
    const auto it = std::lower_bound (table.begin(), table.end(), HandleRow{handle, -1});
    return (it != table.end() && it->first == handle) ? it->second : -1;
}

// A non-finite value from a file cannot reach a patch: NaN becomes the parameter's
// default, an infinity the nearer end of its range.
float finiteValue (int row, float v) noexcept
{
    return patchValue (row, v);
}

// Where one parameter's record keeps its values; the values themselves are read only
// when the patches are built, so the work stays linear in the file size.
struct RecordRef
{
    bool present = false;
    bool isFloat = false;
    std::size_t valuesOffset = 0;
    std::int64_t count = 0;
};

class ChunkBankReader
{
public:
    ChunkBankReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    // Fills out and returns true, or returns false with the failure message.
    bool read (Bank& out, juce::String& message)
    {
        if (const auto* failure = readStructure (out))
        {
            message = failure;
            return false;
        }

        const auto known =
            (int)std::count_if (records.begin(), records.end(), [] (const RecordRef& r) { return r.present; });
        if (known < BankFileLimits::minKnownParameters)
        {
            message = BankFileMessages::differentPlugin (known);
            return false;
        }

        fillValues (out);
        return true;
    }

private:
    std::size_t remaining() const noexcept { return pos < size ? size - pos : 0; }

    // Header, handle list, program names and records; nullptr when they all hold.
    const char* readStructure (Bank& out)
    {
        if ((std::int64_t)size > BankFileLimits::maxFileBytes || size < minFileBytes)
            return BankFileMessages::couldNotRead;

        if (std::memcmp (data, "CcnK", 4) != 0 || std::memcmp (data + 8, "FBCh", 4) != 0)
            return BankFileMessages::notAChunkBank;

        const auto numHandles = readInt32LE (data + parameterCountOffset);
        if (numHandles < 1 || numHandles > BankFileLimits::maxParameters ||
            handlesOffset + 4 * (std::size_t)numHandles + 4 > size)
            return BankFileMessages::parameterList;

        pos = handlesOffset + 4 * (std::size_t)numHandles;
        numPrograms = readInt32LE (data + pos);
        pos += 4;

        // Checked before any name is read, so a count no real bank has allocates nothing.
        if (numPrograms > BankFileLimits::maxPrograms)
            return BankFileMessages::programNames;

        if (const auto* failure = readProgramNames (out))
            return failure;

        for (int i = 0; i < numHandles; ++i)
        {
            const auto handle = (std::uint32_t)readInt32LE (data + handlesOffset + 4 * (std::size_t)i);
            if (const auto* failure = readRecord (handle))
                return failure;
        }
        return nullptr;
    }

    const char* readProgramNames (Bank& out)
    {
        if (numPrograms <= 0)
            return nullptr;

        out.patches.reserve ((std::size_t)numPrograms);
        std::vector<juce::juce_wchar> text;

        for (int j = 0; j < numPrograms; ++j)
        {
            if (remaining() < 4 || !hasMarker (data + pos))
                return BankFileMessages::programNames;

            std::size_t units = data[pos + 3];
            pos += 4;

            if (units == longLengthFollows)
            {
                if (remaining() < 2)
                    return BankFileMessages::endsEarly;
                units = (std::size_t)data[pos] | ((std::size_t)data[pos + 1] << 8);
                pos += 2;
            }

            if (2 * units > remaining())
                return BankFileMessages::endsEarly;

            Patch patch;
            patch.name = decodeName (data + pos, units, text);
            patch.trim = 1.0f;
            out.patches.push_back (std::move (patch));
            pos += 2 * units;
        }
        return nullptr;
    }

    // Exactly `units` UTF-16LE units: a high surrogate followed by a low one is one
    // character, any other unit (a lone surrogate too) is a character of its own value,
    // and a zero unit ends the name.
    static juce::String decodeName (const std::uint8_t* p, std::size_t units, std::vector<juce::juce_wchar>& text)
    {
        text.clear();
        for (std::size_t u = 0; u < units; ++u)
        {
            const auto unit = (std::uint32_t)p[2 * u] | ((std::uint32_t)p[2 * u + 1] << 8);
            if (unit == 0)
                break;

            if (isHighSurrogate (unit) && u + 1 < units)
            {
                const auto next = (std::uint32_t)p[2 * u + 2] | ((std::uint32_t)p[2 * u + 3] << 8);
                if (isLowSurrogate (next))
                {
                    text.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                    ++u;
                    continue;
                }
            }
            text.push_back ((juce::juce_wchar)unit);
        }
        text.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (text.data()));
    }

    const char* readRecord (std::uint32_t handle)
    {
        if (remaining() < 8)
            return BankFileMessages::endsEarly;

        const auto type = readInt32LE (data + pos);
        const auto count = readInt32LE (data + pos + 4);
        pos += 8;

        if (count < 0 || 4 * (std::uint64_t)count + recordTrailerBytes > (std::uint64_t)remaining())
            return BankFileMessages::endsEarly;

        const auto row = rowOfHandle (handle);
        if (row >= 0)
            records[(std::size_t)row] = {true, type == floatRecordType, pos, count};

        pos += 4 * (std::size_t)count + recordTrailerBytes;
        const auto nameUnits = (std::size_t)data[pos - 1];
        pos += 2 * nameUnits; // may pass the end: only the next record's check reads again
        return nullptr;
    }

    float valueAt (const RecordRef& r, std::int64_t index) const noexcept
    {
        const auto* p = data + r.valuesOffset + 4 * (std::size_t)index;
        return r.isFloat ? readFloat32LE (p) : (float)readInt32LE (p);
    }

    // A record with one value per program gives each program its own; any other count
    // leaves every program at the record's last value (0 when there is none).
    void fillValues (Bank& out) const
    {
        std::array<float, numParams> shared{};
        for (int k = 0; k < numParams; ++k)
        {
            const auto& r = records[(std::size_t)k];
            shared[(std::size_t)k] = !r.present     ? paramDefs[(std::size_t)k].defaultValue
                                     : r.count == 0 ? 0.0f
                                                    : finiteValue (k, valueAt (r, r.count - 1));
        }

        for (std::size_t j = 0; j < out.patches.size(); ++j)
        {
            auto& values = out.patches[j].values;
            values.assign (shared.begin(), shared.end());
            for (int k = 0; k < numParams; ++k)
            {
                const auto& r = records[(std::size_t)k];
                if (r.present && r.count == numPrograms)
                    values[(std::size_t)k] = finiteValue (k, valueAt (r, (std::int64_t)j));
            }
        }
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::int32_t numPrograms = 0;
    std::array<RecordRef, numParams> records{};
};

// The value a record holds for a patch: always finite. Integer records are clamped to the
// parameter's range and rounded to the nearest whole number, halves to even.
float writableValue (const Patch& patch, int row)
{
    const auto& def = paramDefs[(std::size_t)row];
    const auto v = (std::size_t)row < patch.values.size() ? patch.values[(std::size_t)row] : def.defaultValue;
    return finiteValue (row, v);
}

std::int32_t roundedChoice (float v, int row)
{
    const auto& def = paramDefs[(std::size_t)row];
    const auto clamped = std::clamp (v, def.minValue, def.maxValue);
    const auto rounded = std::nearbyint ((double)clamped);
    constexpr auto lo = (double)std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = (double)std::numeric_limits<std::int32_t>::max();
    return (std::int32_t)std::clamp (rounded, lo, hi);
}

bool isChoiceParameter (int row)
{
    return paramDefs[(std::size_t)row].choices[0] != 0;
}
} // namespace

std::uint32_t paramHandle (int index)
{
    return (std::uint32_t)juce::String (paramDefs[(std::size_t)index].id).substring (1).getHexValue64();
}

void writeBankString (juce::OutputStream& out, const juce::String& text)
{
    std::vector<std::uint16_t> units;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (std::uint32_t)p.getAndAdvance();
        const auto needed = c > 0xFFFF ? 2u : 1u;
        if (units.size() + needed > (std::size_t)maxShortStringUnits)
            break;
        if (c > 0xFFFF)
        {
            units.push_back ((std::uint16_t) (0xD800 + ((c - 0x10000) >> 10)));
            units.push_back ((std::uint16_t) (0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
        {
            units.push_back ((std::uint16_t)c);
        }
    }

    out.write (stringMarker, sizeof (stringMarker));
    out.writeByte ((char)units.size());
    for (auto u : units)
        out.writeShort ((short)u);
}

bool readSynthEditBankData (const void* data, std::size_t numBytes, const juce::String& bankName, Bank& bank,
                            juce::String& message)
{
    try
    {
        // Everything goes into a local bank first: a failed read leaves the caller's untouched.
        Bank local;
        local.name = bankName;
        ChunkBankReader reader (static_cast<const std::uint8_t*> (data), data != nullptr ? numBytes : 0);
        if (!reader.read (local, message))
            return false;

        bank = std::move (local);
        return true;
    }
    catch (...)
    {
        message = BankFileMessages::couldNotRead;
        return false;
    }
}

bool readSynthEditBank (const juce::File& file, Bank& bank, juce::String& message)
{
    try
    {
        // The whole file, read with a bound: anything but a regular file (a folder, a named pipe,
        // a device) and a file larger than any real bank are not read at all.
        juce::MemoryBlock bytes;
        if (!readFileBytes (file, (std::size_t)BankFileLimits::maxFileBytes, bytes))
        {
            message = BankFileMessages::couldNotRead;
            return false;
        }

        return readSynthEditBankData (bytes.getData(), bytes.getSize(), file.getFileNameWithoutExtension(), bank,
                                      message);
    }
    catch (...)
    {
        message = BankFileMessages::couldNotRead;
        return false;
    }
}

juce::MemoryBlock writeSynthEditBank (const Bank& bank, int currentProgram)
{
    const auto numPrograms = (std::int32_t)bank.patches.size();

    juce::MemoryOutputStream chunk;
    chunk.writeInt (chunkTag);
    chunk.writeInt (numParams);
    for (int k = 0; k < numParams; ++k)
        chunk.writeInt ((int)paramHandle (k));
    chunk.writeInt (numPrograms);
    for (const auto& patch : bank.patches)
        writeBankString (chunk, patch.name);

    for (int k = 0; k < numParams; ++k)
    {
        const bool choice = isChoiceParameter (k);
        chunk.writeInt (choice ? integerRecordType : floatRecordType);
        chunk.writeInt (numPrograms);
        for (const auto& patch : bank.patches)
        {
            const auto v = writableValue (patch, k);
            if (choice)
                chunk.writeInt (roundedChoice (v, k));
            else
                chunk.writeFloat (v);
        }
        chunk.writeInt (recordTerminator);
        writeBankString (chunk, {});
    }

    // Sizes beyond 2 GB cannot occur for a bank a user builds; they would wrap, never trap.
    const auto chunkSize = (std::int32_t) (std::uint32_t)chunk.getDataSize();
    const auto byteSize = (std::int32_t) (std::uint32_t) (chunk.getDataSize() + headerBytes - 8);
    juce::MemoryOutputStream file;
    file.write ("CcnK", 4);
    file.writeIntBigEndian (byteSize);
    file.write ("FBCh", 4);
    file.writeIntBigEndian (formatVersion);
    file.write (pluginIdentifier, 4);
    file.writeIntBigEndian (pluginVersion);
    file.writeIntBigEndian (numPrograms);
    file.writeIntBigEndian (currentProgram);
    file.writeRepeatedByte (0, 124);
    file.writeIntBigEndian (chunkSize);
    file << chunk;
    return file.getMemoryBlock();
}
} // namespace Vorn
