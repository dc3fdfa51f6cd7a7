#pragma once

// The per-block values of the four effects. The processor refills these records from the live
// parameters before every call of the effect chain; the effects read them and scale, clamp and
// convert the values themselves. Every record defaults to "off".

namespace Vorn
{

struct ChorusSettings
{
    bool on = false;
    float rate1 = 0.0f;       // volts: modulation rate of the first line
    float rate2 = 0.0f;       // volts: modulation rate of the second line
    float depth = 0.0f;       // milliseconds of delay sweep
    float intensity = 0.0f;   // feedback of the first line = intensity * 0.1, at most 0.9
    float mix = 0.0f;         // wet gain = mix * 0.1 (not clamped)
};

struct FlangerSettings
{
    bool on = false;
    float speed = 0.0f;       // volts: sweep rate
    float intensity = 0.0f;   // feedback = intensity * 0.1, at most 0.95
    float mix = 0.0f;         // 0..10; wet gain = (mix * 0.1) squared
};

struct EchoSettings
{
    bool on = false;
    float time = 0.0f;        // seconds; the echo holds at most 3 seconds
    float repeat = 0.0f;      // feedback = repeat * 0.1, at most 0.98
    float mix = 0.0f;         // wet share = mix * 0.1, 0..1
};

struct ReverbSettings
{
    bool on = false;
    float size = 0.0f;        // room size = size * 0.1, 0..1
    float damp = 0.0f;        // damping = damp * 0.1, 0..1
    float mix = 0.0f;         // wet share = mix * 0.1, 0..1
};

} // namespace Vorn
