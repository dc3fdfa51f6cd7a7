#pragma once

#include <array>

namespace Vorn
{

// One row of the panel layout: an image-drawn control, or (kind "name") the rectangle of the
// program-name display. Positions and sizes are in pixels of the unscaled 925 x 434 panel.
struct ControlDef
{
    const char* kind;   // "knob", "fader", "micro", "list", "switch", "toggle", "leds", "button" or "name"
    const char* image;  // embedded image resource holding the sprite; "" for the name row
    int frames;         // frames stacked top to bottom in the sprite; 1 for a single image
    int x;
    int y;
    int width;
    int height;
    int param;          // index into paramDefs of the parameter shown, -1 for none
    const char* action; // what a button runs when released; "" for every other row
};

constexpr int numControlDefs = 115;

// The whole panel layout. Row order is stacking order: where rectangles overlap, the later row
// is painted on top and receives the mouse.
extern const std::array<ControlDef, numControlDefs> controlDefs;

} // namespace Vorn
