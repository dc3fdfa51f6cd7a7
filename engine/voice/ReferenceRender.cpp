// The plain render: one voice at a time, one sample at a time, every step in the order the voice
// defines it and with the C library's functions exactly as the formulas are written. It is the
// model that the lane render (lanes/Group.h) is measured against, and it stays short and literal
// for that reason: no regrouping, no skipped work, no fast arithmetic.

#include "synth/VoiceLanes.h"

#include "voice/Noise.h"
#include "voice/Oscillator.h"
#include "synth/SliceSetup.h"
#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>

namespace Vorn
{

namespace
{
constexpr float twoPi = 6.2831855f;

// Per-sample totals of modulation, all starting at zero; the pitch and cutoff sums are volts added
// to the knobs.
struct ModSums
{
    float pitch[numOscillators]{};
    float shape[numOscillators]{};
    float level[numOscillators]{};
    float cutoff[numFilters]{};
    float ring = 0.0f;
    float noise = 0.0f;
};

// Adds value to the sums a destination code names; unknown codes add nothing. offset reaches only
// the shape, level, ring and noise sums. Envelopes pass 0 and LFOs pass 5, so only an LFO shifts
// those destinations by 5.
void addToDestination (ModSums& m, int code, float value, float offset) noexcept
{
    switch (code)
    {
    case destFilter1Cutoff:
        m.cutoff[0] += value;
        break;
    case destFilter2Cutoff:
        m.cutoff[1] += value;
        break;
    case destBothCutoffs:
        m.cutoff[0] += value;
        m.cutoff[1] += value;
        break;
    case destOsc1Pitch:
    case destOsc2Pitch:
    case destOsc3Pitch:
        // The index relies on the three oscillator pitch codes being consecutive from
        // destOsc1Pitch; the same holds for shape and level below.
        m.pitch[code - destOsc1Pitch] += value;
        break;
    case destOsc12Pitch:
        m.pitch[0] += value;
        m.pitch[1] += value;
        break;
    case destAllPitch:
        m.pitch[0] += value;
        m.pitch[1] += value;
        m.pitch[2] += value;
        break;
    case destOsc1Shape:
    case destOsc2Shape:
    case destOsc3Shape:
        m.shape[code - destOsc1Shape] += value + offset;
        break;
    case destOsc1Level:
    case destOsc2Level:
    case destOsc3Level:
        m.level[code - destOsc1Level] += value + offset;
        break;
    case destRingLevel:
        m.ring += value + offset;
        break;
    case destNoiseLevel:
        m.noise += value + offset;
        break;
    default:
        break;
    }
}

// Bus 0 feeds filter 1, bus 1 feeds filter 2 and bus 2 bypasses both; any other route code drops
// the signal.
void addToRoute (float (&buses)[3], int code, float value) noexcept
{
    if (code == routeFilter1 || code == routeBothFilters)
        buses[0] += value;
    if (code == routeFilter2 || code == routeBothFilters)
        buses[1] += value;
    if (code == routeDirect)
        buses[2] += value;
}

// Volts to cycles per sample at 1 V per octave with 5 V at 440 Hz. For example, 6 V at 48 kHz
// gives 880 / 48000 ≈ 0.0183. Results above 0.49 are held there, and zero, negative or NaN results
// give 0.
float increment (float volts, float sr) noexcept
{
    const float inc = 440.0f * std::exp2 (volts - 5.0f) / sr;
    return inc > 0.0f ? std::min (inc, maxPhaseIncrement) : 0.0f;
}

float clampShape (float x) noexcept
{
    return x > 0.0f ? (x < 10.0f ? x : 10.0f) : 0.0f; // a NaN takes 0
}

// The tables one oscillator reads during a render call: frame 0 (the base table; null when
// it is unavailable) and, for waves 18..46 with all their morph frames, frames 1..N-1.
struct Wave
{
    // frames[0] is the base table; frames 1..numFrames-1 are morph frames, set only when every one
    // of them is long enough.
    const float* frames[maxMorphFrames]{};
    int numFrames = 1;
    const float* dcOffset = nullptr;
    bool morph = false;
};

// The index is clamped to the table range. Frame 0 of morphFrames is never read, because the base
// table stands in for it. Morph frames are used only when there are 2..maxMorphFrames of them and
// each is at least waveTableLength long; otherwise numFrames stays 1.
Wave waveOf (const Wavetables& tables, int index) noexcept
{
    Wave w;
    index = std::clamp (index, 0, numWaveTables - 1);
    const auto& base = tables.waveBank->tables[index];
    w.frames[0] = base.size() >= static_cast<size_t> (waveTableLength) ? base.data() : nullptr;
    w.dcOffset = tables.dcOffset[index];
    w.morph = index >= firstMorphTable;

    const auto& frames = tables.morphFrames[index];
    const int n = static_cast<int> (frames.size());
    bool complete = w.morph && n >= 2 && n <= maxMorphFrames;
    for (int m = 1; m < n && complete; ++m)
        complete = frames[(size_t)m].size() >= static_cast<size_t> (waveTableLength);

    if (complete)
    {
        for (int m = 1; m < n; ++m)
            w.frames[m] = frames[(size_t)m].data();
        w.numFrames = n;
    }
    return w;
}

// One oscillator's table value at phase ph with increment inc and shape sh.
float oscillatorValue (const Wave& w, float ph, float inc, float sh) noexcept
{
    // No base table means silence.
    if (w.frames[0] == nullptr)
        return 0.0f;

    if (!w.morph)
    {
        // Shape moves the point where the cycle's first half ends: width = (1 − min(0.96, sh/10))
        // / 2, so 0.5 at shape 0 and 0.02 at 10. For sh = 5, width is 0.25: phase 0.125 reads
        // table position 0.25, and phase 0.625 reads 0.75. The mip level uses inc·0.5/width
        // because the first half is read 0.5/width times faster. The last line subtracts the
        // level's dcOffset scaled by 2·width − 1, which is zero at width 0.5.
        const float s = sh * 0.1f;
        const float width = (1.0f - std::min (0.96f, s)) * 0.5f;
        const float warped = ph < width ? ph * 0.5f / width : (ph - width) * 0.5f / (1.0f - width) + 0.5f;
        const int level = mipLevel (inc * 0.5f / width);
        const float value = readLevel (w.frames[0] + level * waveLevelLength, warped * (float)waveCycleLength);
        return value - (2.0f * width - 1.0f) * w.dcOffset[level];
    }

    const int level = mipLevel (inc);
    const float x = ph * (float)waveCycleLength;
    const int n = w.numFrames;

    if (n < 2) // play the base table alone
        return readLevel (w.frames[0] + level * waveLevelLength, x);

    // Shape 0..10 spans the frames: pos = sh/10·(n−1). f is capped at n−2 so f+1 stays valid. With
    // n = 4, shape 10 gives f = 2 and fm = 1, which reads frame 3. Shape 5 gives f = 1 and fm =
    // 0.5.
    const float pos = std::clamp (sh * 0.1f, 0.0f, 1.0f) * (float)(n - 1);
    const int f = std::min (n - 2, static_cast<int> (pos));
    const float fm = pos - (float)f;
    const float a = readLevel (w.frames[f] + level * waveLevelLength, x);
    if (fm > 0.0f)
        return a + (readLevel (w.frames[f + 1] + level * waveLevelLength, x) - a) * fm;
    return a;
}

// Any code other than the three listed selects the held noise or sub value.
float ringSource (int code, float fmSine, const float (&oscOut)[numOscillators], float heldNoise) noexcept
{
    switch (code)
    {
    case ringInputOsc1Sine:
        return fmSine;
    case ringInputOsc2:
        return oscOut[1];
    case ringInputOsc3:
        return oscOut[2];
    default:
        return heldNoise;
    }
}

// One sample of voice v at block position s.
float plainSample (VoiceState& v, int s, const Settings& st, const Wave (&waves)[numOscillators], float sr) noexcept
{
    // 1. Delay and release counters.
    for (auto& e : v.env)
        e.tickCounters();

    // 2. Glide.
    float p = v.targetPitch + st.bend;
    // Only a negative glide knob smooths the pitch, through a one-pole step toward target plus
    // bend; otherwise the pitch jumps.
    if (st.glide < 0.0f)
        p = v.pitch + (p - v.pitch) * v.glideCoef;
    v.pitch = p;

    // 3. Envelope steps and outputs.
    float E[numEnvelopes];
    for (int k = 0; k < numEnvelopes; ++k)
    {
        v.env[k].step();
        E[k] = v.env[k].output (st.envInvert[k]);
    }

    // 4. Modulation sums: envelope 1, LFO 1, envelope 2, LFO 2, envelope 3, LFO 3.
    ModSums mod;
    // Sums are added in the order envelope k, then LFO k. Float addition depends on order, so
    // changing it changes the low bits. During an LFO's delay, or without an LFO buffer, value is
    // 0 but the offset of 5 is still added.
    for (int k = 0; k < numEnvelopes; ++k)
    {
        addToDestination (mod, st.envMod[k].dest, E[k] * st.envMod[k].amount * 0.1f, 0.0f);
        float value = 0.0f;
        if (v.lfoDelayCount[k] > 0)
            --v.lfoDelayCount[k];
        else if (st.lfoOut[k] != nullptr)
            value = st.lfoOut[k][s];
        addToDestination (mod, st.lfoDest[k], value, 5.0f);
    }

    // 5. Oscillators; oscillator 1 first, since its sine and its wraps drive the others.
    float oscOut[numOscillators], levelled[numOscillators];
    float fmSine = 0.0f, syncFrac = 0.0f, syncInc = 0.0f;
    bool wrapped = false;
    for (int k = 0; k < numOscillators; ++k)
    {
        const auto& o = st.osc[k];
        float volts = o.pitch + v.pitch + mod.pitch[k];
        // Oscillators 2 and 3 take oscillator 1's sine (±5), scaled by their FM knob times 0.1, as
        // volts.
        if (k > 0)
            volts += o.fm * fmSine * 0.1f;
        const float inc = increment (volts, sr);
        // When oscillator 1 wrapped this sample, the phase restarts at the fraction of a sample
        // since that wrap times this oscillator's increment. For example, 0.004 / 0.01 = 0.4
        // sample; at inc 0.02 the phase becomes 0.008. The max guards against division by zero.
        if (k > 0 && o.sync && wrapped)
            v.phase[k] = syncFrac / std::max (syncInc, 0.000001f) * inc;
        // The modulation sum is clamped before the knob is added, then the total is clamped again.
        const float sh = clampShape (clampShape (mod.shape[k]) + o.shape);
        const float ph = static_cast<float> (v.phase[k]);
        oscOut[k] = 5.0f * oscillatorValue (waves[k], ph, inc, sh);
        levelled[k] = (o.level + mod.level[k]) * oscOut[k] * 0.1f;
        v.phase[k] += inc;
        // One subtraction is enough because inc never exceeds 0.49.
        if (v.phase[k] >= 1.0)
        {
            v.phase[k] -= 1.0;
            if (k == 0)
            {
                wrapped = true;
                syncFrac = static_cast<float> (v.phase[0]);
                syncInc = inc;
            }
        }
        if (k == 0)
            fmSine = 5.0f * std::sin (twoPi * ph);
    }

    // 6. Noise or sub through the sample-and-hold; the chosen generator runs every sample.
    float src;
    if (st.noiseIsSub)
    {
        // The sub is a band-limited square one octave (1 V) below oscillator 1's pitch, including
        // its pitch modulation, on phase slot 3.
        const float incS = increment (v.pitch + mod.pitch[0] - 1.0f, sr);
        src = blepSquare (static_cast<float> (v.phase[3]), incS);
        v.phase[3] += incS;
        if (v.phase[3] >= 1.0)
            v.phase[3] -= 1.0;
    }
    else
    {
        src = pinkNoise (v.pink, whiteNoise (v.rng));
    }
    // A new value is taken whenever the count was below 2, then the count resets to max(1,
    // noiseHold). With noiseHold 3, each value lasts 3 samples. The initial count of 0 takes a
    // value on the first sample.
    const int left = v.holdCount;
    v.holdCount = left - 1;
    if (left < 2)
    {
        v.heldNoise = 5.0f * src;
        v.holdCount = std::max (1, st.noiseHold);
    }
    const float noise = (st.noiseLevel + mod.noise) * v.heldNoise * 0.1f;

    // 7. Ring modulator and routing.
    const float ring = ringSource (st.ringInput1, fmSine, oscOut, v.heldNoise) *
                       ringSource (st.ringInput2, fmSine, oscOut, v.heldNoise) * 0.2f *
                       (st.ringLevel + 3.0f * mod.ring) * 0.1f;
    float buses[3]{};
    for (int k = 0; k < numOscillators; ++k)
        addToRoute (buses, st.osc[k].route, levelled[k]);
    addToRoute (buses, st.noiseRoute, noise);
    addToRoute (buses, st.ringRoute, ring);

    // 8. Filters.
    float y[numFilters];
    for (int l = 0; l < numFilters; ++l)
    {
        // Cutoff knob plus modulation goes from volts to Hz on the same 1 V per octave scale.
        const float fc = 440.0f * std::exp2 (st.filterCutoff[l] + mod.cutoff[l] - 5.0f);
        const int type = st.filterType[l];

        if (type == filterLadder)
        {
            // filterAngle returns π·fc clamped to its range, so dividing by sr gives tan(π·fc/sr).
            const float g = std::tan (filterAngle (fc, sr, ladderCeiling) / sr);
            y[l] = v.ladder[l].step (buses[l], g, ladderFeedbackOf (st.filterResonance[l]));
        }
        else
        {
            // Both series stages share g and damping. The first stage's output of the chosen type
            // feeds the second, giving four poles.
            const float g = std::tan (filterAngle (fc, sr, svfCeiling) / sr);
            auto& stages = v.svf[l];
            stages[0].setCoefficients (g, svfDampingOf (st.filterResonance[l]));
            stages[1].setCoefficients (g, svfDampingOf (st.filterResonance[l]));
            stages[0].process (buses[l]);
            stages[1].process (stages[0].output (type));
            y[l] = stages[1].output (type);
        }
    }

    // 9. Output, shaped by envelope 1.
    return (buses[2] + y[0] + y[1]) * E[0] * 0.1f;
}

void plainRender (VoiceState& v, float* out, int start, int count, const Settings& st,
                  const Wavetables& tables) noexcept
{
    const float sr = static_cast<float> (st.sampleRate);

    // Once per call: envelope and glide coefficients, filter type changes.
    for (int k = 0; k < numEnvelopes; ++k)
        v.env[k].setCoefficients (st.env[k], sr);

    if (st.glide < 0.0f)
    {
        // Glide −5 gives f ≈ 0.43 Hz, so at 48 kHz the coefficient is about 5.6e-5.
        const float f = std::max (440.0f * std::exp2 (st.glide - 5.0f), 0.0001f);
        v.glideCoef = 1.0f - std::exp (-twoPi * f / sr);
    }

    for (int l = 0; l < numFilters; ++l)
    {
        // Switching filter type clears the ladder and both SVF stages. The initial −1 makes the
        // first call clear them too.
        if (st.filterType[l] != v.lastFilterType[l])
        {
            v.ladder[l].clear();
            v.svf[l][0].clear();
            v.svf[l][1].clear();
            v.lastFilterType[l] = st.filterType[l];
        }
        // Stored here so it matches this call's resonance even when count is 0.
        v.ladder[l].feedback = ladderFeedbackOf (st.filterResonance[l]);
    }

    Wave waves[numOscillators];
    for (int k = 0; k < numOscillators; ++k)
        waves[k] = waveOf (tables, st.osc[k].wave);

    // Adds into out, so voices mix. start + i indexes the LFO buffers.
    for (int i = 0; i < count; ++i)
        out[start + i] += plainSample (v, start + i, st, waves, sr);
}
} // namespace

void VoiceLanes::renderReference (float* out, int start, int count, const Settings& settings,
                                  const Wavetables* tables) noexcept
{
    // When rendering is not possible, each active voice is still read, checked for ending and
    // written back. A negative count renders nothing.
    const bool canRender = tables != nullptr && tables->waveBank != nullptr && settings.sampleRate > 0.0 &&
                           std::isfinite (settings.sampleRate) && (out != nullptr || count <= 0);

    for (int lane = 0; lane < voiceLaneCapacity; ++lane)
    {
        if (!active[lane])
            continue;

        VoiceState v = read (lane);

        if (canRender)
            plainRender (v, out, start, std::max (0, count), settings, *tables);

        // A voice ends only once its key is up and envelope 1 is idle.
        if (!v.held && v.env[0].stage == EnvState::idle)
            v.active = false;

        write (lane, v);
    }
}

} // namespace Vorn
