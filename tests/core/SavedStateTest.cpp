/*
 * Tests how the processor saves and restores its state chunk. The chunk holds 4 magic bytes, a
 * 4-byte little-endian text length, one line of XML, and a final zero byte. Round trips into fresh
 * processors check that the program, bank, names, trims and values come back and that saving again
 * gives identical bytes. Tables of hand-made, damaged, random and oversized chunks check which
 * chunks leave the processor's Fingerprint unchanged, how the rest are clamped or partly applied,
 * and that restoring finishes within BoundedWait's limit. None of the restores may report a
 * program change to listeners.
 */
#include "files/BankFile.h"
#include "BoundedWait.h"
#include "files/StateText.h"
#include "StateTestSupport.h"

#include <cstdio>
#include <functional>
#include <optional>

using namespace Vorn;
using namespace StateTest;

namespace
{

const Bank& factory()
{
    // The first factory bank. The checks below expect a new processor to hold it, at bank index 0.
    return factoryBanks().front();
}

// Records the program changes the processor tells its host.
struct ProgramChangeLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only notifications whose details flag a program change are counted; parameter changes go
        // to the empty override above.
        programChanges += details.programChanged ? 1 : 0;
    }
    int programChanges = 0;
};

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    // Replaces only the first occurrence. A missing pattern fails the current test and returns the
    // text unchanged, so a stale pattern cannot make a case quietly test nothing.
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

// Puts `attributes` (already escaped) on the root element of a saved text.
std::string withRootAttributes (const std::string& xml, const std::string& attributes)
{
    // Relies on the root tag being followed by a space, as in every saved text; the new attributes
    // go before the saved ones.
    return replaced (xml, "<Vorn ", "<Vorn " + attributes + " ");
}

// "%.5f" and "%.4f" as C's printf writes them: the reference for the bank text.
std::string printed (const char* format, double v)
{
    char buffer[64];
    // snprintf truncates instead of overflowing if a value ever prints longer than 63 characters.
    std::snprintf (buffer, sizeof (buffer), format, v);
    return buffer;
}

juce::XmlElement rootOf (const juce::MemoryBlock& block)
{
    // Uses the framework's unchecked parser. A text that does not parse fails the test and yields
    // a placeholder element named none, so callers need no null checks.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (block).c_str()));
    EXPECT_NE (xml, nullptr);
    return xml != nullptr ? *xml : juce::XmlElement ("none");
}

juce::StringArray attributeNames (const juce::XmlElement& e)
{
    // The names are kept in stored order, so the comparisons below also check the order in which
    // the saver writes them.
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

Patch patchOf (const juce::String& name, float fill, float trim)
{
    Patch patch;
    patch.name = name;
    patch.trim = trim;
    for (int k = 0; k < numParams; ++k)
        patch.values.push_back (juce::jlimit (paramDefs[k].minValue, paramDefs[k].maxValue, fill));
    return patch;
}

// A bank as the bank file codec writes and reads it back.
Bank bankThroughFile()
{
    Bank bank;
    bank.name = "Imported";
    bank.patches = {patchOf ("First", 1.25f, 0.5f), patchOf ("Second", 3.0f, 2.0f), patchOf ("Third", 7.5f, 1.0f)};

    // Writing with writeSynthEditBank and reading back with readSynthEditBankData gives the
    // processor a bank in the same form a file import produces. A failed read fails the test and
    // shows the codec's message.
    const auto image = writeSynthEditBank (bank, 0);
    Bank read;
    juce::String message;
    EXPECT_TRUE (readSynthEditBankData (image.getData(), image.getSize(), "Imported", read, message)) << message;
    return read;
}

// The stored values of program `index`, as selecting it shows them.
std::vector<float> storedValues (VornProcessor& p, int index)
{
    // Selecting the program changes the processor's current program and brings back its stored
    // values, so any live edit is lost.
    p.setCurrentProgram (index);
    return values (p);
}

} // namespace

//==============================================================================
// Round trips into a fresh processor

struct RoundTripCase
{
    const char* name;
    std::function<void (VornProcessor&)> setUp;
    bool keepsOwnBank = false; // the Part's empty bank: the restoring processor keeps its bank
};

class StateRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P (StateRoundTrip, RestoresEverythingAndSavesTheSameBytesAgain)
{
    VornProcessor original;
    // The original is configured, saved, and restored into a new processor while a listener
    // watches for program changes.
    GetParam().setUp (original);
    const auto saved = save (original);

    VornProcessor fresh;
    ProgramChangeLog log;
    fresh.addListener (&log);
    restore (fresh, saved);
    fresh.removeListener (&log);

    // Restoring must load the saved program and values without ever announcing a program change to
    // the host.
    EXPECT_EQ (log.programChanges, 0);
    EXPECT_EQ (values (fresh), values (original));
    EXPECT_EQ (fresh.getCurrentTrim(), original.getCurrentTrim());

