/*
 * Checks the control table of the editor panel against the parameter table and the embedded
 * sprites. Each row in controlDefs gives a kind, a rectangle, an image with a frame count, a
 * parameter index or -1, and an action. The first tests count kinds, tie each parameter to its
 * controls, require that only buttons carry actions, and keep every rectangle inside a 925 by 434
 * panel. The overlap tests first require rectangles to intersect only for the listed pairs of row
 * indices. They then use the per-pixel masks from visibleInAnyFrame to require that overlapping
 * controls never both set a pixel, and that none sets a pixel over the program name text.
 */
#include "AssetTestSupport.h"
#include "ControlTable.h"
#include "params/Params.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

using Vorn::ControlDef;
using Vorn::controlDefs;

// The rectangle, at the origin, that every control must fit inside.
const juce::Rectangle<int> panelBounds { 0, 0, 925, 434 };

juce::Rectangle<int> boundsOf (const ControlDef& c)
{
    return { c.x, c.y, c.width, c.height };
}

// Wraps kind in a juce::String so the comparison is made on the text.
bool is (const ControlDef& c, const char* kind)
{
    return juce::String (c.kind) == kind;
}

TEST (ControlTable, KindsAndTheirCounts)
{
    // Counting rows by kind must give exactly these nine kinds and numbers. Their counts sum to
    // the 115 rows checked on the next line.
    std::map<juce::String, int> counts;

    for (const auto& c : controlDefs)
        ++counts[c.kind];

    const std::map<juce::String, int> expected { { "knob", 56 }, { "fader", 15 }, { "micro", 2 },  { "list", 19 },
                                                 { "switch", 12 }, { "toggle", 1 }, { "leds", 1 }, { "button", 8 },
                                                 { "name", 1 } };
    EXPECT_EQ (counts, expected);
    EXPECT_EQ (controlDefs.size(), 115u);
}

TEST (ControlTable, NameRowIsTheProgramNameRectangleOnly)
{
    int names = 0;

    for (const auto& c : controlDefs)
    {
        if (! is (c, "name"))
            continue;

        ++names;
        // The single name row has a fixed rectangle and no image, action or parameter. The sprite
        // tests skip it for that reason.
        EXPECT_EQ (boundsOf (c), juce::Rectangle<int> (670, 391, 131, 19));
        EXPECT_STREQ (c.image, "");
        EXPECT_STREQ (c.action, "");
        EXPECT_EQ (c.param, -1);
    }

    EXPECT_EQ (names, 1);
}

TEST (ControlTable, EveryParameterHasOneControlAndTheRouteTwo)
{
    // Collects the kinds of each parameter's controls in row order, after asserting that the index
    // is below numParams.
    std::map<int, std::vector<juce::String>> kindsByParam;

    for (const auto& c : controlDefs)
    {
        if (c.param >= 0)
        {
            ASSERT_LT (c.param, Vorn::numParams);
            kindsByParam[c.param].push_back (c.kind);
        }
    }

    // FX Route is pinned to index 78 and is the only parameter with two controls: a fader and then
    // the LEDs, in row order. Every other parameter must have exactly one control. Because
    // operator[] inserts an empty vector, a parameter with no control shows up as size 0 and
    // fails.
    const int fxRoute = Vorn::findParam ("FX Route");
    ASSERT_EQ (fxRoute, 78);

    for (int p = 0; p < Vorn::numParams; ++p)
    {
        if (p == fxRoute)
        {
            EXPECT_EQ (kindsByParam[p], (std::vector<juce::String> { "fader", "leds" }));
        }
        else
        {
            EXPECT_EQ (kindsByParam[p].size(), 1u) << Vorn::paramDefs[p].name;
        }
    }
}

