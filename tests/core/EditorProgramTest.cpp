/*
 * Tests drive the program section of the editor through an EditorRig, a processor with an editor
 * that is never shown. They click buttons or call panel methods directly, then check the processor
 * and the panel's shown name. The name display only follows the processor on a 66 ms timer poll,
 * though a rename made through the panel shows at once. Tests that change the program or name
 * behind the panel's back therefore call timerCallback before reading the display. Key presses and
 * focus loss reach the rename box through posted messages, so runPendingMessages must run before
 * their effect is checked. The file choosers are never opened: chooserStart and chooserFinished
 * are called with chosen files, and an empty File stands for a cancelled dialog.
 */
#include "EditorLook.h"
#include "EditorTestSupport.h"

// The program-name display and its polling, renaming, the program buttons, the bank menu and the
// file choosers' fixed texts and results.

namespace
{

using namespace EditorTest;

// Builds the text the display ought to show from the processor itself: the one-based program
// number, two spaces, then the name. For example, program 5 named "Bass" gives "6  Bass".
juce::String displayText (VornProcessor& processor)
{
    const int program = processor.getCurrentProgram();
    return juce::String (program + 1) + "  " + processor.getProgramName (program);
}

// Calls the box's keyPressed directly rather than going through a window, since the rig is never
// put on the screen.
void typeKey (juce::TextEditor& box, int keyCode)
{
    box.keyPressed (juce::KeyPress (keyCode));
    runPendingMessages(); // the box hands its keys on through posted messages
}

// The display's initial text must match displayText, and its poll timer must already be running at
// 66 ms.
TEST (EditorNameDisplay, ShowsTheProgramNumberFromOneTwoSpacesAndTheName)
{
    EditorRig rig;
    EXPECT_EQ (rig.panel().getShownName(), "1  " + rig.processor.getProgramName (0));
    EXPECT_EQ (displayText (rig.processor), rig.panel().getShownName());
    EXPECT_TRUE (rig.panel().isTimerRunning());
    EXPECT_EQ (rig.panel().getTimerInterval(), 66);
}

TEST (EditorNameDisplay, FollowsAProgramChangeOnItsNextPoll)
{
    EditorRig rig;
    auto& panel = rig.panel();
    const auto before = panel.getShownName();

    rig.processor.setCurrentProgram (5);
    EXPECT_EQ (panel.getShownName(), before); // nobody tells the display

    panel.timerCallback();
    EXPECT_EQ (panel.getShownName(), "6  " + rig.processor.getProgramName (5));

    // A second poll with nothing changed leaves the text as it is.
    panel.timerCallback();
    EXPECT_EQ (panel.getShownName(), "6  " + rig.processor.getProgramName (5));
}

TEST (EditorNameDisplay, ThePanelsOwnTimerPollsTheProcessor)
{
    EditorRig rig;
    rig.processor.setCurrentProgram (9);
    const auto expected = displayText (rig.processor);

    // Generous bound: the poll runs every 66 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // Stops as soon as the text matches, or after 10 seconds. The panel's timer callbacks arrive
    // as messages, and they only run when this thread dispatches them.
    while (rig.panel().getShownName() != expected && juce::Time::getMillisecondCounter() < deadline)
    {
        runPendingMessages();
        juce::Thread::sleep (5);
    }

    EXPECT_EQ (rig.panel().getShownName(), expected);
}

// A name changed through the processor, as a host would, shows only after the next poll.
TEST (EditorNameDisplay, ARenameByTheHostShowsToo)
{
    EditorRig rig;
    rig.processor.changeProgramName (0, "Host Named");
    rig.panel().timerCallback();
    EXPECT_EQ (rig.panel().getShownName(), "1  Host Named");
}

TEST (EditorRename, TheRenameBoxIsSetUpAsTheDisplaysTwin)
{
    EditorRig rig;
    auto& box = rig.panel().getRenameBox();

    // The background colour is compared with a fixed value. The text and outline share
    // Vorn::lcdText, whose own value is pinned below, so a change to that shared constant also
    // fails here.
    EXPECT_EQ (box.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFFF2E64A));
    EXPECT_EQ (box.findColour (juce::TextEditor::textColourId), Vorn::lcdText);
    EXPECT_EQ (box.findColour (juce::TextEditor::outlineColourId), Vorn::lcdText);
    EXPECT_EQ (Vorn::lcdText.getARGB(), 0xFF2A2606u);
    EXPECT_FALSE (box.isMultiLine());
    EXPECT_EQ (box.getName(), "");
    // A password character of 0 means the box shows its text as typed.
    EXPECT_EQ (box.getPasswordCharacter(), 0);
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 11.0f);
    EXPECT_TRUE (box.getFont().isBold());
}

