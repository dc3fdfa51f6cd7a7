// Generator of the panel's images and the factory bank texts in assets/.
//
//   vorn_make_assets images <folder>               draw every image into <folder> as PNG
//   vorn_make_assets factory <source> <folder>     write factory.csv and trims_factory.txt
//   vorn_make_assets screenshot <folder> <file>    the assembled panel from the images in <folder>
//   vorn_make_assets zoom <png> <x> <y> <w> <h> <scale> <file>   a magnified part of an image
//
// Change the look in PanelArt.cpp or the patches in factory_patches.txt, run the generator on
// assets/ and commit the results; the tests check that the committed files are what it makes.

#include "FactorySource.h"
#include "PanelArt.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

int writeImages (const juce::File& folder)
{
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    std::map<juce::String, juce::Image> made;

    for (const auto& spec : VornArt::imageSpecs())
    {
        const auto image = VornArt::renderImage (spec);
        made[spec.resourceName] = image;

        if (! writePng (image, folder.getChildFile (spec.fileName)))
            return fail ("cannot write " + spec.fileName);
    }

    const auto problems = VornArt::checkLegends ([&made] (const juce::String& name)
                                                 { return made.count (name) ? made[name] : juce::Image(); });

    for (const auto& p : problems)
        std::cerr << "layout: " << p << std::endl;

    return problems.isEmpty() ? 0 : 1;
}

int writeFactory (const juce::File& source, const juce::File& folder)
{
    if (! source.existsAsFile())
        return fail ("cannot read " + source.getFullPathName());

    VornArt::FactoryTexts texts;
    juce::String error;

    if (! VornArt::buildFactoryTexts (source.loadFileAsString(), texts, error))
        return fail (source.getFileName() + ": " + error);

    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // Written byte for byte: no line-end translation.
    const auto write = [&folder] (const char* name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        return file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    if (! write ("factory.csv", texts.factoryCsv) || ! write ("trims_factory.txt", texts.trimsText))
        return fail ("cannot write into " + folder.getFullPathName());

    return 0;
}

int writeScreenshot (const juce::File& folder, const juce::File& target)
{
    const auto load = [&folder] (const juce::String& resourceName)
    {
        const auto fileName = resourceName.dropLastCharacters (4) + "." + resourceName.getLastCharacters (3);
        return juce::ImageFileFormat::loadFrom (folder.getChildFile (fileName));
    };

    const auto panel = VornArt::renderPanel (load, "Opened Slowly");
    return writePng (panel, target) ? 0 : fail ("cannot write " + target.getFullPathName());
}

int writeZoom (const juce::StringArray& args, const juce::File& cwd)
{
    const auto image = juce::ImageFileFormat::loadFrom (cwd.getChildFile (args[1]));
    const juce::Rectangle<int> area (args[2].getIntValue(), args[3].getIntValue(), args[4].getIntValue(),
                                     args[5].getIntValue());
    const float scale = juce::jlimit (0.25f, 16.0f, args[6].getFloatValue());

    if (! image.isValid() || area.isEmpty())
        return fail ("cannot read " + args[1] + " or the area is empty");

    juce::Image zoomed (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                        juce::roundToInt ((float) area.getHeight() * scale), true);
    juce::Graphics g (zoomed);
    g.setImageResamplingQuality (scale >= 1.0f ? juce::Graphics::lowResamplingQuality
                                               : juce::Graphics::highResamplingQuality);
    g.drawImage (image.getClippedImage (area.getIntersection (image.getBounds())), zoomed.getBounds().toFloat());
    return writePng (zoomed, cwd.getChildFile (args[7])) ? 0 : fail ("cannot write " + args[7]);
}

} // namespace

int main (int argc, char** argv)
{
    // Set up and shut down the framework as a program does, so its caches and singletons are freed.
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args.size() == 2 && args[0] == "images")
        return writeImages (cwd.getChildFile (args[1]));

    if (args.size() == 3 && args[0] == "factory")
        return writeFactory (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));

    if (args.size() == 3 && args[0] == "screenshot")
        return writeScreenshot (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));

    if (args.size() == 8 && args[0] == "zoom")
        return writeZoom (args, cwd);

    return fail ("usage: vorn_make_assets images <folder> | factory <source> <folder> | screenshot <folder> <file>");
}
