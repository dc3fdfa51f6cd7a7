/*
 * Builds one panel control from a control-table row and draws it. The constructor decodes the
 * kind, slices the sprite into equal-height frames and binds the parameter through an attachment
 * whose callback refreshes the tooltip and repaints. Painting picks one frame from the current
 * state: travel position for knobs and faders, on or off for switches, a step for the route
 * display, pressed state for buttons. A list instead draws its whole image with the current choice
 * name over it. position and setPosition convert between real units and 0..1 travel, and every
 * edit ends in sendValue.
 */
#include "ArtControl.h"

#include "EditorLook.h"
#include "params/Params.h"
#include "PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{

// The control travel of a parameter row, or null for a row outside the table.
const Vorn::ParamDef* paramDefAt (int index)
{
    // A negative index yields null too, so every caller checks before use.
    return index >= 0 && index < Vorn::numParams ? &Vorn::paramDefs[index] : nullptr;
}

constexpr int ledsSteps = 10; // frames of the effect route display, one per route
constexpr float listTextHeight = 9.5f;
constexpr float listTextMinScale = 0.8f;
constexpr int listTextInset = 2;

} // namespace

// Matching is exact and case-sensitive juce::String equality; any text not in the table gives
// Kind::none.
ArtControl::Kind ArtControl::kindOf (const char* kindText)
{
    struct Name
    {
        const char* text;
        Kind kind;
    };

    static constexpr Name names[]{{"knob", Kind::knob}, {"fader", Kind::fader},        {"micro", Kind::micro},
                                  {"list", Kind::list}, {"switch", Kind::switchOnOff}, {"toggle", Kind::toggle},
                                  {"leds", Kind::leds}, {"button", Kind::button}};

    const juce::String text (kindText);

    for (const auto& name : names)
        if (text == name.text)
            return name.kind;

    return Kind::none;
}

ArtControl::ArtControl (VornProcessor& processorToUse, VornPanel& owner, const Vorn::ControlDef& row)
    : kind (kindOf (row.kind)), action (row.action), paramIndex (row.param), processor (processorToUse), panel (owner),
      def (row)
{
    // A row without an image keeps no sprite and one frame, so paint draws nothing. A frame count
    // below 1 is raised to 1 so the division cannot be by zero. Example: a 645-pixel sprite with
    // 64 frames gives frameHeight 10, and its last 5 rows are never drawn.
    if (row.image != nullptr && *row.image != 0)
    {
        sprite = Vorn::loadSprite (row.image);
        frameCount = juce::jmax (row.frames, 1);
        frameHeight = (sprite.isValid() ? sprite.getHeight() : 0) / frameCount;
    }

    setBounds (row.x, row.y, row.width, row.height);

    // An id the parameter tree does not know leaves parameter null, so no attachment is made and
    // the control cannot edit.
    if (const auto* pd = paramDefAt (paramIndex))
        parameter = processor.parameters.getParameter (pd->id);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { parameterChanged(); }, nullptr);
        // Runs the callback once now, so the tooltip is set before the first paint.
        attachment->sendInitialUpdate();
    }

    // The route display is only a picture: the mouse, the wheel and hovering go to the panel.
    setInterceptsMouseClicks (kind != Kind::leds, false);

    if (kind == Kind::button)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ArtControl::~ArtControl()
{
    // A window closed in mid-drag must not leave the host holding the parameter as grabbed.
    if (dragging && attachment != nullptr)
        attachment->endGesture();
}

void ArtControl::parameterChanged()
{
    updateTooltip();
    repaint();
}

void ArtControl::updateTooltip()
{
    // Controls without a parameter never get a tooltip.
    if (parameter != nullptr)
        setTooltip (parameter->getName (64) + ": " + parameter->getCurrentValueAsText());
}

float ArtControl::realValue() const
{
    if (parameter != nullptr)
        return parameter->convertFrom0to1 (parameter->getValue());

    const auto* pd = paramDefAt (paramIndex);
    // Without a parameter the value sits at the start of the travel, so position() reads 0.
    return pd != nullptr ? pd->controlFrom : 0.0f;
}