// The rows of `picture` within `area` that hold the text's ink: pixels clearly darker than the
// yellow behind it.
juce::Range<int> inkRows (const juce::Image& picture, juce::Rectangle<int> area)
{
    // A value of -1 marks that no ink row has been seen yet. If no pixel is dark enough, the
    // result is the range {-1, 0}.
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y).getBrightness() < 0.75f)
            {
                // Only the first dark row is kept, while last moves down to every dark row found.
                first = first < 0 ? y : first;
                last = y;
            }
    // The end is exclusive: ink on rows 5 to 9 gives {5, 10}.
    return {first, last + 1};
}

TEST (EditorRename, TheBoxShowsItsWholeTextDescendersIncluded)
{
    EditorRig rig;
    auto& box = rig.panel().getRenameBox();
    rig.panel().startRename();
    // After startRename the box must be exactly 14 pixels tall. The comparison below checks that
    // this height still holds an 11-pixel bold font with its descenders.
    ASSERT_EQ (box.getHeight(), 14);

    // The ink of a text in the box, inside its outline.
    const auto inkInBox = [&box] (const juce::String& text)
    {
        box.setText (text, false);
        // Clears the selection so the highlight does not change the pixels being measured.
        box.setHighlightedRegion ({});
        // Reducing by one pixel skips the outline, which is drawn in the text colour and would
        // otherwise count as ink.
        return inkRows (box.createComponentSnapshot (box.getLocalBounds()), box.getLocalBounds().reduced (1));
    };

    // ... and the same text drawn with the box's font where nothing cuts it off.
    const auto inkUncut = [&box] (const juce::String& text)
    {
        // A 200 by 40 image with its baseline at 20 leaves room above and below, so nothing of the
        // text is cut off.
        juce::Image picture (juce::Image::RGB, 200, 40, true);
        juce::Graphics g (picture);
        g.fillAll (box.findColour (juce::TextEditor::backgroundColourId));
        g.setColour (box.findColour (juce::TextEditor::textColourId));
        g.setFont (box.getFont());
        g.drawSingleLineText (text, 10, 20);
        return inkRows (picture, picture.getBounds());
    };

    // "x" ends on the baseline; "g", "y" and "p" reach below it.
    const int descentUncut = inkUncut ("g y p").getEnd() - inkUncut ("x x x").getEnd();
    // With fewer than 2 rows of descent, the comparison would not show clipping.
    ASSERT_GE (descentUncut, 2);

    const auto onBaseline = inkInBox ("x x x");
    const auto descending = inkInBox ("g y p");
    // The box must show the same descent as the uncut drawing, and the same total ink height.
    // Together these mean neither the bottom nor the top of the text is clipped.
    EXPECT_EQ (descending.getEnd() - onBaseline.getEnd(), descentUncut);
    EXPECT_EQ (descending.getLength(), inkUncut ("g y p").getLength());
}

