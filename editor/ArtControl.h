#pragma once

#include "ControlTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VornProcessor;
class VornPanel;

// One image-drawn control of the panel, made from one row of the control table. A parameter
// control is bound to its host parameter through a parameter attachment: it edits the parameter
// only through the attachment (so the host sees a gesture around every edit) and repaints only
// from the attachment's callback (so a change from any source shows at once). A button is bound
// to a panel action instead. All visual state is the choice of one frame of the sprite, plus the
// choice name drawn on a list.
class ArtControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    // What a control is and does, decoded once from the row's kind text.
    enum class Kind
    {
        knob,
        fader,
        micro,
        list,
        switchOnOff,
        toggle,
        leds,
        button,
        none // a kind text the panel does not know: drawn as a knob, edited by nothing
    };

    static Kind kindOf (const char* kindText);

    ArtControl (VornProcessor& processor, VornPanel& panel, const Vorn::ControlDef& row);
    ~ArtControl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // The parameter's current value in its own units, snapped to its range's step.
    float realValue() const;

    // Where the value lies along the control's travel: 0 at its start, 1 at its end, clamped.
    float position() const;

    // Sets the value at `newPosition` of the travel (clamped to 0..1), within the open drag gesture
    // or as one complete gesture; nothing is sent when the value does not change.
    void setPosition (float newPosition, bool partOfGesture);

    // True for the three oscillator Wave knobs, whose pop-up-menu click opens the wave menu.
    bool isWaveParameter() const;

    // The frame of the sprite that paint draws now, -1 for a list (no frame chosen).
    int currentFrame() const;

    // The choice name a list draws over its image; empty for a parameter without choices.
    juce::String listText() const;

    // The choice menu of a list and the wave menu of a wave knob, as shown; see ControlMenus.h.
    void showList();
    void showWaves();
    juce::PopupMenu listMenu() const;
    juce::PopupMenu waveMenu() const;

    // The result of a pick from those menus: an item id, 0 when the menu was dismissed.
    void listPicked (int itemId);
    void wavePicked (int itemId);

    Kind getKind() const noexcept { return kind; }
    const juce::String& getAction() const noexcept { return action; }
    int getParamIndex() const noexcept { return paramIndex; }
    const Vorn::ControlDef& getDef() const noexcept { return def; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool isPressed() const noexcept { return pressed; }
    bool isDragging() const noexcept { return dragging; }
    const juce::Image& getSprite() const noexcept { return sprite; }
    int getFrameCount() const noexcept { return frameCount; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    // Sends `value` (real units) through the attachment, within the open gesture or as one complete
    // gesture; nothing at all when it is approximately the current value.
    void sendValue (float value, bool partOfGesture);

    void parameterChanged();
    void updateTooltip();
    void flipSwitch();
    void stepList (bool up);
    void drawFrame (juce::Graphics& g, int frame) const;
    void drawListText (juce::Graphics& g) const;
    void buttonDown();
    void buttonUp (const juce::MouseEvent& e);

    const Kind kind;
    const juce::String action;
    const int paramIndex;
    juce::RangedAudioParameter* parameter = nullptr;
    bool pressed = false;
    VornProcessor& processor;
    VornPanel& panel;
    const Vorn::ControlDef def;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Image sprite;
    int frameCount = 1;
    int frameHeight = 0;
    float dragStartPosition = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtControl)
};
