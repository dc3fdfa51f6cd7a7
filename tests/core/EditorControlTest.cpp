/*
 * Sets parameters from the test side, from another thread and through a program change, then
 * checks that the image controls bound to them pick the right sprite frame, paint that frame's
 * pixels, and carry a tooltip built from the parameter's name and value text. Each test builds a
 * fresh EditorRig and finds controls by parameter name or by table row. Values are written with
 * setReal and read back through currentFrame, and drawsFrame compares the painted pixels with the
 * sprite. A change made off the message thread only shows once runPendingMessages has drained the
 * queue.
 */
#include "EditorTestSupport.h"

#include <thread>

// The image-drawn controls: the frame each draws for a value, their tooltips, and how every
// change of a parameter, from any source, reaches them through their attachments.

namespace
{

using namespace EditorTest;

// The pixels a control paints on its own, against a frame cut from its sprite.
bool drawsFrame (ArtControl& c, int frame)
{
    // Renders the control alone at scale 1 so its pixels line up one to one with the sprite. Frame
    // f occupies sprite rows f*h to f*h+h-1, so frame 2 of a 20-pixel-high sprite is compared
    // against rows 40 to 59.
    const auto drawn = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const auto& sprite = c.getSprite();
    const int h = c.getFrameHeight();

    // Only the sprite's width and one frame's height are compared, and the first mismatching pixel
    // ends the check with false.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < sprite.getWidth(); ++x)
            if (drawn.getPixelAt (x, y) != sprite.getPixelAt (x, frame * h + y))
                return false;
    return true;
}

// One case of the parameterized frame test: a parameter name, the real value written to it, and
// the frame index that value must select.
struct FrameCase
{
    const char* param;
    float value;
    int frame;
};

class EditorControlFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P (EditorControlFrames, DrawTheFrameOfTheirValue)
{
    const auto& c = GetParam();
    EditorRig rig;
    auto& control = rig.controlOf (c.param);

    setReal (param (rig.processor, c.param), c.value);