    // With an empty bank, the restoring processor keeps its factory bank at program 0, so only the
    // live values and trim above are compared, followed by a second round trip that must be
    // byte-stable.
    if (GetParam().keepsOwnBank)
    {
        EXPECT_EQ (fresh.getNumPrograms(), (int)factory().patches.size());
        EXPECT_EQ (fresh.getBankIndex(), 0);
        EXPECT_FALSE (fresh.isBankEdited());
        EXPECT_EQ (fresh.getCurrentProgram(), 0);

        // From then on the state is stable.
        VornProcessor third;
        restore (third, save (fresh));
        EXPECT_EQ (save (third), save (fresh));
        return;
    }

    EXPECT_EQ (fresh.getCurrentProgram(), original.getCurrentProgram());
    EXPECT_EQ (fresh.getBankIndex(), original.getBankIndex());
    EXPECT_EQ (fresh.isBankEdited(), original.isBankEdited());
    EXPECT_EQ (fresh.getBankName(), original.getBankName());
    ASSERT_EQ (fresh.getNumPrograms(), original.getNumPrograms());
    for (int i = 0; i < original.getNumPrograms(); ++i)
        EXPECT_EQ (fresh.getProgramName (i), original.getProgramName (i).replaceCharacter (',', ' ')) << i;

    // Saving the restored processor must reproduce the original bytes exactly, so a round trip
    // neither loses nor reformats anything.
    EXPECT_EQ (save (fresh), saved);

    // The stored values came back too (to five decimals for an edited bank).
    const int current = original.getCurrentProgram();
    // storedValues selects the program, which discards live edits, so these compare the bank's
    // stored values rather than the knobs.
    const auto a = storedValues (original, current);
    const auto b = storedValues (fresh, current);
    for (int k = 0; k < numParams; ++k)
        EXPECT_NEAR (a[(size_t)k], b[(size_t)k], 5.0e-6f) << paramDefs[k].name;
}

