#pragma once

#include "ControlMenus.h"
#include "ControlTable.h"
#include "PanelControls.h"
#include "params/Params.h"
#include "PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (defined in the events module on Linux): runs one
// pending message, or returns false at once when there is none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorTest
{

// Runs the messages that are pending now (async updates, posted key callbacks).
inline void runPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// The host parameter of a `paramDefs` row, found by name.
inline juce::RangedAudioParameter& param (VornProcessor& processor, const char* name)
{
    const int row = Vorn::findParam (name);
    EXPECT_GE (row, 0) << name;
    return *processor.parameters.getParameter (Vorn::paramDefs[row].id);
}

inline void setReal (juce::RangedAudioParameter& p, float value)
{
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

inline float realOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// What the host sees of one parameter: 'b' for a gesture begun, 'e' for one ended, 'v' for each
// value sent; the values in real units.
struct HostView : juce::AudioProcessorParameter::Listener
{
    explicit HostView (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostView() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override
    {
        events += 'v';
        values.push_back (parameter.convertFrom0to1 (newValue));
    }

    void parameterGestureChanged (int, bool starting) override { events += starting ? 'b' : 'e'; }

    void clear()
    {
        events.clear();
        values.clear();
    }

    juce::RangedAudioParameter& parameter;
    std::string events;
    std::vector<float> values;
};

// An editor on a fresh processor, never put on the screen.
struct EditorRig
{
    EditorRig() : editor (std::make_unique<VornEditor> (processor)) {}

    VornPanel& panel() { return editor->getPanel(); }

    // The control of control-table row `row`.
    ArtControl& controlOfRow (int row)
    {
        return PanelControls::ofRow (panel(), row);
    }

    // The first control that edits the parameter of this name (the fader, for "FX Route").
    ArtControl& controlOf (const char* paramName)
    {
        return PanelControls::of (panel(), paramName);
    }

    ArtControl& buttonFor (const char* action)
    {
        return PanelControls::button (panel(), action);
    }

    VornProcessor processor;
    std::unique_ptr<VornEditor> editor;
};

// A mouse event on `c` as the framework builds one: positions in the control's own pixels.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, clicks,
                             position != downAt);
}

// Press at `from`, drag through each vertical offset (panel pixels, positive downwards), release
// at the last one.
inline void drag (juce::Component& c, std::initializer_list<float> offsets, juce::ModifierKeys mods = {})
{
    const juce::Point<float> from (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    const auto buttons = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseAt (c, from, from, buttons));

    auto at = from;
    for (float dy : offsets)
    {
        at = from.translated (0.0f, dy);
        c.mouseDrag (mouseAt (c, at, from, buttons));
    }

    c.mouseUp (mouseAt (c, at, from, mods));
}

inline void click (juce::Component& c,
                   juce::ModifierKeys buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const juce::Point<float> at (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    c.mouseDown (mouseAt (c, at, at, buttons));
    c.mouseUp (mouseAt (c, at, at, {}));
}

inline void wheel (juce::Component& c, float deltaY)
{
    juce::MouseWheelDetails details{};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    const juce::Point<float> at (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    c.mouseWheelMove (mouseAt (c, at, at, {}), details);
}

// The items of a pop-up menu's top level.
struct MenuLine
{
    int id;
    juce::String text;
    bool ticked;
    bool hasSubMenu;
};

inline std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({item.itemID, item.text, item.isTicked, item.subMenu != nullptr});
    }
    return lines;
}

// Catches the menus the panel shows, instead of putting them on the screen, and answers them.
struct MenuCatcher
{
    MenuCatcher() : saved (Vorn::menuShower())
    {
        Vorn::menuShower() =
            [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options& options, std::function<void (int)> d)
        {
            ++shown;
            menu = m;
            target = options.getTargetComponent();
            targetArea = options.getTargetScreenArea();
            done = std::move (d);
        };
    }

    ~MenuCatcher() { Vorn::menuShower() = saved; }

    // The user picks item `itemId`, or dismisses the menu with 0.
    void answer (int itemId)
    {
        auto callback = std::move (done);
        done = nullptr;
        ASSERT_TRUE (callback != nullptr);
        callback (itemId);
    }

    Vorn::MenuShower saved;
    int shown = 0;
    juce::PopupMenu menu;
    juce::Component* target = nullptr;
    juce::Rectangle<int> targetArea;
    std::function<void (int)> done;
};

} // namespace EditorTest
