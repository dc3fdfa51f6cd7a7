// The voice's rendered output against a plain, sample-by-sample model of the voice written
// straight from its formulas with single-precision functions (the correctly rounded exp2, exp and
// sin that the voices use on every platform, the C library's for the rest): no grouping of
// samples, no skipped work, no fast arithmetic. Rich scenarios (everything at once, each filter
// type, sync with FM, morph and warp sweeps, the sub with its sample-and-hold, releases, delays,
// glide and bend) must agree with the model within 1e-5 of the signal's RMS on every sample, and
// long renders must not drift apart.

#include "PortableMath.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace VoiceTest;

// The model. Same state as a voice, rendered one sample at a time in the voice's step order.
struct ModelVoice
{
    bool active = false;
    bool held = false;
    // Pitch in volts at one volt per octave, with 5 volts at MIDI note 69 (440 Hz): note 57 gives
    // 4 volts, so 220 Hz.
    float targetPitch = 5.0f;
    // One-pole glide coefficient. It is recomputed in render only while glide is negative.
    // Otherwise sample() sets the pitch straight to its target and never reads this value.
    float glideCoef = 1.0f;
    float pitch = 0.0f;
    // The model never clears this flag, so only its first start sets pitch straight to the target.
    bool pitchValid = false;
    // Phases in cycles in [0, 1); entry 3 is the sub oscillator. They are doubles so that long
    // runs of added increments keep their precision.
    double phase[4] {};
    float heldNoise = 0.0f;
    int holdCount = 0;
    float pink[7] {};
    std::uint32_t rng = 22222;

    struct Env
    {
        // Stage codes read from sample(): 0 idle, 1 attack, 2 decay, 3 sustain, 4 release.
        int stage = 0;
        float level = 0.0f, attackStep = 1.0f, decayCoef = 0.0f, releaseCoef = 0.0f, sustain = 1.0f;
        // A value of -1 in delayCount or releaseCount means nothing is pending. release() copies
        // delaySamples into releaseCount, so the gate off is postponed by the same delay as the
        // gate on.
        int delayCount = -1, releaseCount = -1, delaySamples = 0;
    } env[3];

    // Until this reaches zero, the LFO contributes 0, though its destination offset is still
    // added.
    int lfoDelayCount[3] {};
    float ladder[2][4] {};
    float ic1[2][2] {}, ic2[2][2] {};
    // -1 matches no type, so the first render counts as a type change and clears and records each
    // filter.
    int lastFilterType[2] { -1, -1 };

    // Truncates toward zero: 0.003 s at 48000 Hz gives 144 samples and 0.05 s gives 2400.
    static int samplesOf (float seconds, double sr)
    {
        return (int) std::trunc ((double) seconds * sr);
    }

    void start (int note, const Settings& st)
    {
        // Only a start from an inactive voice clears envelopes, phases, hold counter and filter
        // memory; a restart of a sounding voice keeps them. Noise generator and pink state are
        // never cleared.
        if (! active)
        {
            for (auto& e : env)
                e.stage = 0, e.level = 0.0f;
            for (auto& p : phase)
                p = 0.0;
            holdCount = 0;
            for (int l = 0; l < 2; ++l)
            {
                std::fill (ladder[l], ladder[l] + 4, 0.0f);
                ic1[l][0] = ic1[l][1] = ic2[l][0] = ic2[l][1] = 0.0f;
            }
        }

        // Note 45 gives (45 - 69) / 12 + 5 = 3 volts, so 110 Hz.
        targetPitch = (float) (note - 69) / 12.0f + 5.0f;
        if (! pitchValid)
        {
            pitch = targetPitch;
            pitchValid = true;
        }
        active = held = true;

        // Every start reloads the LFO and envelope delays. A positive delay leaves the stage as it
        // was until the counter runs out; no delay starts the attack at once.
        for (int k = 0; k < 3; ++k)
        {
            lfoDelayCount[k] = samplesOf (st.lfoDelay[k], st.sampleRate);
            env[k].releaseCount = -1;
            const int d = samplesOf (st.envDelay[k], st.sampleRate);
            env[k].delaySamples = std::max (0, d);
            if (d > 0)
                env[k].delayCount = d;
            else
                env[k].stage = 1, env[k].delayCount = -1;
        }
    }

