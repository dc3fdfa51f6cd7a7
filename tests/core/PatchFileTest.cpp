/*
 * Tests VornProcessor's patch files. savePatchFile writes an XML declaration, CRLF line breaks and
 * one PARAM per parameter under a "Vorn" root that carries the program name. loadPatchFile
 * restores the values and the name into the current program without touching that program's stored
 * patch. A table of load cases edits a saved file's text or writes one from scratch, and states
 * whether the load must be accepted and what must change. Rejected loads, unreadable paths and
 * document type declarations must leave the processor as it was. Failed saves must leave no stray
 * file and must keep any old one.
 */
#include "FileTestSupport.h"
#include "StateTestSupport.h"

#include <functional>

using namespace Vorn;
using namespace StateTest;

namespace
{

const Bank& factory()
{
    // Programs 3 and 6 used below are read from this first factory bank.
    return factoryBanks().front();
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    // Replaces only the first match. A missing fragment counts as a test failure and the text is
    // returned unchanged, so a case fails loudly when the saved format no longer contains what it
    // edits.
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

std::string idOf (const char* name)
{
    return paramDefs[row (name)].id;
}

// A folder of its own for each test, removed afterwards.
struct PatchFiles : ::testing::Test
{
    // Each test gets its own temporary folder, so counts of entries see only that test's files.
    TempFolder scratch { "vorn_patches" };
    const juce::File folder = scratch.dir;

    juce::File write (const juce::String& name, const std::string& bytes)
    {
        auto file = folder.getChildFile (name);
        // Writes the bytes unchanged, so a test can place a byte order mark, bad XML or an empty
        // file.
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    static std::string read (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString().toStdString();
    }

    juce::Array<juce::File> entries() const
    {
        // Not recursive, and counts folders as well as files, so a leftover temporary file raises
        // the count.
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    }

    // A patch file saved from program 6 with two knobs turned, named "Saved Sound".
    std::string savedText()
    {
        // Program 6 with two values changed and renamed. The source file is deleted after reading,
        // so the folder holds only what the test writes next.
        VornProcessor source;
        source.setCurrentProgram (6);
        source.changeProgramName (6, "Saved Sound");
        setValue (source, row ("Osc 1 Level"), 2.75f);
        setValue (source, row ("Filter 2 Cutoff"), 8.5f);
        const auto file = folder.getChildFile ("source.vornpatch");
        EXPECT_TRUE (source.savePatchFile (file));
        const auto text = read (file);
        file.deleteFile();
        return text;
    }
};

} // namespace

TEST_F (PatchFiles, WrittenFormatIsDeclarationCrLfAndOneParamPerParameterWithTheProgramName)
{
    VornProcessor p;
    p.setCurrentProgram (6);
    setValue (p, row ("Osc 1 Level"), 2.75f);
    const auto file = folder.getChildFile ("Warm Pad.vornpatch");
    ASSERT_TRUE (p.savePatchFile (file));
    // One entry means the save left nothing beside the target.
    EXPECT_EQ (entries().size(), 1); // no temporary file left beside it

    const auto text = read (file);
    // rfind from position 0 checks that the text starts with the declaration.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_EQ (text.find ("<!DOCTYPE"), std::string::npos);
    size_t lines = 0;
    // Every LF must follow a CR; a line count above numParams fits one PARAM per line.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
        {
            ++lines;
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "a line break without CR at " << i;
        }
    EXPECT_GT (lines, (size_t)numParams);

    const auto root = juce::parseXML (juce::String (text));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Vorn");
    // The root carries the program's name, not the file name "Warm Pad".
    EXPECT_EQ (root->getStringAttribute ("name"), factory().patches[6].name); // not the file name
    EXPECT_EQ (root->getNumChildElements(), numParams);
    for (int k = 0; k < numParams; ++k)
    {
        const auto* child = root->getChildByAttribute ("id", paramDefs[k].id);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getTagName(), "PARAM");
        // The written text must read back to exactly the processor's float.
        EXPECT_EQ ((float)child->getDoubleAttribute ("value"), value (p, k)) << paramDefs[k].name;
    }
}

TEST_F (PatchFiles, SavedAndLoadedRestoresEveryValueAndTheNameButNotTheStoredPatch)
{
    VornProcessor source;
    source.setCurrentProgram (6);
    setValue (source, row ("Osc 1 Level"), 2.75f);
    const auto file = folder.getChildFile ("x.vornpatch");
    ASSERT_TRUE (source.savePatchFile (file));

    VornProcessor p;
    // Loading into program 3 keeps the current program, the trim and the bank. Only the rename to
    // program 6's name marks the bank edited.
    p.setCurrentProgram (3);
    const auto trim = p.getCurrentTrim();
    ASSERT_TRUE (p.loadPatchFile (file));
    EXPECT_EQ (values (p), values (source));
    EXPECT_EQ (p.getProgramName (3), factory().patches[6].name);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (p.getCurrentTrim(), trim);
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_TRUE (p.isBankEdited()); // through the rename

    // The stored values of program 3 are still the factory ones.
    p.setCurrentProgram (4);
    p.setCurrentProgram (3);
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (value (p, k), snapped (p, k, factory().patches[3].values[(size_t)k])) << paramDefs[k].name;
}

//==============================================================================
// Loading files of every kind

struct LoadCase
{
    const char* name;
    // Builds the file's text from the saved text, which most cases edit and some ignore.
    std::function<std::string (const std::string& saved)> text; // from a saved file's text
    bool accepted;
    std::function<void (VornProcessor&, const std::vector<float>& before)> check;
};

class PatchLoadCases : public PatchFiles, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P (PatchLoadCases, FollowTheRules)
{
    // Every case uses this file name, so a file without a name attribute falls back to the stem
    // "Stem Name".
    const auto file = write ("Stem Name.vornpatch", GetParam().text (savedText()));

