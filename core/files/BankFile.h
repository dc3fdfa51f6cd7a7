#pragma once

#include <juce_core/juce_core.h>
#include <cstddef>
#include <cstdint>

#include "files/Banks.h"

// The .fxb bank file: an FXB container of the opaque-chunk kind whose chunk is laid out as a
// SynthEdit chunk bank. Parameters are matched between a file and paramDefs by handle (the
// hexadecimal value of the parameter's id), never by position.
namespace Vorn
{
// The six texts a failed read reports, exactly as the user sees them.
namespace BankFileMessages
{
extern const char* const couldNotRead;              // "Could not read the file."
extern const char* const notAChunkBank;             // "This is not a SynthEdit chunk bank."
extern const char* const parameterList;             // "The bank's parameter list is damaged."
extern const char* const programNames;              // "The bank's program names are damaged."
extern const char* const endsEarly;                 // "The bank ends early."
juce::String differentPlugin (int knownParameters); // "This bank is for a different plugin (...)."
} // namespace BankFileMessages

// Bounds that keep a hostile file from asking for unbounded memory or time. A real bank of
// this instrument is about 60 KB with 128 programs.
struct BankFileLimits
{
    static constexpr std::int64_t maxFileBytes = 16 * 1024 * 1024; // larger files are not read
    static constexpr int maxPrograms = 4096;                       // more programs are refused
    static constexpr int maxParameters = 1024;                     // the format's own bound
    static constexpr int minKnownParameters = 52;                  // fewer: another plug-in's bank
};

// The handle of paramDefs row index: its id without the leading "p", read as hexadecimal.
std::uint32_t paramHandle (int index);

// Appends text as a bank string with the short length byte: the marker 0xFF 0xFE 0xFF, the
// number of UTF-16 units L (at most 254), then the units little-endian. Characters above
// U+FFFF are written as surrogate pairs and never split; the text is cut at 254 units.
void writeBankString (juce::OutputStream& out, const juce::String& text);

// Reads a whole bank file. On success fills bank (named after the file without its
// extension) and returns true. On failure returns false, sets message to one of the six
// messages and leaves bank untouched. Never throws.
bool readSynthEditBank (const juce::File& file, Bank& bank, juce::String& message);

// The same reader over bytes already in memory; bankName becomes the bank's name.
bool readSynthEditBankData (const void* data, std::size_t numBytes, const juce::String& bankName, Bank& bank,
                            juce::String& message);

// The complete file image of bank; currentProgram goes into the header as it is.
juce::MemoryBlock writeSynthEditBank (const Bank& bank, int currentProgram);
} // namespace Vorn
