#include "ArtControl.h"

#include "params/Params.h"
#include "PluginEditor.h"

// How the controls answer the mouse and the wheel. Every edit goes through the control's
// parameter attachment: a drag is one gesture from press to release, and a switch click, a wheel
// step and a double-click reset are each one complete gesture, sent only when the value changes.
// The attachment's callback repaints the control; these handlers never do, buttons aside.

namespace
{

constexpr float faderTravelPixels = 40.0f; // mouse travel for a fader's full travel
constexpr float knobTravelPixels = 150.0f; // ... and for a knob's or a micro knob's
constexpr float fineDragScale = 0.2f;      // with shift held
constexpr float wheelStep = 0.02f;         // of the control travel, per wheel event

bool isKnobLike (ArtControl::Kind kind)
{
    return kind == ArtControl::Kind::knob || kind == ArtControl::Kind::fader || kind == ArtControl::Kind::micro;
}

} // namespace

void ArtControl::mouseDown (const juce::MouseEvent& e)
{
    switch (kind)
    {
    case Kind::button:
        buttonDown();
        return;
    case Kind::list:
        showList();
        return;
    case Kind::switchOnOff:
    case Kind::toggle:
        flipSwitch();
        return;
    case Kind::leds:
        return;
    case Kind::knob:
    case Kind::fader:
    case Kind::micro:
    case Kind::none:
        break;
    }

    if (e.mods.isPopupMenu() && isWaveParameter())
    {
        showWaves();
        return;
    }

    if (attachment == nullptr || dragging)
        return;

    attachment->beginGesture();
    dragging = true;
    dragStartPosition = position();
}

void ArtControl::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const auto distance = static_cast<float> (e.getDistanceFromDragStartY());
    const float travel = kind == Kind::fader ? faderTravelPixels : knobTravelPixels;
    const float scale = e.mods.isShiftDown() ? fineDragScale : 1.0f;

    setPosition (juce::jlimit (0.0f, 1.0f, dragStartPosition - distance / travel * scale), true);
}

void ArtControl::mouseUp (const juce::MouseEvent& e)
{
    if (kind == Kind::button)
    {
        buttonUp (e);
        return;
    }

    if (dragging)
    {
        dragging = false;
        if (attachment != nullptr)
            attachment->endGesture();
    }
}

void ArtControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!isKnobLike (kind) || attachment == nullptr || parameter == nullptr)
        return;

    sendValue (parameter->convertFrom0to1 (parameter->getDefaultValue()), false);
}

void ArtControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (paramIndex < 0 || kind == Kind::button || kind == Kind::leds)
        return;

    const bool up = wheel.deltaY > 0.0f;

    if (kind == Kind::list)
        stepList (up);
    else if (kind != Kind::switchOnOff && kind != Kind::toggle)
        setPosition (position() + (up ? wheelStep : -wheelStep), false);
}

void ArtControl::flipSwitch()
{
    const auto* pd = paramIndex >= 0 && paramIndex < Vorn::numParams ? &Vorn::paramDefs[paramIndex] : nullptr;

    if (pd == nullptr || attachment == nullptr)
        return;

    const float off = juce::jmin (pd->controlFrom, pd->controlTo);
    const float on = juce::jmax (pd->controlFrom, pd->controlTo);
    sendValue (Vorn::isOn (realValue()) ? off : on, false);
}

void ArtControl::stepList (bool up)
{
    const int n = Vorn::choicesOf (paramIndex).size();

    if (n <= 0 || attachment == nullptr)
        return;

    const int current = Vorn::choiceIndex (realValue(), n);
    const int next = juce::jlimit (0, n - 1, current + (up ? 1 : -1));
    sendValue (static_cast<float> (next), false);
}

void ArtControl::buttonDown()
{
    pressed = true;
    repaint();
}

void ArtControl::buttonUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    if (getLocalBounds().contains (e.getPosition()))
        panel.performAction (action);
}
