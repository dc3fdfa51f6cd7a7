#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// Patches, banks and the factory bank built into every deliverable.

namespace Vorn
{

// One sound: a name, one value per parameter in paramDefs order (each in its parameter's own
// units, never normalised) and an output gain applied after the volume. Every patch the system
// builds holds exactly numParams values.
struct Patch
{
    juce::String name;
    std::vector<float> values;
    float trim = 1.0f;
};

// A named list of patches: the host's programs, program 0 first.
struct Bank
{
    juce::String name;
    std::vector<Patch> patches;
};

// Name of the one factory bank.
extern const char* const factoryBankName; // "Vorn (built in)"

// The list of factory banks: exactly one, the factory bank, at index 0. Built from the embedded
// texts on the first call (safely against concurrent first calls); read-only afterwards.
const std::vector<Bank>& factoryBanks();

// Reads a bank the way the factory bank is read from its two embedded texts: one patch per line
// of the factory text that holds more than whitespace ("name,value,value,..."; missing values
// take the parameter defaults, unreadable ones read 0), and the trim of the i-th such line from
// line i of the trims text when that line is not empty. A null trims pointer means no trims text.
Bank readBankTexts (const juce::String& bankName, const void* factoryText, size_t factorySize,
                    const void* trimsText, size_t trimsSize);

// A number read from text as the bank texts are read (leading whitespace skipped, as much as
// forms a number, 0 when none), narrowed to single precision; magnitudes beyond the float range
// become infinities.
float readBankNumber (const juce::String& text) noexcept;

} // namespace Vorn
