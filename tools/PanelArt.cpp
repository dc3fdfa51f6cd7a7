/*
 * Draws every image of the instrument panel with vector paths and the stroke font, and checks the
 * panel's lettering. imageSpecs lists the images the control table names, plus the background.
 * renderImage draws one of them as a column of equal frames, picking the drawing from artTable by
 * resource name. The background is laid out from static tables of boxes, dividers, captions and
 * legends, and checkLegends tests those same tables against the pixels of the loaded sprites, so
 * editing a table changes the drawing and the check alike. renderPanel assembles a preview from
 * loaded images, with every control at its parameter's default.
 */
#include "PanelArt.h"

#include "ControlTable.h"
#include "params/Params.h"
#include "StrokeFont.h"

#include <map>

namespace VornArt
{
namespace
{

//==============================================================================
// Palette and lettering

namespace Palette
{
const juce::Colour panelTop { 0xff2d3036 };
const juce::Colour panelBottom { 0xff1c1e22 };
const juce::Colour boxFill { 0xff33373e };
const juce::Colour boxFillLow { 0xff2b2e34 };
const juce::Colour boxEdge { 0xff50555e };
const juce::Colour boxShadow { 0xff121316 };
const juce::Colour headerFill { 0xff1a1c20 };
const juce::Colour divider { 0xff4a4f57 };
const juce::Colour legend { 0xffdcdfe3 };
const juce::Colour title { 0xfff2aa3c };
// This holds the same colour as title, but the two are separate names, so changing one leaves the
// other as it is.
const juce::Colour amber { 0xfff2aa3c };
const juce::Colour amberDim { 0xff4a3a24 };
const juce::Colour well { 0xff101113 };
const juce::Colour lcdTop { 0xffdfe39a };
const juce::Colour lcdBottom { 0xffc5cc74 };
const juce::Colour lcdText { 0xff2a2606 }; // the editor's text colour on list and name displays
} // namespace Palette

const TextStyle titleStyle { 6.5f, 1.3f, 0.9f, 1.8f };
const TextStyle subTitleStyle { 6.0f, 1.2f, 0.85f, 1.6f };
const TextStyle legendStyle { 6.0f, 1.1f, 0.8f, 1.5f };
const TextStyle smallStyle { 5.0f, 1.0f, 0.8f, 1.5f };
const TextStyle logoStyle { 11.0f, 2.2f, 1.0f, 2.4f };

//==============================================================================
// Geometry shared by sprites

constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi; // knob travel start, 7:30
// Zero points straight up and angles grow clockwise, so the travel spans 1.5 pi, or 270 degrees,
// with its middle at the top.
constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;    // knob travel end, 4:30

// Maps a frame index to 0 .. 1, with the first frame at 0 and the last at 1, e.g. frame 2 of 5
// gives 0.5; a single frame gives 0 instead of dividing by zero.
float positionOfFrame (int frame, int frames)
{
    return frames > 1 ? (float) frame / (float) (frames - 1) : 0.0f;
}

// JUCE measures the angle from twelve o'clock going clockwise, the same convention startAngle and
// endAngle use.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

// A linear gradient from r's top edge to its bottom edge, the same at every x.
juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}

//==============================================================================
// Sprites

struct KnobLook
{
    float trackRadius; // radius of the value ring's centre line; 0 for no ring
    // Line width of the full ring; the amber value arc drawn over it is 62 % of this width.
    float trackWidth;
    // Radius of the skirt; the cap and the pointer are sized as fractions of it.
    float bodyRadius;
    float pointerWidth;
};

void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float position, const KnobLook& look)
{
    const auto centre = area.getCentre();
    // The angle is linear in position, e.g. 0.5 gives 0, pointing straight up.
    const float angle = startAngle + (endAngle - startAngle) * position;

    if (look.trackRadius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, look.trackRadius, look.trackRadius, 0.0f, startAngle, endAngle, true);
        g.setColour (Palette::well);
        g.strokePath (track, juce::PathStrokeType (look.trackWidth, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));

        // At position 0 the amber arc is left out, so the ring shows only the well colour at the
        // minimum.
        if (position > 0.0f)
        {
            juce::Path value;
            value.addCentredArc (centre.x, centre.y, look.trackRadius, look.trackRadius, 0.0f, startAngle, angle, true);
            g.setColour (Palette::amber);
            g.strokePath (value, juce::PathStrokeType (look.trackWidth * 0.62f, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
        }
    }

    const auto body = juce::Rectangle<float> (look.bodyRadius * 2.0f, look.bodyRadius * 2.0f).withCentre (centre);

    // Shadow, skirt, then the machined cap.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (body.translated (0.0f, 0.8f).expanded (0.6f));
    g.setGradientFill (verticalGradient (juce::Colour (0xff5a5f67), juce::Colour (0xff1b1d21), body));
    g.fillEllipse (body);
    // Reducing each side by 0.2 of the radius leaves a cap with 0.8 of the skirt's radius, so a
    // rim of skirt shows around it.
    const auto cap = body.reduced (look.bodyRadius * 0.2f);
    g.setGradientFill (verticalGradient (juce::Colour (0xff2a2d32), juce::Colour (0xff454950), cap));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff0c0d0f));
    g.drawEllipse (body, 0.7f);

    // Pointer from near the centre to the skirt's edge.
    g.setColour (juce::Colour (0xfff4f5f6));
    // The pointer runs from 0.3 to 0.88 of the body radius, along the knob's angle.
    const juce::Line<float> pointer (onCircle (centre, look.bodyRadius * 0.3f, angle),
                                     onCircle (centre, look.bodyRadius * 0.88f, angle));
    g.drawLine (pointer, look.pointerWidth);
}