    // Both the frame index the control reports and the pixels it paints must match, so a control
    // that picks the right frame but draws another one fails.
    EXPECT_EQ (control.currentFrame(), c.frame);
    EXPECT_TRUE (drawsFrame (control, c.frame));
}

// Knob and fader frames scale with the position along the travel. Glide at -5 is halfway along 0
// to -10, so it shows frame 50 of 101. Env 1 Attack at 5 is frame 25 of a 51-frame fader. Values
// outside the travel, such as Noise Degrade at 0, clamp to the end frame.
INSTANTIATE_TEST_SUITE_P (Editor, EditorControlFrames,
                          ::testing::Values (FrameCase{"Osc 1 Semitones", 5.0f, 1}, // switch on from 4.9995
                                             FrameCase{"Osc 1 Semitones", 4.99f, 0},
                                             FrameCase{"Mono/Poly", 10.0f, 1}, // toggle
                                             FrameCase{"Glide", 0.0f, 0},      // travel 0 -> -10
                                             FrameCase{"Glide", -5.0f, 50}, FrameCase{"Glide", -10.0f, 100},
                                             FrameCase{"Noise Degrade", 0.05f, 100}, // travel 5 -> 0.05
                                             FrameCase{"Noise Degrade", 0.0f, 100},  // clamped
                                             FrameCase{"Env 1 Attack", 5.0f, 25},    // 51-frame fader
                                             FrameCase{"Osc 2 FM", 10.0f, 60},       // 61-frame micro knob
                                             FrameCase{"Volume", 5.0f, 50}));

TEST (EditorControl, RouteDisplayShowsTheEffectRouteAndFollowsTheFaderAndTheHost)
{
    EditorRig rig;
    // Rows 91 and 86 are the route LEDs and the route fader, and both follow the one FX Route
    // parameter.
    auto& leds = rig.controlOfRow (91);
    auto& fader = rig.controlOfRow (86);
    auto& route = param (rig.processor, "FX Route");

    setReal (route, 1.65f);
    EXPECT_EQ (leds.currentFrame(), 1);
    EXPECT_TRUE (drawsFrame (leds, 1));

    setReal (route, 10.0f);
    EXPECT_EQ (leds.currentFrame(), 9);
    EXPECT_EQ (fader.currentFrame(), 50);

    // The drag goes through the fader. The LED display must still follow the value the fader
    // wrote.
    drag (fader, {40.0f}); // a full travel down
    EXPECT_FLOAT_EQ (realOf (route), 0.0f);
    EXPECT_EQ (leds.currentFrame(), 0);
    EXPECT_TRUE (drawsFrame (leds, 0));
}

TEST (EditorControl, ListsShowTheirChoiceName)
{
    EditorRig rig;
    auto& list = rig.controlOf ("Noise Route");

    setReal (param (rig.processor, "Noise Route"), 3.0f);
    EXPECT_EQ (list.listText(), "Direct");
    // A list draws text rather than a sprite frame, so it reports frame -1.
    EXPECT_EQ (list.currentFrame(), -1);
    const auto direct = list.createComponentSnapshot (list.getLocalBounds());

    setReal (param (rig.processor, "Noise Route"), 4.0f);
    EXPECT_EQ (list.listText(), "Off");
    const auto off = list.createComponentSnapshot (list.getLocalBounds());

    // The image is the same; the text drawn over it differs.
    bool differs = false;
    // The scan stops at the first differing pixel. Identical snapshots would mean the choice text
    // was not redrawn.
    for (int y = 0; y < direct.getHeight() && !differs; ++y)
        for (int x = 0; x < direct.getWidth() && !differs; ++x)
            differs = direct.getPixelAt (x, y) != off.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

juce::String expectedTooltip (const juce::RangedAudioParameter& p)
{
    // The expected tooltip is the parameter name cut to 64 characters, a colon and space, then the
    // current value text, so it changes with every value.
    return p.getName (64) + ": " + p.getCurrentValueAsText();
}

TEST (EditorControl, TooltipsNameTheParameterAndItsValueTextAndFollowTheHost)
{
    EditorRig rig;

    for (auto* c : rig.panel().getControls())
    {
        // Buttons carry no parameter and are skipped.
        if (c->getParameter() != nullptr)
        {
            EXPECT_EQ (c->getTooltip(), expectedTooltip (*c->getParameter()));
        }
    }

    auto& cutoff = param (rig.processor, "Filter 1 Cutoff");
    setReal (cutoff, 2.5f);
    EXPECT_EQ (rig.controlOf ("Filter 1 Cutoff").getTooltip(), expectedTooltip (cutoff));
    EXPECT_TRUE (rig.controlOf ("Filter 1 Cutoff").getTooltip().startsWith ("Filter 1 Cutoff: "));
}

TEST (EditorControl, AChangeFromAnotherThreadReachesTheControlOnTheMessageThread)
{
    EditorRig rig;
    auto& glide = param (rig.processor, "Glide");
    auto& control = rig.controlOf ("Glide");

    // The write runs on a separate thread that is joined before any message is processed, so the
    // control can only learn of it through a message posted to the message thread.
    std::thread host ([&] { setReal (glide, -5.0f); });
    host.join();

    // Without draining the queue here, the control would still show its old frame and tooltip.
    runPendingMessages();
    EXPECT_EQ (control.currentFrame(), 50);
    EXPECT_EQ (control.getTooltip(), expectedTooltip (glide));
}

TEST (EditorControl, SelectingAProgramShowsItsValuesOnEveryControl)
{
    EditorRig rig;
    rig.processor.setCurrentProgram (7);
    runPendingMessages(); // the controls hear of the switch from the message thread's queue

    for (auto* c : rig.panel().getControls())
    {
        if (auto* p = c->getParameter())
        {
            // The ASSERT stops at the first control whose tooltip does not match the new program,
            // and the streamed image name identifies that control.
            ASSERT_EQ (c->getTooltip(), expectedTooltip (*p)) << c->getDef().image;
        }
    }
}

TEST (EditorControl, WaveParametersAreTheThreeOscillatorWaves)
{
    EditorRig rig;
    int waves = 0;

    // Exactly three controls may report a wave parameter, and each must be bound to one of the
    // three oscillator Wave parameters.
    for (auto* c : rig.panel().getControls())
        if (c->isWaveParameter())
        {
            ++waves;
            const juce::String name (Vorn::paramDefs[c->getParamIndex()].name);
            EXPECT_TRUE (name == "Osc 1 Wave" || name == "Osc 2 Wave" || name == "Osc 3 Wave") << name;
        }

    EXPECT_EQ (waves, 3);
}

} // namespace