TEST (EditorRename, TheButtonOpensTheBoxOnTheNameAllSelectedAndKeepsTheTypedNameTrimmed)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& box = panel.getRenameBox();
    auto& button = rig.buttonFor ("rename");
    const auto oldName = rig.processor.getProgramName (0);

    click (button);
    ASSERT_TRUE (box.isVisible());
    EXPECT_TRUE (panel.isRenaming());
    EXPECT_EQ (box.getText(), oldName);
    EXPECT_EQ (box.getHighlightedRegion(), juce::Range<int> (0, oldName.length()));
    // The button itself is released after the click, yet it stays drawn in its pressed frame.
    EXPECT_FALSE (button.isPressed());
    EXPECT_EQ (button.currentFrame(), 1); // drawn pressed while the box is open

    box.insertTextAtCaret ("  Warm Pad  "); // replaces the selection
    EXPECT_EQ (box.getText(), "  Warm Pad  ");

    click (button);
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (button.currentFrame(), 0);
    // Closing by the button keeps the typed name with its surrounding spaces trimmed off.
    EXPECT_EQ (rig.processor.getProgramName (0), "Warm Pad");
    EXPECT_EQ (panel.getShownName(), "1  Warm Pad"); // at once, without waiting for a poll

    click (button);
    EXPECT_TRUE (box.isVisible());
    EXPECT_EQ (box.getText(), "Warm Pad");
    // Reopening selects the whole stored name, all 8 characters of "Warm Pad".
    EXPECT_EQ (box.getHighlightedRegion(), juce::Range<int> (0, 8));
}

TEST (EditorRename, ReturnAndLosingTheFocusKeepTheNameEscapeDropsIt)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& box = panel.getRenameBox();
    const auto oldName = rig.processor.getProgramName (0);

    panel.startRename();
    box.insertTextAtCaret ("Dropped");
    typeKey (box, juce::KeyPress::escapeKey);
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (rig.processor.getProgramName (0), oldName);
    EXPECT_EQ (panel.getShownName(), "1  " + oldName);

    panel.startRename();
    box.insertTextAtCaret ("Returned");
    typeKey (box, juce::KeyPress::returnKey);
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (rig.processor.getProgramName (0), "Returned");

    panel.startRename();
    box.insertTextAtCaret ("Focus Gone");
    // Focus loss is reported straight to the box, and pending messages run before the check, just
    // as for keys.
    box.focusLost (juce::Component::focusChangedByMouseClick);
    runPendingMessages();
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (rig.processor.getProgramName (0), "Focus Gone");
}

TEST (EditorRename, TheBoxTakesAtMost32CharactersAndABlankNameRenamesNothing)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& box = panel.getRenameBox();
    const auto oldName = rig.processor.getProgramName (0);

    panel.startRename();
    // Of the 40 characters typed, only the first 32 are kept.
    box.insertTextAtCaret ("0123456789012345678901234567890123456789");
    EXPECT_EQ (box.getText(), "01234567890123456789012345678901");

    box.selectAll();
    // Replacing everything with only spaces and a tab leaves a blank name after trimming.
    // Committing a blank name keeps the old name and display.
    box.insertTextAtCaret (" \t  ");
    panel.finishRename (true);
    EXPECT_EQ (rig.processor.getProgramName (0), oldName);
    EXPECT_EQ (panel.getShownName(), "1  " + oldName);

    panel.finishRename (true); // closed already: nothing
    EXPECT_EQ (rig.processor.getProgramName (0), oldName);
}

TEST (EditorRename, TheNameGoesToTheProgramCurrentWhenTheRenameEnds)
{
    EditorRig rig;
    auto& panel = rig.panel();

    panel.startRename();
    panel.getRenameBox().insertTextAtCaret ("Late");
    // The current program changes while the box is still open. The name is then written to program
    // 3, not to program 0 where the rename began.
    rig.processor.setCurrentProgram (3);
    panel.performAction ("rename");

    EXPECT_EQ (rig.processor.getProgramName (3), "Late");
    EXPECT_EQ (panel.getShownName(), "4  Late");
}