void drawFader (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour capLine)
{
    // Slot down the middle; the cap travels from the bottom (start) to the top (end). The drawing
    // keeps 9 pixels clear on both sides and stays above the frame's bottom 4 rows, so faders on a
    // 24-pixel pitch and the controls just below them never touch.
    const float cx = area.getCentreX();
    // The slot starts 4 rows down and ends 5 rows above the frame's bottom.
    const auto slot = juce::Rectangle<float> (cx - 2.0f, area.getY() + 4.0f, 4.0f, area.getHeight() - 9.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (slot, 2.0f);
    g.setColour (juce::Colour (0xff3c4047));
    g.drawRoundedRectangle (slot.expanded (0.5f), 2.5f, 0.6f);

    const float capHeight = 8.0f;
    const float top = slot.getY() + 0.5f;
    const float bottom = slot.getBottom() - 0.5f - capHeight;
    // Position 0 puts the cap's top 8.5 rows above the slot's bottom, and position 1 puts it 0.5
    // below the slot's top. E.g. in a 100-row frame the slot spans 4 .. 95, and the cap's top
    // moves from 86.5 up to 4.5.
    const float y = bottom + (top - bottom) * position;
    // The cap is 13 wide, reaching 6.5 to either side of the slot's centre.
    const auto cap = juce::Rectangle<float> (cx - 6.5f, y, 13.0f, capHeight);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (cap.translated (0.0f, 0.6f), 1.5f);
    g.setGradientFill (verticalGradient (juce::Colour (0xffe4e6e9), juce::Colour (0xff8f939a), cap));
    g.fillRoundedRectangle (cap, 1.5f);
    g.setColour (juce::Colour (0xff101113));
    g.drawRoundedRectangle (cap, 1.5f, 0.6f);
    g.setColour (capLine);
    // A line across the cap's middle, 1.5 short of each end, in the colour the caller passes.
    g.fillRect (cap.withSizeKeepingCentre (cap.getWidth() - 3.0f, 1.2f));
}

void drawSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    // A small slide switch in the top 21 rows of its frame: its lower left corner lies over the
    // knob beside it, so that part stays clear.
    const auto bezel = juce::Rectangle<float> (area.getX() + 2.5f, area.getY() + 1.0f, 9.0f, 20.0f);
    g.setColour (juce::Colour (0xff0e0f11));
    g.fillRoundedRectangle (bezel, 2.0f);
    g.setColour (juce::Colour (0xff50555e));
    g.drawRoundedRectangle (bezel, 2.0f, 0.7f);

    // Inside the 9 by 20 bezel the slot is 5 by 16, split into two halves of 8 rows each.
    const auto slot = bezel.reduced (2.0f, 2.0f);
    const auto upper = slot.withHeight (slot.getHeight() * 0.5f);
    const auto lower = upper.translated (0.0f, upper.getHeight());

    // The free half of the slot glows when the switch is on.
    g.setColour (on ? Palette::amber : Palette::amberDim);
    // Off, the upper half shows dim amber and the lever rests in the lower half; on, the lever
    // moves to the upper half.
    g.fillRoundedRectangle ((on ? lower : upper).reduced (0.8f), 1.0f);

    // The lever overhangs its half by 0.8 at each side and 0.2 at top and bottom.
    const auto lever = (on ? upper : lower).expanded (0.8f, 0.2f);
    g.setGradientFill (verticalGradient (juce::Colour (0xffeceef0), juce::Colour (0xff8a8e95), lever));
    g.fillRoundedRectangle (lever, 1.2f);
    g.setColour (juce::Colour (0xff101113));
    g.drawRoundedRectangle (lever, 1.2f, 0.6f);
    g.setColour (juce::Colour (0x90000000));
    g.fillRect (lever.withSizeKeepingCentre (lever.getWidth() - 3.0f, 0.8f));
}

void drawToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    // Horizontal slider: left is off ("Mono"), right is on ("Poly").
    const auto slot = area.withSizeKeepingCentre (area.getWidth() - 6.0f, 6.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (slot, 3.0f);
    g.setColour (juce::Colour (0xff50555e));
    g.drawRoundedRectangle (slot, 3.0f, 0.7f);

    auto knob = juce::Rectangle<float> (12.0f, area.getHeight() - 4.0f).withCentre (area.getCentre());
    // The knob overhangs the slot by 1 pixel at whichever end it rests.
    knob.setX (on ? slot.getRight() - knob.getWidth() + 1.0f : slot.getX() - 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (knob.translated (0.0f, 0.7f), 2.0f);
    g.setGradientFill (verticalGradient (juce::Colour (0xffee5a46), juce::Colour (0xff8e2216), knob));
    g.fillRoundedRectangle (knob, 2.0f);
    g.setColour (juce::Colour (0xff2a0a06));
    g.drawRoundedRectangle (knob, 2.0f, 0.7f);
    g.setColour (juce::Colour (0x60000000));

    // Three grip lines, 3 pixels apart around the knob's centre, leaving 4 rows clear at the top
    // and bottom.
    for (int i = -1; i <= 1; ++i)
        g.fillRect (juce::Rectangle<float> (knob.getCentreX() + 3.0f * (float) i - 0.5f, knob.getY() + 4.0f, 1.0f,
                                            knob.getHeight() - 8.0f));
}

void drawListFace (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A small display: the choice name is written on it in the editor's dark text colour.
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillRoundedRectangle (area.reduced (0.5f), 2.5f);
    const auto face = area.reduced (1.5f);
    g.setGradientFill (verticalGradient (Palette::lcdTop, Palette::lcdBottom, face));
    g.fillRoundedRectangle (face, 1.5f);
    g.setColour (juce::Colour (0x30000000));
    // A 1-pixel shade along the face's top edge, 1 pixel short of each side.
    g.drawHorizontalLine ((int) face.getY(), face.getX() + 1.0f, face.getRight() - 1.0f);
}

// The effects in the order the route display shows them; a route lights the effects it runs.
const char* const routeEffects[] = { "CHORUS", "FLANGER", "ECHO", "REVERB" };
// Row r lists the indices into routeEffects that route r lights, with -1 for none. Route 0 lights
// nothing, routes 1 .. 4 light one effect each, and routes 5 .. 9 light two, the earlier one
// first. E.g. route 7 lights CHORUS and REVERB.
const int routeLights[10][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 2, -1 }, { 3, -1 },
                                 { 0, 2 },   { 1, 2 },  { 0, 3 },  { 1, 3 },  { 2, 3 } };