    // With no envelope delay, releaseCount is 0 and the release begins at the counter step of the
    // next sample.
    void release()
    {
        held = false;
        for (auto& e : env)
            e.releaseCount = e.delaySamples;
    }

    // Phase increment in cycles per sample, capped at 0.49 to stay under Nyquist: 5 volts at 48000
    // Hz gives 440 / 48000 ≈ 0.00917. A result that is not positive gives 0.
    static float increment (float volts, float sr)
    {
        const float inc = 440.0f * Vorn::portableExp2 (volts - 5.0f) / sr;
        return inc > 0.0f ? std::min (inc, 0.49f) : 0.0f;
    }

    // h is the number of harmonics that fit below Nyquist for an increment x (0.5 / x). The level
    // is the first n with 1024 / 2^n <= h: x = 0.01 gives h = 50 and level 5 (32 harmonics).
    // Increments at or below 1 / 48000 use level 0.
    static int mipLevel (float x)
    {
        const float h = 24000.0f / std::max (1.0f, 48000.0f * x);
        if (h >= 1024.0f)
            return 0;
        for (int n = 1; n <= 9; ++n)
            if (1024.0f / (float) (1 << n) <= h)
                return n;
        return 9;
    }

    // Each mip level holds 2049 values. Clamping the index to 2047 keeps t[i + 1] inside the
    // level.
    static float lerp (const float* t, float x)
    {
        const int i = std::clamp ((int) x, 0, 2047);
        return t[i] + (t[i + 1] - t[i]) * (x - (float) i);
    }

    static float oscillator (const Vorn::Wavetables& tables, int wave, float ph, float inc, float sh)
    {
        const float* base = tables.waveBank->tables[wave].data();

        if (wave < Vorn::firstMorphTable)
        {
            // Shape 0 to 10 narrows the first half of the cycle from width 0.5 down to 0.02. At
            // shape 5 the width is 0.25, so the first half of the table plays in a quarter of the
            // cycle. The mip level uses the faster rate of that compressed part.
            const float w = sh * 0.1f;
            const float width = (1.0f - std::min (0.96f, w)) * 0.5f;
            const float warped = ph < width ? ph * 0.5f / width : (ph - width) * 0.5f / (1.0f - width) + 0.5f;
            const int level = mipLevel (inc * 0.5f / width);
            const float s = lerp (base + level * 2049, warped * 2048.0f);
            // The subtracted DC term scales with 2 * width - 1, so it vanishes at width 0.5.
            return s - (2.0f * width - 1.0f) * tables.dcOffset[wave][level];
        }

        // Morph tables blend two neighbouring frames, with frame 0 read from the wave bank itself.
        // Capping f at n - 2 keeps f + 1 valid: with 5 frames and shape 10, pos is 4, f is 3 and
        // fm is 1.
        const int level = mipLevel (inc);
        const auto& frames = tables.morphFrames[wave];
        const int n = (int) frames.size();
        const float pos = std::clamp (sh * 0.1f, 0.0f, 1.0f) * (float) (n - 1);
        const int f = std::min (n - 2, (int) pos);
        const float fm = pos - (float) f;
        auto frame = [&] (int m) { return (m == 0 ? base : frames[(size_t) m].data()) + level * 2049; };
        const float a = lerp (frame (f), ph * 2048.0f);
        if (fm > 0.0f)
            return a + (lerp (frame (f + 1), ph * 2048.0f) - a) * fm;
        return a;
    }

    // Polynomial correction for a step at the wrap, applied within one increment before or after
    // it; it is 0 elsewhere.
    static float polyBlep (float t, float dt)
    {
        if (t < dt)
        {
            const float u = t / dt;
            return 2.0f * u - u * u - 1.0f;
        }
        if (t > 1.0f - dt)
        {
            const float u = (t - 1.0f) / dt;
            return u * u + 2.0f * u + 1.0f;
        }
        return 0.0f;
    }

