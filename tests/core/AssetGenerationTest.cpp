/*
 * Runs the asset generator as a child process into a fresh temporary folder and checks what it
 * writes. SetUp creates a uniquely named folder for each test and TearDown deletes it, so no
 * output carries over between tests. runGenerator starts the executable named by VORN_MAKE_ASSETS
 * with a mode and paths, and stores its error text in output so failures can print it. Images are
 * compared pixel by pixel and texts byte for byte against the resources embedded through
 * VornAssets. Further tests check the text format and that malformed sources end with a non-zero
 * exit.
 */
#include "AssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The committed assets are what our generator makes: it is run into a temporary folder and its
// output compared with the embedded copies (images by decoded pixels, texts by bytes).

namespace
{

class AssetGeneration : public ::testing::Test
{
protected:
    // A random UUID in the folder name keeps concurrent or leftover runs apart; the ASSERT stops
    // the test if the folder cannot be made.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("vorn_asset_generation_" + juce::Uuid().toDashedString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Runs the generator with these arguments; its exit code, or -1 when it could not run.
    int runGenerator (const juce::StringArray& arguments)
    {
        // The executable path comes first, then the caller's arguments, e.g. "images" and the
        // folder.
        juce::StringArray command { VORN_MAKE_ASSETS };
        command.addArray (arguments);
        juce::ChildProcess process;

        // Only the standard error stream is captured.
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return -1;

        // Reads until the child closes its output, so this returns before the wait below starts.
        output = process.readAllProcessOutput();

        // A generator still running after 120 seconds is killed and counted as not run.
        if (! process.waitForProcessToFinish (120000))
        {
            process.kill();
            return -1;
        }

        return (int) process.getExitCode();
    }

    juce::File folder;
    juce::String output;
};

// A missing resource gives an empty string, so the comparison fails instead of dereferencing null.
std::string embeddedBytes (const char* resourceName)
{
    int size = 0;
    const char* data = VornAssets::getNamedResource (resourceName, size);
    return data != nullptr ? std::string (data, (size_t) size) : std::string();
}

std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

// Used so the embedded factory text compares equal whatever line ends the checkout gave it.
std::string withoutCarriageReturns (std::string text)
{
    text.erase (std::remove (text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST_F (AssetGeneration, ImagesRegenerateToTheCommittedPixels)
{
    ASSERT_EQ (runGenerator ({ "images", folder.getFullPathName() }), 0) << output;

    int images = 0;

    for (int i = 0; i < VornAssets::namedResourceListSize; ++i)
    {
        const juce::String fileName (VornAssets::originalFilenames[i]);

        // Only the embedded PNG resources are checked; the texts are covered by other tests.
        if (! fileName.endsWith (".png"))
            continue;

        ++images;
        const auto committed = AssetTestSupport::embeddedImage (VornAssets::namedResourceList[i]);
        const auto made = juce::ImageFileFormat::loadFrom (folder.getChildFile (fileName));
        ASSERT_TRUE (committed.isValid() && made.isValid()) << fileName;
        // Equal bounds must hold before the loop, which walks the committed image's size over both
        // images.
        ASSERT_EQ (made.getBounds(), committed.getBounds()) << fileName;

        const juce::Image::BitmapData a (committed, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (made, juce::Image::BitmapData::readOnly);
        int differing = 0;
        juce::Point<int> first;

        // differing++ == 0 is true only at the first mismatch, so first keeps its position while
        // differing counts them all.
        for (int y = 0; y < committed.getHeight(); ++y)
            for (int x = 0; x < committed.getWidth(); ++x)
                if (a.getPixelColour (x, y).getARGB() != b.getPixelColour (x, y).getARGB() && differing++ == 0)
                    first = { x, y };

        EXPECT_EQ (differing, 0) << fileName << ", first at " << first.x << "," << first.y
                                 << ": regenerate the assets with vorn_make_assets and commit them";
    }

    // Both the embedded list and the folder must hold exactly 20 images, so the generator writes
    // none extra and misses none.
    EXPECT_EQ (images, 20);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.png"), 20);
}

TEST_F (AssetGeneration, FactoryTextsRegenerateToTheCommittedBytes)
{
    ASSERT_EQ (runGenerator ({ "factory", VORN_FACTORY_SOURCE, folder.getFullPathName() }), 0) << output;

    // The factory text's line ends follow the platform of the checkout; the trims text is exact.
    EXPECT_EQ (fileBytes (folder.getChildFile ("factory.csv")), withoutCarriageReturns (embeddedBytes ("factory_csv")));
    // The trims text is compared exactly, CR LF included.
    EXPECT_EQ (fileBytes (folder.getChildFile ("trims_factory.txt")), embeddedBytes ("trims_factory_txt"));
}

TEST_F (AssetGeneration, GeneratedTextsHaveTheBankFormat)
{
    ASSERT_EQ (runGenerator ({ "factory", VORN_FACTORY_SOURCE, folder.getFullPathName() }), 0) << output;

    const auto csv = fileBytes (folder.getChildFile ("factory.csv"));
    const auto trims = fileBytes (folder.getChildFile ("trims_factory.txt"));

    // 128 lines, each ended by a line break, each a name and 105 values.
    EXPECT_EQ (std::count (csv.begin(), csv.end(), '\n'), 128);
    // The last byte must be a line break, so no final line is left unterminated.
    ASSERT_FALSE (csv.empty());
    EXPECT_EQ (csv.back(), '\n');
    const auto lines = juce::StringArray::fromLines (juce::String (csv));

    for (int i = 0; i < 128; ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], ",", "");
        // 106 fields are the name plus 105 values; commas are the only delimiter, so a comma
        // inside a name would change the count.
        EXPECT_EQ (fields.size(), 106) << "line " << i + 1;
    }

    // 128 numbers with three decimals, CR LF between them and none after the last.
    const auto trimLines = juce::StringArray::fromTokens (juce::String (trims), "\n", "");
    // Splitting on LF gives 128 pieces only when no line break follows the last number.
    ASSERT_EQ (trimLines.size(), 128);

    for (int i = 0; i < 128; ++i)
    {
        const auto line = trimLines[i];
        // Every line but the last keeps the CR of its CR LF.
        EXPECT_EQ (line.endsWithChar ('\r'), i < 127) << "line " << i + 1;
        // Exactly three digits follow the first decimal point once the CR is trimmed.
        EXPECT_EQ (line.trimCharactersAtEnd ("\r").fromFirstOccurrenceOf (".", false, false).length(), 3);
    }
}

TEST_F (AssetGeneration, FaultySourcesAreRefused)
{
    // Each text is written in turn to the same file and given to the generator as its source.
    const auto source = folder.getChildFile ("source.txt");
    const char* const faulty[] = {
        "patch: Only one\n",                                  // not 128 patches
        "Volume = 3\n",                                       // a value before any patch
        "patch: A\nNo Such Parameter = 1\n",                  // unknown parameter
        "patch: A\nVolume = loud\n",                          // not a number
        "patch: A,B\n",                                       // comma in a name
    };

    for (const char* text : faulty)
    {
        ASSERT_TRUE (source.replaceWithText (text));
        // Each faulty source must end with a non-zero exit code; -1 for a run that could not start
        // also passes.
        EXPECT_NE (runGenerator ({ "factory", source.getFullPathName(), folder.getFullPathName() }), 0) << text;
    }

    // The folder is fresh for this test, so this shows that no refused run wrote the factory text.
    EXPECT_FALSE (folder.getChildFile ("factory.csv").exists());
}

} // namespace
