/*
 * Drives bank import and export through the processor, using files built by hand from a chunk
 * description. A fixture holds one processor, a listener that counts host notifications, a
 * temporary folder and a collector for shown messages. Import tests take a snapshot of the
 * processor, feed broken or valid files through loadChosenBankFile and loadBankFile, and compare
 * the snapshots, messages and notification counts. Export tests save through saveChosenBankFile or
 * saveBankFile, then read the file back with readSynthEditBank or a second processor. They check
 * the header fields, the stored values and what the folder holds afterwards.
 */
#include "files/BankFile.h"
// GCC 12 takes the builder's appends to an empty vector for overflows (a known false alarm).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "BankFileBytes.h"
#pragma GCC diagnostic pop
#include "processor/BankImportExport.h"
#include "FileTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Importing and exporting bank files through the processor, with files made by hand: a failed
// import changes nothing and shows its message, a good one installs the bank; an export refreshes
// the current program, never touches a patch outside the bank and never damages an existing file.

using namespace BankFileBytes;
using namespace Vorn;

namespace
{

namespace Msg = BankFileMessages;

// Collects the messages a failed import would show.
struct ShownMessages
{
    BankFileMessageShower shower()
    {
        // The lambda holds `this`, so the collector must outlive every shower it hands out; the
        // fixture keeps it as a member for that reason.
        return [this] (const juce::String& m) { messages.add (m); };
    }

    juce::StringArray messages;
};

std::uint32_t handleOf (int row)
{
    // The handle is the id text after its first character, parsed as hexadecimal.
    return (std::uint32_t)std::stoul (std::string (paramDefs[row].id + 1), nullptr, 16);
}

bool hasChoices (int row)
{
    return paramDefs[row].choices[0] != 0;
}

// A value inside parameter k's range that differs between programs; whole for choices.
float valueFor (int program, int k)
{
    const auto& d = paramDefs[k];
    // The fraction steps in tenths from 0 to 1.0: program 1 and parameter 2 give (7 + 6) % 11 = 2,
    // so 0.2 of the range. Choice values are floored so they stay whole and inside the range.
    const auto fraction = (float)((program * 7 + k * 3) % 11) / 10.0f;
    const auto v = d.minValue + (d.maxValue - d.minValue) * fraction;
    return hasChoices (k) ? std::floor (v) : v;
}

// A bank of this instrument made by hand: the 105 handles (the first `known` of them real, the
// rest foreign), the names, one record per handle with valueFor of each program.
Chunk handMadeChunk (const std::vector<std::string>& names, int known = numParams)
{
    Chunk c;
    for (int k = 0; k < numParams; ++k)
        c.handles.push_back (k < known ? handleOf (k) : 0xF0000000u + (std::uint32_t)k);
    // The program count follows the names given, which may be none.
    c.numPrograms = (std::int32_t)names.size();
    for (const auto& n : names)
        c.names.push_back (asciiUnits (n));
    for (int k = 0; k < numParams; ++k)
    {
        Record r;
        r.type = hasChoices (k) ? 0 : 6;
        for (int j = 0; j < c.numPrograms; ++j)
            r.values.push_back (hasChoices (k) ? (std::uint32_t) (std::int32_t)valueFor (j, k)
                                               : floatBits (valueFor (j, k)));
        c.records.push_back (r);
    }
    return c;
}


// The first parameter without choices: a knob whose value goes into the file as it is.
int aKnob()
{
    for (int k = 0; k < numParams; ++k)
        if (!hasChoices (k))
            return k;
    // Falls back to row 0 if every parameter has choices.
    return 0;
}

// Everything of the processor that an import may change.
struct Snapshot
{
    juce::String bankName;
    int bankIndex = 0;
    bool edited = false;
    int program = 0;
    float trim = 0.0f;
    juce::StringArray names;
    std::vector<float> normalised;