// route indexes routeLights without a check, so it must lie in 0 .. 9; drawFrame clamps the frame
// number to that range.
void drawRouteDisplay (juce::Graphics& g, juce::Rectangle<float> area, int route)
{
    // Only the top 12 rows are drawn: the program name shows just below.
    const auto strip = area.withHeight (12.0f).reduced (0.5f);
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillRoundedRectangle (strip, 2.5f);
    g.setColour (juce::Colour (0xff3c4047));
    g.drawRoundedRectangle (strip, 2.5f, 0.7f);

    // The strip is cut into four equal segments, one per effect; each LED sits 9 pixels and each
    // name 16 pixels from its segment's left edge.
    const float segment = strip.getWidth() / 4.0f;

    for (int e = 0; e < 4; ++e)
    {
        const bool lit = routeLights[route][0] == e || routeLights[route][1] == e;
        const float x = strip.getX() + segment * (float) e;
        const auto led = juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ x + 9.0f, strip.getCentreY() });

        if (lit)
        {
            g.setColour (Palette::amber.withAlpha (0.35f));
            g.fillEllipse (led.expanded (1.5f));
        }

        g.setColour (lit ? juce::Colour (0xffffc060) : Palette::amberDim);
        g.fillEllipse (led);
        g.setColour (lit ? juce::Colour (0xfff6d9a8) : juce::Colour (0xff747982));
        // The y passed is the strip's centre plus half a capital height, the same way
        // drawCentredIn passes the bottom of a text's bounds, so the capitals sit centred on the
        // strip.
        drawText (g, routeEffects[e], x + 16.0f, strip.getCentreY() + smallStyle.capHeight * 0.5f, smallStyle);

        // Only the second lit effect of a two-effect route gets an arrow: for a single effect the
        // first entry equals e, and route 0 holds -1. E.g. route 7 draws one arrow just left of
        // REVERB's LED.
        if (e > 0 && lit && (routeLights[route][0] >= 0 && routeLights[route][0] < e))
        {
            // An arrow from the first effect of the route to the second.
            juce::Path arrow;
            const float ax = x + 2.0f;
            const float cy = strip.getCentreY();
            arrow.addTriangle (ax - 1.5f, cy - 2.5f, ax - 1.5f, cy + 2.5f, ax + 1.5f, cy);
            g.setColour (juce::Colour (0xffffc060));
            g.fillPath (arrow);
        }
    }
}

void drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool pressed)
{
    const auto r = area.reduced (0.5f);
    g.setColour (juce::Colour (0xff0b0c0e));
    g.fillRoundedRectangle (r, 2.5f);
    const auto face = r.reduced (0.8f);

    // Pressed, the button uses a darker gradient that is lighter at the bottom, shows its caption
    // in amber and moves the centre 0.5 lower.
    if (pressed)
        g.setGradientFill (verticalGradient (juce::Colour (0xff24262a), juce::Colour (0xff34373c), face));
    else
        g.setGradientFill (verticalGradient (juce::Colour (0xff5b6068), juce::Colour (0xff363a40), face));

    g.fillRoundedRectangle (face, 1.8f);
    g.setColour (pressed ? Palette::amber : juce::Colour (0xffeef0f2));
    const auto centre = face.getCentre().translated (0.0f, pressed ? 0.5f : 0.0f);

    if (caption == "<" || caption == ">")
    {
        juce::Path arrow;
        // d is -1 for "<" and 1 for ">", which flips the direction the triangle's tip points.
        const float d = caption == "<" ? -1.0f : 1.0f;
        arrow.addTriangle (centre.x - 2.5f * d, centre.y - 3.0f, centre.x - 2.5f * d, centre.y + 3.0f,
                           centre.x + 2.5f * d, centre.y);
        g.fillPath (arrow);
    }
    else
    {
        drawTextCentred (g, caption, centre.x, centre.y, smallStyle);
    }
}

//==============================================================================
// Which drawing each image gets

enum class Look
{
    // One drawing per kind of image; background is drawn whole by renderImage, not frame by frame.
    background, knobMedium, knobSmall, knobMicro, fader, routeFader, panelSwitch, toggle, list, routeDisplay, button
};

struct ArtEntry
{
    Look look;
    const char* caption; // buttons only
};

// Maps each resource name to its drawing; an image whose name is missing here renders fully
// transparent.
const std::map<juce::String, ArtEntry>& artTable()
{
    static const std::map<juce::String, ArtEntry> table {
        { "Vorn_background_png", { Look::background, "" } },
        { "Vorn_knob_med_png", { Look::knobMedium, "" } },
        { "Vorn_knob_sm_png", { Look::knobSmall, "" } },
        { "Vorn_knob_Micro_png", { Look::knobMicro, "" } },
        { "Vorn_hslider_med_png", { Look::fader, "" } },
        { "Vorn_vslider_med_png", { Look::routeFader, "" } },
        { "Vorn_button_sm_png", { Look::panelSwitch, "" } },
        { "Vorn_RedSlider_png", { Look::toggle, "" } },
        { "Vorn_OscRouteSwitch_png", { Look::list, "" } },
        { "Vorn_LFORateSwitch_png", { Look::list, "" } },
        { "Vorn_LFORouteSwitch_png", { Look::list, "" } },
        { "Vorn_FXRoute_png", { Look::routeDisplay, "" } },
        { "Vorn_PrevPatch_png", { Look::button, "<" } },
        { "Vorn_NextPatch_png", { Look::button, ">" } },
        { "Vorn_CopyPatch_png", { Look::button, "COPY" } },
        { "Zemlo_EditPatch_png", { Look::button, "RENAME" } },
        { "Vorn_LoadBank_png", { Look::button, "LOAD BANK" } },
        { "Vorn_LoadPatch_png", { Look::button, "LOAD PATCH" } },
        { "Vorn_SavePatch_png", { Look::button, "SAVE PATCH" } },
        { "Vorn_SaveBank_png", { Look::button, "SAVE BANK" } },
    };
    return table;
}

