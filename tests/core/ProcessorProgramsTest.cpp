/*
 * Tests the processor's program and bank handling: selecting, renaming, copying to the next slot,
 * installing a bank and restoring the factory bank. Each is checked against the first factory bank
 * and against the notices a StateTest::HostLog listener counts. Selecting a program writes all its
 * values and its trim but sends no program-change notice; in these cases renames, copies, installs
 * and restores send one each. Bad indices and empty banks leave everything untouched. A final test
 * runs host edits, a panel poller and audio processing on three threads at once.
 */
#include "StateTestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace Vorn;

namespace
{

// First factory bank, the one a new processor loads.
const Bank& factory()
{
    return factoryBanks().front();
}

// Compares every parameter with the patch value as StateTest::snapped gives it, naming any
// parameter that fails.
void expectParametersHold (VornProcessor& p, const Patch& patch)
{
    for (int k = 0; k < numParams; ++k)
        EXPECT_FLOAT_EQ (StateTest::value (p, k), StateTest::snapped (p, k, patch.values[(size_t)k]))
            << paramDefs[k].name;
}

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

struct Programs : ::testing::Test
{
    // The listener is removed in the destructor body, before the members are destroyed, so the
    // processor never keeps a pointer to the destroyed log.
    Programs() { p.addListener (&log); }
    ~Programs() override { p.removeListener (&log); }

    VornProcessor p;
    StateTest::HostLog log;
};

} // namespace

// A new processor starts on program 0 of the first factory bank, unedited, with that program's
// trim, values and names.
TEST (ProgramsAtConstruction, FactoryBankProgramZeroIsSelected)
{
    ASSERT_FALSE (factoryBanks().empty());
    VornProcessor p;
    EXPECT_EQ (p.getNumPrograms(), (int)factory().patches.size());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getBankIndex(), 0);
    EXPECT_EQ (p.getBankName(), factory().name);
    EXPECT_FALSE (p.isBankEdited());
    EXPECT_EQ (p.getCurrentTrim(), factory().patches[0].trim);
    expectParametersHold (p, factory().patches[0]);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), factory().patches[(size_t)i].name);
}

TEST_F (Programs, SelectingAProgramWritesItsValuesAndTrimWithoutAProgramChange)
{
    const int n = p.getNumPrograms();
    ASSERT_GT (n, 3);
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (p.getCurrentTrim(), factory().patches[3].trim);
    expectParametersHold (p, factory().patches[3]);

    // Every value is told once, before the switch returns (ProgramFinalityTest has the details).
    EXPECT_EQ (log.parameterChanges, numParams);
    // Selection alone gives no program-change notice and leaves the bank unedited.
    EXPECT_EQ (log.programChanges + log.otherChanges, 0);
    EXPECT_FALSE (p.isBankEdited());
}

TEST_F (Programs, BadIndicesChangeNothing)
{
    p.setCurrentProgram (2);
    // Clears the counts left by selecting program 2.
    log = {};
    const auto before = StateTest::value (p, 7);

    // Negative, past-the-end and INT_MIN indices are all ignored: no selection, no rename, an
    // empty name and no notice, while program 2 and its values stay current.
    for (int bad : {-1, p.getNumPrograms(), p.getNumPrograms() + 5, std::numeric_limits<int>::min()})
    {
        p.setCurrentProgram (bad);
        p.changeProgramName (bad, "Nope");
        EXPECT_EQ (p.getProgramName (bad), juce::String()) << bad;
    }

    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (StateTest::value (p, 7), before);
    EXPECT_EQ (log.parameterChanges + log.programChanges + log.otherChanges, 0);
    EXPECT_FALSE (p.isBankEdited());
}

