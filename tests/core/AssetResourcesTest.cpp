/*
 * Checks the embedded asset table against the asset files on disk and against the control table.
 * It covers the names, their byte order and their link to file names; lookups returning data with
 * a zero byte after it, or null and zero for unknown names; the line ends of the two text assets;
 * and PNG headers and sprite sizes. The lookup is expected to match on a 31-multiplier hash of the
 * name alone, so a different name with the same hash reaches the same resource. Images are decoded
 * through AssetTestSupport::embeddedImage and compared with the rows of Vorn::controlDefs.
 */
#include "AssetTestSupport.h"
#include "ControlTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// The 22 resources in byte-wise order of their names.
const char* const expectedNames[] = {
    "Vorn_CopyPatch_png",   "Vorn_FXRoute_png",       "Vorn_LFORateSwitch_png", "Vorn_LFORouteSwitch_png",
    "Vorn_LoadBank_png",    "Vorn_LoadPatch_png",     "Vorn_NextPatch_png",     "Vorn_OscRouteSwitch_png",
    "Vorn_PrevPatch_png",   "Vorn_RedSlider_png",     "Vorn_SaveBank_png",      "Vorn_SavePatch_png",
    "Vorn_background_png",  "Vorn_button_sm_png",     "Vorn_hslider_med_png",   "Vorn_knob_Micro_png",
    "Vorn_knob_med_png",    "Vorn_knob_sm_png",       "Vorn_vslider_med_png",   "Zemlo_EditPatch_png",
    "factory_csv",          "trims_factory_txt",
};

// The lookup's hash, written out independently: h = 31 h + b over the name's bytes.
uint32_t hashOf (const char* name)
{
    // Unsigned arithmetic wraps modulo 2^32, so long names overflow without undefined behaviour.
    uint32_t h = 0;

    // Each byte is sign-extended through signed char, so bytes above 0x7F add a negative amount;
    // plain ASCII names are unaffected.
    for (; *name != 0; ++name)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *name;

    return h;
}

TEST (AssetResources, NamesFileNamesAndTheirOrder)
{
    // An ASSERT rather than an EXPECT, so a different count stops the test before the loop indexes
    // 22 entries of both arrays.
    ASSERT_EQ (VornAssets::namedResourceListSize, 22);

    for (int i = 0; i < 22; ++i)
    {
        EXPECT_STREQ (VornAssets::namedResourceList[i], expectedNames[i]);

        // A resource name is its file name with the "." turned into "_".
        juce::String fileName (VornAssets::originalFilenames[i]);
        // replaceCharacter replaces every dot, e.g. "trims_factory.txt" becomes
        // "trims_factory_txt".
        EXPECT_EQ (fileName.replaceCharacter ('.', '_'), VornAssets::namedResourceList[i]);

        if (i > 0)
        {
            // strcmp orders by byte value, so upper case sorts before lower case:
            // "Vorn_SavePatch_png" precedes "Vorn_background_png" because 'S' is 0x53 and 'b' is
            // 0x62. A strict less-than also rules out duplicate names.
            EXPECT_LT (std::strcmp (VornAssets::namedResourceList[i - 1], VornAssets::namedResourceList[i]), 0);
        }
    }
}

TEST (AssetResources, EveryResourceIsFoundWithItsSizeAndAZeroAfterIt)
{
    for (int i = 0; i < VornAssets::namedResourceListSize; ++i)
    {
        // Starting at -1 means a lookup that never writes the size fails the EXPECT_GT below.
        int size = -1;
        const char* data = VornAssets::getNamedResource (VornAssets::namedResourceList[i], size);
        ASSERT_NE (data, nullptr) << VornAssets::namedResourceList[i];
        EXPECT_GT (size, 0);
        // Reads one byte past the resource's size; it must be zero so the data can also be used as
        // a zero-terminated string.
        EXPECT_EQ (data[size], 0) << VornAssets::namedResourceList[i];
    }

    int size = -1;
    // Expects the very array pointer back, not merely equal bytes.
    EXPECT_EQ (VornAssets::getNamedResource ("factory_csv", size), VornAssets::factory_csv);
    EXPECT_EQ (size, VornAssets::factory_csvSize);
    EXPECT_EQ (VornAssets::factory_csv[VornAssets::factory_csvSize], 0);
}