void drawFrame (juce::Graphics& g, Look look, const juce::String& caption, juce::Rectangle<float> area, int frame,
                int frames)
{
    const float position = positionOfFrame (frame, frames);

    switch (look)
    {
        case Look::knobMedium: drawKnob (g, area, position, { 15.6f, 2.6f, 11.2f, 2.0f }); break;
        case Look::knobSmall: drawKnob (g, area, position, { 8.6f, 1.8f, 6.2f, 1.4f }); break;
        // The micro knob has a zero track radius, so drawKnob draws no ring for it.
        case Look::knobMicro: drawKnob (g, area, position, { 0.0f, 0.0f, 5.2f, 1.1f }); break;
        case Look::fader: drawFader (g, area, position, juce::Colour (0xff15171a)); break;
        case Look::routeFader: drawFader (g, area, position, Palette::amber.darker (0.3f)); break;
        // For two-state images, frame 0 is off or released, and any later frame is on or pressed.
        case Look::panelSwitch: drawSwitch (g, area, frame > 0); break;
        case Look::toggle: drawToggle (g, area, frame > 0); break;
        case Look::list: drawListFace (g, area); break;
        // The route display's frame number is the route, clamped to the ten routes routeLights
        // holds.
        case Look::routeDisplay: drawRouteDisplay (g, area, juce::jlimit (0, 9, frame)); break;
        case Look::button: drawButton (g, area, caption, frame > 0); break;
        // The background has no frames; renderImage draws it before this function is reached.
        case Look::background: break;
    }
}

//==============================================================================
// The background: boxes, titles and legends

juce::Rectangle<float> controlBounds (int row)
{
    // row indexes controlDefs without a check, so every row named in legends must exist there.
    const auto& c = Vorn::controlDefs[(size_t) row];
    return { (float) c.x, (float) c.y, (float) c.width, (float) c.height };
}

enum class Side
{
    above, below, left, right
};

// A legend written beside one control, `gap` pixels from its rectangle (from the top of the
// drawn part for switches, whose lower third is empty).
struct Legend
{
    // Index into Vorn::controlDefs.
    int row;
    const char* text;
    Side side;
    float gap;
    float shift; // along the side: x for above and below, y for left and right
    const TextStyle* style;
};