    bool operator== (const Snapshot& o) const
    {
        // Compares every field exactly, live normalised values included, so any change an import
        // makes shows up.
        return bankName == o.bankName && bankIndex == o.bankIndex && edited == o.edited && program == o.program &&
               trim == o.trim && names == o.names && normalised == o.normalised;
    }
};

Snapshot snapshot (VornProcessor& p)
{
    Snapshot s;
    s.bankName = p.getBankName();
    s.bankIndex = p.getBankIndex();
    s.edited = p.isBankEdited();
    s.program = p.getCurrentProgram();
    s.trim = p.getCurrentTrim();
    for (int i = 0; i < p.getNumPrograms(); ++i)
        s.names.add (p.getProgramName (i));
    for (int k = 0; k < numParams; ++k)
        s.normalised.push_back (StateTest::param (p, k).getValue());
    return s;
}

const Patch& factoryPatch (int i)
{
    return factoryBanks().front().patches[(size_t)i];
}

void expectLiveValuesOf (VornProcessor& p, const std::vector<float>& values, const char* what)
{
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (StateTest::value (p, k), StateTest::snapped (p, k, values[(size_t)k])) << what << ": " << paramDefs[k].name;
}

std::vector<float> handMadeValues (int program)
{
    std::vector<float> v;
    for (int k = 0; k < numParams; ++k)
        v.push_back (valueFor (program, k));
    return v;
}

std::int32_t headerField (const juce::File& f, int offset)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    auto* b = static_cast<const std::uint8_t*> (m.getData());
    // Reads a big-endian header field straight from the saved file; offset 24 holds the program
    // count and 28 the current program.
    return (std::int32_t) (((std::uint32_t)b[offset] << 24) | ((std::uint32_t)b[offset + 1] << 16) |
                           ((std::uint32_t)b[offset + 2] << 8) | (std::uint32_t)b[offset + 3]);
}

struct BankFiles : ::testing::Test
{
    BankFiles() { p.addListener (&log); }
    // The listener is removed in the destructor body, which runs before `log` is destroyed.
    ~BankFiles() override { p.removeListener (&log); }

    VornProcessor p;
    StateTest::HostLog log;
    TempFolder folder;
    ShownMessages shown;
};

//==============================================================================
// The six messages, each from its own malformed file

struct BrokenFile
{
    const char* what;
    Bytes bytes;
    juce::String message;
};

std::vector<BrokenFile> brokenFiles()
{
    // Every broken file after the first starts from this valid two-program bank or from a chunk
    // edited before it is wrapped.
    const auto good = file (handMadeChunk ({"a", "b"}));
    // Offset of the first program name: 160 for the header, 8 for the fixed word and the count,
    // 420 for the handles, 4 for the program count.
    const auto firstName = 160 + 8 + 4 * (std::size_t)numParams + 4;
    std::vector<BrokenFile> files;

    files.push_back ({"0 bytes", {}, Msg::couldNotRead});

    auto chunkMagic = good;
    // Offset 3 is the last letter of the outer magic CcnK, and offset 8 is the first letter of
    // FBCh.
    chunkMagic[3] = 'k';
    files.push_back ({"bad chunk magic", chunkMagic, Msg::notAChunkBank});
    auto bankMagic = good;
    bankMagic[8] = 'f';
    files.push_back ({"bad bank magic", bankMagic, Msg::notAChunkBank});

    for (const std::int32_t n : {0, 1025})
    {
        auto b = good;
        // The parameter count sits at 164, just after the chunk's fixed word; both 0 and 1025 are
        // refused.
        putLe32 (b, 164, (std::uint32_t)n);
        files.push_back ({n == 0 ? "parameter count 0" : "parameter count 1025", b, Msg::parameterList});
    }
    // The file is cut after 50 handles (168 + 200 bytes), so the handle list ends early.
    files.push_back ({"short handle list", Bytes (good.begin(), good.begin() + 168 + 4 * 50), Msg::parameterList});

    auto marker = good;
    // Changes the third byte of the first name's marker from FF to FE.
    marker[firstName + 2] = 0xFE;
    files.push_back ({"bad name marker", marker, Msg::programNames});

    {
        auto c = handMadeChunk ({"a"});
        // Without records the file ends inside the name list; dropping its last byte leaves the
        // last name short.
        c.records.clear();
        auto b = file (c);
        b.resize (b.size() - 1);
        files.push_back ({"a name running past the end", b, Msg::endsEarly});
    }
    {
        auto c = handMadeChunk ({"a", "b"});
        // The record's count is replaced: -3 is negative, and 1 << 20 values would run far past
        // the file; both report a file that ends early.
        c.records[7].countOverride = -3;
        files.push_back ({"negative value count", file (c), Msg::endsEarly});
    }
    {
        auto c = handMadeChunk ({"a", "b"});
        c.records[7].countOverride = 1 << 20;
        files.push_back ({"value count past the end", file (c), Msg::endsEarly});
    }
    // 51 known handles out of 105 are refused, with a message that gives the count.
    files.push_back ({"too few known handles", file (handMadeChunk ({"a", "b"}, 51)),
                      "This bank is for a different plugin (51 of 105 Vorn parameters)."});
    return files;
}

} // namespace

