#include "ScreenRig.h"

#include "EditorTestSupport.h"

// The editor on the screen under the mouse: the three pop-up menus opened and answered with
// clicks, each of them when the window closes under it, and the wheel.

namespace
{

using namespace ScreenTest;
using EditorTest::param;
using EditorTest::realOf;
using EditorTest::setReal;

struct MenuCase
{
    const char* menu;
    // Where the user clicks to open the menu, and with which mouse button.
    ArtControl& (*opener) (ScreenRig&);
    int button;
    std::initializer_list<const char*> picks;
    // What the pick changed, checked on the processor.
    void (*expectPicked) (VornProcessor&);
};

// Program 5 selected and program 0 renamed: what "Built-in bank" undoes.
void editTheFactoryBank (VornProcessor& processor)
{
    processor.changeProgramName (0, "Edited");
    processor.setCurrentProgram (5);
}

const MenuCase menuCases[]{
    {"choice menu",
     [] (ScreenRig& rig) -> ArtControl& { return rig.controlOf ("Ring Mod Input 1"); },
     1,
     {"Noise/Sub"},
     [] (VornProcessor& p) { EXPECT_EQ (realOf (param (p, "Ring Mod Input 1")), 3.0f); }},
    {"wave menu",
     [] (ScreenRig& rig) -> ArtControl& { return rig.controlOf ("Osc 2 Wave"); },
     3,
     {"Formants", "Vowel U"},
     [] (VornProcessor& p) { EXPECT_FLOAT_EQ (realOf (param (p, "Osc 2 Wave")), 35.5f * 0.90909094f + 10.0f); }},
    {"bank menu",
     [] (ScreenRig& rig) -> ArtControl& { return rig.buttonFor ("loadBank"); },
     1,
     {"Built-in bank"},
     [] (VornProcessor& p)
     {
         EXPECT_EQ (p.getCurrentProgram(), 0);
         EXPECT_EQ (p.getProgramName (0), "Opened Slowly");
     }},
};

juce::Array<float> liveValues (VornProcessor& processor)
{
    juce::Array<float> values;
    for (auto* p : processor.getParameters())
        values.add (p->getValue());
    return values;
}

TEST (EditorOnScreen, EachMenuOpensUnderTheMouseAndItsPickChangesTheProcessor)
{
    for (const auto& c : menuCases)
    {
        SCOPED_TRACE (c.menu);
        ScreenRig rig;
        editTheFactoryBank (rig.processor);

        clickOn (c.opener (rig), c.button);
        ASSERT_TRUE (settleUntil ([] { return menusOnScreen() == 1; }));

        pickFromMenu (c.picks);
        c.expectPicked (rig.processor);
        EXPECT_TRUE (settleUntil ([] { return menusOnScreen() == 0; }));
    }
}

TEST (EditorOnScreen, ClosingTheWindowClosesAnOpenMenuWithoutAPick)
{
    for (const auto& c : menuCases)
    {
        SCOPED_TRACE (c.menu);
        ScreenRig rig;
        editTheFactoryBank (rig.processor);
        const auto before = liveValues (rig.processor);

        clickOn (c.opener (rig), c.button);
        ASSERT_TRUE (settleUntil ([] { return menusOnScreen() == 1; }));
        settle (300);

        rig.closeEditor();

        EXPECT_EQ (menusOnScreen(), 0);
        EXPECT_EQ (windowsOnScreen().joinIntoString (", "), HostWindow::title);
        EXPECT_EQ (liveValues (rig.processor), before);
        EXPECT_EQ (filesInDocuments().joinIntoString (", "), "");
        EXPECT_EQ (rig.processor.getCurrentProgram(), 5);
        EXPECT_EQ (rig.processor.getProgramName (0), "Edited");
    }
}

struct WheelCase
{
    const char* under; // what lies under the pointer
    int row;           // its control-table row
    const char* param;
    float before;
    bool up;
    float after;
    const char* hostSees; // 'b' gesture begun, 'v' value sent, 'e' gesture ended
};

TEST (EditorOnScreen, TheWheelStepsOnlyTheControlUnderThePointer)
{
    const WheelCase cases[]{
        {"route display", 91, "FX Route", 5.0f, true, 5.0f, ""}, // takes no mouse: the panel gets the wheel
        {"route fader", 86, "FX Route", 5.0f, true, 5.2f, "bve"},
        {"route fader", 86, "FX Route", 5.0f, false, 4.8f, "bve"},
        {"destination list", 21, "LFO 1 Destination", 3.0f, true, 4.0f, "bve"},
        {"next button", 94, "FX Route", 5.0f, true, 5.0f, ""},
    };

    ScreenRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.under);
        auto& p = param (rig.processor, c.param);
        setReal (p, c.before);
        settle (50);

        auto& control = rig.controlOfRow (c.row);
        // A point of the control that no later row covers.
        const auto at = control.getBounds().getTopLeft() + juce::Point<int> (6, 3);
        ASSERT_EQ (rig.panel().getComponentAt (at),
                   c.row == 91 ? static_cast<juce::Component*> (&rig.panel()) : &control);

        EditorTest::HostView host (p);
        wheelAt (screenPointOf (rig.panel(), at), c.up);

        EXPECT_NEAR (realOf (p), c.after, 1e-5f);
        EXPECT_EQ (host.events, c.hostSees);
        EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    }
}

} // namespace