// Loads the committed file from VORN_ASSETS_FOLDER; a missing file gives an empty string, which
// the caller's ASSERT_FALSE on empty catches.
std::string committedBytes (const char* fileName)
{
    juce::MemoryBlock block;
    juce::File (VORN_ASSETS_FOLDER).getChildFile (fileName).loadFileAsData (block);
    return block.toString().toStdString();
}

std::string embeddedBytes (const char* resourceName)
{
    int size = 0;
    const char* data = VornAssets::getNamedResource (resourceName, size);
    // The size becomes an explicit length, so zero bytes inside the resource are kept; an unknown
    // name gives an empty string.
    return data != nullptr ? std::string (data, (size_t)size) : std::string();
}

TEST (AssetResources, FactoryTextEndsItsLinesAsThePlatformDoesAndTrimsTextIsAsCommitted)
{
    // The committed factory text has LF line ends, the last line included; Windows builds carry
    // it with CR LF and every other build as it is.
    const auto committed = committedBytes ("factory.csv");
    ASSERT_FALSE (committed.empty());
    // The committed copy must be pure LF, so any CR in the embedded text can only come from the
    // platform conversion.
    ASSERT_EQ (committed.find ('\r'), std::string::npos);
    ASSERT_EQ (committed.back(), '\n');

#if JUCE_WINDOWS
    const std::string lineEnd = "\r\n";
#else
    const std::string lineEnd = "\n";
#endif

    std::string expected;

    // Every LF becomes the platform's line end, e.g. "a\nb\n" turns into "a\r\nb\r\n" on Windows.
    for (const char c : committed)
        expected += c == '\n' ? lineEnd : std::string (1, c);

    const auto embedded = embeddedBytes ("factory_csv");
    EXPECT_EQ (embedded.size(), expected.size());
    EXPECT_TRUE (embedded == expected) << "not the committed text with " << (lineEnd.size() == 2 ? "CR LF" : "LF")
                                       << " line ends";

    // 128 lines, each ended by the platform's line end: no LF without its CR on Windows, no CR elsewhere.
    int lines = 0;

    // Each search resumes just past the previous match, so matches never overlap and only whole
    // line ends are counted.
    for (size_t at = embedded.find (lineEnd); at != std::string::npos;
         at = embedded.find (lineEnd, at + lineEnd.size()))
        ++lines;

    EXPECT_EQ (lines, 128);
    // Counting LF and CR separately catches a bare LF or bare CR that the whole-line-end count
    // would miss: 128 pairs with 128 of each leaves none unpaired.
    EXPECT_EQ (std::count (embedded.begin(), embedded.end(), '\n'), 128);
    EXPECT_EQ (std::count (embedded.begin(), embedded.end(), '\r'), lineEnd.size() == 2 ? 128 : 0);

    // The trims text is the same everywhere: 128 numbers separated by CR LF, no line end after the last.
    const auto trims = embeddedBytes ("trims_factory_txt");
    // Unlike the factory text, the trims text must match the committed file byte for byte on every
    // platform.
    EXPECT_TRUE (trims == committedBytes ("trims_factory.txt"));
    ASSERT_FALSE (trims.empty());
    // 128 numbers need 127 separators; with no "\n\r" and no trailing LF, every LF is part of a CR
    // LF between two numbers.
    EXPECT_EQ (std::count (trims.begin(), trims.end(), '\n'), 127);
    EXPECT_EQ (std::count (trims.begin(), trims.end(), '\r'), 127);
    EXPECT_EQ (trims.find ("\n\r"), std::string::npos);
    EXPECT_NE (trims.back(), '\n');
}

