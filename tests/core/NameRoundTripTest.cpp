#include "processor/BankImportExport.h"
#include "FileTestSupport.h"
#include "StateTestSupport.h"

// Program names with tabs, control characters and other unusual characters come back unchanged
// from a bank file and a patch file, line breaks included; only the saved state's bank text, which
// is split into lines and fields, makes line breaks (and commas) spaces.

using namespace StateTest;

namespace
{

juce::StringArray unusualNames()
{
    const auto with = [] (const char* a, juce::juce_wchar c, const char* b)
    { return juce::String (a) + juce::String::charToString (c) + b; };
    return {"Tab\tStop",
            with ("Ctrl", 0x01, "A"),
            with ("Bell", 0x85, "Tone"),
            with ("Del", 0x7f, "x"),
            with ("L", 0x2028, "S"),
            "Quote \" & <x> 'y'",
            with ("Key", 0x1F3B9, "s"),
            "Two\r\nLines"};
}

} // namespace

TEST (NameRoundTrip, ABankFileKeepsEveryCharacterOfAName)
{
    TempFolder scratch;
    const auto names = unusualNames();
    VornProcessor source;
    for (int i = 0; i < names.size(); ++i)
        source.changeProgramName (i, names[i]);
    const auto file = scratch.dir.getChildFile ("Names.fxb");
    ASSERT_TRUE (source.saveBankFile (file));

    VornProcessor target;
    juce::String message;
    ASSERT_TRUE (target.loadBankFile (file, message)) << message;
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (target.getProgramName (i), names[i]) << i;
}

TEST (NameRoundTrip, APatchFileKeepsEveryCharacterOfAName)
{
    TempFolder scratch;
    for (const auto& name : unusualNames())
    {
        VornProcessor source;
        source.changeProgramName (source.getCurrentProgram(), name);
        const auto file = scratch.dir.getChildFile ("Name.vornpatch");
        ASSERT_TRUE (source.savePatchFile (file));

        VornProcessor target;
        ASSERT_TRUE (target.loadPatchFile (file));
        EXPECT_EQ (target.getProgramName (target.getCurrentProgram()), name);
    }
}
