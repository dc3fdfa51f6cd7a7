#include "PluginEditor.h"

#include "EditorLook.h"
#include "processor/PluginProcessor.h"

namespace
{

constexpr int tooltipDelayMilliseconds = 600;
constexpr const char* backgroundResource = "Vorn_background_png";

bool isNameRow (const Vorn::ControlDef& row)
{
    return juce::String (row.kind) == "name";
}

} // namespace

//==============================================================================
VornPanel::VornPanel (VornProcessor& processorToUse)
    : processor (processorToUse), tooltips (this, tooltipDelayMilliseconds)
{
    setSize (panelWidth, panelHeight);
    background = Vorn::loadSprite (backgroundResource);

    // Row order is stacking order: a later row lies above an earlier one.
    for (const auto& row : Vorn::controlDefs)
    {
        if (isNameRow (row))
        {
            nameArea = {row.x, row.y, row.width, row.height};
            continue;
        }

        addAndMakeVisible (controls.add (new ArtControl (processor, *this, row)));
    }

    setUpRenameBox();
    resized(); // the rename box lies over the name area, now known

    timerCallback();
    startTimer (pollMilliseconds);
}

VornPanel::~VornPanel()
{
    stopTimer();

    // The window closing takes the keyboard focus from a rename under way: the typed name is kept,
    // as on any other loss of focus.
    finishRename (true);

    closeOpenMenus();
}

void VornPanel::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    paintName (g);
}

void VornPanel::resized()
{
    renameBox.setBounds (nameArea.getX(), nameArea.getY() + 2, nameArea.getWidth(), 14);
}

//==============================================================================
VornEditor::VornEditor (VornProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse), panel (processorToUse)
{
    addAndMakeVisible (panel);

    const int w = panel.getWidth();
    const int h = panel.getHeight();

    setResizable (true, true);
    setResizeLimits (w / 2, h / 2, 2 * w, 2 * h);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (static_cast<double> (w) / static_cast<double> (h));

    setSize (w, h);
}

VornEditor::~VornEditor() = default;

void VornEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VornEditor::resized()
{
    // Only the width sets the scale: a host that imposes another aspect ratio shows black below
    // the panel, or cuts off its bottom.
    panel.setBounds (0, 0, panel.getWidth(), panel.getHeight());
    panel.setTransform (
        juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (panel.getWidth())));
}