    // Coefficients are rebuilt from the settings on each call, so knob changes take effect per
    // call. Samples are added into out rather than written.
    void render (float* out, int start, int count, const Settings& st)
    {
        if (! active)
            return;

        const auto& tables = Vorn::Wavetables::get();
        const float sr = (float) st.sampleRate;

        for (int k = 0; k < 3; ++k)
        {
            const auto& knobs = st.env[k];
            auto& e = env[k];
            const float a = std::max (0.0f, knobs.attack);
            // The attack lasts a^3 / 200 + 0.002 seconds. Knob 0 gives 0.002 s, 96 samples at 48
            // kHz, so a step of 1/96. The max with 1 keeps the step at most 1.
            e.attackStep = 1.0f / std::max (1.0f, (a * a * a / 200.0f + 0.002f) * sr);
            const float d = std::max (0.0f, knobs.decay);
            // Decay time constant (d^3 / 200 + 0.002) * 0.4 + 0.03 seconds, about 0.0308 s at knob
            // 0. The coefficient exp(-1 / (tau * sr)) covers one time constant in tau * sr
            // samples.
            e.decayCoef =
                Vorn::portableExp (-1.0f / (std::max (0.0005f, (d * d * d / 200.0f + 0.002f) * 0.4f + 0.03f) * sr));
            const float r = std::max (0.0f, knobs.release);
            e.releaseCoef =
                Vorn::portableExp (-1.0f / (std::max (0.0005f, (r * r * r / 200.0f + 0.002f) * 0.4f + 0.01f) * sr));
            e.sustain = std::clamp (knobs.sustain * 0.1f, 0.0f, 1.0f);
        }

        // Glide -5 puts the one-pole corner at 440 * 2^-10 ≈ 0.43 Hz. 1 - exp(-2πf / sr) is the
        // per-sample share of the remaining distance.
        if (st.glide < 0.0f)
            glideCoef =
                1.0f - Vorn::portableExp (-6.2831855f *
                                          std::max (440.0f * Vorn::portableExp2 (st.glide - 5.0f), 0.0001f) / sr);

        float damping[2];
        for (int l = 0; l < 2; ++l)
        {
            // A type change clears only that filter's memory, both ladder and state-variable
            // arrays; the other filter keeps ringing.
            if (st.filterType[l] != lastFilterType[l])
            {
                std::fill (ladder[l], ladder[l] + 4, 0.0f);
                ic1[l][0] = ic1[l][1] = ic2[l][0] = ic2[l][1] = 0.0f;
                lastFilterType[l] = st.filterType[l];
            }
            const float r = st.filterResonance[l];
            // Damping is 1 / Q with Q = sqrt(0.4 r^2 + 0.5): resonance 0 gives Q ≈ 0.707 and
            // damping ≈ 1.414.
            damping[l] = 1.0f / std::sqrt (0.4f * r * r + 0.5f);
        }

        for (int i = 0; i < count; ++i)
            out[start + i] += sample (start + i, st, tables, sr, damping);

        // Only envelope 1 (index 0) ends the voice. The check runs after the whole call, so the
        // rest of a slice is still rendered.
        if (! held && env[0].stage == 0)
            active = false;
    }