TEST (EditorButtons, PrevAndNextStepThroughTheProgramsWrappingAround)
{
    EditorRig rig;
    const int last = rig.processor.getNumPrograms() - 1;
    // At least two programs are needed, or wrapping around could not be told apart from standing
    // still.
    ASSERT_GT (last, 0);

    // Going back from program 0 wraps to the last program, and going forward from the last wraps
    // to 0.
    click (rig.buttonFor ("prev"));
    EXPECT_EQ (rig.processor.getCurrentProgram(), last);

    click (rig.buttonFor ("next"));
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);

    click (rig.buttonFor ("next"));
    EXPECT_EQ (rig.processor.getCurrentProgram(), 1);
}

TEST (EditorButtons, CopyOnTheLastProgramWritesTheFirstSlotAndSelectsIt)
{
    EditorRig rig;
    const int last = rig.processor.getNumPrograms() - 1;
    rig.processor.setCurrentProgram (last);
    const auto name = rig.processor.getProgramName (last);

    click (rig.buttonFor ("copy"));

    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    // The copy wraps round to slot 0 and takes the name "(Copy N) " plus the source name, cut to
    // 32 characters. N is the source's zero-based index, so with last at 127 it is "(Copy 127)
    // ...".
    EXPECT_EQ (rig.processor.getProgramName (0), ("(Copy " + juce::String (last) + ") " + name).substring (0, 32));
}

// Builds a bank of `programs` patches named "Only 0", "Only 1" and so on, each with every
// parameter at its default. Passing 0 gives an empty bank.
Vorn::Bank bankOf (int programs)
{
    Vorn::Bank bank;
    bank.name = "Small";
    for (int i = 0; i < programs; ++i)
    {
        Vorn::Patch patch;
        patch.name = "Only " + juce::String (i);
        for (const auto& def : Vorn::paramDefs)
            patch.values.push_back (def.defaultValue);
        bank.patches.push_back (patch);
    }
    return bank;
}

TEST (EditorButtons, WithOneProgramPrevAndNextSelectItAgain)
{
    EditorRig rig;
    rig.processor.installBank (bankOf (1));
    auto& volume = param (rig.processor, "Volume");
    const float stored = realOf (volume);
    // Moves the volume well away from its stored value, to 1 or 9 depending on which side of 5 the
    // stored value lies. This makes reselecting the single program visible as the stored value
    // coming back.
    setReal (volume, stored > 5.0f ? 1.0f : 9.0f);

    rig.panel().performAction ("next");
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (realOf (volume), stored);

    setReal (volume, stored > 5.0f ? 1.0f : 9.0f);
    rig.panel().performAction ("prev");
    EXPECT_FLOAT_EQ (realOf (volume), stored);
}

TEST (EditorButtons, WithoutProgramsTheButtonsDoNothing)
{
    EditorRig rig;
    // The current index is set before the empty bank is installed. It stays at 2 even though the
    // bank has no programs.
    rig.processor.setCurrentProgram (2);
    rig.processor.installBank (bankOf (0));
    auto& panel = rig.panel();

    for (const char* action : {"prev", "next", "copy"})
        panel.performAction (action);

    EXPECT_EQ (rig.processor.getCurrentProgram(), 2);
    panel.timerCallback();
    // With no program to name, the display shows the number, the two spaces and nothing after
    // them.
    EXPECT_EQ (panel.getShownName(), "3  ");
}

TEST (EditorButtons, UnknownActionTextsDoNothing)
{
    EditorRig rig;
    // Actions are matched exactly: a different case, an empty text, a trailing space and "load"
    // all fall through.
    for (const char* action : {"Prev", "NEXT", "", "rename ", "load"})
        rig.panel().performAction (action);

    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_FALSE (rig.panel().isRenaming());
}

TEST (EditorBankMenu, OpensAtTheNameDisplayWhateverTheScale)
{
    EditorRig rig;
    MenuCatcher menus;
    // At this editor size, the menu's target area is the name display in global coordinates, which
    // lands on the fixed rectangle below.
    rig.editor->setSize (1850, 868);

    click (rig.buttonFor ("loadBank"));

    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.targetArea, rig.panel().localAreaToGlobal (rig.panel().getNameArea()));
    EXPECT_EQ (menus.targetArea, juce::Rectangle<int> (1340, 782, 262, 38));
    // Answering 0 dismisses the menu and leaves the built-in bank in place.
    menus.answer (0);
    EXPECT_EQ (rig.processor.getBankIndex(), 0);
}

