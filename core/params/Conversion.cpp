/*
 * Fills the engine's per-block `Settings` and the effect-chain record from the host's live
 * parameter values. Each field is read with its own atomic load from the pointer table at the
 * moment it is computed. Rows are found through the role table from `ids()`, so an absent role
 * reads 0 rather than a wrong parameter. The file-local helpers fill one oscillator, envelope or
 * LFO each, and `readSettings` calls them in turn. Stepped values go through the shared
 * quantisers, and continuous values pass through unchanged.
 */
#include "params/Conversion.h"

#include <cmath>

namespace Vorn
{

namespace
{

constexpr int numOctaveSteps = 5; // octaves -2..+2
constexpr int octaveStepOfZero = 2;
constexpr int numFilterTypes = 4;
constexpr int numRouteChoices = 5;
constexpr int numRingInputs = 4;
constexpr int numNoiseHoldSteps = 256;
constexpr int numFxRouteSteps = 10;
constexpr float maxEnvelopeDelay = 4.0f; // seconds
constexpr float lfoDelayScale = 0.1f;    // delay knob 0..30 to seconds 0..3

// A delay clamped to 0..top; a value that is not a number gives 0.
float clampDelay (float value, float top) noexcept
{
    // Written as !(value > 0) so NaN falls here with the negatives and yields 0; with top 4, a
    // value of 5 gives 4.
    if (!(value > 0.0f))
        return 0.0f;
    return value < top ? value : top;
}

// Tune 0..1 as a pitch offset in volts, snapped to whole semitones when `semitones` is on:
// r / 12 with r = 12 * tune rounded to the nearest integer, halves away from zero.
float tuneVolts (float tune, bool semitones) noexcept
{
    if (!semitones)
        return tune;

    // For example, tune 0.46 gives 12 * 0.46 = 5.52, which rounds to 6 and yields 0.5. When
    // semitones is off, tune passes through unrounded.
    const float r = std::round (12.0f * tune);
    return r / 12.0f;
}

void readOscillator (OscSettings& osc, int k, const RawParameters& raw, const ParamIds& roles) noexcept
{
    const auto value = [&] (OscRole r) { return liveValue (raw, roles.osc (k, r)); };

    // Five steps less 2 give -2..+2 whole volts. The default 4.699999 gives 5 * 4.699999 / 10 +
    // 0.0001 = 2.35, which floors to step 2 and so octave 0. The value 10 gives 5.0001, which is
    // clamped to step 4, that is +2.
    const float octave = static_cast<float> (choiceStep (value (OscRole::octave), numOctaveSteps) - octaveStepOfZero);
    const float tune = value (OscRole::tune);
    osc.pitch = octave + tuneVolts (tune, isOn (value (OscRole::semitones)));
    osc.wave = waveIndex (value (OscRole::wave));
    osc.shape = value (OscRole::shape);
    osc.level = value (OscRole::level);
    // Nearest of the five route choices, with halves going to the even one: 1.5 gives 2 and 2.5
    // gives 2.
    osc.route = choiceIndex (value (OscRole::route), numRouteChoices);
    // Oscillator 1 has no sync and no FM roles: they read 0, that is off and no FM.
    osc.sync = isOn (value (OscRole::sync));
    osc.fm = value (OscRole::fm);
}

void readEnvelope (Settings& s, int k, const RawParameters& raw, const ParamIds& roles) noexcept
{
    const auto value = [&] (EnvRole r) { return liveValue (raw, roles.env (k, r)); };

    s.env[k].attack = value (EnvRole::attack);
    s.env[k].decay = value (EnvRole::decay);
    s.env[k].sustain = value (EnvRole::sustain);
    s.env[k].release = value (EnvRole::release);
    // Envelope 1 has no delay and no invert roles: no delay, never inverted.
    s.envDelay[k] = clampDelay (value (EnvRole::delay), maxEnvelopeDelay);
    s.envInvert[k] = isOn (value (EnvRole::invert));

    // The same row feeds `destinationOf` so that it can map that row's own choice list. A missing
    // role passes -1 and gets that function's code for a row outside the table.
    const int destRow = roles.env (k, EnvRole::destination);
    s.envMod[k].dest = destinationOf (destRow, liveValue (raw, destRow));
    s.envMod[k].amount = value (EnvRole::amount);
}

void readLfo (Settings& s, int k, const RawParameters& raw, const ParamIds& roles) noexcept
{
    const int destRow = roles.lfo (k, LfoRole::destination);
    s.lfoDest[k] = destinationOf (destRow, liveValue (raw, destRow));
    // Not clamped here: a delay knob at 15 gives 1.5 seconds. Only the destination and delay of an
    // LFO are set in this function.
    s.lfoDelay[k] = liveValue (raw, roles.lfo (k, LfoRole::delay)) * lfoDelayScale;
}

} // namespace

float liveValue (const RawParameters& raw, int row) noexcept
{
    // The row check comes before indexing, so -1 from a missing role never reaches the array.
    if (row < 0 || row >= numParams || raw[(size_t)row] == nullptr)
        return 0.0f;
    return raw[(size_t)row]->load();
}

float bendVolts (const RawParameters& raw, float pitchBend) noexcept
{
    // For example, "Bend Range" at 10 gives 13 * 10 / 10 + 0.0001, which floors to 13 and is
    // clamped to 12 semitones; a wheel at 0.5 then gives 12 / 12 * 0.5 = 0.5.
    const float semitones = static_cast<float> (bendSemitones (liveValue (raw, ids()[Role::bendRange])));
    return semitones / 12.0f * pitchBend;
}

void readSettings (Settings& s, const RawParameters& raw, float pitchBend, double sampleRate) noexcept
{
    const auto& roles = ids();
    const auto value = [&] (Role r) { return liveValue (raw, roles[r]); };

    s.sampleRate = sampleRate;

    for (int k = 0; k < numOscillators; ++k)
        readOscillator (s.osc[k], k, raw, roles);

    for (int k = 0; k < numEnvelopes; ++k)
        readEnvelope (s, k, raw, roles);

    for (int k = 0; k < numLfos; ++k)
        readLfo (s, k, raw, roles);

    s.ringInput1 = choiceIndex (value (Role::ringInput1), numRingInputs);
    s.ringInput2 = choiceIndex (value (Role::ringInput2), numRingInputs);
    s.ringLevel = value (Role::ringLevel);
    s.ringRoute = choiceIndex (value (Role::ringRoute), numRouteChoices);
    s.noiseIsSub = isOn (value (Role::noiseSub));
    // Step 0..255 plus one, so the hold is 1..256 and never 0.
    s.noiseHold = choiceStep (value (Role::noiseDegrade), numNoiseHoldSteps) + 1;
    s.noiseLevel = value (Role::noiseLevel);
    s.noiseRoute = choiceIndex (value (Role::noiseRoute), numRouteChoices);

    for (int k = 0; k < numFilters; ++k)
    {
        // The filter type is one of four steps, 0..3, taken from the 0..10 knob.
        s.filterType[k] = choiceStep (liveValue (raw, roles.filter (k, FilterRole::type)), numFilterTypes);
        s.filterCutoff[k] = liveValue (raw, roles.filter (k, FilterRole::cutoff));
        s.filterResonance[k] = liveValue (raw, roles.filter (k, FilterRole::resonance));
    }

    s.bend = bendVolts (raw, pitchBend);
    s.glide = value (Role::glide);
    // The switch reads inverted: on means polyphonic, so `mono` is false.
    s.mono = !isOn (value (Role::monoPoly));
}

EffectBlockSettings readEffectSettings (const RawParameters& raw) noexcept
{
    const auto& roles = ids();
    const auto value = [&] (Role r) { return liveValue (raw, roles[r]); };

    EffectBlockSettings e;

    e.chorus.on = isOn (value (Role::chorusOn));
    e.chorus.rate1 = value (Role::chorusRate1);
    e.chorus.rate2 = value (Role::chorusRate2);
    e.chorus.depth = value (Role::chorusDepth);
    e.chorus.intensity = value (Role::chorusIntensity);
    e.chorus.mix = value (Role::chorusMix);

    e.flanger.on = isOn (value (Role::flangerOn));
    e.flanger.speed = value (Role::flangerSpeed);
    e.flanger.intensity = value (Role::flangerIntensity);
    e.flanger.mix = value (Role::flangerMix);

    e.echo.on = isOn (value (Role::echoOn));
    e.echo.time = value (Role::echoTime);
    e.echo.repeat = value (Role::echoRepeat);
    e.echo.mix = value (Role::echoMix);

    e.reverb.on = isOn (value (Role::reverbOn));
    e.reverb.size = value (Role::reverbSize);
    e.reverb.damp = value (Role::reverbDamp);
    e.reverb.mix = value (Role::reverbMix);

    // The route is one of ten steps, 0..9; a value of 10 is clamped to 9.
    e.route = choiceStep (value (Role::fxRoute), numFxRouteSteps);
    return e;
}

} // namespace Vorn