    float sample (int s, const Settings& st, const Vorn::Wavetables& tables, float sr, const float* damping)
    {
        // 1. Counters.
        for (auto& e : env)
        {
            // A delay of d samples turns the stage to attack on the d-th sample, and that envelope
            // steps in the same sample.
            if (e.delayCount > 0 && --e.delayCount == 0)
                e.stage = 1, e.delayCount = -1;
            if (e.releaseCount >= 0)
            {
                // A count still running skips this envelope; reaching zero, or starting at zero,
                // moves a non-idle envelope to release.
                if (e.releaseCount > 0 && --e.releaseCount != 0)
                    continue;
                if (e.stage != 0)
                    e.stage = 4;
                e.releaseCount = -1;
            }
        }

        // 2. Glide.
        float p = targetPitch + st.bend;
        if (st.glide < 0.0f)
            p = pitch + (p - pitch) * glideCoef;
        pitch = p;

        // 3. Envelope steps.
        float E[3];
        for (int k = 0; k < 3; ++k)
        {
            auto& e = env[k];
            switch (e.stage)
            {
                case 1:
                    e.level += e.attackStep;
                    if (e.level >= 1.0f)
                        e.level = 1.0f, e.stage = 2;
                    break;
                case 2:
                    // Exponential approach to sustain, snapped once within 0.0005 of it.
                    e.level = e.sustain + (e.level - e.sustain) * e.decayCoef;
                    if (std::abs (e.level - e.sustain) < 0.0005f)
                        e.level = e.sustain, e.stage = 3;
                    break;
                case 3: e.level = e.sustain; break;
                case 4:
                    // Falling from 1, the level passes 0.0002 after tau * ln(5000) samples' worth
                    // of time, then the envelope goes idle.
                    e.level = e.level * e.releaseCoef;
                    if (e.level < 0.0002f)
                        e.level = 0.0f, e.stage = 0;
                    break;
                default: break;
            }
            // Envelope output in volts, 0 to 10; inverted it reads 10 while idle.
            E[k] = st.envInvert[k] ? 10.0f - 10.0f * e.level : 10.0f * e.level;
        }

        // 4. Modulation sums.
        float pitchMod[3] {}, shapeMod[3] {}, levelMod[3] {}, cutoffMod[2] {}, ringMod = 0.0f, noiseMod = 0.0f;
        // Destination codes: 0 to 2 cutoff, 3 to 7 pitch, 8 to 10 shape, 11 to 13 level, 14 ring,
        // 15 noise. The offset applies only from 8 up, and only LFOs pass a non-zero one (5).
        auto add = [&] (int code, float value, float offset)
        {
            switch (code)
            {
                case 0: cutoffMod[0] += value; break;
                case 1: cutoffMod[1] += value; break;
                case 2: cutoffMod[0] += value; cutoffMod[1] += value; break;
                case 3: case 4: case 5: pitchMod[code - 3] += value; break;
                case 6: pitchMod[0] += value; pitchMod[1] += value; break;
                case 7: pitchMod[0] += value; pitchMod[1] += value; pitchMod[2] += value; break;
                case 8: case 9: case 10: shapeMod[code - 8] += value + offset; break;
                case 11: case 12: case 13: levelMod[code - 11] += value + offset; break;
                case 14: ringMod += value + offset; break;
                case 15: noiseMod += value + offset; break;
                default: break;
            }
        };
        for (int k = 0; k < 3; ++k)
        {
            // Amount 10 passes the envelope's volts unchanged.
            add (st.envMod[k].dest, E[k] * st.envMod[k].amount * 0.1f, 0.0f);
            float value = 0.0f;
            if (lfoDelayCount[k] > 0)
                --lfoDelayCount[k];
            else if (st.lfoOut[k] != nullptr)
                value = st.lfoOut[k][s];
            add (st.lfoDest[k], value, 5.0f);
        }

        // 5. Oscillators.
        float oscOut[3], lv[3], fmSine = 0.0f, syncFrac = 0.0f, syncInc = 0.0f;
        bool wrapped = false;
        // Oscillator 0 runs first because its wrap, sync fraction and sine feed oscillators 1 and
        // 2 in the same sample.
        for (int k = 0; k < 3; ++k)
        {
            const auto& o = st.osc[k];
            float v = o.pitch + pitch + pitchMod[k];
            if (k > 0)
                v += o.fm * fmSine * 0.1f;
            const float inc = increment (v, sr);
            // Hard sync: oscillator 0's leftover phase over its increment is the fraction of a
            // sample since its wrap. With 0.004 over 0.01 (0.4 of a sample), the slave restarts at
            // 0.4 * inc.
            if (k > 0 && o.sync && wrapped)
                phase[k] = syncFrac / std::max (syncInc, 0.000001f) * inc;
            // Shape modulation is clamped before the knob is added, then the sum is clamped again.
            const float sh = std::clamp (std::clamp (shapeMod[k], 0.0f, 10.0f) + o.shape, 0.0f, 10.0f);
            const float ph = (float) phase[k];
            // The waveform is read at the phase before this sample's increment.
            oscOut[k] = 5.0f * oscillator (tables, std::clamp (o.wave, 0, 46), ph, inc, sh);
            lv[k] = (o.level + levelMod[k]) * oscOut[k] * 0.1f;
            phase[k] += inc;
            if (phase[k] >= 1.0)
            {
                phase[k] -= 1.0;
                if (k == 0)
                    wrapped = true, syncFrac = (float) phase[0], syncInc = inc;
            }
            if (k == 0)
                fmSine = 5.0f * Vorn::portableSin (6.2831855f * ph);
        }

        // 6. Noise or sub, sample-and-hold.
        float src;
        if (st.noiseIsSub)
        {
            // The sub runs one volt (an octave) below the note plus oscillator 0's pitch
            // modulation, ignoring oscillator 0's own pitch knob. It is a square corrected at both
            // edges.
            const float incS = increment (pitch + pitchMod[0] - 1.0f, sr);
            const float ps = (float) phase[3];
            src = (ps < 0.5f ? 1.0f : -1.0f) + polyBlep (ps, incS) - polyBlep (std::fmod (ps + 0.5f, 1.0f), incS);
            phase[3] += incS;
            if (phase[3] >= 1.0)
                phase[3] -= 1.0;
        }
        else
        {
            rng = rng * 1664525u + 1013904223u;
            // The top 24 bits scaled by 2^-23 give white noise in [-1, 1).
            const float w = (float) (rng >> 8) * (1.0f / 8388608.0f) - 1.0f;
            float* b = pink;
            b[0] = 0.99886f * b[0] + 0.0555179f * w;
            b[1] = 0.99332f * b[1] + 0.0750759f * w;
            b[2] = 0.969f * b[2] + 0.153852f * w;
            b[3] = 0.8665f * b[3] + 0.3104856f * w;
            b[4] = 0.55f * b[4] + 0.5329522f * w;
            b[5] = -0.7616f * b[5] - 0.016898f * w;
            src = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.2f;
            // b[6] is updated after the sum, so it enters one sample late.
            b[6] = 0.115926f * w;
        }
        // A new value is taken when the old count was below 2, then held for noiseHold samples.
        // Hold 5 takes samples 0, 5, 10 and so on; the first sample after a reset always takes
        // one. The source runs every sample, held or not.
        const int left = holdCount;
        holdCount = left - 1;
        if (left < 2)
            heldNoise = 5.0f * src, holdCount = std::max (1, st.noiseHold);
        const float noise = (st.noiseLevel + noiseMod) * heldNoise * 0.1f;

        // 7. Ring and routes.
        auto ringSource = [&] (int code) { return code == 0 ? fmSine : code == 1 ? oscOut[1] : code == 2 ? oscOut[2] : heldNoise; };
        const float ring = ringSource (st.ringInput1) * ringSource (st.ringInput2) * 0.2f * (st.ringLevel + 3.0f * ringMod) * 0.1f;
        float bus[3] {};
        // Route codes: 0 filter 1, 1 filter 2, 2 both, 3 the direct bus; any other code is silent.
        auto route = [&] (int code, float value)
        {
            if (code == 0 || code == 2)
                bus[0] += value;
            if (code == 1 || code == 2)
                bus[1] += value;
            if (code == 3)
                bus[2] += value;
        };
        for (int k = 0; k < 3; ++k)
            route (st.osc[k].route, lv[k]);
        route (st.noiseRoute, noise);
        route (st.ringRoute, ring);

        // 8. Filters.
        float y[2];
        for (int l = 0; l < 2; ++l)
        {
            const float fc = 440.0f * std::exp2 (st.filterCutoff[l] + cutoffMod[l] - 5.0f);
            const float x = bus[l];

            if (st.filterType[l] == 0)
            {
                // The cutoff is held between 10 Hz and 0.42 times the sample rate before
                // prewarping with tan.
                const float angle = fc < 10.0f ? 10.0f * 3.14159265f : 3.14159265f * std::min (fc, 0.42f * sr);
                const float g = std::tan (angle / sr);
                const float G = g / (1.0f + g);
                const float k = 4.1f * std::clamp (st.filterResonance[l] / 10.0f, 0.0f, 1.0f);
                float* s4 = ladder[l];
                // S gathers the four stage memories as seen at the output, so the feedback can be
                // solved without a sample of delay.
                const float S = (1.0f - G) * (G * G * G * s4[0] + G * G * s4[1] + G * s4[2] + s4[3]);
                // Dividing by 1 + k G^4 solves the feedback loop, and the tanh with scale 6 bounds
                // the input while self-oscillating.
                float in = 6.0f * std::tanh ((x - k * S) / (1.0f + k * G * G * G * G) / 6.0f);
                for (int j = 0; j < 4; ++j)
                {
                    const float v = (in - s4[j]) * G;
                    const float yj = s4[j] + v;
                    s4[j] = yj + v;
                    in = yj;
                }
                // The 1 + k/4 factor restores the low-frequency gain that feedback takes away.
                y[l] = in * (1.0f + 0.25f * k);
            }
            else
            {
                const float angle = fc < 10.0f ? 10.0f * 3.14159265f : 3.14159265f * std::min (fc, 0.45f * sr);
                const float g = std::tan (angle / sr);
                const float k = damping[l];
                // These coefficients drive two trapezoidal integrators with memories c1 and c2.
                const float a1 = 1.0f / (1.0f + g * (g + k));
                const float a2 = g * a1;
                const float a3 = g * a2;
                float in = x;
                // Two identical stages in series. Types other than 1 and 2 take the high-pass
                // output, so codes 3 and 7 behave alike.
                for (int stage = 0; stage < 2; ++stage)
                {
                    float& c1 = ic1[l][stage];
                    float& c2 = ic2[l][stage];
                    const float d = in - c2;
                    const float bp = a1 * c1 + a2 * d;
                    const float lp = c2 + a2 * c1 + a3 * d;
                    c1 = 2.0f * bp - c1;
                    c2 = 2.0f * lp - c2;
                    const int type = st.filterType[l];
                    in = type == 1 ? lp : type == 2 ? bp : in - k * bp - lp;
                }
                y[l] = in;
            }
        }

        // 9. Output.
        return (bus[2] + y[0] + y[1]) * E[0] * 0.1f;
    }
};