TEST_F (BankFiles, EveryMessageShowsAndLeavesBankProgramAndLiveValuesUnchanged)
{
    // A state worth keeping: program 5, a renamed program, a knob moved away from its stored value.
    p.setCurrentProgram (5);
    p.changeProgramName (1, "Renamed");
    StateTest::setValue (p, aKnob(), StateTest::snapped (p, aKnob(), 0.5f * (paramDefs[aKnob()].minValue + paramDefs[aKnob()].maxValue)));
    const auto before = snapshot (p);
    // Clears the counts from the setup steps, so only the imports are counted.
    log = {};

    for (const auto& broken : brokenFiles())
    {
        const auto f = folder.write ("Broken.fxb", broken.bytes);
        shown.messages.clear();

        // Both entry points are tried: the chooser path shows exactly one message, and the direct
        // path returns it.
        EXPECT_FALSE (loadChosenBankFile (p, f, shown.shower())) << broken.what;
        EXPECT_EQ (shown.messages, juce::StringArray (broken.message)) << broken.what;

        juce::String message;
        EXPECT_FALSE (p.loadBankFile (f, message)) << broken.what;
        EXPECT_EQ (message, broken.message) << broken.what;

        // Nothing may change: bank, index, edited flag, program, trim, names and live values.
        EXPECT_TRUE (snapshot (p) == before) << broken.what;
    }

    EXPECT_EQ (log.parameterChanges, 0);
    EXPECT_EQ (log.programChanges, 0);
    EXPECT_EQ (log.otherChanges, 0);

    // The stored patches are the factory's still.
    p.setCurrentProgram (7);
    // Switching to program 7 loads it from the stored bank, so matching the factory values shows
    // that no stored patch was replaced.
    expectLiveValuesOf (p, factoryPatch (7).values, "program 7 after the failed imports");
}

TEST_F (BankFiles, ChooserResultsThatAreNoFileAreIgnoredSilently)
{
    const auto before = snapshot (p);
    const auto sub = folder.dir.getChildFile ("Folder.fxb");
    ASSERT_TRUE (sub.createDirectory());

    // An empty File, a folder named with the extension and a missing file each return false
    // without showing a message.
    for (const auto& chosen : {juce::File(), sub, folder.dir.getChildFile ("gone.fxb")})
        EXPECT_FALSE (loadChosenBankFile (p, chosen, shown.shower())) << chosen.getFullPathName();

    EXPECT_TRUE (shown.messages.isEmpty());
    EXPECT_TRUE (snapshot (p) == before);
    EXPECT_EQ (log.programChanges + log.otherChanges + log.parameterChanges, 0);
}

TEST_F (BankFiles, ASuccessfulImportInstallsTheBankAndSelectsProgram0)
{
    p.setCurrentProgram (4);
    log = {};
    // The bank name comes from the file name without its extension.
    const auto f = folder.write ("Pads.fxb", file (handMadeChunk ({"Warm", "Glass", "Deep"})));

    ASSERT_TRUE (loadChosenBankFile (p, f, shown.shower()));
    EXPECT_TRUE (shown.messages.isEmpty());

    EXPECT_EQ (p.getBankName(), "Pads");
    // Index -1 marks a bank that is not one of the built-in ones, and such a bank counts as
    // edited.
    EXPECT_EQ (p.getBankIndex(), -1);
    EXPECT_TRUE (p.isBankEdited());
    EXPECT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (0), "Warm");
    EXPECT_EQ (p.getProgramName (2), "Deep");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getCurrentTrim(), 1.0f);
    expectLiveValuesOf (p, handMadeValues (0), "program 0");
    // Exactly one program change reaches the host for the whole install.
    EXPECT_EQ (log.programChanges, 1);
    EXPECT_EQ (log.otherChanges, 0);

    p.setCurrentProgram (2);
    EXPECT_EQ (p.getCurrentTrim(), 1.0f);
    expectLiveValuesOf (p, handMadeValues (2), "program 2");

    // The saved state carries the imported bank.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    VornProcessor restored;
    // A fresh processor restored from the saved state gets the imported bank, not the factory one.
    restored.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (restored.getBankName(), "Pads");
    EXPECT_EQ (restored.getBankIndex(), -1);
    ASSERT_EQ (restored.getNumPrograms(), 3);
    EXPECT_EQ (restored.getProgramName (1), "Glass");
    restored.setCurrentProgram (1);
    const auto values = handMadeValues (1);
    for (int k = 0; k < numParams; ++k) // the saved bank keeps five decimals
        EXPECT_NEAR (StateTest::value (restored, k), StateTest::snapped (restored, k, values[(size_t)k]), 1.0e-5) << paramDefs[k].name;

    // Restoring the factory bank resets the index to 0 and clears the edited flag.
    p.restoreFactoryBank();
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_FALSE (p.isBankEdited());
    EXPECT_EQ (p.getNumPrograms(), (int)factoryBanks().front().patches.size());
}