TEST (EditorBankMenu, TicksTheBuiltInBankWhileItIsCurrentAndBringsItBack)
{
    EditorRig rig;
    auto& panel = rig.panel();

    auto lines = linesOf (panel.bankMenu());
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].id, 1);
    EXPECT_EQ (lines[0].text, "Built-in bank");
    EXPECT_TRUE (lines[0].ticked);
    EXPECT_EQ (lines[1].id, 2);
    EXPECT_EQ (lines[1].text, "Load bank file (.fxb)...");
    EXPECT_FALSE (lines[1].ticked);

    // Renaming and copying within the built-in bank keeps its tick; only installing another bank
    // removes it.
    rig.processor.changeProgramName (0, "Edited");
    rig.processor.copyProgramToNext();
    EXPECT_TRUE (linesOf (panel.bankMenu())[0].ticked);

    rig.processor.installBank (bankOf (3));
    rig.processor.setCurrentProgram (2);
    EXPECT_FALSE (linesOf (panel.bankMenu())[0].ticked);

    // bankMenuPicked takes the item id. An id of 0 changes nothing, so the installed bank stays at
    // index -1.
    panel.bankMenuPicked (0);
    EXPECT_EQ (rig.processor.getBankIndex(), -1);

    // Id 1 brings back the built-in bank from its factory contents and selects program 0.
    panel.bankMenuPicked (1);
    EXPECT_EQ (rig.processor.getBankIndex(), 0);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_EQ (rig.processor.getProgramName (0), Vorn::factoryBanks().front().patches.front().name);
}

TEST (EditorChoosers, TitlesPatternsAndModes)
{
    using Kind = VornPanel::ChooserKind;
    using Flags = juce::FileBrowserComponent::FileChooserFlags;

    struct Case
    {
        Kind kind;
        const char* title;
        const char* pattern;
        int flags;
    };

    for (const auto& c :
         {Case{Kind::loadBank, "Load bank", "*.fxb", Flags::openMode | Flags::canSelectFiles},
          Case{Kind::saveBank, "Save bank", "*.fxb", Flags::saveMode | Flags::warnAboutOverwriting},
          Case{Kind::loadPatch, "Load patch", "*.vornpatch", Flags::openMode | Flags::canSelectFiles},
          Case{Kind::savePatch, "Save patch", "*.vornpatch", Flags::saveMode | Flags::warnAboutOverwriting}})
    {
        const auto& spec = VornPanel::chooserSpec (c.kind);
        EXPECT_STREQ (spec.title, c.title);
        EXPECT_STREQ (spec.pattern, c.pattern);
        // Streaming the title names the failing row in the message.
        EXPECT_EQ (spec.flags, c.flags) << c.title;
    }
}

TEST (EditorChoosers, SaveChoosersProposeANameInTheDocumentsFolder)
{
    using Kind = VornPanel::ChooserKind;
    EditorRig rig;
    auto& panel = rig.panel();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    EXPECT_EQ (panel.chooserStart (Kind::loadBank), documents);
    EXPECT_EQ (panel.chooserStart (Kind::loadPatch), documents);
    // Load choosers start in the documents folder. The bank saver proposes a fixed file name
    // there.
    EXPECT_EQ (panel.chooserStart (Kind::saveBank), documents.getChildFile ("Vorn (built in).fxb"));

    // This name holds characters that are not legal in file names. The proposed patch file must be
    // the legal form of the current program's name plus ".vornpatch".
    rig.processor.changeProgramName (0, "Pad: \"warm\" <1/2>?");
    const auto proposed = panel.chooserStart (Kind::savePatch);
    EXPECT_EQ (proposed.getParentDirectory(), documents);
    EXPECT_EQ (proposed.getFileName(), juce::File::createLegalFileName ("Pad: \"warm\" <1/2>?") + ".vornpatch");
    EXPECT_FALSE (proposed.getFileName().containsAnyOf (":\"<>/?"));
}

