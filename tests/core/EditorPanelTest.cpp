/*
 * Builds a VornEditor through EditorRig and checks the panel against the Vorn::controlDefs table.
 * There is one control per row except the name row, in row order and in stacking order, and each
 * control's bounds, kind, parameter, action and sprite come from its row. The tests also cover
 * hit-testing where controls overlap, the hidden rename box, and the fixed 925 by 434 panel scaled
 * by the window's width. They cover the resize limits and the ending of an open drag when the
 * window closes too. One test renders the whole editor, compares it with the background bitmap,
 * and writes PNG snapshots beside the test executable.
 */
#include "EditorLook.h"
#include "EditorTestSupport.h"

#include <map>

// The editor window and panel: the component tree built from the control table, the sprites, the
// window's size limits and scaling, and a rendered picture of the whole panel.

namespace
{

using namespace EditorTest;

// Builds the rectangle a table row gives its control, from the row's x, y, width and height.
juce::Rectangle<int> rectOf (const Vorn::ControlDef& row)
{
    return {row.x, row.y, row.width, row.height};
}

TEST (EditorPanel, OneControlPerTableRowButTheNameRowInTableOrder)
{
    EditorRig rig;
    auto& panel = rig.panel();
    const auto& controls = panel.getControls();

    // The loop below pairs these 114 controls, in order, with the table's rows other than the name
    // row.
    ASSERT_EQ (controls.size(), 114);

    int index = 0;
    int lastChildIndex = -1;
    for (const auto& row : Vorn::controlDefs)
    {
        // The name row makes no control. It only sets the panel's name area, and skipping it keeps
        // the control index aligned.
        if (juce::String (row.kind) == "name")
        {
            EXPECT_EQ (panel.getNameArea(), rectOf (row));
            continue;
        }

        const auto& c = *controls[index++];
        SCOPED_TRACE (juce::String (index - 1) + " " + row.kind);
        EXPECT_EQ (c.getParentComponent(), &panel);
        EXPECT_TRUE (c.isVisible());
        EXPECT_EQ (c.getBounds(), rectOf (row));
        EXPECT_EQ (c.getKind(), ArtControl::kindOf (row.kind));
        EXPECT_NE (c.getKind(), ArtControl::Kind::none);
        EXPECT_EQ (c.getParamIndex(), row.param);
        EXPECT_EQ (c.getAction(), juce::String (row.action));

        // Later rows lie above earlier ones.
        const int childIndex = panel.getIndexOfChildComponent (&c);
        // Child indexes must rise with row order, so a later row is painted over, and hit-tested
        // before, any earlier row it overlaps.
        EXPECT_GT (childIndex, lastChildIndex);
        lastChildIndex = childIndex;
    }

    EXPECT_EQ (panel.getNameArea(), juce::Rectangle<int> (670, 391, 131, 19));
}

TEST (EditorPanel, ParameterControlsAreBoundToTheirParametersAndButtonsToNone)
{
    EditorRig rig;

    for (auto* c : rig.panel().getControls())
    {
        if (c->getKind() == ArtControl::Kind::button)
        {
            // Buttons have no parameter and show the pointing hand. Every other control must be
            // bound to the parameter whose ID its paramDefs entry gives.
            EXPECT_EQ (c->getParameter(), nullptr);
            EXPECT_TRUE (c->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
            continue;
        }

        ASSERT_NE (c->getParameter(), nullptr);
        EXPECT_EQ (c->getParameter()->getParameterID(), juce::String (Vorn::paramDefs[c->getParamIndex()].id));
        EXPECT_TRUE (c->getMouseCursor() == juce::MouseCursor::NormalCursor);
    }
}

TEST (EditorPanel, EverySpriteFrameIsItsControlsSizeAndEachImageIsDecodedOnce)
{
    EditorRig rig;
    std::map<juce::String, juce::ImagePixelData*> pixelsByImage;

    for (auto* c : rig.panel().getControls())
    {
        const auto& row = c->getDef();
        SCOPED_TRACE (row.image);
        ASSERT_TRUE (c->getSprite().isValid());
        EXPECT_EQ (c->getFrameCount(), row.frames);
        EXPECT_EQ (c->getFrameHeight(), row.height);
        EXPECT_EQ (c->getSprite().getWidth(), row.width);
        // A sprite stacks its frames vertically, each the control's own width and height, so the
        // sprite's height is the frame count times the row height.
        EXPECT_EQ (c->getSprite().getHeight(), row.frames * row.height);

        // The first control using an image records its pixel data. Every later control with that
        // image must point at the same pixel data, which shows the image was decoded once.
        auto*& shared = pixelsByImage[row.image];
        if (shared == nullptr)
            shared = c->getSprite().getPixelData();
        EXPECT_EQ (c->getSprite().getPixelData(), shared);
    }

    // The controls use 19 distinct images. loadSprite hands back the same shared pixel data, and
    // an unknown name yields an invalid image.
    EXPECT_EQ (pixelsByImage.size(), 19u);
    EXPECT_EQ (rig.panel().getBackground().getBounds(), juce::Rectangle<int> (0, 0, 925, 434));
    EXPECT_EQ (Vorn::loadSprite ("Vorn_knob_med_png").getPixelData(), pixelsByImage["Vorn_knob_med_png"]);
    EXPECT_FALSE (Vorn::loadSprite ("no_such_png").isValid());
}

TEST (EditorPanel, TheLaterOfTwoOverlappingControlsTakesTheClickAndTheRouteDisplayTakesNone)
{
    EditorRig rig;
    auto& panel = rig.panel();

    // Two controls overlap at (674, 60), and the later one, row 3 with Env 1 Decay, must win the
    // hit test.
    EXPECT_EQ (panel.getComponentAt (674, 60), &rig.controlOfRow (3));
    EXPECT_EQ (rig.controlOfRow (3).getParamIndex(), Vorn::findParam ("Env 1 Decay"));

    auto& leds = rig.controlOfRow (91);
    ASSERT_EQ (leds.getKind(), ArtControl::Kind::leds);
    bool clicks = true, childClicks = true;
    // The route LEDs refuse clicks, so a point over them falls through to the panel itself.
    leds.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (panel.getComponentAt (650, 382), &panel);
}

TEST (EditorPanel, RenameBoxIsHiddenOverTheNameAreaAboveEveryControl)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& box = panel.getRenameBox();

    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (box.getParentComponent(), &panel);
    // The box sits inside the name area, 2 pixels below its top and 14 pixels high. It is stacked
    // above every control so it draws over them when shown.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (670, 393, 131, 14));
    for (auto* c : panel.getControls())
        EXPECT_GT (panel.getIndexOfChildComponent (&box), panel.getIndexOfChildComponent (c));
}

TEST (EditorWindow, OpensAtPanelSizeAndScalesThePanelByTheWidthAlone)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    auto& panel = rig.panel();