TEST_F (BankFiles, ABankWithoutProgramsImportsAndKeepsTheCurrentIndex)
{
    p.setCurrentProgram (4);
    const auto before = snapshot (p);
    log = {};

    const auto f = folder.write ("Nothing.fxb", file (handMadeChunk (std::vector<std::string>())));
    juce::String message;
    ASSERT_TRUE (p.loadBankFile (f, message)) << message;

    EXPECT_EQ (p.getBankName(), "Nothing");
    EXPECT_EQ (p.getBankIndex(), -1);
    EXPECT_TRUE (p.isBankEdited());
    EXPECT_EQ (p.getNumPrograms(), 0);
    // With no program to select, the index stays 4 and the live values stay as they were, yet the
    // host still gets one program change.
    EXPECT_EQ (p.getCurrentProgram(), 4);
    EXPECT_EQ (snapshot (p).normalised, before.normalised);
    EXPECT_EQ (log.programChanges, 1);
}

//==============================================================================
// Export

TEST_F (BankFiles, ExportRefreshesTheCurrentProgramAndImportsBack)
{
    const int knob = aKnob();
    p.setCurrentProgram (2);
    const auto changed =
        StateTest::snapped (p, knob, paramDefs[knob].minValue + 0.37f * (paramDefs[knob].maxValue - paramDefs[knob].minValue));
    ASSERT_NE (changed, StateTest::snapped (p, knob, factoryPatch (2).values[(size_t)knob]));
    StateTest::setValue (p, knob, changed);
    log = {};

    // The chosen name has no extension; .fxb is added, and the result is the only file in the
    // folder.
    ASSERT_TRUE (saveChosenBankFile (p, folder.dir.getChildFile ("My Bank")));
    const auto saved = folder.dir.getChildFile ("My Bank.fxb");
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"My Bank.fxb"});
    // Saving clears the edited flag without sending any host notification.
    EXPECT_FALSE (p.isBankEdited());
    EXPECT_EQ (log.programChanges + log.otherChanges + log.parameterChanges, 0);
    EXPECT_EQ (headerField (saved, 28), 2); // the current program

    Bank read;
    juce::String message;
    ASSERT_TRUE (readSynthEditBank (saved, read, message)) << message;
    const auto& factory = factoryBanks().front();
    ASSERT_EQ (read.patches.size(), factory.patches.size());
    EXPECT_EQ (read.name, "My Bank");
    for (size_t j = 0; j < read.patches.size(); ++j)
    {
        EXPECT_EQ (read.patches[j].name, factory.patches[j].name);
        EXPECT_EQ (read.patches[j].trim, 1.0f);
        for (int k = 0; k < numParams; ++k)
        {
            // Program 2 is refreshed from the live values before the write; every other program
            // keeps the factory's values.
            const auto stored = j == 2 ? StateTest::value (p, k) : factory.patches[j].values[(size_t)k];
            const auto& d = paramDefs[k];
            const auto expected =
                hasChoices (k) ? std::nearbyint (std::clamp (stored, d.minValue, d.maxValue)) : stored;
            ASSERT_EQ (read.patches[j].values[(size_t)k], expected) << "program " << j << ", " << d.name;
        }
    }

    // Imported into another instance, program 2 carries the moved knob.
    VornProcessor other;
    ASSERT_TRUE (other.loadBankFile (saved, message)) << message;
    EXPECT_EQ (other.getBankName(), "My Bank");
    other.setCurrentProgram (2);
    EXPECT_EQ (StateTest::value (other, knob), changed);

    // The refreshed values stay in this instance's bank too.
    p.setCurrentProgram (0);
    // Leaving program 2 and coming back reloads it from this instance's bank, which must hold the
    // refreshed value.
    p.setCurrentProgram (2);
    EXPECT_EQ (StateTest::value (p, knob), changed);
}

