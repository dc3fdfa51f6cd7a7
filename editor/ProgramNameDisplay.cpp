#include "PluginEditor.h"

#include "EditorLook.h"
#include "processor/PluginProcessor.h"

// The program-name display and its rename box. The display is not told of program changes: the
// panel polls the processor and repaints the name area only when its text changed, so changes from
// the host, the buttons, file loading or a restored state all show within one poll period.

namespace
{

constexpr float nameTextHeight = 11.0f;
constexpr float nameMinScale = 0.7f;
constexpr int nameInset = 2;
constexpr int nameTextBoxHeight = 14;
constexpr int renameBoxLeftIndent = 4; // the framework's own
const juce::Colour renameBoxBackground{0xFFF2E64A};

} // namespace

void VornPanel::setUpRenameBox()
{
    renameBox.setFont (Vorn::smallFont (nameTextHeight));
    renameBox.setColour (juce::TextEditor::backgroundColourId, renameBoxBackground);
    renameBox.setColour (juce::TextEditor::textColourId, Vorn::lcdText);
    renameBox.setColour (juce::TextEditor::outlineColourId, Vorn::lcdText);
    renameBox.setColour (juce::TextEditor::focusedOutlineColourId, Vorn::lcdText);

    // The box is only 14 pixels high: with the framework's top indent of 4 the 11-pixel text would
    // be pushed down and lose its descenders. No top indent puts the text right below the outline,
    // whole.
    renameBox.setIndents (renameBoxLeftIndent, 0);
    renameBox.setInputRestrictions (VornProcessor::maxProgramNameLength, {});
    renameBox.onReturnKey = [this] { finishRename (true); };
    renameBox.onEscapeKey = [this] { finishRename (false); };
    renameBox.onFocusLost = [this] { finishRename (true); };
    addChildComponent (renameBox);
}

void VornPanel::timerCallback()
{
    const int program = processor.getCurrentProgram();
    const auto text = juce::String (program + 1) + "  " + processor.getProgramName (program);

    if (text == shownName)
        return;

    shownName = text;
    repaint (nameArea.getIntersection (getLocalBounds()));
}

void VornPanel::paintName (juce::Graphics& g)
{
    if (renameBox.isVisible())
        return;

    g.setColour (Vorn::lcdText);
    g.setFont (Vorn::smallFont (nameTextHeight));
    g.drawFittedText (shownName,
                      {nameArea.getX() + nameInset, nameArea.getY() + nameInset,
                       juce::jmax (0, nameArea.getWidth() - 2 * nameInset), nameTextBoxHeight},
                      juce::Justification::centred, 1, nameMinScale);
}

void VornPanel::startRename()
{
    renameBox.setText (processor.getProgramName (processor.getCurrentProgram()), false);
    renameBox.setVisible (true);

    // Only a box on screen can take the keyboard (a panel never shown, in a test, has none).
    if (renameBox.isShowing())
        renameBox.grabKeyboardFocus();

    renameBox.selectAll();
    repaintRenameButtons();
    repaint (nameArea.getIntersection (getLocalBounds()));
}

void VornPanel::finishRename (bool commit)
{
    // Hiding the box takes its focus away, which calls this again: the box is hidden by then.
    if (!renameBox.isVisible())
        return;

    renameBox.setVisible (false);

    if (commit)
    {
        const auto name = renameBox.getText().trim();
        if (name.isNotEmpty())
            processor.changeProgramName (processor.getCurrentProgram(), name);
    }

    repaintRenameButtons();
    shownName = {};
    timerCallback();
}

void VornPanel::repaintRenameButtons()
{
    for (auto* control : controls)
        if (control->getAction() == "rename")
            control->repaint();
}
