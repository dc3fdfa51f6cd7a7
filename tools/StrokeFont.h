#pragma once

#include <juce_graphics/juce_graphics.h>

// Panel lettering drawn as strokes, like engraved front-panel legends. The letters are our own
// line drawings (upper case, digits and a few signs), so the generated images look the same on
// every machine whatever fonts are installed.
namespace VornArt
{

struct TextStyle
{
    float capHeight = 6.0f;    // height of a capital letter, in pixels
    float strokeWidth = 1.0f;  // width of the pen
    float widthScale = 0.85f;  // horizontal scale of the letter shapes (below 1 is condensed)
    float letterGap = 1.5f;    // space between letters, in letter-grid units (a capital is 6 units high)
};

// Width in pixels of `text` set in `style` (lower-case letters are set as capitals).
float textWidth (const juce::String& text, const TextStyle& style);

// The outline to stroke for `text`, its left end at x and its baseline at y.
juce::Path textPath (const juce::String& text, float x, float baselineY, const TextStyle& style);

// Draws `text` with its left end at x and its baseline at baselineY.
void drawText (juce::Graphics& g, const juce::String& text, float x, float baselineY, const TextStyle& style);

// Draws `text` centred horizontally on centreX, capitals centred vertically on centreY.
void drawTextCentred (juce::Graphics& g, const juce::String& text, float centreX, float centreY,
                      const TextStyle& style);

// The rectangle that drawTextCentred covers, pen width included.
juce::Rectangle<float> textBoundsCentred (const juce::String& text, float centreX, float centreY,
                                          const TextStyle& style);

} // namespace VornArt
