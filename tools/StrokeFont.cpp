/*
 * Turns text into stroked outlines built from a fixed table of line-drawn glyphs. Each character
 * is upper-cased and looked up, and any character missing from the table is drawn as a dash. Its
 * polylines are parsed from the stroke string and scaled from the 6-unit grid to pixels, and the
 * pen then advances by the glyph width plus the letter gap. textWidth and textPath use the same
 * advance rule, so the centring and bounds functions match what drawText strokes.
 */
#include "StrokeFont.h"

#include <map>

namespace VornArt
{
namespace
{

// One letter on a grid 6 units high (0 = top of a capital, 6 = baseline). `strokes` holds
// polylines separated by "|", each a list of "x,y" points; a single point is a dot.
struct Glyph
{
    // Advance in grid units, not counting the gap. Glyphs drawn only on x = 0 ('I', '.', ':') use
    // 0, so only the letter gap separates them from their neighbours.
    float width;
    const char* strokes;
};

const std::map<juce::juce_wchar, Glyph>& glyphs()
{
    // Built on the first call and shared afterwards; a function-local static is initialised once,
    // even with several threads.
    static const std::map<juce::juce_wchar, Glyph> table {
        { ' ', { 2.5f, "" } },
        { 'A', { 4.4f, "0,6 2.2,0 4.4,6|0.8,4 3.6,4" } },
        { 'B', { 4.0f, "0,3 2.8,3 3.7,2.2 3.7,0.8 2.9,0 0,0 0,6 3,6 4,5 4,4 3,3" } },
        { 'C', { 4.0f, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5" } },
        { 'D', { 4.0f, "0,0 0,6 2.4,6 4,4.4 4,1.6 2.4,0 0,0" } },
        { 'E', { 3.6f, "3.6,0 0,0 0,6 3.6,6|0,3 2.8,3" } },
        { 'F', { 3.6f, "3.6,0 0,0 0,6|0,3 2.8,3" } },
        { 'G', { 4.0f, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.3 2.2,3.3" } },
        { 'H', { 4.0f, "0,0 0,6|4,0 4,6|0,3 4,3" } },
        { 'I', { 0.0f, "0,0 0,6" } },
        { 'J', { 3.6f, "3.6,0 3.6,5 2.6,6 1,6 0,5" } },
        { 'K', { 4.0f, "0,0 0,6|4,0 0,3.6|1.4,2.6 4,6" } },
        { 'L', { 3.5f, "0,0 0,6 3.5,6" } },
        { 'M', { 5.0f, "0,6 0,0 2.5,4 5,0 5,6" } },
        { 'N', { 4.0f, "0,6 0,0 4,6 4,0" } },
        { 'O', { 4.2f, "1,0 3.2,0 4.2,1 4.2,5 3.2,6 1,6 0,5 0,1 1,0" } },
        { 'P', { 4.0f, "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2" } },
        { 'Q', { 4.2f, "1,0 3.2,0 4.2,1 4.2,5 3.2,6 1,6 0,5 0,1 1,0|2.6,4.4 4.3,6.1" } },
        { 'R', { 4.0f, "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2|2.2,3.2 4,6" } },
        { 'S', { 4.0f, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5" } },
        { 'T', { 4.0f, "0,0 4,0|2,0 2,6" } },
        { 'U', { 4.0f, "0,0 0,5 1,6 3,6 4,5 4,0" } },
        { 'V', { 4.4f, "0,0 2.2,6 4.4,0" } },
        { 'W', { 5.6f, "0,0 1.4,6 2.8,1.6 4.2,6 5.6,0" } },
        { 'X', { 4.0f, "0,0 4,6|4,0 0,6" } },
        { 'Y', { 4.4f, "0,0 2.2,3.2 4.4,0|2.2,3.2 2.2,6" } },
        { 'Z', { 4.0f, "0,0 4,0 0,6 4,6" } },
        { '0', { 4.0f, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0" } },
        { '1', { 2.0f, "0,1.2 1.6,0 1.6,6" } },
        { '2', { 4.0f, "0,1 1,0 3,0 4,1 4,2.2 0,6 4,6" } },
        { '3', { 4.0f, "0,1 1,0 3,0 4,1 4,2 3,3 1.6,3|3,3 4,4 4,5 3,6 1,6 0,5" } },
        { '4', { 4.0f, "3,6 3,0 0,4.2 4,4.2" } },
        { '5', { 4.0f, "3.8,0 0.2,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5" } },
        { '6', { 4.0f, "3.8,0.8 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3" } },
        { '7', { 4.0f, "0,0 4,0 1.4,6" } },
        { '8', { 4.0f, "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3" } },
        { '9', { 4.0f, "0.2,5.2 1,6 3,6 4,5 4,1 3,0 1,0 0,1 0,2 1,3 4,3" } },
        { '/', { 3.0f, "0,6 3,0" } },
        { '-', { 3.0f, "0,3 3,3" } },
        { '+', { 4.0f, "2,1 2,5|0,3 4,3" } },
        { '.', { 0.0f, "0,6" } },
        { ':', { 0.0f, "0,1.8|0,5.4" } },
        { '>', { 3.0f, "0,1 3,3 0,5" } },
        { '<', { 3.0f, "3,1 0,3 3,5" } },
        { '(', { 1.6f, "1.6,-0.5 0.4,1 0,3 0.4,5 1.6,6.5" } },
        { ')', { 1.6f, "0,-0.5 1.2,1 1.6,3 1.2,5 0,6.5" } },
        { '&', { 4.4f, "4.4,6 1,1.9 1,0.8 1.8,0 2.8,0 3.4,0.8 3.4,1.6 0,4 0,5.2 0.8,6 2.4,6 4.2,3.6" } },
    };
    return table;
}

const Glyph& glyphFor (juce::juce_wchar c)
{
    const auto& table = glyphs();
    // Lower-case input finds its capital here. The table has only upper-case letters, digits and a
    // few signs.
    const auto upper = juce::CharacterFunctions::toUpperCase (c);

    if (const auto it = table.find (upper); it != table.end())
        return it->second;

    // Fallback for any character without a glyph, so unknown text still takes up space and shows a
    // mark.
    return table.at ('-');
}

void addGlyph (juce::Path& path, const Glyph& glyph, float x, float baselineY, float unitX, float unitY)
{
    // An empty stroke string, as for the space, yields no tokens, so nothing is drawn and only the
    // advance applies.
    const auto strokes = juce::StringArray::fromTokens (glyph.strokes, "|", "");

    for (const auto& stroke : strokes)
    {
        const auto points = juce::StringArray::fromTokens (stroke, " ", "");
        bool first = true;

        for (const auto& point : points)
        {
            const float px = x + point.upToFirstOccurrenceOf (",", false, false).getFloatValue() * unitX;
            // Grid y 6 lands on the baseline and y 0 lands capHeight above it. For example, with
            // capHeight 6, widthScale 0.85, x = 10 and baseline 20, the point "2.2,0" maps to
            // (11.87, 14).
            const float py = baselineY + (point.fromFirstOccurrenceOf (",", false, false).getFloatValue() - 6.0f) * unitY;

            if (first)
                path.startNewSubPath (px, py);
            else
                path.lineTo (px, py);

            first = false;
        }

        // A single point makes a subpath with no length. The tiny ellipse gives the round pen
        // something to stroke, so it leaves a dot about the pen's width.
        if (points.size() == 1) // a dot: a tiny ring that the pen fills
        {
            const auto centre = path.getCurrentPosition();
            path.addEllipse (centre.x - 0.1f, centre.y - 0.1f, 0.2f, 0.2f);
        }
    }
}

} // namespace

float textWidth (const juce::String& text, const TextStyle& style)
{
    // unitY is pixels per grid unit, and unitX is the same value condensed by widthScale. The
    // defaults give 1 and 0.85.
    const float unitY = style.capHeight / 6.0f;
    const float unitX = unitY * style.widthScale;
    float width = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        width += (glyphFor (*p).width + style.letterGap) * unitX;

    // Removes the gap after the last letter. For "AB" in the default style: (4.4+1.5)·0.85 +
    // (4.0+1.5)·0.85 − 1.5·0.85 = 8.415. Empty text returns 0 rather than a negative width.
    return text.isEmpty() ? 0.0f : width - style.letterGap * unitX;
}

juce::Path textPath (const juce::String& text, float x, float baselineY, const TextStyle& style)
{
    const float unitY = style.capHeight / 6.0f;
    const float unitX = unitY * style.widthScale;
    juce::Path path;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto& glyph = glyphFor (*p);
        addGlyph (path, glyph, x, baselineY, unitX, unitY);
        // Same per-character advance as textWidth, so the two always agree.
        x += (glyph.width + style.letterGap) * unitX;
    }

    return path;
}

void drawText (juce::Graphics& g, const juce::String& text, float x, float baselineY, const TextStyle& style)
{
    const auto path = textPath (text, x, baselineY, style);
    // Rounded caps make each stroke end, and each dot, round at the pen width.
    g.strokePath (path, juce::PathStrokeType (style.strokeWidth, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void drawTextCentred (juce::Graphics& g, const juce::String& text, float centreX, float centreY,
                      const TextStyle& style)
{
    // Capitals span from capHeight above the baseline down to the baseline, so a baseline half a
    // cap height below centreY centres them vertically.
    drawText (g, text, centreX - textWidth (text, style) * 0.5f, centreY + style.capHeight * 0.5f, style);
}

juce::Rectangle<float> textBoundsCentred (const juce::String& text, float centreX, float centreY,
                                          const TextStyle& style)
{
    const float w = textWidth (text, style);
    // Grown by half the pen because the stroke extends past the path. Strokes that leave the 0–6
    // grid, such as the tail of 'Q' and the parentheses, can still reach beyond this rectangle.
    return juce::Rectangle<float> (centreX - w * 0.5f, centreY - style.capHeight * 0.5f, w, style.capHeight)
        .expanded (style.strokeWidth * 0.5f);
}

} // namespace VornArt