TEST (EditorChoosers, TheBankChoosersSaveAndLoadTheChosenFile)
{
    using Kind = VornPanel::ChooserKind;
    EditorRig rig;
    auto& panel = rig.panel();
    // TemporaryFile supplies an unused path, which is then made into a folder.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();

    panel.chooserFinished (Kind::saveBank, juce::File()); // cancelled
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 0);

    panel.chooserFinished (Kind::saveBank, dir.getChildFile ("My Bank"));
    // A missing ".fxb" is added, and another extension is replaced by it, so no "x.txt" is
    // written.
    panel.chooserFinished (Kind::saveBank, dir.getChildFile ("x.txt"));
    EXPECT_TRUE (dir.getChildFile ("My Bank.fxb").existsAsFile());
    EXPECT_TRUE (dir.getChildFile ("x.fxb").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("x.txt").exists());

    panel.chooserFinished (Kind::loadBank, juce::File()); // cancelled
    // A cancelled dialog, a folder and a file that does not exist all leave the built-in bank
    // loaded.
    panel.chooserFinished (Kind::loadBank, dir);          // a folder
    panel.chooserFinished (Kind::loadBank, dir.getChildFile ("none.fxb"));
    EXPECT_EQ (rig.processor.getBankIndex(), 0);

    rig.processor.setCurrentProgram (4);
    // Loading a saved bank takes its name from the file name without the extension, and resets the
    // current program from 4 to 0.
    panel.chooserFinished (Kind::loadBank, dir.getChildFile ("My Bank.fxb"));
    EXPECT_EQ (rig.processor.getBankIndex(), -1);
    EXPECT_EQ (rig.processor.getBankName(), "My Bank");
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_FALSE (linesOf (panel.bankMenu())[0].ticked);

    // Removes the folder together with the files saved into it.
    dir.deleteRecursively();
}

TEST (EditorChoosers, ThePatchChoosersSaveAndLoadTheChosenFile)
{
    using Kind = VornPanel::ChooserKind;
    EditorRig rig;
    auto& panel = rig.panel();
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    auto& volume = param (rig.processor, "Volume");
    // The stored volume of 3 and the name "Saved Sound" are what the saved patch files carry.
    setReal (volume, 3.0f);
    rig.processor.changeProgramName (0, "Saved Sound");

    panel.chooserFinished (Kind::savePatch, juce::File()); // cancelled
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 0);

    panel.chooserFinished (Kind::savePatch, dir.getChildFile ("Warm Pad"));
    // As with banks, the patch extension is added when missing or replaces another one.
    panel.chooserFinished (Kind::savePatch, dir.getChildFile ("y.txt"));
    EXPECT_TRUE (dir.getChildFile ("Warm Pad.vornpatch").existsAsFile());
    EXPECT_TRUE (dir.getChildFile ("y.vornpatch").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("y.txt").exists());

    setReal (volume, 8.0f);
    rig.processor.changeProgramName (0, "Other");
    // A cancelled dialog, a folder and a missing file all leave both the volume and the name
    // untouched.
    panel.chooserFinished (Kind::loadPatch, juce::File());
    panel.chooserFinished (Kind::loadPatch, dir);
    panel.chooserFinished (Kind::loadPatch, dir.getChildFile ("none.vornpatch"));
    EXPECT_FLOAT_EQ (realOf (volume), 8.0f);
    EXPECT_EQ (rig.processor.getProgramName (0), "Other");

    // Loading the saved file brings back both the volume of 3 and the name into program 0.
    panel.chooserFinished (Kind::loadPatch, dir.getChildFile ("Warm Pad.vornpatch"));
    EXPECT_FLOAT_EQ (realOf (volume), 3.0f);
    EXPECT_EQ (rig.processor.getProgramName (0), "Saved Sound");

    dir.deleteRecursively();
}

} // namespace