float ArtControl::position() const
{
    const auto* pd = paramDefAt (paramIndex);

    // A zero-length travel would divide by zero. Example: travel 0 to 10 with value 2.5 gives
    // 0.25; a reversed travel, 10 to 0, gives 0.75, still counting from its start.
    if (pd == nullptr || pd->controlTo == pd->controlFrom)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, (realValue() - pd->controlFrom) / (pd->controlTo - pd->controlFrom));
}

void ArtControl::setPosition (float newPosition, bool partOfGesture)
{
    const auto* pd = paramDefAt (paramIndex);

    if (pd == nullptr || attachment == nullptr)
        return;

    // The inverse of position(): on travel 0 to 10, a position of 0.25 gives 2.5, and 1.3 is
    // clamped to 10.
    const float value = pd->controlFrom + (pd->controlTo - pd->controlFrom) * juce::jlimit (0.0f, 1.0f, newPosition);

    sendValue (value, partOfGesture);
}

void ArtControl::sendValue (float value, bool partOfGesture)
{
    if (attachment == nullptr || parameter == nullptr)
        return;

    // The attachment itself skips only an exactly equal value; a change within rounding of the
    // current value is no change either.
    if (juce::approximatelyEqual (parameter->getValue(), parameter->convertTo0to1 (value)))
        return;

    // A gesture must already be open for the first form; the second opens and closes its own.
    if (partOfGesture)
        attachment->setValueAsPartOfGesture (value);
    else
        attachment->setValueAsCompleteGesture (value);
}

bool ArtControl::isWaveParameter() const
{
    if (paramIndex < 0)
        return false;

    const auto& roles = Vorn::ids();

    for (int osc = 0; osc < Vorn::numOscillators; ++osc)
        if (paramIndex == roles.osc (osc, Vorn::OscRole::wave))
            return true;

    return false;
}

int ArtControl::currentFrame() const
{
    int frame = 0;

    switch (kind)
    {
    case Kind::button:
        // The rename button stays drawn pressed for as long as the panel is renaming.
        frame = (pressed || (action == "rename" && panel.isRenaming())) ? 1 : 0;
        break;
    case Kind::list:
        // A list returns before the clamp because paint draws its whole image and never a frame.
        return -1;
    case Kind::switchOnOff:
    case Kind::toggle:
        frame = Vorn::isOn (realValue()) ? 1 : 0;
        break;
    case Kind::leds:
        frame = Vorn::choiceStep (realValue(), ledsSteps);
        break;
    case Kind::knob:
    case Kind::fader:
    case Kind::micro:
    case Kind::none:
        // Kind::none is drawn like a knob. Example: 11 frames at position 0.33 gives round(3.3) =
        // frame 3.
        frame = juce::roundToInt (static_cast<float> (frameCount - 1) * position());
        break;
    }

    // Keeps the route display's step inside a sprite with fewer frames; with one frame every kind
    // draws frame 0.
    return juce::jlimit (0, frameCount - 1, frame);
}

void ArtControl::paint (juce::Graphics& g)
{
    if (!sprite.isValid())
        return;

    if (kind == Kind::list)
    {
        g.drawImageAt (sprite, 0, 0);
        drawListText (g);
        return;
    }

    drawFrame (g, currentFrame());
}

void ArtControl::drawFrame (juce::Graphics& g, int frame) const
{
    // The frame's strip is scaled to the component's size.
    g.drawImage (sprite, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, sprite.getWidth(), frameHeight);
}

juce::String ArtControl::listText() const
{
    const auto choices = Vorn::choicesOf (paramIndex);
    // An empty choice list gives empty text instead of an index into nothing.
    return choices.isEmpty() ? juce::String() : choices[Vorn::choiceIndex (realValue(), choices.size())];
}

void ArtControl::drawListText (juce::Graphics& g) const
{
    g.setColour (Vorn::lcdText);
    g.setFont (Vorn::smallFont (listTextHeight));
    // On one line, squeezed horizontally down to listTextMinScale before it is cut; the width is
    // held at 0 or more on a narrow control.
    g.drawFittedText (listText(), {listTextInset, 0, juce::jmax (0, getWidth() - 2 * listTextInset), getHeight()},
                      juce::Justification::centred, 1, listTextMinScale);
}