INSTANTIATE_TEST_SUITE_P (
    Matrix, StateRoundTrip,
    ::testing::Values (RoundTripCase{"UntouchedFactoryBank", [] (VornProcessor& p) { p.setCurrentProgram (5); }},
                       RoundTripCase{"RenamedWithAComma",
                                     [] (VornProcessor& p)
                                     {
                                         // The comma is what the name comparison in the round-trip
                                         // test rewrites as a space.
                                         p.changeProgramName (3, "Warm, Wide Pad");
                                         p.setCurrentProgram (3);
                                     }},
                       RoundTripCase{"CopiedProgram",
                                     [] (VornProcessor& p)
                                     {
                                         p.setCurrentProgram (10);
                                         setValue (p, row ("Osc 1 Level"), 2.5f);
                                         // This edit makes the bank itself differ from the factory
                                         // bank, so the saved text carries bank data.
                                         p.copyProgramToNext();
                                     }},
                       RoundTripCase{"KnobEditsNotStored",
                                     [] (VornProcessor& p)
                                     {
                                         p.setCurrentProgram (4);
                                         // Live values differ from the stored ones here while the
                                         // bank stays unedited, so only the PARAM children carry
                                         // the edits.
                                         setValue (p, row ("Osc 1 Level"), 1.75f);
                                         setValue (p, row ("Filter 2 Cutoff"), 9.5f);
                                         setValue (p, row ("LFO 1 Rate"), -7.0f);
                                     }},
                       RoundTripCase{"BankFromAFile",
                                     [] (VornProcessor& p)
                                     {
                                         p.installBank (bankThroughFile());
                                         p.setCurrentProgram (1);
                                         setValue (p, row ("Osc 2 Level"), 4.0f);
                                     }},
                       RoundTripCase{"EmptyBank", [] (VornProcessor& p) { p.installBank (Bank{}); }, true}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (SavedState, KnobEditsComeBackWhileSelectingTheProgramBringsBackTheStoredValues)
{
    VornProcessor original;
    original.setCurrentProgram (4);
    const int level = row ("Osc 1 Level");
    // A live edit that is not written into the bank.
    setValue (original, level, 1.75f);

    VornProcessor fresh;
    restore (fresh, save (original));
    // The restored live value equals 1.75 after the processor's own snapping, and the bank stays
    // unedited.
    EXPECT_EQ (value (fresh, level), snapped (fresh, level, 1.75f));
    EXPECT_FALSE (fresh.isBankEdited());

    fresh.setCurrentProgram (4);
    // Selecting program 4 again replaces the restored edit with the factory bank's stored value.
    EXPECT_EQ (value (fresh, level), snapped (fresh, level, factory().patches[4].values[(size_t)level]));
}

//==============================================================================
// The chunk's form

TEST (SavedState, ChunkIsMagicLengthSingleLineXmlAndAZeroByte)
{
    VornProcessor p;
    juce::MemoryBlock block;
    block.setSize (100000, true); // whatever the block held before is replaced
    p.getStateInformation (block);

    // More than the 8 header bytes plus the final zero, so there is some text and the header reads
    // below stay in range.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::string (bytes, bytes + 4), "VC2!");
    // Bytes 4..7 form a little-endian length that counts only the text and leaves out the 8 header
    // bytes and the final zero, hence size - 9. For example, a 1000-byte block holds 991 bytes of
    // text.
    const auto length =
        (size_t)bytes[4] | ((size_t)bytes[5] << 8) | ((size_t)bytes[6] << 16) | ((size_t)bytes[7] << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // rfind at position 0 tests for a prefix: after the declaration and one space, an untouched
    // processor's root holds program, bank and trim, in that order.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vorn program=\"0\" bank=\"0\" trim=\"", 0), 0u)
        << text.substr (0, 120);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    const auto root = rootOf (block);
    EXPECT_EQ (attributeNames (root), juce::StringArray ({"program", "bank", "trim"}));
    EXPECT_FLOAT_EQ ((float)root.getDoubleAttribute ("trim"), factory().patches[0].trim);
    EXPECT_EQ (root.getNumChildElements(), numParams);
    for (int k = 0; k < numParams; ++k)
    {
        // Each PARAM child is found by its id rather than by position.
        const auto* child = root.getChildByAttribute ("id", paramDefs[k].id);
        ASSERT_NE (child, nullptr) << paramDefs[k].id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        // The value is compared exactly after conversion to float, so the text must carry enough
        // digits to read back the same float.
        EXPECT_EQ ((float)child->getDoubleAttribute ("value"), value (p, k));
    }
}

TEST (SavedState, AnEditedBankIsSavedAsNameDataAndTrims)
{
    VornProcessor p;
    // Renaming a program marks the bank edited, which adds the three bank attributes. The tab
    // survives, while the line break and the comma become spaces.
    p.changeProgramName (1, "Line\nBreak,Comma\tTab");
    const auto root = rootOf (save (p));
    EXPECT_EQ (attributeNames (root),
               juce::StringArray ({"program", "bank", "trim", "bankName", "bankData", "bankTrims"}));
    EXPECT_EQ (root.getStringAttribute ("bankName"), factory().name);

    // Reference text written with C's printf.
    std::string data, trims;
    // Each reference line is the name followed by every stored value as %.5f, each preceded by a
    // comma, and ends in a line feed; a value of 0.5 prints as ,0.50000. Trims are %.4f values
    // joined by commas, with no trailing separator.
    for (size_t i = 0; i < factory().patches.size(); ++i)
    {
        const auto& patch = factory().patches[i];
        data += i == 1 ? std::string ("Line Break Comma\tTab") : patch.name.toStdString();
        for (float v : patch.values)
            data += "," + printed ("%.5f", v);
        data += "\n";
        trims += (i > 0 ? "," : "") + printed ("%.4f", patch.trim);
    }
    EXPECT_EQ (root.getStringAttribute ("bankData").toStdString(), data);
    EXPECT_EQ (root.getStringAttribute ("bankTrims").toStdString(), trims);
}

TEST (SavedState, LineBreaksInANameBecomeSpacesAndEveryOtherCharacterComesBack)
{
    // Builds a name around a single code point that a narrow string literal cannot hold directly.
    const auto withChar = [] (const char* a, juce::juce_wchar c, const char* b)
    { return juce::String (a) + juce::String::charToString (c) + b; };
    // Control codes other than carriage return and line feed, the code point 0x2028, and
    // XML-special characters must all come back unchanged.
    const juce::StringArray kept{"Tab\tStop",
                                 withChar ("Bell", 0x85, "Tone"),
                                 withChar ("Bell", 0x01, "Ring"),
                                 withChar ("Del", 0x7f, "ete"),
                                 withChar ("Line", 0x2028, "Sep"),
                                 "Quote \" & <x>"};

    VornProcessor original;
    original.changeProgramName (0, "Two\r\nLines");
    original.changeProgramName (1, "Lone\rReturn\nFeed");
    for (int i = 0; i < kept.size(); ++i)
        original.changeProgramName (2 + i, kept[i]);

    VornProcessor fresh;
    restore (fresh, save (original));
    ASSERT_EQ (fresh.getNumPrograms(), original.getNumPrograms());
    // Each carriage return and each line feed becomes one space, so "\r\n" gives two spaces.
    EXPECT_EQ (fresh.getProgramName (0), "Two  Lines");
    EXPECT_EQ (fresh.getProgramName (1), "Lone Return Feed");
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ (fresh.getProgramName (2 + i), kept[i]) << i;
    for (int i = 2 + kept.size(); i < original.getNumPrograms(); ++i)
        EXPECT_EQ (fresh.getProgramName (i), original.getProgramName (i));
    // Program 127, the last in the factory bank (as the clamp in ProgramBeyondTheBank shows), must
    // keep its values, so the rewritten names did not shift any line.
    EXPECT_EQ (storedValues (fresh, 127), storedValues (original, 127));
}

TEST (SavedState, BankValuesAndTrimsComeBackRoundedAndClamped)
{
    Bank bank;
    bank.name = "Rounding";
    // A trim of 0.00004 prints as 0.0000 and 250 prints as 250.0000. On reading they are clamped
    // to 0.01 and 100, as the checks below show.
    bank.patches = {patchOf ("A", 0.0f, 0.00004f), patchOf ("B", 0.0f, 250.0f)};
    const int tune = row ("Osc 1 Tune"); // 0..1, continuous
    // 0.0108002 prints as 0.01080 and 0.000004 prints as 0.00000, so program 0 reads back 0.0108
    // (snapped) and program 1 reads back 0.
    bank.patches[0].values[(size_t)tune] = 0.0108002f;
    bank.patches[1].values[(size_t)tune] = 0.000004f;

    VornProcessor original;
    original.installBank (bank);
    const auto root = rootOf (save (original));
    EXPECT_TRUE (root.getStringAttribute ("bankData").contains (",0.01080,"));
    EXPECT_EQ (root.getStringAttribute ("bankTrims"), "0.0000,250.0000");

    VornProcessor fresh;
    restore (fresh, save (original));
    fresh.setCurrentProgram (0);
    EXPECT_EQ (value (fresh, tune), snapped (fresh, tune, 0.0108f));
    EXPECT_EQ (fresh.getCurrentTrim(), 0.01f);
    fresh.setCurrentProgram (1);
    EXPECT_EQ (value (fresh, tune), 0.0f);
    EXPECT_EQ (fresh.getCurrentTrim(), 100.0f);
}

//==============================================================================
// Restoring hand-made and damaged chunks

namespace
{

// The text an untouched processor saves at program 9 with one knob turned.
std::string baseText()
{
    VornProcessor p;
    p.setCurrentProgram (9);
    setValue (p, row ("Osc 1 Level"), 6.5f);
    return textOf (save (p));
}

juce::MemoryBlock bytesOf (std::initializer_list<int> bytes)
{
    // Makes one byte per listed value; it is used for a header that has no text after it.
    juce::MemoryBlock block;
    for (int b : bytes)
        block.append (&b, 1);
    return block;
}

juce::MemoryBlock deeplyNested (int depth)
{
    // The Vorn root plus depth - 1 nested x elements, so the deepest element is at exactly depth
    // levels; the table accepts 16 and refuses 17.
    std::string xml = "<Vorn program=\"3\">";
    for (int i = 0; i < depth - 1; ++i)
        xml += "<x>";
    for (int i = 0; i < depth - 1; ++i)
        xml += "</x>";
    return chunk (xml + "</Vorn>");
}

// Bank text of n one-field lines ("P0".."Pn-1") as an escaped attribute value.
std::string linesOfNames (int n)
{
    std::string data;
    for (int i = 0; i < n; ++i)
        data += "P" + std::to_string (i) + "&#10;";
    return data;
}

// A saved text without the "PARAM" child of one parameter.
std::string withoutParam (std::string xml, const char* name)
{
    const auto at = xml.find ("<PARAM id=\"" + std::string (paramDefs[row (name)].id) + "\"");
    EXPECT_NE (at, std::string::npos) << name;
    if (at != std::string::npos)
        xml.erase (at, xml.find ("/>", at) + 2 - at);
    return xml;
}

std::vector<float> trimsOf (VornProcessor& p)
{
    std::vector<float> trims;
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        // Selecting each program in turn leaves the last one current.
        p.setCurrentProgram (i);
        trims.push_back (p.getCurrentTrim());
    }
    return trims;
}

} // namespace

struct StateCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    std::function<void (VornProcessor&)> check; // empty: the chunk must change nothing
};

class StateRestoreCases : public ::testing::TestWithParam<StateCase>
{
};

TEST_P (StateRestoreCases, FollowTheRules)
{
    VornProcessor p;
    // The chunk is restored over a disturbed processor, so a chunk that is ignored can be told
    // apart from one that resets the state, by comparing Fingerprints.
    disturb (p);
    const Fingerprint before (p);
    ProgramChangeLog log;
    p.addListener (&log);

    restore (p, GetParam().bytes());
    p.removeListener (&log);
    EXPECT_EQ (log.programChanges, 0);

    if (!GetParam().check)
    {
        EXPECT_TRUE (Fingerprint (p) == before);
        return;
    }

    GetParam().check (p);
    // However partly a chunk was applied, the live values and the trim must stay finite.
    for (float v : values (p))
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_TRUE (std::isfinite (p.getCurrentTrim()));
}

// Rows without a check must change nothing: a header with no text, wrong magic, a zero or maximal
// length, another root, text that is not XML, cut or zero-containing text, nesting that is too
// deep, a document type, and too many programs. The remaining rows are applied, with clamping
// where their checks show it.
INSTANTIATE_TEST_SUITE_P (
    Table, StateRestoreCases,
    ::testing::Values (
        StateCase{"EightBytes",
                  [] {
                      // The magic and a length of 1, but no text byte after the header.
                      return bytesOf ({'V', 'C', '2', '!', 1, 0, 0, 0});
                  },
                  {}},
        StateCase{"Empty", [] { return juce::MemoryBlock(); }, {}},
        StateCase{"WrongMagic",
                  []
                  {
                      auto block = chunk (baseText());
                      // Changes the third magic byte, giving VC3!.
                      block[2] = '3';
                      return block;
                  },
                  {}},
        StateCase{"LengthZero", [] { return chunk (baseText(), 0); }, {}},
        StateCase{"NegativeLength", [] { return chunk (baseText(), 0xffffffffLL); }, {}},
        StateCase{"AnotherRoot", [] { return chunk ("<Other program=\"3\"/>"); }, {}},
        StateCase{"NotXml", [] { return chunk ("program=3 bank=0"); }, {}},
        StateCase{"Truncated", [] { return chunk (baseText().substr (0, 2000)); }, {}},
        StateCase{"ZeroByteInsideTheText",
                  [] { return chunk (replaced (baseText(), "<PARAM", std::string ("\0<PARAM", 7))); },
                  {}},
        StateCase{"DeepNesting", [] { return deeplyNested (100000); }, {}},
        StateCase{"OneLevelTooDeep", [] { return deeplyNested (17); }, {}},
        StateCase{"DocumentTypeNamingDevZero",
                  [] { return chunk ("<!DOCTYPE Vorn SYSTEM \"/dev/zero\"><Vorn program=\"3\">&x;</Vorn>"); },
                  {}},
        StateCase{"MoreThan4096Programs",
                  [] { return chunk (withRootAttributes (baseText(), "bankData=\"" + linesOfNames (4097) + "\"")); },
                  {}},
        StateCase{"LongerLengthThanData",
                  [] { return chunk (baseText(), (juce::int64)baseText().size() + 1000, false); },
                  [] (VornProcessor& p)
                  {
                      // A length field 1000 bytes past the text still lets the complete text be
                      // read, so program 9 and the edit come back.
                      EXPECT_EQ (p.getCurrentProgram(), 9);
                      EXPECT_EQ (value (p, row ("Osc 1 Level")), snapped (p, row ("Osc 1 Level"), 6.5f));
                  }},
        StateCase{"RootInOtherCase",
                  [] { return chunk (replaced (replaced (baseText(), "<Vorn ", "<vORN "), "</Vorn>", "</vORN>")); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 9); }},
        StateCase{"ByteOrderMarkBeforeTheText",
                  [] { return chunk ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vorn program=\"3\"/>"); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 3); }},
        StateCase{"ByteOrderMarkBeforeASavedText", [] { return chunk ("\xEF\xBB\xBF" + baseText()); },
                  [] (VornProcessor& p)
                  {
                      EXPECT_EQ (p.getCurrentProgram(), 9);
                      EXPECT_EQ (value (p, row ("Osc 1 Level")), snapped (p, row ("Osc 1 Level"), 6.5f));
                  }},
        StateCase{"TwoByteOrderMarks", [] { return chunk ("\xEF\xBB\xBF\xEF\xBB\xBF<Vorn program=\"3\"/>"); }, {}},
        StateCase{"OnlyAByteOrderMark", [] { return chunk ("\xEF\xBB\xBF", -1, false); }, {}},
        StateCase{"DepthAtTheLimit", [] { return deeplyNested (16); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 3); }},
        StateCase{"ProgramBeyondTheBank",
                  [] { return chunk (replaced (baseText(), "program=\"9\"", "program=\"500\"")); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 127); }},
        StateCase{"ProgramNegative", [] { return chunk (replaced (baseText(), "program=\"9\"", "program=\"-3\"")); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 0); }},
        StateCase{"ProgramFarBeyondTheIntRange",
                  [] { return chunk (replaced (baseText(), "program=\"9\"", "program=\"-99999999999999999999\"")); },
                  [] (VornProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 0); }},
        StateCase{"BankIndexWithoutData", [] { return chunk (replaced (baseText(), "bank=\"0\"", "bank=\"1\"")); },
                  [] (VornProcessor& p)
                  {
                      // The disturbed bank stays (renamed, edited), the rest is restored.
                      EXPECT_EQ (p.getProgramName (2), "Disturbed");
                      EXPECT_TRUE (p.isBankEdited());
                      EXPECT_EQ (p.getBankIndex(), 0);
                      EXPECT_EQ (p.getCurrentProgram(), 9);
                      // The trim is restored from the saved text, which held program 9's factory
                      // trim.
                      EXPECT_EQ (p.getCurrentTrim(), factory().patches[9].trim);
                      EXPECT_EQ (value (p, row ("Osc 1 Level")), snapped (p, row ("Osc 1 Level"), 6.5f));
                  }},
        StateCase{"NoBankTextReinstallsTheFactoryBank", [] { return chunk (baseText()); },
                  [] (VornProcessor& p)
                  {
                      // A saved text without bankData replaces the disturbed bank with the factory
                      // bank, undoing its rename and its edited flag.
                      EXPECT_EQ (p.getProgramName (2), factory().patches[2].name);
                      EXPECT_FALSE (p.isBankEdited());
                  }},
        StateCase{"BankDataWithBlankLinesAndAParameterWithoutItsChild",
                  []
                  {
                      // The bank lines are A,1, an empty line, a bare CR LF, B,2, two spaces, and
                      // two more empty lines. Empty lines and bare line breaks are skipped, the
                      // line of spaces is kept, and the three programs that remain push the saved
                      // program 9 down to 2.
                      return chunk (withRootAttributes (
                          withoutParam (baseText(), "Osc 1 Level"),
                          "bankName=\"Blank\" bankData=\"A,1&#10;&#10;&#13;&#10;B,2&#10;  &#10;&#10;\""));
                  },
                  [] (VornProcessor& p)
                  {
                      // As the framework's replaceState does: a parameter the state has no child
                      // for takes its default (it was 3.25 before, 6.5 when saved).
                      EXPECT_EQ (value (p, row ("Osc 1 Level")),
                                 snapped (p, row ("Osc 1 Level"), paramDefs[row ("Osc 1 Level")].defaultValue));
                      ASSERT_EQ (p.getNumPrograms(), 3); // a line of spaces is a patch
                      EXPECT_EQ (p.getProgramName (0), "A");
                      EXPECT_EQ (p.getProgramName (1), "B");
                      EXPECT_EQ (p.getProgramName (2), "  ");
                      EXPECT_EQ (p.getBankName(), "Blank");
                      EXPECT_EQ (p.getBankIndex(), 0); // "bank" as saved
                      EXPECT_EQ (p.getCurrentProgram(), 2);
                      p.setCurrentProgram (1);
                      // B's single value 2 belongs to the first parameter; parameters the line
                      // does not list take their defaults.
                      EXPECT_EQ (value (p, 0), 2.0f);
                      EXPECT_EQ (value (p, 2), paramDefs[2].defaultValue);
                  }},
        StateCase{"BankDataOnlyLineBreaks",
                  [] {
                      // Only line breaks and no bank attribute: no patch is read, so the disturbed
                      // bank stays and the index is -1.
                      return chunk (replaced (withRootAttributes (baseText(), "bankData=\"&#10;&#13;&#10;&#10;\""),
                                              "bank=\"0\" ", ""));
                  },
                  [] (VornProcessor& p)
                  {
                      EXPECT_EQ (p.getProgramName (2), "Disturbed");
                      EXPECT_EQ (p.getBankIndex(), -1);
                  }},
        StateCase{
            "ShortTrims",
            [] { return chunk (withRootAttributes (baseText(), "bankData=\"A&#10;B&#10;C&#10;\" bankTrims=\"2.5\"")); },
            [] (VornProcessor& p) {
                // Missing trims default to 1.
                EXPECT_EQ (trimsOf (p), std::vector<float> ({2.5f, 1.0f, 1.0f}));
            }},
        StateCase{"LongTrims",
                  [] {
                      return chunk (
                          withRootAttributes (baseText(), "bankData=\"A&#10;B&#10;\" bankTrims=\"2.5,,0.001,4,5,6\""));
                  },
                  [] (VornProcessor& p) {
                      // Trims past the patch count are dropped, and the empty second field gives
                      // 1.
                      EXPECT_EQ (trimsOf (p), std::vector<float> ({2.5f, 1.0f}));
                  }},
        StateCase{"TrimsClampedButTheCurrentTrimNot",
                  []
                  {
                      // The saved trim attribute is renamed to x and a root trim of 250 is put in
                      // its place. Patch trims are clamped to 0.01..100, and the field of one
                      // space ends up 0.01, while the current trim keeps 250.
                      return chunk (replaced (withRootAttributes (baseText(), "bankData=\"A&#10;B&#10;C&#10;\" "
                                                                              "bankTrims=\"0.001,250, \""),
                                              "trim=\"", "trim=\"250\" x=\""));
                  },
                  [] (VornProcessor& p)
                  {
                      EXPECT_EQ (p.getCurrentTrim(), 250.0f);
                      EXPECT_EQ (trimsOf (p), std::vector<float> ({0.01f, 100.0f, 0.01f}));
                  }},
        StateCase{"NonFiniteTrims",
                  []
                  {
                      // nan, inf, -inf and 1e39 (above the float range) become 1, 100, 0.01 and
                      // 100, and a nan current trim becomes 1.
                      auto xml = withRootAttributes (baseText(), "bankData=\"A&#10;B&#10;C&#10;D&#10;\" "
                                                                 "bankTrims=\"nan,inf,-inf,1e39\"");
                      return chunk (replaced (xml, "trim=\"", "trim=\"nan\" x=\""));
                  },
                  [] (VornProcessor& p)
                  {
                      // The trim the audio is scaled by stays finite; patch trims are clamped.
                      EXPECT_EQ (p.getCurrentTrim(), 1.0f);
                      EXPECT_EQ (trimsOf (p), std::vector<float> ({1.0f, 100.0f, 0.01f, 100.0f}));
                  }},
        StateCase{"Exactly4096Programs",
                  [] { return chunk (withRootAttributes (baseText(), "bankData=\"" + linesOfNames (4096) + "\"")); },
                  [] (VornProcessor& p)
                  {
                      // 4096 programs is the largest count accepted.
                      EXPECT_EQ (p.getNumPrograms(), 4096);
                      EXPECT_EQ (p.getProgramName (4095), "P4095");
                      EXPECT_EQ (p.getBankIndex(), 0);
                  }},
        StateCase{"ViewAndStateAttributesAreStripped",
                  [] { return chunk (withRootAttributes (baseText(), "view=\"7\" bankName=\"N\"")); },
                  [] (VornProcessor& p)
                  {
                      // An unknown view attribute and a lone bankName do not survive into the next
                      // save of an unedited bank.
                      const auto root = rootOf (save (p));
                      EXPECT_EQ (attributeNames (root), juce::StringArray ({"program", "bank", "trim"}));
                  }}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (SavedState, RandomAndMutatedChunksNeverCrashOrLeaveABrokenProcessor)
{
    // A fixed seed makes the 300 rounds the same on every run.
    juce::Random random (20240611);
    VornProcessor source;
    source.installBank (bankThroughFile()); // a small edited bank keeps each round quick
    source.changeProgramName (1, "Mutate me");
    setValue (source, row ("Osc 1 Level"), 3.0f);
    const auto valid = save (source);

    VornProcessor p;
    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock block;
        // Every third round restores random bytes; the other rounds restore the valid chunk with
        // some bytes overwritten.
        if (round % 3 == 0)
        {
            // Random bytes, half of them behind a valid header.
            const auto size = (size_t)random.nextInt (600);
            block.setSize (size);
            for (size_t i = 0; i < size; ++i)
                block[i] = (char)random.nextInt (256);
            if (round % 2 == 0 && size > 8)
                block.copyFrom ("VC2!\x40\x02\x00\x00", 0, 8);
        }
        else
        {
            block = valid;
            // flips starts at 1..8 and counts down, so one to eight bytes are overwritten,
            // possibly the same byte more than once.
            for (int flips = 1 + random.nextInt (8); --flips >= 0;)
                block[(size_t)random.nextInt ((int)block.getSize())] = (char)random.nextInt (256);
        }

        // This name shadows the Random object above. Only rounds of random bytes must leave the
        // processor as it was, because a mutated valid chunk may still be applied.
        const bool random = round % 3 == 0;
        const auto before = random ? std::optional<Fingerprint> (Fingerprint (p)) : std::nullopt;
        restore (p, block);

        for (float v : values (p))
            ASSERT_TRUE (std::isfinite (v));
        ASSERT_TRUE (std::isfinite (p.getCurrentTrim()));
        ASSERT_GE (p.getCurrentProgram(), 0);
        // max (1, …) lets a bank with no programs pass only with program 0 current.
        ASSERT_LT (p.getCurrentProgram(), std::max (1, p.getNumPrograms()));
        // No restore may leave more than 4096 programs, the count the table accepts at most.
        ASSERT_LE (p.getNumPrograms(), 4096);
        if (before)
        {
            ASSERT_TRUE (Fingerprint (p) == *before) << round;
        }
    }
}

