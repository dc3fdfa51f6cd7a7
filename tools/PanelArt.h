#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The artwork of the panel: every embedded image, drawn with the framework's graphics. The
// sprite sizes and frame counts come from the control table, so a sprite always fits the rows
// that use it.
namespace VornArt
{

struct ImageSpec
{
    juce::String resourceName; // e.g. "Vorn_knob_med_png"
    juce::String fileName;     // e.g. "Vorn_knob_med.png"
    int width;
    int frameHeight;
    int frames;
};

constexpr int panelWidth = 925;
constexpr int panelHeight = 434;

// Every image of the panel: the background, then the sprites in resource-name order.
std::vector<ImageSpec> imageSpecs();

// Draws one image: all frames stacked top to bottom, width x (frames x frameHeight) pixels.
juce::Image renderImage (const ImageSpec& spec);

// The assembled panel as the editor shows it with every parameter at its default: background,
// then every control in table order at its default frame, list texts and the program name.
// `loadImage` returns the decoded image of a resource name (a null image when it has none).
juce::Image renderPanel (const std::function<juce::Image (const juce::String&)>& loadImage,
                         const juce::String& programName);

// Layout problems of the background's legends: a legend outside the panel, over a legend or
// over a visible pixel of any control (in any frame). Empty when the layout is clean.
juce::StringArray checkLegends (const std::function<juce::Image (const juce::String&)>& loadImage);

} // namespace VornArt
