#pragma once

#include "files/Banks.h"
#include "params/Params.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <optional>
#include <vector>

// Reading and writing the host's saved state, apart from the processor: the chunk's bytes, the
// bank text an edited bank is saved as, and the checks that keep a damaged or hostile chunk from
// reaching the processor.

namespace Vorn
{

// The first four bytes of a saved state, "VC2!" read as a little-endian number.
constexpr juce::uint32 stateMagic = 0x21324356;

// Most programs a restored bank may hold; a state with more is refused as unreadable.
constexpr int maxStatePrograms = 4096;

// The largest XML text a state may hold, derived from what the largest bank a state may carry
// takes: per program a name of up to 254 characters (what the bank file keeps) at up to 8 bytes
// each once escaped ("&#65535;"), 105 values at up to 47 bytes each (",%.5f" of the most negative
// float) and the escaped line break; plus 1 MiB for the parameters, the trims and the other
// attributes. A longer text is refused before any of it is parsed.
constexpr std::size_t maxStateNameBytes = 254 * 8;
constexpr std::size_t maxStateValueBytes = 47;
constexpr std::size_t maxStateLineBytes = maxStateNameBytes + (std::size_t)numParams * maxStateValueBytes + 5;
constexpr std::size_t maxStateTextBytes = (std::size_t)maxStatePrograms * maxStateLineBytes + (1u << 20);

// The attributes the state's root carries beside the parameter tree.
namespace StateAttribute
{
inline const juce::Identifier program ("program");
inline const juce::Identifier bank ("bank");
inline const juce::Identifier trim ("trim");
inline const juce::Identifier bankName ("bankName");
inline const juce::Identifier bankData ("bankData");
inline const juce::Identifier bankTrims ("bankTrims");
} // namespace StateAttribute

// Everything a restore changes, read and checked before anything is applied.
struct RestoredState
{
    juce::ValueTree tree;     // the parameter tree, with the state's own attributes removed
    std::optional<Bank> bank; // the bank to install, when one is
    bool bankEdited = false;  // with `bank`
    std::optional<int> bankIndex;
    int program = 0; // not yet clamped to the final bank
    float trim = 1.0f;
};

// Reads a saved state's bytes against the given list of factory banks. Empty when the chunk is to
// be ignored: too short, another magic, a length field of 0 or less, a text that is not valid
// UTF-8, too long, not one safe XML document or with another root, or a bank of more than
// maxStatePrograms programs. A UTF-8 byte order mark at the start of the text is skipped. Time and
// memory are linear in the size of the chunk.
std::optional<RestoredState> readStateChunk (const void* data, int sizeInBytes, const std::vector<Bank>& factoryBanks);

// A number read from `length` bytes of UTF-8 text, followed by a zero byte, exactly as the
// framework's String::getDoubleValue reads it; the plain decimal form the state writes is read
// without the framework's detour through a copy and strtod.
double readNumberText (const char* text, std::size_t length) noexcept;

// A number as the framework reads it from text, narrowed to single precision, or `fallback`
// when that is not finite ("nan", "inf" or a magnitude beyond the float range).
float finiteNumberOr (const juce::var& value, float fallback);

// An integer as the framework reads it from text (leading whitespace, an optional "-", then
// leading digits; 0 when there are none), saturated to the int range instead of wrapping.
int readIntText (const juce::String& text) noexcept;

// The bank as state text: one line per patch, the name (commas and line breaks, which would split
// its line, made spaces) then ",%.5f" per value, each line ended by "\n".
juce::String bankDataText (const Bank& bank);

// The patch trims as "%.4f" joined by ",".
juce::String bankTrimsText (const Bank& bank);

// Reads bank text back: empty lines skipped, missing values take the parameter defaults, values
// as every reader takes them (patchValue), trims from `trimsText` clamped to 0.01 .. 100 (1.0 when
// missing, empty or NaN). False, leaving `bank` untouched, when the text holds more than
// maxStatePrograms patches; the patches are counted before any is read.
bool readBankDataText (const juce::String& name, const juce::String& dataText, const juce::String& trimsText,
                       Bank& bank);

} // namespace Vorn