//==============================================================================
// Hostile chunks: refused or read in time linear in their size, and never handed to the
// framework's conversions in a form they assert on

namespace
{

// Appends `lines` bank lines, each a name and 105 values of `value`, as an escaped attribute value.
void appendBankLines (std::string& out, int lines, const std::string& value)
{
    // The shared tail begins with the comma after the name and ends with an escaped line feed. The
    // 8 spare bytes reserved per line cover P and up to seven index digits.
    std::string line = ",";
    for (int k = 0; k < numParams; ++k)
        line += value + (k + 1 < numParams ? "," : "&#10;");

    out.reserve (out.size() + (size_t)lines * (line.size() + 8));
    for (int i = 0; i < lines; ++i)
        out.append ("P").append (std::to_string (i)).append (line);
}

// A chunk whose root holds `attributes` and a bank text written by `fill`, built in place: large
// texts are not copied about.
juce::MemoryBlock largeChunk (const std::string& attributes, const std::function<void (std::string&)>& fill)
{
    // The fill writes directly into the open bankData value, which is closed afterwards together
    // with the root.
    std::string xml = "<Vorn program=\"3\" " + attributes + " bankData=\"";
    fill (xml);
    xml += "\"/>";
    return chunk (xml);
}

struct HostileCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    std::function<void (VornProcessor&)> check; // empty: the chunk must change nothing
};

