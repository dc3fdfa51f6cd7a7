#pragma once

#include <juce_core/juce_core.h>

// The factory bank's readable source and the two embedded texts made from it.
//
// The source lists the patches in bank order. A patch starts with a line "patch: <name>" and
// then lists only what differs from the parameter defaults, one "<parameter name> = <value>" per
// line, plus an optional "trim = <gain>". Blank lines and lines starting with "#" are ignored.
namespace VornArt
{

struct FactoryTexts
{
    juce::String factoryCsv;  // one line per patch, name then 105 values (%g), each line ended by LF
    juce::String trimsText;   // one trim per patch with three decimals, CR LF between lines
};

constexpr int factoryPatchCount = 128;

// Builds both texts from the source, or returns false with a message naming the faulty line.
bool buildFactoryTexts (const juce::String& source, FactoryTexts& texts, juce::String& error);

} // namespace VornArt