    VornProcessor p;
    p.setCurrentProgram (2);
    const auto before = values (p);
    // Taken before the load, so a rejected case can show that nothing changed.
    const Fingerprint unchanged (p);

    EXPECT_EQ (p.loadPatchFile (file), GetParam().accepted);
    if (!GetParam().accepted)
    {
        EXPECT_TRUE (Fingerprint (p) == unchanged);
        return;
    }

    EXPECT_EQ (p.getCurrentProgram(), 2);
    // An accepted load never leaves a non-finite value.
    for (float v : values (p))
        EXPECT_TRUE (std::isfinite (v));
    if (GetParam().check)
        GetParam().check (p, before);
}

namespace
{

// Only these PARAMs, with these attribute texts, on a root named "Few".
std::string withParams (const std::string& params)
{
    // A CRLF declaration and a root named "Few" holding only the given PARAMs.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Vorn name=\"Few\">" + params + "</Vorn>\r\n";
}

std::string param (const char* name, const std::string& value)
{
    return "<PARAM id=\"" + idOf (name) + "\" value=\"" + value + "\"/>";
}

// Every row keeps its value from before except the named ones, which must hold their values
// snapped to the parameter's steps.
void expectOnly (VornProcessor& p, const std::vector<float>& before,
                 std::initializer_list<std::pair<const char*, float>> set)
{
    std::vector<float> expected = before;
    for (const auto& [name, v] : set)
        expected[(size_t)row (name)] = snapped (p, row (name), v);
    EXPECT_EQ (values (p), expected);
}

// depth opening <x> tags followed by as many closing ones, inside a valid root.
std::string nested (int depth)
{
    std::string inner;
    for (int i = 0; i < depth; ++i)
        inner += "<x>";
    for (int i = 0; i < depth; ++i)
        inner += "</x>";
    return withParams (inner);
}

} // namespace

// Each case is named by its own name field. A capitalised root and a byte order mark are accepted,
// and a name over 32 characters keeps its first 32. The size cap lies between the two large
// comments: 1,048,576 x's plus the saved text is rejected, while 1,000,000 x's plus a file of a
// few kilobytes stays under 1,048,576 and loads.
INSTANTIATE_TEST_SUITE_P (
    Table, PatchLoadCases,
    ::testing::Values (
        LoadCase{"AsSaved", [] (const std::string& s) { return s; }, true,
                 [] (VornProcessor& p, const std::vector<float>&)
                 {
                     // A file loaded as saved renames program 2 and sets the changed knob, snapped
                     // like any other value.
                     EXPECT_EQ (p.getProgramName (2), "Saved Sound");
                     EXPECT_EQ (value (p, row ("Osc 1 Level")), snapped (p, row ("Osc 1 Level"), 2.75f));
                 }},
        LoadCase{"RootInCapitals",
                 [] (const std::string& s) { return replaced (replaced (s, "<Vorn", "<VORN"), "</Vorn>", "</VORN>"); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>&) { EXPECT_EQ (p.getProgramName (2), "Saved Sound"); }},
        LoadCase{"WithAByteOrderMark", [] (const std::string& s) { return "\xef\xbb\xbf" + s; }, true, {}},
        LoadCase{"WrongRoot",
                 [] (const std::string& s)
                 { return replaced (replaced (s, "<Vorn", "<Other"), "</Vorn>", "</Other>"); },
                 false,
                 {}},
        LoadCase{"NotXml", [] (const std::string&) { return std::string ("Osc 1 Level = 3\n"); }, false, {}},
        LoadCase{"Empty", [] (const std::string&) { return std::string(); }, false, {}},
        LoadCase{"NameMissing", [] (const std::string& s) { return replaced (s, "name=\"Saved Sound\"", ""); }, true,
                 [] (VornProcessor& p, const std::vector<float>&) { EXPECT_EQ (p.getProgramName (2), "Stem Name"); }},
        LoadCase{"NameEmpty", [] (const std::string& s) { return replaced (s, "name=\"Saved Sound\"", "name=\"\""); },
                 true, [] (VornProcessor& p, const std::vector<float>&) { EXPECT_EQ (p.getProgramName (2), ""); }},
        LoadCase{"NameLong",
                 [] (const std::string& s)
                 { return replaced (s, "Saved Sound", "0123456789abcdefghijABCDEFGHIJ_-+*0123"); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>&)
                 { EXPECT_EQ (p.getProgramName (2), "0123456789abcdefghijABCDEFGHIJ_-"); }},
        LoadCase{"SomeParams",
                 [] (const std::string&)
                 { return withParams (param ("Osc 1 Level", "3.5") + param ("Glide", "1.25")); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before)
                 {
                     // Only the listed rows change; every other row keeps the value it had before.
                     expectOnly (p, before, {{"Osc 1 Level", 3.5f}, {"Glide", 1.25f}});
                     EXPECT_EQ (p.getProgramName (2), "Few");
                 }},
        LoadCase{"ParamWithoutValue",
                 [] (const std::string&) { return withParams ("<PARAM id=\"" + idOf ("LFO 1 Rate") + "\"/>"); }, true,
                 [] (VornProcessor& p, const std::vector<float>& before) {
                     // A PARAM without a value attribute still sets its row; the test expects -1
                     // here.
                     expectOnly (p, before, {{"LFO 1 Rate", -1.0f}});
                 }},
        LoadCase{"ValueNotANumber", [] (const std::string&) { return withParams (param ("Osc 1 Level", "loud")); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before) {
                     // A value that is not a number reads as 0.
                     expectOnly (p, before, {{"Osc 1 Level", 0.0f}});
                 }},
        LoadCase{"ValueOverTheMaximum", [] (const std::string&) { return withParams (param ("Osc 1 Level", "25")); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before) {
                     // 25 lies above Osc 1 Level's range and is clamped to its top, 10.
                     expectOnly (p, before, {{"Osc 1 Level", 10.0f}});
                 }},
        LoadCase{"ChoiceRounded", [] (const std::string&) { return withParams (param ("Env 1 Destination", "2.6")); },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before)
                 {
                     // A choice value of 2.6 rounds to the whole step 3.
                     expectOnly (p, before, {{"Env 1 Destination", 3.0f}});
                     EXPECT_EQ (value (p, row ("Env 1 Destination")), 3.0f);
                 }},
        LoadCase{"LowerCaseHexIdMatchesNothing",
                 [] (const std::string&)
                 {
                     // Ids are matched as exact text, so lower-case hex finds no row. The load is
                     // still accepted and changes nothing.
                     return withParams ("<PARAM id=\"" +
                                        juce::String (idOf ("Osc 1 Level")).toLowerCase().toStdString() +
                                        "\" value=\"1\"/>");
                 },
                 true, [] (VornProcessor& p, const std::vector<float>& before) { expectOnly (p, before, {}); }},
        LoadCase{"FirstOfDuplicateIdsWinsWhateverItsTag",
                 [] (const std::string&) {
                     // Only the id decides the row, not the tag, and the first element with that
                     // id wins: 2, not 8.
                     return withParams ("<Other id=\"" + idOf ("Osc 1 Level") + "\" value=\"2\"/>" +
                                        param ("Osc 1 Level", "8"));
                 },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before) {
                     expectOnly (p, before, {{"Osc 1 Level", 2.0f}});
                 }},
        LoadCase{"NanReadsAsTheDefaultAndInfinitiesAsTheNearerEnd",
                 [] (const std::string&)
                 {
                     // "1e39" is too large for a float, so it reads like +inf and gives the
                     // maximum.
                     return withParams (param ("Osc 1 Level", "nan") + param ("Glide", "inf") +
                                        param ("LFO 1 Rate", "-inf") + param ("Osc 2 Level", "1e39"));
                 },
                 true,
                 [] (VornProcessor& p, const std::vector<float>& before)
                 {
                     expectOnly (p, before,
                                 {{"Osc 1 Level", paramDefs[row ("Osc 1 Level")].defaultValue},
                                  {"Glide", paramDefs[row ("Glide")].maxValue},
                                  {"LFO 1 Rate", paramDefs[row ("LFO 1 Rate")].minValue},
                                  {"Osc 2 Level", paramDefs[row ("Osc 2 Level")].maxValue}});
                 }},
        LoadCase{"DocumentTypeNamingDevZero",
                 [] (const std::string&)
                 {
                     // Any document type declaration makes the load fail, even one that is never
                     // used.
                     return std::string ("<?xml version=\"1.0\"?>\n<!DOCTYPE Vorn SYSTEM \"/dev/zero\">\n"
                                         "<Vorn name=\"&zero;\">") +
                            param ("Osc 1 Level", "1") + "</Vorn>";
                 },
                 false,
                 {}},
        LoadCase{"SelfReferencingEntity",
                 [] (const std::string&)
                 {
                     // A self-referencing entity must be refused, not expanded.
                     return std::string ("<!DOCTYPE Vorn [<!ENTITY a \"x&a;\">]><Vorn name=\"&a;\">") +
                            param ("Osc 1 Level", "1") + "</Vorn>";
                 },
                 false,
                 {}},
        LoadCase{"EntityExpandingToElements",
                 [] (const std::string&)
                 { return std::string ("<Vorn name=\"n\">&<x><x><x>;") + param ("Osc 1 Level", "1") + "</Vorn>"; },
                 false,
                 {}},
        LoadCase{"DeepNesting", [] (const std::string&) { return nested (200000); }, false, {}},
        LoadCase{"NestingHiddenInAnUnquotedAttribute",
                 [] (const std::string&)
                 {
                     // An unquoted attribute value opens 1000 nested tags inside the root, and the
                     // file must be refused.
                     std::string deep = "<Vorn name=\"n\"><a b=x\">";
                     for (int i = 0; i < 1000; ++i)
                         deep += "<a>";
                     return deep + "\"</Vorn>";
                 },
                 false,
                 {}},
        LoadCase{"OverOneMegabyte",
                 [] (const std::string& s)
                 { return replaced (s, "<Vorn", "<!-- " + std::string (1024 * 1024, 'x') + " --><Vorn"); },
                 false,
                 {}},
        LoadCase{"JustUnderOneMegabyte",
                 [] (const std::string& s)
                 { return replaced (s, "<Vorn", "<!-- " + std::string (1000 * 1000, 'x') + " --><Vorn"); },
                 true,
                 {}}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Four ways of naming a local file through a document type declaration. Each load must fail,
// change nothing, and put none of the file's text into any program name.
TEST_F (PatchFiles, AnExternalEntityNeverReadsALocalFile)
{
    write ("secret.txt", "TOP SECRET CONTENT");
    const auto secret = folder.getChildFile ("secret.txt").getFullPathName().toStdString();

    for (const auto& dtd : {std::string ("<!DOCTYPE Vorn SYSTEM \"secret.txt\">"),
                            "<!DOCTYPE Vorn [<!ENTITY s SYSTEM \"" + secret + "\">]>",
                            "<!DOCTYPE Vorn [<!ENTITY s SYSTEM \"file://" + secret + "\">]>",
                            "<!DOCTYPE Vorn [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>"})
    {
        const auto file = write ("evil.vornpatch", "<?xml version=\"1.0\"?>" + dtd + "<Vorn name=\"&s;\">" +
                                                       param ("Osc 1 Level", "1") + "</Vorn>");
        VornProcessor p;
        const Fingerprint before (p);
        EXPECT_FALSE (p.loadPatchFile (file)) << dtd;
        EXPECT_TRUE (Fingerprint (p) == before) << dtd;
        for (int i = 0; i < p.getNumPrograms(); ++i)
            ASSERT_FALSE (p.getProgramName (i).contains ("SECRET"));
    }
}

TEST_F (PatchFiles, PathsThatAreNotReadablePatchFilesChangeNothing)
{
    VornProcessor p;
    const Fingerprint before (p);
    EXPECT_FALSE (p.loadPatchFile (folder.getChildFile ("missing.vornpatch")));
    // A folder, an empty File and /dev/zero must all fail. /dev/zero never ends, so that load
    // stops at the size cap.
    EXPECT_FALSE (p.loadPatchFile (folder));
    EXPECT_FALSE (p.loadPatchFile (juce::File()));
#if JUCE_LINUX || JUCE_MAC
    EXPECT_FALSE (p.loadPatchFile (juce::File ("/dev/zero"))); // endless: stops at the cap
#endif
    EXPECT_TRUE (Fingerprint (p) == before);
}

//==============================================================================
// Failed saves

TEST_F (PatchFiles, ASaveIntoAMissingFolderOrOverAFolderFailsAndLeavesNothing)
{
    VornProcessor p;
    // A save into a folder that does not exist fails and leaves the scratch folder empty.
    EXPECT_FALSE (p.savePatchFile (folder.getChildFile ("no such folder").getChildFile ("x.vornpatch")));
    EXPECT_EQ (entries().size(), 0);

    const auto asFolder = folder.getChildFile ("taken.vornpatch");
    ASSERT_TRUE (asFolder.createDirectory());
    write ("taken.vornpatch/inside.txt", "keep");
    // A save over a folder fails and leaves the folder and its file as they were; the folder is
    // the only entry.
    EXPECT_FALSE (p.savePatchFile (asFolder));
    EXPECT_TRUE (asFolder.isDirectory());
    EXPECT_EQ (read (asFolder.getChildFile ("inside.txt")), "keep");
    EXPECT_EQ (entries().size(), 1);
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (PatchFiles, ASaveThatRunsOutOfSpaceKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const auto target = write ("Keep.vornpatch", "old contents");
    VornProcessor p;
    {
        // While the 2000-byte limit is in scope the save cannot finish; it must keep the old
        // contents and remove its temporary file.
        const FileSizeLimit limit (2000); // a patch file is several kilobytes
        EXPECT_FALSE (p.savePatchFile (target));
    }
    EXPECT_EQ (read (target), "old contents");
    EXPECT_EQ (entries().size(), 1);

    // Once the limit is gone, the same save succeeds and replaces the file in place, still as one
    // entry.
    EXPECT_TRUE (p.savePatchFile (target)); // with room it replaces the file
    EXPECT_NE (read (target), "old contents");
    EXPECT_EQ (entries().size(), 1);
}
#endif