    EXPECT_EQ (editor.getWidth(), 925);
    EXPECT_EQ (editor.getHeight(), 434);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 925, 434));
    EXPECT_EQ (panel.getBoundsInParent(), juce::Rectangle<int> (0, 0, 925, 434));

    struct Case
    {
        int width, height;
        juce::Rectangle<int> panelInWindow;
    };

    // The panel keeps its 925 by 434 bounds and is scaled by width over 925 alone. At 1387 wide
    // the scale is about 1.4995, so the panel is 651 high inside a 434-high window. At 925 by 600
    // the scale stays 1 and leaves 166 rows below the panel.
    for (const auto& c : {Case{1850, 868, {0, 0, 1850, 868}}, Case{462, 217, {0, 0, 462, 217}},
                          Case{925, 600, {0, 0, 925, 434}},    // too tall: black below
                          Case{1387, 434, {0, 0, 1387, 651}}}) // too wide: bottom cut off
    {
        editor.setSize (c.width, c.height);
        const float scale = (float)c.width / 925.0f;
        EXPECT_TRUE (panel.getTransform() == juce::AffineTransform::scale (scale)) << c.width;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 925, 434));
        EXPECT_EQ (panel.getBoundsInParent(), c.panelInWindow) << c.width;
    }
}

TEST (EditorWindow, UserResizingStaysBetweenHalfAndDoubleSizeAtThePanelsAspectRatio)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);

    // The limits are half and double the panel size, with half of 925 rounded down to 462.
    EXPECT_EQ (limits->getMinimumWidth(), 462);
    EXPECT_EQ (limits->getMinimumHeight(), 217);
    EXPECT_EQ (limits->getMaximumWidth(), 1850);
    EXPECT_EQ (limits->getMaximumHeight(), 868);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 925.0 / 434.0);

    for (const auto& wanted : {juce::Rectangle<int> (0, 0, 100, 40), juce::Rectangle<int> (0, 0, 5000, 3000),
                               juce::Rectangle<int> (0, 0, 1200, 434)})
    {
        editor.setBoundsConstrained (wanted);
        EXPECT_GE (editor.getWidth(), 462);
        EXPECT_LE (editor.getWidth(), 1850);
        // Fitting 462 wide to the aspect ratio gives 462 × 434 / 925, about 216.8, so the height
        // may come out at 216 rather than the 217 minimum.
        EXPECT_GE (editor.getHeight(), 216);
        EXPECT_LE (editor.getHeight(), 868);
        EXPECT_NEAR ((double)editor.getWidth() / editor.getHeight(), 925.0 / 434.0, 0.01) << wanted.toString();
    }
}