TEST (AssetResources, UnknownNamesGiveNullAndZero)
{
    for (const char* name : { "FACTORY_CSV", "Factory_csv", "vorn_background_png", "factory.csv", "", "factory_csv " })
    {
        // Preset to 123 so that the reset to 0 on a failed lookup is visible.
        int size = 123;
        EXPECT_EQ (VornAssets::getNamedResource (name, size), nullptr) << "\"" << name << "\"";
        EXPECT_EQ (size, 0);
    }

    int size = 123;
    // A null name must also give null and a size of zero.
    EXPECT_EQ (VornAssets::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (AssetResources, LookupGoesByHashAlone)
{
    // Raising one byte by 1 and lowering the next by 31 keeps 31 h + b: a different name, the same hash.
    const char* twin = "gBctory_csv";
    ASSERT_EQ (hashOf (twin), hashOf ("factory_csv"));

    int size = 0;
    // The twin reaches factory_csv, so getNamedResource does not compare the name itself.
    EXPECT_EQ (VornAssets::getNamedResource (twin, size), VornAssets::factory_csv);
    EXPECT_EQ (size, VornAssets::factory_csvSize);
}

TEST (AssetResources, OriginalFilenameLookup)
{
    EXPECT_STREQ (VornAssets::getNamedResourceOriginalFilename ("trims_factory_txt"), "trims_factory.txt");
    EXPECT_STREQ (VornAssets::getNamedResourceOriginalFilename ("Vorn_knob_med_png"), "Vorn_knob_med.png");
    // Unlike getNamedResource, this lookup gives null for the same-hash twin, so it must match
    // more than the hash.
    EXPECT_EQ (VornAssets::getNamedResourceOriginalFilename ("gBctory_csv"), nullptr);
    EXPECT_EQ (VornAssets::getNamedResourceOriginalFilename ("Trims_factory_txt"), nullptr);
    EXPECT_EQ (VornAssets::getNamedResourceOriginalFilename (""), nullptr);
    EXPECT_EQ (VornAssets::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (AssetResources, ImagesAreEightBitRgbaPngs)
{
    for (int i = 0; i < VornAssets::namedResourceListSize; ++i)
    {
        const juce::String name (VornAssets::namedResourceList[i]);

        if (! name.endsWith ("_png"))
            continue;

        int size = 0;
        const auto* bytes = (const unsigned char*) VornAssets::getNamedResource (name.toRawUTF8(), size);
        // The signature, the IHDR chunk's length and type, its 13 data bytes and its CRC take 8 +
        // 8 + 13 + 4 = 33 bytes, so every byte read below is inside the resource.
        ASSERT_GT (size, 33) << name;

        // Signature, then the header chunk: width, height, bit depth 8, colour type 6 (RGBA).
        const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        EXPECT_EQ (std::memcmp (bytes, signature, 8), 0) << name;
        // After the 8-byte signature comes a 4-byte chunk length, so the chunk type sits at 12 and
        // its data at 16: width at 16–19, height at 20–23, bit depth at 24 and colour type at 25.
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0) << name;
        EXPECT_EQ (bytes[24], 8) << name;
        EXPECT_EQ (bytes[25], 6) << name;
    }
}

TEST (AssetResources, BackgroundIsThePanelSize)
{
    const auto background = AssetTestSupport::embeddedImage ("Vorn_background_png");
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getWidth(), 925);
    EXPECT_EQ (background.getHeight(), 434);
}

TEST (AssetResources, EverySpriteIsWidthByFramesTimesHeightOfItsRows)
{
    // Every image that the control table names, with the size that each of its rows implies.
    int images = 0;

    for (int i = 0; i < VornAssets::namedResourceListSize; ++i)
    {
        const juce::String name (VornAssets::namedResourceList[i]);

        // The background is left out because no control row names it; of the 20 PNG resources,
        // that leaves the 19 counted at the end.
        if (! name.endsWith ("_png") || name == "Vorn_background_png")
            continue;

        const auto sprite = AssetTestSupport::embeddedImage (name.toRawUTF8());
        ASSERT_TRUE (sprite.isValid()) << name;
        int rows = 0;

        for (const auto& c : Vorn::controlDefs)
        {
            // Several control rows may share one image, and each of them must agree with the
            // sprite's size.
            if (name != c.image)
                continue;

            ++rows;
            EXPECT_EQ (sprite.getWidth(), c.width) << name;
            // Frames are stacked vertically: a row with 10 frames of height 40 needs a
            // 400-pixel-high image.
            EXPECT_EQ (sprite.getHeight(), c.frames * c.height) << name;
        }

        // An image that no control row names fails here, so unused images are caught.
        EXPECT_GT (rows, 0) << name << " is used by no control";
        ++images;
    }

    EXPECT_EQ (images, 19);
}

} // namespace