// A scenario: settings (with LFO buffers), a note, and events at sample positions.
struct Scenario
{
    const char* name;
    double sampleRate;
    int length;
    std::function<void (HeavyPatch&)> adjust;
    int releaseAt = -1;   // key up at this sample (rounded down to a slice), or never
};

struct Comparison
{
    // Reference RMS is the model's output over the whole render.
    double worst = 0.0;   // largest per-sample difference over the reference's RMS
    double rms = 0.0;
};

// Both voices take the same settings in the same slices, so the model also rebuilds its
// coefficients at each slice boundary.
Comparison compareWithModel (const Scenario& sc, int note = 45)
{
    HeavyPatch patch (sc.sampleRate, sc.length);
    sc.adjust (patch);
    const auto* tables = Vorn::Wavetables::tryGet();

    Voice voice;
    ModelVoice model;
    voice.start (note, patch.st);
    model.start (note, patch.st);
    std::vector<float> a ((size_t) sc.length, 0.0f), b ((size_t) sc.length, 0.0f);

    for (int pos = 0; pos < sc.length; pos += sliceLength)
    {
        // The key goes up at the start of the slice that contains releaseAt.
        if (sc.releaseAt >= 0 && pos <= sc.releaseAt && sc.releaseAt < pos + sliceLength)
        {
            voice.release();
            model.release();
        }
        // The last slice may be shorter than sliceLength.
        const int n = std::min (sliceLength, sc.length - pos);
        voice.render (a.data(), pos, n, patch.st, tables);
        model.render (b.data(), pos, n, patch.st);
    }

    Comparison c;
    double sum = 0.0;
    for (float x : b)
        sum += (double) x * x;
    c.rms = std::sqrt (sum / (double) b.size());
    for (size_t i = 0; i < a.size(); ++i)
        c.worst = std::max (c.worst, std::abs ((double) a[i] - b[i]) / c.rms);
    return c;
}

