#pragma once

// Hand-made bank file bytes for the bank file tests: a byte builder that knows the container
// and chunk layout by itself, independent of the writer under test.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace BankFileBytes
{
using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint16_t>; // UTF-16 code units of a name

inline void u8 (Bytes& b, int v)
{
    b.push_back ((std::uint8_t)v);
}

inline void le32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

inline void be32 (Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

inline void ascii (Bytes& b, const char* text)
{
    b.insert (b.end(), text, text + std::strlen (text));
}

inline std::uint32_t floatBits (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, 4);
    return u;
}

inline void marker (Bytes& b)
{
    u8 (b, 0xFF);
    u8 (b, 0xFE);
    u8 (b, 0xFF);
}

// A bank string: the marker, the short length (or 255 and a 16-bit length), the units.
inline void bankString (Bytes& b, const Units& units, bool longForm = false)
{
    marker (b);
    if (longForm || units.size() > 254)
    {
        u8 (b, 255);
        u8 (b, (int)(units.size() & 0xFF));
        u8 (b, (int)(units.size() >> 8));
    }
    else
    {
        u8 (b, (int)units.size());
    }
    for (auto u : units)
    {
        u8 (b, u & 0xFF);
        u8 (b, u >> 8);
    }
}

inline Units asciiUnits (const std::string& s)
{
    return Units (s.begin(), s.end());
}

// The 160-byte FXB header of an opaque-chunk bank.
inline void header (Bytes& b, std::uint32_t chunkSize, std::int32_t numPrograms, std::int32_t current,
                    const char* chunkMagic = "CcnK", const char* bankMagic = "FBCh", const char* pluginId = "vorn",
                    std::int32_t version = 2, std::int32_t pluginVersion = 1)
{
    ascii (b, chunkMagic);
    be32 (b, chunkSize + 152);
    ascii (b, bankMagic);
    be32 (b, (std::uint32_t)version);
    ascii (b, pluginId);
    be32 (b, (std::uint32_t)pluginVersion);
    be32 (b, (std::uint32_t)numPrograms);
    be32 (b, (std::uint32_t)current);
    b.insert (b.end(), 124, 0);
    be32 (b, chunkSize);
}

// One parameter record: type, value count, the raw 32-bit values, -1, an empty-or-given name.
struct Record
{
    std::int32_t type = 6;
    std::vector<std::uint32_t> values;
    int nameUnits = 0;               // the record's parameter name length; its text is filled with 'x'
    std::int32_t countOverride = -2; // != -2: the count field written instead of values.size()
};

inline Record floats (std::vector<float> values)
{
    Record r;
    r.type = 6;
    for (auto v : values)
        r.values.push_back (floatBits (v));
    return r;
}

inline Record ints (std::vector<std::int32_t> values, std::int32_t type = 0)
{
    Record r;
    r.type = type;
    for (auto v : values)
        r.values.push_back ((std::uint32_t)v);
    return r;
}

inline void record (Bytes& b, const Record& r)
{
    le32 (b, (std::uint32_t)r.type);
    le32 (b, (std::uint32_t) (r.countOverride != -2 ? r.countOverride : (std::int32_t)r.values.size()));
    for (auto v : r.values)
        le32 (b, v);
    le32 (b, 0xFFFFFFFFu);
    bankString (b, Units ((std::size_t)r.nameUnits, (std::uint16_t)'x'));
}

// A whole chunk bank: handle i goes with record i; names as given.
struct Chunk
{
    std::vector<std::uint32_t> handles;
    std::int32_t numPrograms = 0;
    std::vector<Units> names;
    std::vector<Record> records;
    std::uint32_t tag = 852174;
};

inline Bytes chunkBytes (const Chunk& c)
{
    Bytes b;
    le32 (b, c.tag);
    le32 (b, (std::uint32_t)c.handles.size());
    for (auto h : c.handles)
        le32 (b, h);
    le32 (b, (std::uint32_t)c.numPrograms);
    for (const auto& n : c.names)
        bankString (b, n);
    for (const auto& r : c.records)
        record (b, r);
    return b;
}

inline Bytes file (const Chunk& c, std::int32_t current = 0)
{
    const auto chunk = chunkBytes (c);
    Bytes b;
    header (b, (std::uint32_t)chunk.size(), c.numPrograms, current);
    b.insert (b.end(), chunk.begin(), chunk.end());
    return b;
}

inline void putLe32 (Bytes& b, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + (std::size_t)i] = (std::uint8_t) (v >> (8 * i));
}
} // namespace BankFileBytes
