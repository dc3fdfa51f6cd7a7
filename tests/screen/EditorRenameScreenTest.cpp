/*
 * Drives the rename box through the real screen: the rename button opens it, text is typed on the
 * keyboard, and each way of ending a rename is checked against the name program 0 ends up with. It
 * also checks, from the pixels on screen, that the focused box draws its outline in the text
 * colour.
 */
#include "ScreenRig.h"

#include "EditorLook.h"

// Renaming on the screen: the box opened with the rename button, the name typed on the keyboard,
// and every way a rename ends, the window closing included.

namespace
{

using namespace ScreenTest;

constexpr const char* factoryName = "Opened Slowly"; // program 1 of the factory bank

// One way to end a rename: its label, the action that ends it and the name program 0 must hold
// afterwards.
struct RenameEnding
{
    const char* how;
    void (*end) (ScreenRig&);
    const char* nameAfter;
};

TEST (EditorOnScreen, ATypedNameIsKeptUnlessEscapeDropsIt)
{
    // The typed text has leading and trailing spaces, while every kept name is "tape Loop", so a
    // kept name must be trimmed. Only Escape restores the factory name.
    const RenameEnding endings[]{
        {"Return", [] (ScreenRig&) { pressKey ("Return"); }, "tape Loop"},
        {"Escape", [] (ScreenRig&) { pressKey ("Escape"); }, factoryName},
        {"rename button again", [] (ScreenRig& rig) { clickOn (rig.buttonFor ("rename")); }, "tape Loop"},
        {"a click into the host's window", [] (ScreenRig& rig) { clickOn (rig.host); }, "tape Loop"},
        {"the window closing", [] (ScreenRig& rig) { rig.closeEditor(); }, "tape Loop"},
    };

    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.how);
        ScreenRig rig;
        ASSERT_EQ (rig.processor.getProgramName (0), factoryName);

        clickOn (rig.buttonFor ("rename"));
        ASSERT_TRUE (rig.panel().isRenaming());
        ASSERT_TRUE (rig.panel().getRenameBox().hasKeyboardFocus (false));
        typeText ("  tape Loop ");

        e.end (rig);

        EXPECT_EQ (rig.processor.getProgramName (0), juce::String (e.nameAfter));
        // Closing the window leaves `rig.editor` null, so the panel cannot be asked; only the
        // host's window may remain.
        if (rig.editor != nullptr)
            EXPECT_FALSE (rig.panel().isRenaming());
        else
            EXPECT_EQ (windowsOnScreen().joinIntoString (", "), HostWindow::title);
        // No rename ending may write a file into the documents folder.
        EXPECT_EQ (filesInDocuments().joinIntoString (", "), "");
    }
}

TEST (EditorOnScreen, TheRenameBoxDrawsItsOutlineInTheTextColourWhileItHasTheFocus)
{
    ScreenRig rig;
    auto& box = rig.panel().getRenameBox();

    clickOn (rig.buttonFor ("rename"));
    ASSERT_TRUE (box.hasKeyboardFocus (false));
    // The pause lets the focus repaint reach the screen before the grab reads pixels from the X
    // server.
    settle (200);

    const auto shown = grabScreen (box.getScreenBounds());
    const int w = shown.getWidth(), h = shown.getHeight();
    // The box must be 14 pixels tall; the checks then sample the two outermost pixels at the
    // middle of each edge.
    ASSERT_EQ (h, 14);

    // The focused outline is two pixels wide on every side.
    for (const auto& p : {juce::Point<int> (0, h / 2), juce::Point<int> (1, h / 2), juce::Point<int> (w - 1, h / 2),
                          juce::Point<int> (w - 2, h / 2), juce::Point<int> (w / 2, 0), juce::Point<int> (w / 2, 1),
                          juce::Point<int> (w / 2, h - 1), juce::Point<int> (w / 2, h - 2)})
        EXPECT_EQ (shown.getPixelAt (p.x, p.y).getARGB(), Vorn::lcdText.getARGB()) << p.toString();
}

} // namespace