class VoiceGolden : public testing::TestWithParam<Scenario>
{
};

TEST_P (VoiceGolden, MatchesThePlainModelWithinOnePartIn100000OfItsRms)
{
    const auto c = compareWithModel (GetParam());
    // A floor on the RMS keeps the relative bound meaningful and rules out a silent scenario.
    EXPECT_GT (c.rms, 0.01);
    EXPECT_LE (c.worst, 1.0e-5) << "rms " << c.rms;
}

const Scenario scenarios[] {
    { "heavy_two_ladders", 48000.0, 48000, [] (HeavyPatch&) {} },
    { "heavy_low_pass", 48000.0, 24000, [] (HeavyPatch& p) { p.st.filterType[1] = Vorn::filterLowPass; } },
    { "heavy_band_pass", 44100.0, 24000, [] (HeavyPatch& p) { p.st.filterType[1] = Vorn::filterBandPass; } },
    { "heavy_high_pass_first", 96000.0, 24000, [] (HeavyPatch& p) { p.st.filterType[0] = 3; p.st.filterType[1] = Vorn::filterLowPass; } },
    { "sync_and_fm_warped", 48000.0, 30000,
      [] (HeavyPatch& p)
      {
          p.st.osc[0] = { 0.0f, 1, 3.0f, 6.0f, Vorn::routeDirect, false, 0.0f };
          p.st.osc[1] = { 0.7f, 2, 8.0f, 7.0f, Vorn::routeFilter1, true, 9.0f };
          p.st.osc[2] = { 0.31f, 5, 0.0f, 7.0f, Vorn::routeFilter2, true, 4.0f };
          p.st.filterResonance[0] = 9.8f;
          p.st.lfoDest[2] = Vorn::destOsc2Shape;
          p.st.ringInput1 = Vorn::ringInputOsc1Sine;
      } },
    { "morph_sweeps", 48000.0, 30000,
      [] (HeavyPatch& p)
      {
          p.st.osc[0].wave = 20;
          p.st.osc[1] = { 1.0f, 33, 0.0f, 6.0f, Vorn::routeDirect, false, 0.0f };
          p.st.osc[2] = { -0.5f, 46, 0.0f, 6.0f, Vorn::routeFilter2, false, 0.0f };
          p.st.envMod[2] = { Vorn::destOsc2Shape, 10.0f };
          p.st.env[2] = { 6.0f, 6.0f, 0.0f, 3.0f };
          for (auto& x : p.lfo[2])
              x *= 1.3f;
          p.st.filterType[1] = Vorn::filterLowPass;
      } },
    { "sub_hold_release_glide_bend", 48000.0, 36000,
      [] (HeavyPatch& p)
      {
          // The sub replaces the noise, and each sub value is held 5 samples.
          p.st.noiseIsSub = true;
          p.st.noiseHold = 5;
          p.st.noiseLevel = 8.0f;
          p.st.bend = -0.37f;
          p.st.envInvert[1] = true;
          // 144 samples at 48 kHz. This delays envelope 1's attack, and its release after key up
          // at sample 20000, by the same amount.
          p.st.envDelay[0] = 0.003f;
          // 2400 samples of zero from the second LFO.
          p.st.lfoDelay[1] = 0.05f;
          p.st.envMod[0] = { Vorn::destOsc1Pitch, 2.0f };
          p.st.filterType[1] = Vorn::filterBandPass;
      },
      20000 },
};

