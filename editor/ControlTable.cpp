#include "ControlTable.h"

namespace Vorn
{

// kind, image, frames, x, y, width, height, param, action; the comment names the row and the
// parameter it edits.
const std::array<ControlDef, numControlDefs> controlDefs { {
    { "list", "Vorn_OscRouteSwitch_png", 1, 249, 43, 54, 17, 64, "" },                  // 0 Ring Mod Input 1
    { "knob", "Vorn_knob_med_png", 101, 341, 44, 36, 36, 79, "" },                      // 1 Filter 1 Cutoff
    { "fader", "Vorn_hslider_med_png", 51, 647, 45, 30, 60, 16, "" },                   // 2 Env 1 Attack
    { "fader", "Vorn_hslider_med_png", 51, 671, 45, 30, 60, 48, "" },                   // 3 Env 1 Decay
    { "fader", "Vorn_hslider_med_png", 51, 695, 45, 30, 60, 49, "" },                   // 4 Env 1 Sustain
    { "fader", "Vorn_hslider_med_png", 51, 719, 45, 30, 60, 76, "" },                   // 5 Env 1 Release
    { "knob", "Vorn_knob_med_png", 101, 413, 47, 36, 36, 53, "" },                      // 6 LFO 1 Wave
    { "knob", "Vorn_knob_med_png", 101, 470, 47, 36, 36, 14, "" },                      // 7 LFO 1 Delay
    { "knob", "Vorn_knob_med_png", 101, 527, 47, 36, 36, 12, "" },                      // 8 LFO 1 Rate
    { "knob", "Vorn_knob_med_png", 101, 583, 47, 36, 36, 36, "" },                      // 9 LFO 1 Amount
    { "knob", "Vorn_knob_med_png", 101, 54, 48, 36, 36, 5, "" },                        // 10 Osc 1 Octave
    { "knob", "Vorn_knob_med_png", 101, 121, 48, 36, 36, 9, "" },                       // 11 Osc 2 Octave
    { "knob", "Vorn_knob_med_png", 101, 187, 48, 36, 36, 19, "" },                      // 12 Osc 3 Octave
    { "knob", "Vorn_knob_med_png", 101, 836, 53, 36, 36, 81, "" },                      // 13 Volume
    { "knob", "Vorn_knob_med_png", 101, 766, 54, 36, 36, 99, "" },                      // 14 Env 1 Amount
    { "list", "Vorn_OscRouteSwitch_png", 1, 252, 70, 54, 17, 63, "" },                  // 15 Ring Mod Input 2
    { "switch", "Vorn_button_sm_png", 2, 82, 84, 15, 30, 58, "" },                      // 16 Osc 1 Semitones
    { "switch", "Vorn_button_sm_png", 2, 149, 85, 15, 30, 50, "" },                     // 17 Osc 2 Semitones
    { "switch", "Vorn_button_sm_png", 2, 216, 85, 15, 30, 94, "" },                     // 18 Osc 3 Semitones
    { "list", "Vorn_LFORateSwitch_png", 1, 526, 86, 37, 17, 71, "" },                   // 19 LFO 1 Rate Range
    { "list", "Vorn_LFORateSwitch_png", 1, 583, 86, 37, 17, 65, "" },                   // 20 LFO 1 Amount Range
    { "list", "Vorn_LFORouteSwitch_png", 1, 424, 87, 67, 17, 29, "" },                  // 21 LFO 1 Destination
    { "knob", "Vorn_knob_med_png", 101, 341, 89, 36, 36, 11, "" },                      // 22 Filter 1 Resonance
    { "list", "Vorn_LFORouteSwitch_png", 1, 745, 97, 67, 17, 62, "" },                  // 23 Env 1 Destination
    { "knob", "Vorn_knob_med_png", 101, 54, 100, 36, 36, 2, "" },                       // 24 Osc 1 Tune
    { "knob", "Vorn_knob_med_png", 101, 121, 100, 36, 36, 17, "" },                     // 25 Osc 2 Tune
    { "knob", "Vorn_knob_med_png", 101, 187, 100, 36, 36, 15, "" },                     // 26 Osc 3 Tune
    { "knob", "Vorn_knob_med_png", 101, 261, 100, 36, 36, 41, "" },                     // 27 Ring Mod Level
    { "toggle", "Vorn_RedSlider_png", 2, 838, 120, 32, 20, 0, "" },                     // 28 Mono/Poly
    { "knob", "Vorn_knob_med_png", 101, 414, 132, 36, 36, 87, "" },                     // 29 LFO 2 Wave
    { "knob", "Vorn_knob_med_png", 101, 471, 132, 36, 36, 8, "" },                      // 30 LFO 2 Delay
    { "knob", "Vorn_knob_med_png", 101, 584, 132, 36, 36, 97, "" },                     // 31 LFO 2 Amount
    { "knob", "Vorn_knob_med_png", 101, 527, 133, 36, 36, 83, "" },                     // 32 LFO 2 Rate
    { "knob", "Vorn_knob_med_png", 101, 341, 136, 36, 36, 40, "" },                     // 33 Filter 1 Type
    { "list", "Vorn_OscRouteSwitch_png", 1, 252, 149, 54, 17, 67, "" },                 // 34 Ring Mod Route
    { "knob", "Vorn_knob_med_png", 101, 54, 152, 36, 36, 100, "" },                     // 35 Osc 1 Wave
    { "knob", "Vorn_knob_med_png", 101, 188, 152, 36, 36, 91, "" },                     // 36 Osc 3 Wave
    { "fader", "Vorn_hslider_med_png", 51, 641, 152, 30, 60, 80, "" },                  // 37 Env 2 Delay
    { "fader", "Vorn_hslider_med_png", 51, 665, 152, 30, 60, 89, "" },                  // 38 Env 2 Attack
    { "fader", "Vorn_hslider_med_png", 51, 689, 152, 30, 60, 18, "" },                  // 39 Env 2 Decay
    { "fader", "Vorn_hslider_med_png", 51, 713, 152, 30, 60, 22, "" },                  // 40 Env 2 Sustain
    { "fader", "Vorn_hslider_med_png", 51, 737, 152, 30, 60, 93, "" },                  // 41 Env 2 Release
    { "knob", "Vorn_knob_med_png", 101, 121, 153, 36, 36, 72, "" },                     // 42 Osc 2 Wave
    { "knob", "Vorn_knob_med_png", 101, 766, 166, 36, 36, 35, "" },                     // 43 Env 2 Amount
    { "knob", "Vorn_knob_med_png", 101, 836, 166, 36, 36, 77, "" },                     // 44 Glide
    { "list", "Vorn_LFORateSwitch_png", 1, 527, 171, 37, 17, 25, "" },                  // 45 LFO 2 Rate Range
    { "list", "Vorn_LFORateSwitch_png", 1, 584, 171, 37, 17, 28, "" },                  // 46 LFO 2 Amount Range
    { "list", "Vorn_LFORouteSwitch_png", 1, 425, 172, 67, 17, 26, "" },                 // 47 LFO 2 Destination
    { "switch", "Vorn_button_sm_png", 2, 153, 186, 15, 30, 103, "" },                   // 48 Osc 2 Sync
    { "switch", "Vorn_button_sm_png", 2, 218, 187, 15, 30, 45, "" },                    // 49 Osc 3 Sync
    { "switch", "Vorn_button_sm_png", 2, 637, 200, 15, 30, 51, "" },                    // 50 Env 2 Invert
    { "knob", "Vorn_knob_med_png", 101, 54, 204, 36, 36, 21, "" },                      // 51 Osc 1 Shape
    { "knob", "Vorn_knob_med_png", 101, 188, 204, 36, 36, 57, "" },                     // 52 Osc 3 Shape
    { "knob", "Vorn_knob_med_png", 101, 261, 204, 36, 36, 38, "" },                     // 53 Noise Degrade
    { "knob", "Vorn_knob_med_png", 101, 121, 205, 36, 36, 4, "" },                      // 54 Osc 2 Shape
    { "knob", "Vorn_knob_med_png", 101, 341, 208, 36, 36, 13, "" },                     // 55 Filter 2 Cutoff
    { "list", "Vorn_LFORouteSwitch_png", 1, 747, 210, 67, 17, 101, "" },                // 56 Env 2 Destination
    { "knob", "Vorn_knob_med_png", 101, 414, 218, 36, 36, 43, "" },                     // 57 LFO 3 Wave
    { "knob", "Vorn_knob_med_png", 101, 470, 218, 36, 36, 56, "" },                     // 58 LFO 3 Delay
    { "knob", "Vorn_knob_med_png", 101, 527, 218, 36, 36, 85, "" },                     // 59 LFO 3 Rate
    { "knob", "Vorn_knob_med_png", 101, 584, 218, 36, 36, 54, "" },                     // 60 LFO 3 Amount
    { "switch", "Vorn_button_sm_png", 2, 297, 242, 15, 30, 75, "" },                    // 61 Noise/Sub
    { "micro", "Vorn_knob_Micro_png", 61, 220, 251, 12, 12, 70, "" },                   // 62 Osc 3 FM
    { "micro", "Vorn_knob_Micro_png", 61, 154, 252, 12, 12, 24, "" },                   // 63 Osc 2 FM
    { "knob", "Vorn_knob_med_png", 101, 340, 254, 36, 36, 23, "" },                     // 64 Filter 2 Resonance
    { "knob", "Vorn_knob_med_png", 101, 54, 256, 36, 36, 7, "" },                       // 65 Osc 1 Level
    { "knob", "Vorn_knob_med_png", 101, 188, 256, 36, 36, 44, "" },                     // 66 Osc 3 Level
    { "knob", "Vorn_knob_med_png", 101, 261, 256, 36, 36, 104, "" },                    // 67 Noise Level
    { "knob", "Vorn_knob_med_png", 101, 121, 257, 36, 36, 20, "" },                     // 68 Osc 2 Level
    { "list", "Vorn_LFORateSwitch_png", 1, 526, 257, 37, 17, 1, "" },                   // 69 LFO 3 Rate Range
    { "list", "Vorn_LFORateSwitch_png", 1, 583, 257, 37, 17, 69, "" },                  // 70 LFO 3 Amount Range
    { "list", "Vorn_LFORouteSwitch_png", 1, 423, 258, 67, 17, 30, "" },                 // 71 LFO 3 Destination
    { "fader", "Vorn_hslider_med_png", 51, 641, 262, 30, 60, 95, "" },                  // 72 Env 3 Delay
    { "fader", "Vorn_hslider_med_png", 51, 665, 262, 30, 60, 98, "" },                  // 73 Env 3 Attack
    { "fader", "Vorn_hslider_med_png", 51, 689, 262, 30, 60, 42, "" },                  // 74 Env 3 Decay
    { "fader", "Vorn_hslider_med_png", 51, 713, 262, 30, 60, 6, "" },                   // 75 Env 3 Sustain
    { "fader", "Vorn_hslider_med_png", 51, 737, 262, 30, 60, 34, "" },                  // 76 Env 3 Release
    { "knob", "Vorn_knob_med_png", 101, 836, 278, 36, 36, 59, "" },                     // 77 Bend Range
    { "knob", "Vorn_knob_med_png", 101, 766, 279, 36, 36, 52, "" },                     // 78 Env 3 Amount
    { "knob", "Vorn_knob_med_png", 101, 340, 301, 36, 36, 46, "" },                     // 79 Filter 2 Type
    { "list", "Vorn_OscRouteSwitch_png", 1, 50, 309, 54, 17, 66, "" },                  // 80 Osc 1 Route
    { "list", "Vorn_OscRouteSwitch_png", 1, 113, 309, 54, 17, 68, "" },                 // 81 Osc 2 Route
    { "list", "Vorn_OscRouteSwitch_png", 1, 180, 310, 54, 17, 61, "" },                 // 82 Osc 3 Route
    { "list", "Vorn_OscRouteSwitch_png", 1, 253, 310, 54, 17, 60, "" },                 // 83 Noise Route
    { "switch", "Vorn_button_sm_png", 2, 637, 310, 15, 30, 84, "" },                    // 84 Env 3 Invert
    { "list", "Vorn_LFORouteSwitch_png", 1, 747, 318, 67, 17, 27, "" },                 // 85 Env 3 Destination
    { "fader", "Vorn_vslider_med_png", 51, 600, 370, 30, 60, 78, "" },                  // 86 FX Route
    { "switch", "Vorn_button_sm_png", 2, 61, 375, 15, 30, 37, "" },                     // 87 Chorus On
    { "switch", "Vorn_button_sm_png", 2, 240, 375, 15, 30, 90, "" },                    // 88 Flanger On
    { "switch", "Vorn_button_sm_png", 2, 359, 375, 15, 30, 3, "" },                     // 89 Echo On
    { "switch", "Vorn_button_sm_png", 2, 479, 375, 15, 30, 86, "" },                    // 90 Reverb On
    { "leds", "Vorn_FXRoute_png", 10, 642, 379, 234, 16, 78, "" },                      // 91 FX Route
    { "name", "", 1, 670, 391, 131, 19, -1, "" },                                       // 92
    { "button", "Vorn_PrevPatch_png", 2, 643, 395, 24, 12, -1, "prev" },                // 93
    { "button", "Vorn_NextPatch_png", 2, 801, 395, 24, 12, -1, "next" },                // 94
    { "button", "Zemlo_EditPatch_png", 2, 827, 395, 48, 12, -1, "rename" },             // 95
    { "knob", "Vorn_knob_sm_png", 101, 69, 396, 20, 20, 96, "" },                       // 96 Chorus Rate 1
    { "knob", "Vorn_knob_sm_png", 101, 97, 396, 20, 20, 55, "" },                       // 97 Chorus Rate 2
    { "knob", "Vorn_knob_sm_png", 101, 126, 396, 20, 20, 39, "" },                      // 98 Chorus Depth
    { "knob", "Vorn_knob_sm_png", 101, 155, 396, 20, 20, 47, "" },                      // 99 Chorus Intensity
    { "knob", "Vorn_knob_sm_png", 101, 184, 396, 20, 20, 10, "" },                      // 100 Chorus Mix
    { "knob", "Vorn_knob_sm_png", 101, 246, 396, 20, 20, 88, "" },                      // 101 Flanger Speed
    { "knob", "Vorn_knob_sm_png", 101, 275, 396, 20, 20, 92, "" },                      // 102 Flanger Intensity
    { "knob", "Vorn_knob_sm_png", 101, 303, 396, 20, 20, 74, "" },                      // 103 Flanger Mix
    { "knob", "Vorn_knob_sm_png", 101, 366, 396, 20, 20, 32, "" },                      // 104 Echo Time
    { "knob", "Vorn_knob_sm_png", 101, 394, 396, 20, 20, 102, "" },                     // 105 Echo Repeat
    { "knob", "Vorn_knob_sm_png", 101, 423, 396, 20, 20, 31, "" },                      // 106 Echo Mix
    { "knob", "Vorn_knob_sm_png", 101, 485, 396, 20, 20, 82, "" },                      // 107 Reverb Size
    { "knob", "Vorn_knob_sm_png", 101, 514, 396, 20, 20, 73, "" },                      // 108 Reverb Damp
    { "knob", "Vorn_knob_sm_png", 101, 542, 396, 20, 20, 33, "" },                      // 109 Reverb Mix
    { "button", "Vorn_CopyPatch_png", 2, 643, 408, 24, 12, -1, "copy" },                // 110
    { "button", "Vorn_LoadBank_png", 2, 673, 408, 48, 12, -1, "loadBank" },             // 111
    { "button", "Vorn_LoadPatch_png", 2, 723, 408, 48, 12, -1, "loadPatch" },           // 112
    { "button", "Vorn_SavePatch_png", 2, 777, 408, 48, 12, -1, "savePatch" },           // 113
    { "button", "Vorn_SaveBank_png", 2, 827, 408, 48, 12, -1, "saveBank" },             // 114
} };

} // namespace Vorn