TEST_F (Programs, OperationsTable)
{
    const int n = p.getNumPrograms();
    const auto name = [&] (int i) { return factory().patches[(size_t)i].name; };
    const juce::String forty = repeated ("abcd", 10);
    const juce::String umlauts = repeated ("\xc3\xa4", 40); // 40 code points, 80 bytes

    // Names are cut to 32 characters counted as code points, so the 80-byte umlaut string keeps 32
    // umlauts; copies are named "(Copy i) " plus the source name, cut the same way.
    const struct
    {
        const char* what;
        std::function<void()> act;
        int program;     // current program afterwards
        int programName; // index whose name is checked
        juce::String name;
        // Program-change notices that the row's act sends.
        int hostProgramChanges;
        bool edited;
        int trimFrom = -1; // factory program whose trim plays afterwards, -1: `program`'s own
    } cases[] = {
        {"select -1", [&] { p.setCurrentProgram (-1); }, 0, 0, name (0), 0, false},
        {"select n", [&] { p.setCurrentProgram (n); }, 0, 0, name (0), 0, false},
        {"select last", [&] { p.setCurrentProgram (n - 1); }, n - 1, n - 1, name (n - 1), 0, false},
        {"rename with 40 characters", [&] { p.changeProgramName (4, forty); }, 0, 4, forty.substring (0, 32), 1, true},
        {"rename with 32 characters", [&] { p.changeProgramName (4, forty.substring (0, 32)); }, 0, 4,
         forty.substring (0, 32), 1, true},
        {"rename counts characters, not bytes", [&] { p.changeProgramName (5, umlauts); }, 0, 5,
         repeated ("\xc3\xa4", 32), 1, true},
        {"rename to nothing", [&] { p.changeProgramName (6, {}); }, 0, 6, {}, 1, true},
        {"copy program 0", [&] { p.copyProgramToNext(); }, 1, 1, "(Copy 0) " + name (0), 1, true, 0},
        {"copy the last program",
         [&]
         {
             // Copying the last program wraps to program 0, which becomes current and takes the
             // copied name cut to 32 characters.
             p.setCurrentProgram (n - 1);
             p.copyProgramToNext();
         },
         0, 0, ("(Copy " + juce::String (n - 1) + ") " + name (n - 1)).substring (0, 32), 1, true, n - 1},
        {"copy a long name",
         [&]
         {
             // The 40-character rename counts as one notice and the copy as a second; the copy's
             // prefixed name is cut back to 32 characters.
             p.changeProgramName (2, forty);
             p.setCurrentProgram (2);
             p.copyProgramToNext();
         },
         3, 3, ("(Copy 2) " + forty).substring (0, 32), 2, true, 2},
        {"restore the factory bank",
         [&]
         {
             // Rename and restore send a notice each and the selection of 9 sends none; the
             // restore resets the current program, the names and the edited flag.
             p.changeProgramName (0, "x");
             p.setCurrentProgram (9);
             p.restoreFactoryBank();
         },
         0, 0, name (0), 2, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Restoring before each row undoes the previous row's renames, copies and edits.
        p.restoreFactoryBank();
        log = {};

        c.act();

        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_EQ (p.getProgramName (c.programName), c.name);
        EXPECT_EQ (p.getProgramName (c.programName).length(), c.name.length());
        EXPECT_EQ (log.programChanges, c.hostProgramChanges);
        EXPECT_EQ (log.otherChanges, 0);
        EXPECT_EQ (p.isBankEdited(), c.edited);
        EXPECT_EQ (p.getNumPrograms(), n);
        // The trim is the current program's factory trim, except after a copy, where it is the
        // source program's trim.
        EXPECT_EQ (p.getCurrentTrim(), factory().patches[(size_t)(c.trimFrom < 0 ? c.program : c.trimFrom)].trim);
        EXPECT_EQ (p.getBankIndex(), 0);
    }
}

// copyProgramToNext stores the live values in the current program and in the next one, which it
// replaces and selects; the copy keeps the source's trim.
TEST_F (Programs, CopyStoresTheLiveValuesInSourceAndCopy)
{
    const int volume = ids()[Role::volume];
    p.setCurrentProgram (0);
    StateTest::setValue (p, volume, 1.25f);

    p.copyProgramToNext();
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (StateTest::value (p, volume), 1.25f);
    EXPECT_NE (p.getProgramName (1), factory().patches[1].name) << "the next program is replaced";
    EXPECT_EQ (p.getCurrentTrim(), factory().patches[0].trim);

    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (StateTest::value (p, volume), 1.25f) << "the source took the live values";

    Patch captured;
    p.capturePatch (captured);
    // capturePatch takes exactly numParams values, equal to the live ones.
    ASSERT_EQ (captured.values.size(), (size_t)numParams);
    for (int k = 0; k < numParams; ++k)
        EXPECT_EQ (captured.values[(size_t)k], StateTest::value (p, k)) << paramDefs[k].name;
}

// Live edits that no copy stored are lost once another program is selected and the first is
// selected again.
TEST_F (Programs, SelectingDropsUnstoredEdits)
{
    const int volume = ids()[Role::volume];
    p.setCurrentProgram (1);
    StateTest::setValue (p, volume, 0.5f);
    p.setCurrentProgram (2);
    p.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (StateTest::value (p, volume),
                     StateTest::snapped (p, volume, factory().patches[1].values[(size_t)volume]));
}

// capturePatch resizes values to numParams and leaves the name and trim alone.
TEST_F (Programs, CaptureFillsAPatchOfAnyLength)
{
    Patch patch;
    patch.name = "kept";
    patch.trim = 2.5f;
    patch.values.assign (200, 9.0f);
    p.capturePatch (patch);
    EXPECT_EQ (patch.values.size(), (size_t)numParams);
    EXPECT_EQ (patch.name, juce::String ("kept"));
    EXPECT_EQ (patch.trim, 2.5f);
}

TEST_F (Programs, CopyInAOneProgramBankRenamesInPlace)
{
    Bank one;
    one.name = "One";
    one.patches.push_back (factory().patches[5]);
    one.patches[0].name = repeated ("Long name ", 4);
    one.patches[0].trim = 0.5f;

    // An installed bank that isn't a factory one has index -1, counts as edited and sends one
    // notice.
    p.installBank (one);
    EXPECT_EQ (log.programChanges, 1);
    EXPECT_EQ (p.getBankIndex(), -1);
    EXPECT_TRUE (p.isBankEdited());
    EXPECT_EQ (p.getCurrentTrim(), 0.5f);

    const int volume = ids()[Role::volume];
    StateTest::setValue (p, volume, 2.0f);
    // In a one-program bank the next program is the same one, so the copy renames it in place and
    // keeps the live values.
    p.copyProgramToNext();

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), ("(Copy 0) " + repeated ("Long name ", 4)).substring (0, 32));
    EXPECT_FLOAT_EQ (StateTest::value (p, volume), 2.0f);
    EXPECT_EQ (log.programChanges, 2);
}