INSTANTIATE_TEST_SUITE_P (Scenarios, VoiceGolden, testing::ValuesIn (scenarios),
                          [] (const testing::TestParamInfo<Scenario>& info) { return std::string (info.param.name); });

TEST (VoiceGoldenDrift, LongSteadyNotesDoNotDriftFromTheModel)
{
    // A steady chord tone for 20 s at 48 kHz: any error in the increments would add up in the
    // phases and grow with time; compare the last second.
    const double sr = 48000.0;
    // 960000 samples; only the last 48000 are compared.
    const int n = 20 * 48000;
    Settings st = plainSine (sr);
    st.osc[0].wave = 1;
    st.osc[1] = { 0.583f, 3, 2.0f, 5.0f, Vorn::routeFilter1, false, 0.0f };
    st.osc[2] = { -1.0f, 29, 4.5f, 5.0f, Vorn::routeDirect, false, 0.0f };
    st.filterType[0] = Vorn::filterLowPass;
    st.filterCutoff[0] = 8.0f;

    for (int note : { 33, 64, 91 })
    {
        Voice voice;
        ModelVoice model;
        voice.start (note, st);
        model.start (note, st);
        std::vector<float> a ((size_t) n, 0.0f), b ((size_t) n, 0.0f);
        const auto* tables = Vorn::Wavetables::tryGet();
        for (int pos = 0; pos < n; pos += sliceLength)
        {
            voice.render (a.data(), pos, sliceLength, st, tables);
            model.render (b.data(), pos, sliceLength, st);
        }

        double sum = 0.0, worst = 0.0;
        for (size_t i = (size_t) n - 48000; i < (size_t) n; ++i)
            sum += (double) b[i] * b[i];
        const double rms = std::sqrt (sum / 48000.0);
        for (size_t i = (size_t) n - 48000; i < (size_t) n; ++i)
            worst = std::max (worst, std::abs ((double) a[i] - b[i]));
        EXPECT_GT (rms, 0.1) << "note " << note;
        EXPECT_LE (worst, 1.0e-5 * rms) << "note " << note;
        // Exact equality of the double phases after 960000 added increments shows the increments
        // agree to the last bit.
        EXPECT_EQ (voice.phase[0], model.phase[0]) << "note " << note;
        EXPECT_EQ (voice.phase[2], model.phase[2]) << "note " << note;
    }
}
} // namespace