TEST (ControlTable, ListsAreExactlyTheParametersWithChoices)
{
    std::set<int> listParams;

    // Both sets hold parameter indices. List rows must match exactly the parameters whose choices
    // text is non-empty.
    for (const auto& c : controlDefs)
        if (is (c, "list"))
            listParams.insert (c.param);

    std::set<int> withChoices;

    for (int p = 0; p < Vorn::numParams; ++p)
        if (juce::String (Vorn::paramDefs[p].choices).isNotEmpty())
            withChoices.insert (p);

    EXPECT_EQ (listParams, withChoices);
}

TEST (ControlTable, SwitchesAndTheToggleEditZeroToTenParameters)
{
    for (const auto& c : controlDefs)
    {
        if (! is (c, "switch") && ! is (c, "toggle"))
            continue;

        // Each switch and the toggle must be bound to a parameter whose range runs from 0 to 10.
        ASSERT_GE (c.param, 0);
        EXPECT_EQ (Vorn::paramDefs[c.param].minValue, 0.0f) << Vorn::paramDefs[c.param].name;
        EXPECT_EQ (Vorn::paramDefs[c.param].maxValue, 10.0f) << Vorn::paramDefs[c.param].name;
    }
}

TEST (ControlTable, ButtonsRunEachActionOnceAndOnlyButtonsHaveActions)
{
    std::multiset<juce::String> actions;

    for (const auto& c : controlDefs)
    {
        // Buttons have no parameter and one action each, and the multiset catches a duplicated
        // action that a set would hide. Every other row has an empty action, and all of them
        // except the name row need a parameter.
        if (is (c, "button"))
        {
            EXPECT_EQ (c.param, -1);
            actions.insert (c.action);
        }
        else
        {
            EXPECT_STREQ (c.action, "");

            if (! is (c, "name"))
            {
                EXPECT_GE (c.param, 0);
            }
        }
    }

    const std::multiset<juce::String> expected { "prev", "next", "rename", "copy",
                                                 "loadBank", "saveBank", "loadPatch", "savePatch" };
    EXPECT_EQ (actions, expected);
}

TEST (ControlTable, EveryControlLiesInsideThePanel)
{
    for (size_t row = 0; row < controlDefs.size(); ++row)
    {
        // Each rectangle must be non-empty and lie wholly within panelBounds.
        EXPECT_FALSE (boundsOf (controlDefs[row]).isEmpty()) << "row " << row;
        EXPECT_TRUE (panelBounds.contains (boundsOf (controlDefs[row]))) << "row " << row;
    }
}

TEST (ControlTable, EverySpriteFitsItsRows)
{
    for (size_t row = 0; row < controlDefs.size(); ++row)
    {
        const auto& c = controlDefs[row];

        if (is (c, "name"))
            continue;

        // A sprite stacks its frames vertically. Its width must equal the row's width and its
        // height the frame count times the row's height, so 3 frames at height 40 need a
        // 120-pixel-tall image.
        const auto sprite = AssetTestSupport::embeddedImage (c.image);
        ASSERT_TRUE (sprite.isValid()) << "row " << row << " " << c.image;
        EXPECT_GE (c.frames, 1);
        EXPECT_EQ (sprite.getWidth(), c.width) << c.image;
        EXPECT_EQ (sprite.getHeight(), c.frames * c.height) << c.image;
    }
}

// The overlaps the layout means to have: neighbouring envelope faders, switches over knobs, micro
// knobs over level knobs, effect switches over their first knob, the last envelope faders over
// what lies to their right, the invert switches over the delay faders, and the name display
// under the route display and three buttons.
const std::set<std::pair<int, int>> intendedOverlaps {
    { 2, 3 },   { 3, 4 },   { 4, 5 },   { 37, 38 }, { 38, 39 }, { 39, 40 }, { 40, 41 }, { 72, 73 },  { 73, 74 },
    { 74, 75 }, { 75, 76 }, { 16, 24 }, { 17, 25 }, { 18, 26 }, { 42, 48 }, { 48, 54 }, { 36, 49 },  { 49, 52 },
    { 62, 66 }, { 63, 68 }, { 87, 96 }, { 88, 101 }, { 89, 104 }, { 90, 107 }, { 5, 23 }, { 41, 43 }, { 41, 56 },
    { 76, 78 }, { 76, 85 }, { 37, 50 }, { 72, 84 }, { 91, 92 }, { 92, 111 }, { 92, 112 }, { 92, 113 },
};

