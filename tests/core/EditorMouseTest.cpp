/*
 * Feeds synthetic presses, drags, double clicks and wheel events to editor controls, then checks
 * the normalised position, the parameter's real value and the gesture events the host records. A
 * drag measures the net vertical distance from the press point against the control's travel in
 * pixels, which is five times longer with shift held. Clicks flip switches, double clicks reset
 * knobs, and each wheel event moves one step whatever its size. Every case builds a fresh
 * EditorRig so it starts from the rig's initial state. Buttons run their panel action only when
 * released inside their bounds.
 */
#include "EditorTestSupport.h"

#include <cmath>

// The controls under the mouse and the wheel: positions, values and the gestures the host sees.

namespace
{

using namespace EditorTest;

// One drag case: which control, whether shift is held, the offset of each drag event, and the
// expected normalised position, from 0 to 1, afterwards.
struct DragCase
{
    const char* param;
    bool shift;
    std::initializer_list<float> offsets; // each drag event's vertical offset from the press
    float position;                       // where the control ends
};

TEST (EditorMouse, DragsMoveByTheNetDistanceFromThePressPoint)
{
    // Position is the net offset over the travel. An offset of -75 over 150 pixels gives 0.5, and
    // a final -75 after -300 returns to 0.5, because only the last offset from the press counts.
    const DragCase cases[]{
        {"Volume", false, {-75.0f}, 0.5f},                  // knob: 150 pixels for the travel
        {"Volume", false, {-75.0f, -300.0f}, 1.0f},         // clamps at the end
        {"Volume", false, {-75.0f, -300.0f, -75.0f}, 0.5f}, // back to the same point
        {"Volume", false, {-0.4f}, 0.0f},                   // under half a pixel: nothing
        {"Volume", true, {-750.0f}, 1.0f},                  // shift: 750 pixels
        {"Volume", true, {-375.0f}, 0.5f},
        {"Env 1 Release", false, {-20.0f}, 0.5f}, // fader: 40 pixels
        {"Env 1 Release", false, {-40.0f}, 1.0f},
        {"Env 1 Release", true, {-200.0f}, 1.0f}, // shift: 200 pixels
        {"Osc 2 FM", false, {-75.0f}, 0.5f},      // micro knob as a knob
        {"Volume", false, {-75.0f, 50.0f}, 0.0f}, // down past the start
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        auto& control = rig.controlOf (c.param);
        // Every case starts at position 0, so an upward (negative) offset raises the value and any
        // downward move clamps at 0.
        control.setPosition (0.0f, false);
        ASSERT_FLOAT_EQ (control.position(), 0.0f);

        drag (control, c.offsets,
              c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_NEAR (control.position(), c.position, 1e-6f) << c.param << " shift " << c.shift;
        // drag ends with a release, so no case may leave the control still dragging.
        EXPECT_FALSE (control.isDragging());
    }
}

TEST (EditorMouse, ADragIsOneGestureWithAValueForEachChange)
{
    EditorRig rig;
    auto& control = rig.controlOf ("Volume");
    control.setPosition (0.0f, false);
    HostView host (*control.getParameter());

    drag (control, {-75.0f, -75.0f, -150.0f, -300.0f, -0.2f});

    // Values for -75, -150 and back to 0; the repeats and the clamped end send nothing more.
    EXPECT_EQ (host.events, "bvvve");
    ASSERT_EQ (host.values.size(), 3u);
    // Volume's travel runs from 0 to 10, so position 0.5 is value 5 and position 1 is value 10.
    EXPECT_NEAR (host.values[0], 5.0f, 1e-4f);
    EXPECT_NEAR (host.values[1], 10.0f, 1e-4f);
    EXPECT_NEAR (host.values[2], 0.0f, 1e-4f);

    host.clear();
    drag (control, {-0.3f});
    // A drag that never changes the value still opens and closes a gesture, with no value in
    // between.
    EXPECT_EQ (host.events, "be");
}

TEST (EditorMouse, HorizontalMovementIsIgnored)
{
    EditorRig rig;
    auto& control = rig.controlOf ("Volume");
    control.setPosition (0.5f, false);

    const juce::Point<float> from (5.0f, 5.0f);
    control.mouseDown (mouseAt (control, from, from));
    control.mouseDrag (mouseAt (control, from.translated (200.0f, 0.0f), from));
    control.mouseUp (mouseAt (control, from.translated (200.0f, 0.0f), from, {}));

    // Moving 200 pixels sideways changes nothing; only the vertical offset counts.
    EXPECT_FLOAT_EQ (control.position(), 0.5f);
}

TEST (EditorMouse, ShiftInMidDragRescalesTheWholeDistance)
{
    EditorRig rig;
    auto& control = rig.controlOf ("Volume");
    control.setPosition (0.0f, false);
    const juce::Point<float> from (5.0f, 5.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto shiftLeft = left.withFlags (juce::ModifierKeys::shiftModifier);

    control.mouseDown (mouseAt (control, from, from, left));
    control.mouseDrag (mouseAt (control, from.translated (0, -75.0f), from, left));
    EXPECT_NEAR (control.position(), 0.5f, 1e-6f);
    // With shift held, the same 75-pixel offset is remeasured against 750 pixels, giving 75 / 750
    // = 0.1 rather than 0.5 plus a finer increment.
    control.mouseDrag (mouseAt (control, from.translated (0, -75.0f), from, shiftLeft));
    EXPECT_NEAR (control.position(), 0.1f, 1e-6f);
    control.mouseUp (mouseAt (control, from.translated (0, -75.0f), from, {}));
}

struct SwitchCase
{
    const char* param;
    float before;
    float after;
};

TEST (EditorMouse, AClickFlipsASwitchInOneGesture)
{
    // A switch counts as on from 4.9995 upward. So 4.9 is off and flips to 10, while 4.9995 and
    // 7.9 are on and flip to 0.
    for (const auto& c : {SwitchCase{"Mono/Poly", 10.0f, 0.0f}, SwitchCase{"Mono/Poly", 4.9f, 10.0f},
                          SwitchCase{"Chorus On", 7.9f, 0.0f}, SwitchCase{"Chorus On", 4.9995f, 0.0f},
                          SwitchCase{"Osc 2 Sync", 0.0f, 10.0f}})
    {
        EditorRig rig;
        auto& p = param (rig.processor, c.param);
        setReal (p, c.before);
        HostView host (p);

        click (rig.controlOf (c.param));

        EXPECT_FLOAT_EQ (realOf (p), c.after) << c.param << " " << c.before;
        EXPECT_EQ (host.events, "bve");
    }
}

TEST (EditorMouse, APopupClickOnAKnobThatIsNoWaveDragsIt)
{
    EditorRig rig;
    auto& shape = rig.controlOf ("Osc 1 Shape");
    shape.setPosition (0.0f, false);
    HostView host (*shape.getParameter());

    // A right-button drag on a knob that is not a wave knob acts like a left-button drag: 75 of
    // 150 pixels gives position 0.5.
    drag (shape, {-75.0f}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    EXPECT_NEAR (shape.position(), 0.5f, 1e-6f);
    EXPECT_EQ (host.events, "bve");
}

TEST (EditorMouse, ADoubleClickResetsKnobsToTheirDefaultOnly)
{
    EditorRig rig;
    auto& glide = param (rig.processor, "Glide");
    setReal (glide, -5.0f);
    auto& knob = rig.controlOf ("Glide");
    HostView host (glide);

    // As the framework delivers it: two presses and releases, then the double-click.
    click (knob);
    click (knob);
    knob.mouseDoubleClick (mouseAt (knob, {5.0f, 5.0f}, {5.0f, 5.0f}, {}, 2));

    EXPECT_FLOAT_EQ (realOf (glide), 0.0f);
    // Each single click opens and closes an empty gesture. Only the double click writes the
    // default of 0, as one more gesture.
    EXPECT_EQ (host.events, "bebebve");

    // Lists and switches ignore a double click: no gesture is sent and the value stays at 1.0.
    for (const char* name : {"Noise Route", "Chorus On"})
    {
        auto& p = param (rig.processor, name);
        setReal (p, 1.0f);
        HostView other (p);
        auto& c = rig.controlOf (name);
        c.mouseDoubleClick (mouseAt (c, {5.0f, 5.0f}, {5.0f, 5.0f}, {}, 2));
        EXPECT_EQ (other.events, "") << name;
        EXPECT_FLOAT_EQ (realOf (p), 1.0f) << name;
    }
}

struct WheelCase
{
    const char* param;
    float before;
    float delta;
    float after;
    const char* events;
};

TEST (EditorMouse, EachWheelEventIsOneStep)
{
    // Each step is 2 % of the travel. Volume's 0 to 10 gives 0.2, so 5 goes to 4.8. Glide's travel
    // runs toward -10, so a step up moves 0 to -0.2, while a step down stays clamped at 0.
    const WheelCase cases[]{
        {"LFO 1 Destination", 15.0f, 1.0f, 15.0f, ""},  // 16 choices: no wrap at the top
        {"LFO 1 Destination", 0.0f, -1.0f, 0.0f, ""},   // ... nor at the bottom
        {"LFO 1 Destination", 3.0f, 0.3f, 4.0f, "bve"}, // the size of the delta does not count
        {"LFO 1 Destination", 3.0f, 0.0f, 2.0f, "bve"}, // a delta of 0 steps down
        {"Glide", 0.0f, 1.0f, -0.2f, "bve"},            // 2 % of the travel 0 -> -10
        {"Glide", 0.0f, -1.0f, 0.0f, ""},
        {"Volume", 5.0f, -1.0f, 4.8f, "bve"},
        {"Chorus On", 10.0f, 1.0f, 10.0f, ""}, // switches ignore the wheel
        {"Mono/Poly", 0.0f, 1.0f, 0.0f, ""},
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        auto& p = param (rig.processor, c.param);
        setReal (p, c.before);
        HostView host (p);

        wheel (rig.controlOf (c.param), c.delta);

        EXPECT_NEAR (realOf (p), c.after, 1e-5f) << c.param << " " << c.before << " " << c.delta;
        EXPECT_EQ (host.events, c.events) << c.param << " " << c.before << " " << c.delta;
    }
}

TEST (EditorMouse, AButtonRunsItsActionOnlyWhenReleasedInside)
{
    EditorRig rig;
    // The next button advances the program from 0 to 1 when it is pressed and released inside.
    auto& next = rig.buttonFor ("next");
    const juce::Point<float> inside (5.0f, 5.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    next.mouseDown (mouseAt (next, inside, inside, left));
    EXPECT_TRUE (next.isPressed());
    // A press shows the pressed frame 1 but runs nothing yet.
    EXPECT_EQ (next.currentFrame(), 1);
    EXPECT_TRUE (rig.processor.getCurrentProgram() == 0);

    next.mouseUp (mouseAt (next, {30.0f, 5.0f}, inside, {})); // outside: 24 pixels wide
    EXPECT_FALSE (next.isPressed());
    EXPECT_EQ (next.currentFrame(), 0);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);

    // The right button presses a button as well, and releasing at x 23, the last column inside,
    // runs the action.
    next.mouseDown (mouseAt (next, inside, inside, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    next.mouseUp (mouseAt (next, {23.0f, 11.0f}, inside, {}));
    EXPECT_EQ (rig.processor.getCurrentProgram(), 1);
}

TEST (EditorMouse, AValueWithinRoundingOfTheCurrentOneSendsNothing)
{
    EditorRig rig;
    auto& volume = param (rig.processor, "Volume");
    setReal (volume, 5.0f);
    auto& knob = rig.controlOf ("Volume");
    HostView host (volume);

    // The nearest floats on either side of 0.5 map to values within rounding of the current 5.0,
    // so no gesture is sent.
    knob.setPosition (std::nextafter (0.5f, 1.0f), false);
    knob.setPosition (std::nextafter (0.5f, 0.0f), false);
    EXPECT_EQ (host.events, "");

    // Position 0.501 is value 5.01, far enough off to send one gesture.
    knob.setPosition (0.501f, false);
    EXPECT_EQ (host.events, "bve");
}

} // namespace
