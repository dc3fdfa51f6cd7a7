#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's look shared by its parts: the one text colour, the one text font and the sprite
// loader.

namespace Vorn
{

// Colour of every text on the panel: the program name, the rename box and the list controls.
extern const juce::Colour lcdText;

// The panel's text font: Arial bold at `height` pixels. Where the system has no Arial (many Linux
// desktops) the framework's default sans-serif face is used, bold.
juce::Font smallFont (float height);

// The embedded image resource `resourceName`, decoded once through the framework's image cache and
// shared by every caller; a null image when no resource has that name or its data does not decode.
juce::Image loadSprite (const char* resourceName);

} // namespace Vorn
