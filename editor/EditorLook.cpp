/*
 * Defines the panel's shared text colour, a bold font whose typeface is picked once per process,
 * and a loader that turns a named embedded resource into a cached image.
 */
#include "EditorLook.h"

#include "VornAssets.h"

namespace Vorn
{

const juce::Colour lcdText{0xFF2A2606};

namespace
{

const juce::String& panelTypefaceName()
{
    // A function-local static, so the system's typeface list is searched only on the first call
    // and later calls reuse the chosen name.
    static const juce::String name = juce::Font::findAllTypefaceNames().contains ("Arial")
                                         ? juce::String ("Arial")
                                         : juce::Font::getDefaultSansSerifFontName();
    return name;
}

} // namespace

juce::Font smallFont (float height)
{
    return juce::Font (panelTypefaceName(), height, juce::Font::bold);
}

juce::Image loadSprite (const char* resourceName)
{
    int size = 0;
    const char* data = VornAssets::getNamedResource (resourceName, size);

    // A missing resource or a non-positive size returns a null image without reaching the cache.
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

} // namespace Vorn