TEST_F (BankFiles, TheChosenExtensionBecomesFxb)
{
    // Any chosen extension is replaced by .fxb.
    ASSERT_TRUE (saveChosenBankFile (p, folder.dir.getChildFile ("x.txt")));
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"x.fxb"});
    // An empty File saves nothing and returns false.
    EXPECT_FALSE (saveChosenBankFile (p, juce::File()));
    EXPECT_EQ (folder.entries(), std::vector<std::string>{"x.fxb"});
}

TEST_F (BankFiles, AnEmptyBankExportsWithoutTouchingAnyPatch)
{
    p.setCurrentProgram (9);
    // Installing an empty bank keeps the current index 9, even though no program exists.
    p.installBank (Bank{"Empty", {}});
    ASSERT_EQ (p.getCurrentProgram(), 9);
    StateTest::setValue (p, aKnob(), paramDefs[aKnob()].maxValue);
    const auto before = snapshot (p);

    const auto target = folder.dir.getChildFile ("Empty.fxb");
    ASSERT_TRUE (p.saveBankFile (target));
    // With no program to refresh, the save changes nothing, the moved knob included.
    EXPECT_TRUE (snapshot (p) == before);
    EXPECT_EQ (headerField (target, 24), 0); // no programs

    Bank read;
    juce::String message;
    ASSERT_TRUE (readSynthEditBank (target, read, message)) << message;
    EXPECT_TRUE (read.patches.empty());
    EXPECT_EQ (read.name, "Empty");
}

TEST_F (BankFiles, AFailedWriteKeepsTheOldFileReportsFailureAndLeavesNoTemporaryFile)
{
    const Bytes old{'o', 'l', 'd'};
    const auto keep = folder.write ("Keep.fxb", old);
    const auto plain = folder.write ("plain.txt", old);
    const auto sub = folder.dir.getChildFile ("Folder.fxb");
    ASSERT_TRUE (sub.createDirectory());

    const int knob = aKnob();
    p.setCurrentProgram (3);
    const auto changed = StateTest::snapped (p, knob, paramDefs[knob].maxValue);
    StateTest::setValue (p, knob, changed);

    // Each save must fail without touching the existing files or leaving a temporary file behind.
    EXPECT_FALSE (p.saveBankFile (plain.getChildFile ("Bank.fxb"))) << "parent is a regular file";
    EXPECT_FALSE (p.saveBankFile (sub)) << "target is a folder";
#if JUCE_LINUX || JUCE_MAC
    {
        // The limit holds only inside this block, so the later save has room.
        const FileSizeLimit diskFull (1024);
        EXPECT_FALSE (p.saveBankFile (keep)) << "short write";
    }
#endif

    const auto expectOld = [&old] (const juce::File& f)
    {
        juce::MemoryBlock m;
        ASSERT_TRUE (f.loadFileAsData (m));
        EXPECT_EQ (m, juce::MemoryBlock (old.data(), old.size())) << f.getFileName();
    };
    expectOld (keep);
    expectOld (plain);
    EXPECT_TRUE (sub.isDirectory());
    // Exactly the three prepared entries remain, so no failed save left a temporary file.
    EXPECT_EQ (folder.entries(), (std::vector<std::string>{"Folder.fxb", "Keep.fxb", "plain.txt"}));

    // The refresh happened all the same.
    p.setCurrentProgram (0);
    p.setCurrentProgram (3);
    // The current program was refreshed before the write failed, so the moved knob stays in the
    // stored bank.
    EXPECT_EQ (StateTest::value (p, knob), changed);

    // Once the disk has room the file is replaced whole.
    ASSERT_TRUE (p.saveBankFile (keep));
    juce::MemoryBlock written;
    ASSERT_TRUE (keep.loadFileAsData (written));
    // Far above the 1024-byte limit, so the file holds the full bank rather than a cut one.
    EXPECT_GT (written.getSize(), 60000u);
    EXPECT_EQ (folder.entries(), (std::vector<std::string>{"Folder.fxb", "Keep.fxb", "plain.txt"}));
}