// Rows are indices into controlDefs. Row 28 carries two legends, shifted 11 pixels to either side;
// legends in subTitleStyle are drawn amber by drawBackground.
const std::vector<Legend>& legends()
{
    static const std::vector<Legend> table {
        // Oscillators: semitone and sync switches, FM knobs.
        { 16, "SEMI", Side::right, 2.0f, -4.5f, &smallStyle },
        { 17, "SEMI", Side::right, 2.0f, -4.5f, &smallStyle },
        { 18, "SEMI", Side::right, 2.0f, -4.5f, &smallStyle },
        { 48, "SYNC", Side::right, 2.0f, -4.5f, &smallStyle },
        { 49, "SYNC", Side::right, 2.0f, -4.5f, &smallStyle },
        { 63, "FM", Side::right, 2.0f, 0.0f, &smallStyle },
        { 62, "FM", Side::right, 2.0f, 0.0f, &smallStyle },
        // Ring modulator and noise.
        { 0, "INPUTS", Side::above, 3.0f, 0.0f, &legendStyle },
        { 27, "LEVEL", Side::above, 3.0f, 0.0f, &legendStyle },
        { 34, "ROUTE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 53, "DEGRADE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 61, "SUB", Side::above, 3.0f, 0.0f, &smallStyle },
        // Filters.
        { 1, "CUTOFF", Side::right, 3.0f, 0.0f, &legendStyle },
        { 22, "RESO", Side::right, 3.0f, 0.0f, &legendStyle },
        { 33, "TYPE", Side::right, 3.0f, 0.0f, &legendStyle },
        { 55, "CUTOFF", Side::right, 3.0f, 0.0f, &legendStyle },
        { 64, "RESO", Side::right, 3.0f, 0.0f, &legendStyle },
        { 79, "TYPE", Side::right, 3.0f, 0.0f, &legendStyle },
        // LFOs.
        { 6, "WAVE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 7, "DELAY", Side::above, 3.0f, 0.0f, &legendStyle },
        { 8, "RATE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 9, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        { 29, "WAVE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 30, "DELAY", Side::above, 3.0f, 0.0f, &legendStyle },
        { 32, "RATE", Side::above, 4.0f, 0.0f, &legendStyle },
        { 31, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        { 57, "WAVE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 58, "DELAY", Side::above, 3.0f, 0.0f, &legendStyle },
        { 59, "RATE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 60, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        // Envelopes.
        { 2, "ATK", Side::above, 1.0f, 0.0f, &legendStyle },
        { 3, "DEC", Side::above, 1.0f, 0.0f, &legendStyle },
        { 4, "SUS", Side::above, 1.0f, 0.0f, &legendStyle },
        { 5, "REL", Side::above, 1.0f, 0.0f, &legendStyle },
        { 14, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        { 37, "DLY", Side::above, 1.0f, 0.0f, &legendStyle },
        { 38, "ATK", Side::above, 1.0f, 0.0f, &legendStyle },
        { 39, "DEC", Side::above, 1.0f, 0.0f, &legendStyle },
        { 40, "SUS", Side::above, 1.0f, 0.0f, &legendStyle },
        { 41, "REL", Side::above, 1.0f, 0.0f, &legendStyle },
        { 43, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        { 50, "INV", Side::below, 2.0f, 0.0f, &smallStyle },
        { 72, "DLY", Side::above, 1.0f, 0.0f, &legendStyle },
        { 73, "ATK", Side::above, 1.0f, 0.0f, &legendStyle },
        { 74, "DEC", Side::above, 1.0f, 0.0f, &legendStyle },
        { 75, "SUS", Side::above, 1.0f, 0.0f, &legendStyle },
        { 76, "REL", Side::above, 1.0f, 0.0f, &legendStyle },
        { 78, "AMOUNT", Side::above, 3.0f, 0.0f, &legendStyle },
        { 84, "INV", Side::below, 2.0f, 0.0f, &smallStyle },
        // Master.
        { 13, "VOLUME", Side::above, 3.0f, 0.0f, &legendStyle },
        { 28, "MONO", Side::above, 3.0f, -11.0f, &smallStyle },
        { 28, "POLY", Side::above, 3.0f, 11.0f, &smallStyle },
        { 44, "GLIDE", Side::above, 3.0f, 0.0f, &legendStyle },
        { 77, "BEND", Side::above, 3.0f, 0.0f, &legendStyle },
        // Effects.
        { 87, "CHORUS", Side::right, 3.0f, -4.0f, &subTitleStyle },
        { 88, "FLANGER", Side::right, 3.0f, -4.0f, &subTitleStyle },
        { 89, "ECHO", Side::right, 3.0f, -4.0f, &subTitleStyle },
        { 90, "REVERB", Side::right, 3.0f, -4.0f, &subTitleStyle },
        { 96, "RATE 1", Side::below, 3.0f, 0.0f, &smallStyle },
        { 97, "RATE 2", Side::below, 3.0f, 0.0f, &smallStyle },
        { 98, "DEPTH", Side::below, 3.0f, 0.0f, &smallStyle },
        { 99, "INTENS", Side::below, 3.0f, 0.0f, &smallStyle },
        { 100, "MIX", Side::below, 3.0f, 0.0f, &smallStyle },
        { 101, "SPEED", Side::below, 3.0f, 0.0f, &smallStyle },
        { 102, "INTENS", Side::below, 3.0f, 0.0f, &smallStyle },
        { 103, "MIX", Side::below, 3.0f, 0.0f, &smallStyle },
        { 104, "TIME", Side::below, 3.0f, 0.0f, &smallStyle },
        { 105, "REPEAT", Side::below, 3.0f, 0.0f, &smallStyle },
        { 106, "MIX", Side::below, 3.0f, 0.0f, &smallStyle },
        { 107, "SIZE", Side::below, 3.0f, 0.0f, &smallStyle },
        { 108, "DAMP", Side::below, 3.0f, 0.0f, &smallStyle },
        { 109, "MIX", Side::below, 3.0f, 0.0f, &smallStyle },
        { 86, "ROUTE", Side::above, 1.0f, 0.0f, &smallStyle },
        { 91, "EFFECT ROUTE", Side::above, 4.0f, 0.0f, &smallStyle },
    };
    return table;
}

// Free-standing texts: row and column headings and sub-section titles. x is the centre, or the
// right end for right-aligned headings.
struct Caption
{
    const char* text;
    // Centre of the text, or its right end when rightAligned is set.
    float x;
    float y; // centre of the capitals
    bool rightAligned;
    const TextStyle* style;
    bool isTitle; // amber sub-section title rather than a white legend
};

const std::vector<Caption>& captions()
{
    static const std::vector<Caption> table {
        // Oscillator matrix: one column per oscillator, one row per control.
        { "OSC 1", 72.0f, 39.0f, false, &subTitleStyle, true },
        { "OSC 2", 139.0f, 39.0f, false, &subTitleStyle, true },
        { "OSC 3", 205.5f, 39.0f, false, &subTitleStyle, true },
        { "OCTAVE", 47.0f, 66.0f, true, &legendStyle, false },
        { "TUNE", 47.0f, 118.0f, true, &legendStyle, false },
        { "WAVE", 47.0f, 170.0f, true, &legendStyle, false },
        { "SHAPE", 47.0f, 222.0f, true, &legendStyle, false },
        // Mixer rows.
        { "MIXER", 47.0f, 249.5f, true, &subTitleStyle, true },
        { "LEVEL", 47.0f, 274.0f, true, &legendStyle, false },
        { "ROUTE", 47.0f, 318.0f, true, &legendStyle, false },
        { "NOISE", 279.0f, 180.0f, false, &subTitleStyle, true },
        // Filters.
        { "FILTER 1", 359.0f, 39.0f, false, &subTitleStyle, true },
        { "FILTER 2", 359.0f, 193.0f, false, &subTitleStyle, true },
        // LFOs 2 and 3 and envelopes 2 and 3 (1 is in the box header).
        { "LFO 2", 517.0f, 112.0f, false, &subTitleStyle, true },
        { "LFO 3", 517.0f, 198.5f, false, &subTitleStyle, true },
        { "ENV 2", 724.0f, 126.0f, false, &subTitleStyle, true },
        { "ENV 3", 724.0f, 238.5f, false, &subTitleStyle, true },
    };
    return table;
}

// Section boxes with a header strip that carries the section's name.
struct Box
{
    juce::Rectangle<float> area;
    std::vector<std::pair<const char*, float>> titles; // text, centre x
};

const std::vector<Box>& boxes()
{
    // Each box gets a header strip headerHeight tall, with its titles centred on the strip at the
    // x given.
    static const std::vector<Box> table {
        { { 5.0f, 22.0f, 315.0f, 319.0f }, { { "OSCILLATORS", 122.0f }, { "RING MOD", 280.0f } } },
        { { 323.0f, 22.0f, 82.0f, 319.0f }, { { "FILTERS", 364.0f } } },
        { { 408.0f, 22.0f, 220.0f, 319.0f }, { { "LFO 1", 517.0f } } },
        { { 631.0f, 22.0f, 188.0f, 319.0f }, { { "ENV 1", 724.0f } } },
        { { 822.0f, 22.0f, 98.0f, 319.0f }, { { "MASTER", 871.0f } } },
        { { 5.0f, 345.0f, 629.0f, 84.0f }, { { "EFFECTS", 300.0f } } },
        { { 637.0f, 345.0f, 283.0f, 84.0f }, { { "PROGRAM", 778.0f } } },
    };
    return table;
}

// Box titles are centred half this height, 6 pixels, below the box's top.
constexpr float headerHeight = 12.0f;

// Dividers under the sub-section titles: y, x from, x to.
struct Divider
{
    // A 1-pixel line centred on y, running from x0 to x1.
    float y, x0, x1;
};

const std::vector<Divider>& dividers()
{
    static const std::vector<Divider> table {
        { 249.5f, 10.0f, 292.0f }, // mixer
        { 112.0f, 413.0f, 623.0f }, // LFO 2
        { 198.5f, 413.0f, 623.0f }, // LFO 3
        { 126.0f, 636.0f, 814.0f }, // envelope 2
        { 238.5f, 656.0f, 814.0f }, // envelope 3
        { 193.0f, 327.0f, 401.0f }, // filter 2
        { 180.0f, 245.0f, 315.0f }, // noise
    };
    return table;
}

juce::Rectangle<float> legendBounds (const Legend& legend)
{
    const auto r = controlBounds (legend.row);
    const auto& style = *legend.style;
    const float w = textWidth (legend.text, style);
    // Switches draw only in the top 21 rows of their frame, where drawSwitch's bezel ends, so a
    // legend below a switch is measured from that row.
    const bool isSwitch = juce::String (Vorn::controlDefs[(size_t) legend.row].kind) == "switch";
    const float top = r.getY();
    const float bottom = isSwitch ? r.getY() + 21.0f : r.getBottom();
    float cx = r.getCentreX();
    float cy = r.getCentreY();

    switch (legend.side)
    {
        case Side::above:
            cx += legend.shift;
            // The capitals' centre sits gap plus half a capital height above the control's top, so
            // the capitals end gap pixels above the control.
            cy = top - legend.gap - style.capHeight * 0.5f;
            break;
        case Side::below:
            cx += legend.shift;
            cy = bottom + legend.gap + style.capHeight * 0.5f;
            break;
        case Side::left:
            cx = r.getX() - legend.gap - w * 0.5f;
            cy += legend.shift;
            break;
        case Side::right:
            // Half the text's width is added, here and for the left side, so the text's near end
            // lies gap pixels from the control's side instead of its centre.
            cx = r.getRight() + legend.gap + w * 0.5f;
            cy += legend.shift;
            break;
    }

    return textBoundsCentred (legend.text, cx, cy, style);
}

juce::Rectangle<float> captionBounds (const Caption& c)
{
    const float w = textWidth (c.text, *c.style);
    // A right-aligned caption is centred half its width to the left of x, so it ends at x; e.g.
    // the row headings all end at 47.
    const float cx = c.rightAligned ? c.x - w * 0.5f : c.x;
    return textBoundsCentred (c.text, cx, c.y, *c.style);
}

// Draws text into rectangles from legendBounds or captionBounds, so the drawing and checkLegends
// work from the same rectangle.
void drawCentredIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> bounds,
                    const TextStyle& style)
{
    const auto inner = bounds.reduced (style.strokeWidth * 0.5f);
    drawText (g, text, inner.getX(), inner.getBottom(), style);
}

void drawBackground (juce::Graphics& g)
{
    // The layers are drawn in order, and each later layer covers the earlier ones where they meet.
    const auto panel = juce::Rectangle<float> (0.0f, 0.0f, (float) panelWidth, (float) panelHeight);
    g.setGradientFill (verticalGradient (Palette::panelTop, Palette::panelBottom, panel));
    g.fillRect (panel);

    // Brand strip.
    g.setColour (juce::Colour (0xfff4f5f6));
    drawText (g, "VORN", 10.0f, 16.5f, logoStyle);
    g.setColour (juce::Colour (0xff9aa0a8));
    // The subtitle starts 9 pixels after the logo's width, with a 20-pixel amber bar above its
    // start.
    drawText (g, "POLYPHONIC SYNTHESIZER", 10.0f + textWidth ("VORN", logoStyle) + 9.0f, 16.5f, smallStyle);
    g.setColour (Palette::amber);
    g.fillRect (juce::Rectangle<float> (10.0f + textWidth ("VORN", logoStyle) + 9.0f, 8.0f, 20.0f, 1.2f));

    for (const auto& box : boxes())
    {
        // The shadow sits 1 pixel lower, then come the fill, the header, the edge and the titles,
        // so the edge line lies over the header strip.
        g.setColour (Palette::boxShadow);
        g.fillRoundedRectangle (box.area.translated (0.0f, 1.0f), 4.0f);
        g.setGradientFill (verticalGradient (Palette::boxFill, Palette::boxFillLow, box.area));
        g.fillRoundedRectangle (box.area, 4.0f);

        juce::Path header;
        // Only the top two corners are rounded, so the header meets the box's straight sides
        // below.
        header.addRoundedRectangle (box.area.getX(), box.area.getY(), box.area.getWidth(), headerHeight, 4.0f,
                                    4.0f, true, true, false, false);
        g.setColour (Palette::headerFill);
        g.fillPath (header);

        g.setColour (Palette::boxEdge);
        g.drawRoundedRectangle (box.area, 4.0f, 0.8f);

        g.setColour (Palette::title);

        for (const auto& [text, x] : box.titles)
            drawTextCentred (g, text, x, box.area.getY() + headerHeight * 0.5f, titleStyle);
    }

    for (const auto& d : dividers())
    {
        g.setColour (Palette::divider);
        // Dividers are drawn before the captions so that a title's cut gap can cover them.
        g.fillRect (juce::Rectangle<float> (d.x0, d.y - 0.5f, d.x1 - d.x0, 1.0f));
    }

    // Sub-section titles sit on their divider with a gap cut around them.
    for (const auto& c : captions())
    {
        const auto bounds = captionBounds (c);

        if (c.isTitle)
        {
            // The gap is filled with the box gradient spread over the first box. It is 2 rows tall
            // and 3 pixels wider than the title on each side, hiding the divider behind the title.
            g.setGradientFill (verticalGradient (Palette::boxFill, Palette::boxFillLow, boxes()[0].area));
            g.fillRect (bounds.expanded (3.0f, 0.0f).withSizeKeepingCentre (bounds.getWidth() + 6.0f, 2.0f));
        }

        g.setColour (c.isTitle ? Palette::title : Palette::legend);
        drawCentredIn (g, c.text, bounds, *c.style);
    }

    g.setColour (Palette::legend);

    for (const auto& legend : legends())
    {
        // Legends in the sub-title style, the effect names, are drawn amber like the titles.
        g.setColour (legend.style == &subTitleStyle ? Palette::title : Palette::legend);
        drawCentredIn (g, legend.text, legendBounds (legend), *legend.style);
    }

    // The program-name display, beneath the name row's rectangle: the editor writes the name on it.
    for (const auto& c : Vorn::controlDefs)
    {
        if (juce::String (c.kind) != "name")
            continue;

        // The name display starts 1 row below the name row's top, is 16 rows tall and 1 pixel
        // wider on each side, with a dark frame reaching one more pixel out sideways.
        const auto face = juce::Rectangle<float> ((float) c.x - 1.0f, (float) c.y + 1.0f, (float) c.width + 2.0f, 16.0f);
        g.setColour (juce::Colour (0xff0d0e10));
        g.fillRoundedRectangle (face.expanded (1.0f, 0.0f), 2.0f);
        g.setGradientFill (verticalGradient (Palette::lcdTop, Palette::lcdBottom, face));
        g.fillRoundedRectangle (face.reduced (1.0f, 1.0f), 1.5f);
    }
}

juce::Image blankImage (int width, int height)
{
    // An ARGB image cleared to transparent and kept as a software image, so its pixels can be read
    // back.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

} // namespace

//==============================================================================

std::vector<ImageSpec> imageSpecs()
{
    // A map keyed by resource name keeps one spec per image and gives them back sorted by name.
    std::map<juce::String, ImageSpec> byName;
    byName["Vorn_background_png"] = { "Vorn_background_png", "Vorn_background.png", panelWidth, panelHeight, 1 };

    for (const auto& c : Vorn::controlDefs)
    {
        const juce::String image (c.image);

        // The first control that names an image sets its size and frame count. Later controls with
        // the same image are skipped, and so is any control naming the background.
        if (image.isEmpty() || byName.count (image) != 0)
            continue;

        // The file name comes from the resource name: the last four characters are replaced by a
        // dot and the last three, e.g. Vorn_knob_med_png becomes Vorn_knob_med.png.
        byName[image] = { image, image.dropLastCharacters (4) + "." + image.getLastCharacters (3), c.width, c.height,
                          c.frames };
    }

    std::vector<ImageSpec> specs;

    for (const auto& [name, spec] : byName)
        specs.push_back (spec);

    return specs;
}

juce::Image renderImage (const ImageSpec& spec)
{
    // Frames are stacked top to bottom, each frameHeight rows tall.
    auto image = blankImage (spec.width, spec.frameHeight * spec.frames);
    juce::Graphics g (image);
    const auto entry = artTable().find (spec.resourceName);

    // A name missing from artTable gives a transparent image of the full size.
    if (entry == artTable().end())
        return image;

    if (entry->second.look == Look::background)
    {
        drawBackground (g);
        return image;
    }

    for (int frame = 0; frame < spec.frames; ++frame)
    {
        // Saving the state per frame lets the clip shrink to one frame and then be restored for
        // the next, so no frame's drawing spills into its neighbour.
        juce::Graphics::ScopedSaveState state (g);
        const auto area = juce::Rectangle<float> (0.0f, (float) (frame * spec.frameHeight), (float) spec.width,
                                                  (float) spec.frameHeight);
        g.reduceClipRegion (area.toNearestInt());
        drawFrame (g, entry->second.look, entry->second.caption, area, frame, spec.frames);
    }

    return image;
}

namespace
{

// The frame a control shows with its parameter at the default, as the editor chooses it.
int defaultFrame (const Vorn::ControlDef& c)
{
    const juce::String kind (c.kind);

    // A control without a parameter shows its first frame.
    if (c.param < 0 || c.param >= Vorn::numParams)
        return 0;

    const auto& p = Vorn::paramDefs[c.param];
    const float v = p.defaultValue;

    if (kind == "switch" || kind == "toggle")
        return Vorn::isOn (v) ? 1 : 0;

    // leds controls take their frame from Vorn::choiceStep over ten steps, matching the ten routes
    // drawRouteDisplay draws.
    if (kind == "leds")
        return Vorn::choiceStep (v, 10);

    const float position = juce::jlimit (0.0f, 1.0f, (v - p.controlFrom) / (p.controlTo - p.controlFrom));
    // Other controls map the default through the control's range to the nearest frame, e.g. a
    // default halfway along with 65 frames gives frame 32; a default outside the range is clamped
    // to an end.
    return juce::jlimit (0, c.frames - 1, juce::roundToInt ((float) (c.frames - 1) * position));
}

juce::Image frameOf (const juce::Image& sprite, int frames, int frame)
{
    // The frame height comes from integer division, and jmax keeps a zero frame count from
    // dividing by zero.
    const int h = sprite.getHeight() / juce::jmax (1, frames);
    return sprite.getClippedImage ({ 0, frame * h, sprite.getWidth(), h });
}

} // namespace

juce::Image renderPanel (const std::function<juce::Image (const juce::String&)>& loadImage,
                         const juce::String& programName)
{
    auto panel = blankImage (panelWidth, panelHeight);
    juce::Graphics g (panel);
    // The background is drawn first so every control lands on top of it.
    g.drawImageAt (loadImage ("Vorn_background_png"), 0, 0);
    const juce::Font font (juce::Font ("Arial", 11.0f, juce::Font::bold));

    for (const auto& c : Vorn::controlDefs)
    {
        const juce::String kind (c.kind);
        const juce::Rectangle<int> bounds (c.x, c.y, c.width, c.height);

        if (kind == "name")
        {
            g.setColour (Palette::lcdText);
            g.setFont (font);
            // The name row shows the program number 1 before the name, in bold 11 pt on one line,
            // squeezed to no less than 70 % of its width.
            g.drawFittedText ("1  " + programName, bounds.getX() + 2, bounds.getY() + 2,
                              juce::jmax (0, bounds.getWidth() - 4), 14, juce::Justification::centred, 1, 0.7f);
            continue;
        }

        const auto sprite = loadImage (c.image);

        // Controls whose image fails to load are left out of the preview.
        if (! sprite.isValid())
            continue;

        // A list shows its whole sprite, with the default choice's name written over it.
        if (kind == "list")
        {
            g.drawImageAt (sprite, c.x, c.y);
            const auto choices = Vorn::choicesOf (c.param);
            const int index = Vorn::choiceIndex (Vorn::paramDefs[c.param].defaultValue, choices.size());
            g.setColour (Palette::lcdText);
            g.setFont (juce::Font ("Arial", 9.5f, juce::Font::bold));
            g.drawFittedText (choices[index], bounds.withTrimmedLeft (2).withWidth (juce::jmax (0, c.width - 4)),
                              juce::Justification::centred, 1, 0.8f);
            continue;
        }

        // Other sprites show their default frame, scaled into the control's rectangle.
        g.drawImage (frameOf (sprite, c.frames, defaultFrame (c)), bounds.toFloat());
    }

    return panel;
}

juce::StringArray checkLegends (const std::function<juce::Image (const juce::String&)>& loadImage)
{
    // Where any control shows a visible pixel in any of its frames.
    juce::Image covered (juce::Image::SingleChannel, panelWidth, panelHeight, true, juce::SoftwareImageType());

    // The mask is the union over all frames, so a legend is flagged wherever any state of the
    // control would draw.
    for (const auto& c : Vorn::controlDefs)
    {
        const auto sprite = loadImage (c.image);

        if (! sprite.isValid() || c.frames < 1)
            continue;

        // Integer division, so any extra rows at the sprite's bottom fall outside every frame.
        const int h = sprite.getHeight() / c.frames;

        // Pixels with alpha above 24 count as visible. Frames larger than the control are cut to
        // its size, and pixels off the panel are skipped.
        for (int f = 0; f < c.frames; ++f)
            for (int y = 0; y < juce::jmin (h, c.height); ++y)
                for (int x = 0; x < juce::jmin (sprite.getWidth(), c.width); ++x)
                    if (sprite.getPixelAt (x, f * h + y).getAlpha() > 24
                        && juce::isPositiveAndBelow (c.x + x, panelWidth) && juce::isPositiveAndBelow (c.y + y, panelHeight))
                        covered.setPixelAt (c.x + x, c.y + y, juce::Colours::white);
    }

    struct Placed
    {
        juce::String what;
        juce::Rectangle<float> bounds;
    };

    std::vector<Placed> placed;

    for (const auto& legend : legends())
        placed.push_back ({ "legend \"" + juce::String (legend.text) + "\" of row " + juce::String (legend.row),
                            legendBounds (legend) });

    for (const auto& c : captions())
        placed.push_back ({ "caption \"" + juce::String (c.text) + "\"", captionBounds (c) });

    juce::StringArray problems;
    const auto panel = juce::Rectangle<float> (0.0f, 0.0f, (float) panelWidth, (float) panelHeight);

    for (size_t i = 0; i < placed.size(); ++i)
    {
        const auto& a = placed[i];

        if (! panel.contains (a.bounds))
            problems.add (a.what + " lies outside the panel");

        // Each pair is tested once, with k running past i, so every overlap is reported once,
        // under its earlier entry.
        for (size_t k = i + 1; k < placed.size(); ++k)
            if (a.bounds.intersects (placed[k].bounds))
                problems.add (a.what + " overlaps " + placed[k].what);

        // The bounds are widened to whole pixels and clipped to the panel before the scan, which
        // stops at the first covered pixel.
        const auto cells = a.bounds.getSmallestIntegerContainer().getIntersection ({ 0, 0, panelWidth, panelHeight });
        bool hit = false;

        for (int y = cells.getY(); y < cells.getBottom() && ! hit; ++y)
            for (int x = cells.getX(); x < cells.getRight() && ! hit; ++x)
                hit = covered.getPixelAt (x, y).getAlpha() > 0;

        if (hit)
            problems.add (a.what + " lies under a control");
    }

    // An empty list means every legend and caption passed all three tests.
    return problems;
}

} // namespace VornArt
