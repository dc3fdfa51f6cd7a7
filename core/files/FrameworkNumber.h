#pragma once

#include <juce_core/juce_core.h>

namespace Vorn
{

// The number the framework's String::getDoubleValue reads from this zero-terminated UTF-8 text,
// for any text. The framework gathers an exponent's digits in an int without a bound, which
// overflows (undefined behaviour) on an exponent of ten or more digits; such an exponent is read
// here as 999999999, which gives the same infinity or zero the exact exponent stands for.
double readFrameworkNumber (const char* text) noexcept;

// The same for a value read from a document: text as above, anything else as the framework
// converts it.
double readFrameworkNumber (const juce::var& value) noexcept;

} // namespace Vorn