// Visits each pair once with the lower row index first, the same order used in intendedOverlaps,
// so the two sets compare directly. Any new overlap, or any listed one that no longer occurs,
// fails.
TEST (ControlTable, ControlsOverlapOnlyWhereTheLayoutMeansThem)
{
    std::set<std::pair<int, int>> overlaps;

    for (int a = 0; a < (int) controlDefs.size(); ++a)
        for (int b = a + 1; b < (int) controlDefs.size(); ++b)
            if (boundsOf (controlDefs[(size_t) a]).intersects (boundsOf (controlDefs[(size_t) b])))
                overlaps.insert ({ a, b });

    EXPECT_EQ (overlaps, intendedOverlaps);
}

TEST (ControlTable, OverlappingSpritesNeverShowPixelsOverEachOther)
{
    for (const auto& [a, b] : intendedOverlaps)
    {
        // The mask index converts panel coordinates to each sprite's own coordinates as (y -
        // row.y) * row.width + (x - row.x).
        const auto& lower = controlDefs[(size_t) a];
        const auto& upper = controlDefs[(size_t) b];

        // The name row has no image, so its pairs are left to the name-text test below.
        if (is (lower, "name") || is (upper, "name"))
            continue;

        const auto lowerVisible = AssetTestSupport::visibleInAnyFrame (AssetTestSupport::embeddedImage (lower.image),
                                                                       lower.frames, lower.width, lower.height);
        const auto upperVisible = AssetTestSupport::visibleInAnyFrame (AssetTestSupport::embeddedImage (upper.image),
                                                                       upper.frames, upper.width, upper.height);
        const auto shared = boundsOf (lower).getIntersection (boundsOf (upper));
        int clashes = 0;

        // Counts pixels of the shared rectangle where both masks are set, and any such pixel fails
        // the pair.
        for (int y = shared.getY(); y < shared.getBottom(); ++y)
            for (int x = shared.getX(); x < shared.getRight(); ++x)
                if (lowerVisible[(size_t) ((y - lower.y) * lower.width + x - lower.x)]
                    && upperVisible[(size_t) ((y - upper.y) * upper.width + x - upper.x)])
                    ++clashes;

        EXPECT_EQ (clashes, 0) << "rows " << a << " and " << b;
    }
}

TEST (ControlTable, NoControlCoversTheProgramNameText)
{
    // The panel writes the name into (x + 2, y + 2, width - 4, 14) of the name row, beneath all controls.
    juce::Rectangle<int> text;

    // For the name row at (670, 391, 131, 19), the text rectangle is (672, 393, 127, 14).
    for (const auto& c : controlDefs)
        if (is (c, "name"))
            text = { c.x + 2, c.y + 2, c.width - 4, 14 };

    for (size_t row = 0; row < controlDefs.size(); ++row)
    {
        const auto& c = controlDefs[row];
        const auto shared = boundsOf (c).getIntersection (text);

        // Skips rows that do not reach the text rectangle. For each remaining row, every mask
        // pixel over the text must be unset.
        if (is (c, "name") || shared.isEmpty())
            continue;

        const auto visible = AssetTestSupport::visibleInAnyFrame (AssetTestSupport::embeddedImage (c.image), c.frames,
                                                                  c.width, c.height);

        for (int y = shared.getY(); y < shared.getBottom(); ++y)
            for (int x = shared.getX(); x < shared.getRight(); ++x)
                EXPECT_FALSE (visible[(size_t) ((y - c.y) * c.width + x - c.x)]) << "row " << row << " at " << x << "," << y;
    }
}

} // namespace
