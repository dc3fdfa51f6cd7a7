#pragma once

#include "Banks.h"

#include <juce_core/juce_core.h>

// Helpers shared by the saved state and the single-patch files: reading numbers from text so that
// no non-finite value reaches a parameter or a trim, and the bank text the saved state carries.

namespace Vorn
{

// The first four bytes of a saved state, "VC2!" read as a little-endian number.
constexpr juce::uint32 stateMagic = 0x21324356;

// Most programs a restored bank may hold; a state with more is refused as unreadable.
constexpr int maxStatePrograms = 4096;

// A number as the framework reads it from text, narrowed to single precision, or `fallback`
// when that is not finite ("nan", "inf" or a magnitude beyond the float range).
float finiteNumberOr (const juce::var& value, float fallback);
float finiteOr (float value, float fallback) noexcept;

// An integer as the framework reads it from text (leading whitespace, an optional "-", then
// leading digits; 0 when there are none), saturated to the int range instead of wrapping.
int readIntText (const juce::String& text) noexcept;

// The bank as state text: one line per patch, the name (commas and control characters made
// spaces) then ",%.5f" per value, each line ended by "\n".
juce::String bankDataText (const Bank& bank);

// The patch trims as "%.4f" joined by ",".
juce::String bankTrimsText (const Bank& bank);

// Reads bank text back: empty lines skipped, missing values take the parameter defaults and
// non-finite ones too, trims from `trimsText` clamped to 0.01 .. 100 (1.0 when missing, empty
// or non-finite). False, leaving `bank` untouched, when the text holds more than
// maxStatePrograms patches.
bool readBankDataText (const juce::String& name, const juce::String& dataText, const juce::String& trimsText,
                       Bank& bank);

} // namespace Vorn
