#pragma once

#include "VornAssets.h"

#include <juce_graphics/juce_graphics.h>

namespace AssetTestSupport
{

// The embedded image of a resource name, decoded; a null image when there is none.
inline juce::Image embeddedImage (const char* resourceName)
{
    int size = 0;
    const char* data = VornAssets::getNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// Where a sprite shows anything: for every pixel of one frame, whether any frame has a visible
// pixel there. Indexed [y * width + x].
inline std::vector<bool> visibleInAnyFrame (const juce::Image& sprite, int frames, int width, int height)
{
    std::vector<bool> visible ((size_t) (width * height), false);

    if (! sprite.isValid() || frames < 1)
        return visible;

    const juce::Image::BitmapData pixels (sprite, juce::Image::BitmapData::readOnly);

    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (x < sprite.getWidth() && f * height + y < sprite.getHeight()
                    && pixels.getPixelColour (x, f * height + y).getAlpha() > 0)
                    visible[(size_t) (y * width + x)] = true;

    return visible;
}

} // namespace AssetTestSupport
