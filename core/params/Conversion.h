#pragma once

#include "effects/EffectSettings.h"
#include "params/Params.h"
#include "Settings.h"

#include <array>
#include <atomic>

// Turns the live parameter values into the engine's records, once per audio block. Parameters
// are found through the role table, never by a fixed row; a role the instrument lacks reads 0.
// Every value is read with an atomic load at the moment its field is computed (no snapshot).

namespace Vorn
{

// The live value of each parameter, in its own units, by `paramDefs` row.
using RawParameters = std::array<std::atomic<float>*, numParams>;

// The value of row `row`; 0 for -1 (a missing role), a row outside the table or a null pointer.
float liveValue (const RawParameters& raw, int row) noexcept;

// The pitch-bend offset in volts for a wheel position -1 .. 8191/8192 under the current
// "Bend Range": bendSemitones / 12 * wheel, single precision in that order.
float bendVolts (const RawParameters& raw, float pitchBend) noexcept;

// Fills every field of `settings` except the LFO output pointers.
void readSettings (Settings& settings, const RawParameters& raw, float pitchBend, double sampleRate) noexcept;

// The four effect records and the route 0..9 that one block of the effect chain uses.
struct EffectBlockSettings
{
    ChorusSettings chorus;
    FlangerSettings flanger;
    EchoSettings echo;
    ReverbSettings reverb;
    int route = 0;
};

// The effect records from the live values: switches and route quantised, the rest unchanged.
EffectBlockSettings readEffectSettings (const RawParameters& raw) noexcept;

} // namespace Vorn