juce::File buildFolder()
{
    // Snapshots are written to the directory that holds the test executable.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = buildFolder().getChildFile (name);
    // Any earlier file is deleted first, because a FileOutputStream on an existing file appends to
    // it rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // An ASSERT here returns only from this helper, failing the test without ending it.
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
}

TEST (EditorWindow, RendersThePanelAndWritesItsPicture)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    // The snapshot is taken at scale 1 and the default size, so its pixels map one to one onto
    // panel and background coordinates.
    const auto full = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (full.getBounds(), juce::Rectangle<int> (0, 0, 925, 434));
    writePng (full, "editor_snapshot.png");

    // Where no control lies the picture is the background's.
    const auto& background = rig.panel().getBackground();
    for (const auto& p : {juce::Point<int> (5, 5), juce::Point<int> (460, 10), juce::Point<int> (900, 420)})
        EXPECT_EQ (full.getPixelAt (p.x, p.y).getARGB(), background.getPixelAt (p.x, p.y).getARGB()) << p.toString();

    // Every control draws something of its own over the background.
    for (auto* c : rig.panel().getControls())
    {
        bool differs = false;
        // Scans only the control's own rectangle and stops at the first pixel that differs from
        // the background.
        for (int y = c->getY(); y < c->getBottom() && !differs; ++y)
            for (int x = c->getX(); x < c->getRight() && !differs; ++x)
                differs = full.getPixelAt (x, y) != background.getPixelAt (x, y);
        EXPECT_TRUE (differs) << c->getDef().image << " at " << c->getBounds().toString();
    }

    // While renaming, the yellow box stands in for the name and the rename button shows pressed.
    rig.panel().startRename();
    const auto renaming = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Crops the lower right corner around the name area and doubles it to 650 by 148 before
    // writing it.
    writePng (renaming.getClippedImage ({600, 360, 325, 74}).rescaled (650, 148), "editor_snapshot_renaming.png");
    // The point (700, 400) lies inside both the name area and the rename box, so its pixel must
    // change while renaming.
    EXPECT_NE (renaming.getPixelAt (700, 400), full.getPixelAt (700, 400));
    // Ends the rename before the half-size picture is taken.
    rig.panel().finishRename (false);

    editor.setSize (462, 217);
    const auto half = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (half.getBounds(), juce::Rectangle<int> (0, 0, 462, 217));
    writePng (half, "editor_snapshot_half.png");
}

TEST (EditorWindow, ClosingTheWindowWithAnOpenDragEndsTheGesture)
{
    EditorRig rig;
    auto& knob = rig.controlOf ("Volume");
    HostView host (*knob.getParameter());

    const juce::Point<float> at (10.0f, 10.0f);
    knob.mouseDown (mouseAt (knob, at, at));
    knob.mouseDrag (mouseAt (knob, at.translated (0, -10.0f), at));
    // The editor is destroyed mid-drag with no mouse up, yet the host must still see the gesture
    // opened and then closed.
    rig.editor.reset();

    ASSERT_FALSE (host.events.empty());
    EXPECT_EQ (host.events.front(), 'b');
    EXPECT_EQ (host.events.back(), 'e');
}

TEST (EditorPanel, CarriesATooltipWindowOfItsOwn)
{
    EditorRig rig;
    int tooltipWindows = 0;
    // Counts direct children only, and exactly one of them must be a tooltip window.
    for (auto* child : rig.panel().getChildren())
        tooltipWindows += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (tooltipWindows, 1);
}

} // namespace
