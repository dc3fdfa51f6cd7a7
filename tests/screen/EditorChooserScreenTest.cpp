#include "ScreenRig.h"

#include "EditorTestSupport.h"

// The panel's file choosers on the screen. With neither zenity nor kdialog installed the
// framework cannot show the platform's dialog on Linux and shows its own dialog window instead,
// which is what these tests click through; the Windows and macOS dialogs are out of their reach.

namespace
{

using namespace ScreenTest;
using EditorTest::param;
using EditorTest::realOf;
using EditorTest::setReal;

juce::TextEditor* fileNameBoxOf (juce::Component& dialog)
{
    for (auto* child : dialog.getChildren())
    {
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box;
        if (auto* box = fileNameBoxOf (*child))
            return box;
    }
    return nullptr;
}

// The one dialog on the screen, once it shows; null (and a failure) when there is not exactly one.
juce::FileChooserDialogBox* theDialog()
{
    settleUntil ([] { return !fileDialogsOnScreen().empty(); });
    settle (100);
    const auto dialogs = fileDialogsOnScreen();
    EXPECT_EQ (dialogs.size(), 1u);
    return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

// The user types `name` over the dialog's file name and presses Return; with no name, the user
// accepts the file the dialog proposes.
void answerDialog (juce::FileChooserDialogBox& dialog, const char* name)
{
    if (name != nullptr)
    {
        auto* box = fileNameBoxOf (dialog);
        ASSERT_NE (box, nullptr);
        clickOn (*box);
        pressKey ("a", false, true); // select all
        typeText (name);
    }
    pressKey ("Return");
    settleUntil ([] { return fileDialogsOnScreen().empty(); });
}

// A second instrument whose files the load choosers find in the documents folder.
void writeLoudPatch (const juce::File& folder)
{
    VornProcessor other;
    setReal (param (other, "Volume"), 2.0f);
    ASSERT_TRUE (other.savePatchFile (folder.getChildFile ("loud.vornpatch")));
}

void writeRenamedBank (const juce::File& folder)
{
    VornProcessor other;
    other.changeProgramName (3, "tape loop");
    ASSERT_TRUE (other.saveBankFile (folder.getChildFile ("mine.fxb")));
}

struct ChooserCase
{
    const char* title;
    const char* button;
    const char* menuItem; // picked from the menu the button opens, if any
    void (*prepare) (VornProcessor&, const juce::File& documents);
    const char* typedName; // null: the proposed name is accepted
    void (*expectDone) (VornProcessor&, const juce::File& documents);
};

const ChooserCase chooserCases[]{
    {"Save patch", "savePatch", nullptr,
     [] (VornProcessor& p, const juce::File&) { setReal (param (p, "Volume"), 2.0f); }, nullptr,
     [] (VornProcessor&, const juce::File& documents)
     {
         VornProcessor reader;
         EXPECT_TRUE (reader.loadPatchFile (documents.getChildFile ("Opened Slowly.vornpatch")));
         EXPECT_FLOAT_EQ (realOf (param (reader, "Volume")), 2.0f);
     }},
    {"Save bank", "saveBank", nullptr,
     [] (VornProcessor& p, const juce::File&) { p.changeProgramName (3, "tape loop"); }, nullptr,
     [] (VornProcessor&, const juce::File& documents)
     {
         VornProcessor reader;
         juce::String message;
         EXPECT_TRUE (reader.loadBankFile (documents.getChildFile ("Vorn (built in).fxb"), message)) << message;
         EXPECT_EQ (reader.getProgramName (3), "tape loop");
     }},
    {"Load patch", "loadPatch", nullptr,
     [] (VornProcessor&, const juce::File& documents) { writeLoudPatch (documents); }, "loud.vornpatch",
     [] (VornProcessor& p, const juce::File&) { EXPECT_FLOAT_EQ (realOf (param (p, "Volume")), 2.0f); }},
    {"Load bank", "loadBank", "Load bank file (.fxb)...",
     [] (VornProcessor&, const juce::File& documents) { writeRenamedBank (documents); }, "mine.fxb",
     [] (VornProcessor& p, const juce::File&)
     {
         EXPECT_EQ (p.getBankIndex(), -1);
         EXPECT_EQ (p.getProgramName (3), "tape loop");
     }},
};

// Where zenity or kdialog is installed the choosers are dialogs of another program, which these
// tests cannot click through.
struct EditorChooserOnScreen : ::testing::Test
{
    void SetUp() override
    {
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "the file choosers are zenity's or kdialog's here";
    }
};

TEST_F (EditorChooserOnScreen, EachChooserOpensFromItsButtonAndItsAnswerReachesTheProcessor)
{
    for (const auto& c : chooserCases)
    {
        SCOPED_TRACE (c.title);
        const auto documents = documentsFolder();
        documents.deleteRecursively();
        documents.createDirectory();

        ScreenRig rig;
        c.prepare (rig.processor, documents);

        clickOn (rig.buttonFor (c.button));
        if (c.menuItem != nullptr)
            pickFromMenu ({c.menuItem});

        auto* dialog = theDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), c.title);
        EXPECT_TRUE (windowsOnScreen().contains (c.title));

        answerDialog (*dialog, c.typedName);
        EXPECT_TRUE (fileDialogsOnScreen().empty());
        c.expectDone (rig.processor, documents);
    }
}

TEST_F (EditorChooserOnScreen, AtMostOneChooserIsOpenAtATime)
{
    documentsFolder().deleteRecursively();
    documentsFolder().createDirectory();
    ScreenRig rig;

    clickOn (rig.buttonFor ("savePatch"));
    auto* first = theDialog();
    ASSERT_NE (first, nullptr);

    // The open dialog holds the mouse: a click on another chooser's button opens nothing.
    clickOn (rig.buttonFor ("loadPatch"));
    settle (300);
    ASSERT_EQ (fileDialogsOnScreen().size(), 1u);
    EXPECT_EQ (fileDialogsOnScreen().front()->getName(), "Save patch");

    // Opened all the same (by a dialog that holds nothing), the second replaces the first, which
    // then saves nothing.
    rig.panel().performAction ("loadPatch");
    auto* second = theDialog();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "Load patch");
    EXPECT_EQ (windowsOnScreen().size(), 3); // the host's, the editor's and one dialog

    pressKey ("Escape");
    EXPECT_TRUE (settleUntil ([] { return fileDialogsOnScreen().empty(); }));
    EXPECT_EQ (filesInDocuments().joinIntoString (", "), "");
}

TEST_F (EditorChooserOnScreen, ClosingTheWindowClosesAnOpenChooserWhichWritesNothing)
{
    for (const char* button : {"savePatch", "saveBank", "loadPatch"})
    {
        SCOPED_TRACE (button);
        documentsFolder().deleteRecursively();
        documentsFolder().createDirectory();
        ScreenRig rig;

        clickOn (rig.buttonFor (button));
        ASSERT_NE (theDialog(), nullptr);

        rig.closeEditor();

        EXPECT_TRUE (fileDialogsOnScreen().empty());
        EXPECT_EQ (windowsOnScreen().joinIntoString (", "), HostWindow::title);
        EXPECT_EQ (filesInDocuments().joinIntoString (", "), "");
    }
}

} // namespace