class HostileStates : public ::testing::TestWithParam<HostileCase>
{
};

} // namespace

TEST_P (HostileStates, AreRefusedOrReadWithoutHangingTheHost)
{
    // The bytes are built before the timed call, so the 30-second bound applies only to the
    // restore.
    const auto block = GetParam().bytes();
    VornProcessor p;
    disturb (p);
    const Fingerprint before (p);

    // Each takes milliseconds; a reader whose time grows faster than the size takes minutes.
    ASSERT_TRUE (BoundedWait::finishesWithin (std::chrono::seconds (30), [&] { restore (p, block); }));

    if (!GetParam().check)
        EXPECT_TRUE (Fingerprint (p) == before);
    else
        GetParam().check (p);
}

INSTANTIATE_TEST_SUITE_P (
    Table, HostileStates,
    ::testing::Values (
        // About 22 MB: within the size bound, refused for its count of programs.
        HostileCase{"HundredThousandPrograms",
                    [] { return largeChunk ("", [] (std::string& xml) { appendBankLines (xml, 100000, "1"); }); },
                    {}},
        // Past the size bound: refused before any of it is read.
        HostileCase{"FiftyMegabytes",
                    []
                    {
                        return largeChunk ("",
                                           [] (std::string& xml)
                                           {
                                               appendBankLines (xml, 60000, "0.50000");
                                               // resize cuts or pads the text with '0' characters
                                               // to exactly 50,000,000 bytes.
                                               xml.resize (50000000, '0');
                                           });
                    },
                    {}},
        // Two million references in one attribute: read, each once.
        HostileCase{"TwoMillionReferencesInOneAttribute",
                    []
                    {
                        std::string name;
                        name.reserve (10000000);
                        for (int i = 0; i < 2000000; ++i)
                            name += "&amp;";
                        // 2,000,000 &amp; references, about 10 MB of text, must decode into a bank
                        // name of 2,000,000 ampersands.
                        return largeChunk ("bankName=\"" + name + "\"", [] (std::string& xml) { xml += "A&#10;"; });
                    },
                    [] (VornProcessor& p)
                    {
                        EXPECT_EQ (p.getBankName(), juce::String::repeatedString ("&", 2000000));
                        EXPECT_EQ (p.getNumPrograms(), 1);
                        EXPECT_EQ (p.getCurrentProgram(), 0);
                    }}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (SavedState, TheLargestBankTheCapsAllowIsRead)
{
    // 4096 programs of the longest values a float prints with five decimals.
    const auto block =
        largeChunk ("", [] (std::string& xml)
                    { appendBankLines (xml, maxStatePrograms, "-340282346638528859811704183484516925440.00000"); });
    // A larger chunk would be refused by the size bound, so this check confirms the case really
    // sits within the caps.
    ASSERT_LE (block.getSize(), maxStateTextBytes);

    VornProcessor p;
    ASSERT_TRUE (BoundedWait::finishesWithin (std::chrono::seconds (30), [&] { restore (p, block); }));
    ASSERT_EQ (p.getNumPrograms(), maxStatePrograms);
    p.setCurrentProgram (maxStatePrograms - 1);
    EXPECT_EQ (p.getProgramName (maxStatePrograms - 1), "P4095");
    EXPECT_EQ (value (p, row ("Osc 1 Level")), paramDefs[row ("Osc 1 Level")].minValue);
}

TEST (SavedState, AChunkThatIsNotUtf8IsIgnoredWithoutAFrameworkAssertion)
{
    // A saved state, whole but for one byte that cannot begin a UTF-8 character in the bank name.
    const auto block =
        chunk (withRootAttributes (baseText(), "bankName=\"Bad \xff byte\" bankData=\"A,1&#10;B,2&#10;\""));

    VornProcessor p;
    disturb (p);
    const Fingerprint before (p);

    // Where the framework's assertions are compiled in (debug and sanitizer builds) they are
    // written to the error stream.
    ::testing::internal::CaptureStderr();
    restore (p, block);
    const auto errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (errors.find ("JUCE Assertion"), std::string::npos) << errors;
    // Refusing the chunk keeps the disturbed state untouched.
    EXPECT_TRUE (Fingerprint (p) == before);
}