// With zero programs, selecting, renaming and copying send nothing and names read empty; restoring
// the factory bank brings the programs back.
TEST_F (Programs, AnEmptyBankMakesEveryProgramOperationDoNothing)
{
    p.setCurrentProgram (3);
    p.installBank (Bank{});
    log = {};

    EXPECT_EQ (p.getNumPrograms(), 0);
    p.setCurrentProgram (0);
    p.changeProgramName (0, "x");
    p.copyProgramToNext();
    EXPECT_EQ (p.getProgramName (0), juce::String());
    EXPECT_EQ (log.parameterChanges + log.programChanges + log.otherChanges, 0);

    p.restoreFactoryBank();
    EXPECT_EQ (p.getNumPrograms(), (int)factory().patches.size());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getBankIndex(), 0);
}

// The host thread renames, copies, restores and installs an empty bank while a panel thread polls
// names and this thread processes blocks, each with a note-on; names must stay within the maximum
// length and the last block must be finite.
TEST (ProgramsAcrossThreads, HostPanelAndAudioThreadsCanOverlap)
{
    VornProcessor p;
    p.prepareToPlay (48000.0, 256);
    // done ends both the panel loop and the audio loop once the host thread finishes.
    std::atomic<bool> done{false};

    // A host thread edits and replaces the bank while a panel thread polls the current name.
    std::thread host (
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                p.changeProgramName (i % 7, "Renamed " + juce::String (i));
                p.copyProgramToNext();
                if (i % 10 == 9)
                    p.restoreFactoryBank();
                if (i % 20 == 19)
                    p.installBank (Bank{});
            }
            done = true;
        });

    std::thread panel (
        [&]
        {
            while (!done)
            {
                const auto name = p.getProgramName (p.getCurrentProgram());
                EXPECT_LE (name.length(), VornProcessor::maxProgramNameLength);
                (void)p.getNumPrograms();
                (void)p.getBankName();
            }
        });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    while (!done)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        p.processBlock (buffer, midi);
    }

    host.join();
    panel.join();
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}
