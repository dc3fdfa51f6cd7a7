#include "Voice.h"

#include "Noise.h"
#include "Oscillator.h"
#include "VoiceMath.h"
#include "Wavetables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorn
{

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float lfoMidpoint = 5.0f;   // added for the shape, level, ring and noise targets

    // x held to lo..hi; a NaN takes lo, so that no NaN reaches a phase or a table index.
    inline float clampOrLow (float x, float lo, float hi) noexcept
    {
        return x > lo ? (x < hi ? x : hi) : lo;
    }

    // trunc(seconds * sampleRate) in double precision, held to a range an int can carry.
    inline int samplesOf (float seconds, double sampleRate) noexcept
    {
        const double d = std::trunc (static_cast<double> (seconds) * sampleRate);
        return d > -1.0 ? static_cast<int> (std::min (d, 1.0e9)) : -1;
    }

    // The phase increment of a pitch in volts, in cycles per sample, held to 0..0.49.
    template <typename Math>
    inline float incrementOf (float volts, float sampleRate) noexcept
    {
        const float inc = 440.0f * Math::exp2 (volts - 5.0f) / sampleRate;
        return clampOrLow (inc, 0.0f, maxPhaseIncrement);
    }

    // A source's input to the ring modulator by its code.
    inline float ringSource (int code, float fmSine, const float* oscOut, float heldNoise) noexcept
    {
        switch (code)
        {
            case ringInputOsc1Sine: return fmSine;
            case ringInputOsc2: return oscOut[1];
            case ringInputOsc3: return oscOut[2];
            default: return heldNoise;
        }
    }

    // Where an oscillator reads its wave, fixed for one render call.
    struct OscTables
    {
        const float* base = nullptr;             // the base table (frame 0); null plays silence
        const float* frames[18] {};              // morph frames 1..numFrames - 1
        int numFrames = 0;                       // entries of the morph list (0, 6 or 17)
        const float* dcOffset = nullptr;         // per level
        bool morph = false;                      // waves 18..46 crossfade frames; others warp

        void select (const Wavetables& tables, int wave) noexcept
        {
            wave = std::clamp (wave, 0, numWaveTables - 1);
            const auto& table = tables.waveBank->tables[wave];
            base = table.size() >= static_cast<size_t> (waveTableLength) ? table.data() : nullptr;
            dcOffset = tables.dcOffset[wave];
            morph = wave >= firstMorphTable;
            numFrames = 0;

            const auto& list = tables.morphFrames[wave];
            const int n = static_cast<int> (list.size());

            if (! morph || n < 2 || n > 18)
                return;

            for (int m = 1; m < n; ++m)
            {
                if (list[(size_t) m].size() < static_cast<size_t> (waveTableLength))
                    return; // incomplete frames: play the base table alone
                frames[m] = list[(size_t) m].data();
            }

            numFrames = n;
        }

        // One sample at phase ph with increment inc and shape sh (0..10).
        float read (float ph, float inc, float sh) const noexcept
        {
            if (base == nullptr)
                return 0.0f;

            if (! morph)
            {
                // Pulse-width warp: the first half of the table plays during `width` of the
                // period; the DC correction removes the mean that the warp shifts in.
                const float w = sh * 0.1f;
                const float width = (1.0f - std::min (0.96f, w)) * 0.5f;
                const float warped = ph < width ? ph * 0.5f / width
                                                : (ph - width) * 0.5f / (1.0f - width) + 0.5f;
                const int level = mipLevel (inc * 0.5f / width);
                const float s = readLevel (base + level * waveLevelLength, warped * (float) waveCycleLength);
                return s - (2.0f * width - 1.0f) * dcOffset[level];
            }

            const int level = mipLevel (inc);
            const float x = ph * (float) waveCycleLength;
            const int offset = level * waveLevelLength;

            if (numFrames < 2)
                return readLevel (base + offset, x);

            const float pos = clampOrLow (sh * 0.1f, 0.0f, 1.0f) * (float) (numFrames - 1);
            const int f = std::min (numFrames - 2, static_cast<int> (pos));
            const float fraction = pos - (float) f;
            const float a = readLevel ((f == 0 ? base : frames[f]) + offset, x);

            if (fraction > 0.0f)
            {
                const float b = readLevel (frames[f + 1] + offset, x);
                return a + (b - a) * fraction;
            }

            return a;
        }
    };

    // Remembers the last argument of a costly function so that a slice with unmodulated inputs
    // computes it once; the result is the same as computing it every sample.
    struct LastValue
    {
        float argument = std::numeric_limits<float>::quiet_NaN();
        float value = 0.0f;
    };
} // namespace

void addToDestination (ModSums& sums, int code, float value, float offset) noexcept
{
    switch (code)
    {
        case destFilter1Cutoff: sums.cutoff[0] += value; break;
        case destFilter2Cutoff: sums.cutoff[1] += value; break;
        case destBothCutoffs:
            sums.cutoff[0] += value;
            sums.cutoff[1] += value;
            break;
        case destOsc1Pitch: sums.pitch[0] += value; break;
        case destOsc2Pitch: sums.pitch[1] += value; break;
        case destOsc3Pitch: sums.pitch[2] += value; break;
        case destOsc12Pitch:
            sums.pitch[0] += value;
            sums.pitch[1] += value;
            break;
        case destAllPitch:
            sums.pitch[0] += value;
            sums.pitch[1] += value;
            sums.pitch[2] += value;
            break;
        case destOsc1Shape: sums.shape[0] += value + offset; break;
        case destOsc2Shape: sums.shape[1] += value + offset; break;
        case destOsc3Shape: sums.shape[2] += value + offset; break;
        case destOsc1Level: sums.level[0] += value + offset; break;
        case destOsc2Level: sums.level[1] += value + offset; break;
        case destOsc3Level: sums.level[2] += value + offset; break;
        case destRingLevel: sums.ring += value + offset; break;
        case destNoiseLevel: sums.noise += value + offset; break;
        default: break;
    }
}

void addToRoute (Buses& buses, int code, float value) noexcept
{
    switch (code)
    {
        case routeFilter1: buses.filter1 += value; break;
        case routeFilter2: buses.filter2 += value; break;
        case routeBothFilters:
            buses.filter1 += value;
            buses.filter2 += value;
            break;
        case routeDirect: buses.direct += value; break;
        default: break;
    }
}

void Voice::start (int newNote, const Settings& settings) noexcept
{
    if (! active)
    {
        for (auto& e : env)
        {
            e.stage = EnvState::idle;
            e.level = 0.0f;
        }

        std::fill (std::begin (phase), std::end (phase), 0.0);
        holdCount = 0;

        for (int l = 0; l < numFilters; ++l)
        {
            ladder[l].clear();
            svf[l][0].clear();
            svf[l][1].clear();
        }
    }

    note = newNote;
    targetPitch = static_cast<float> (newNote - 69) / 12.0f + 5.0f;

    if (! pitchValid)
    {
        pitch = targetPitch;
        pitchValid = true;
    }

    active = true;
    held = true;

    for (int k = 0; k < numEnvelopes; ++k)
    {
        lfoDelayCount[k] = samplesOf (settings.lfoDelay[k], settings.sampleRate);

        auto& e = env[k];
        e.releaseCount = -1;
        const int d = samplesOf (settings.envDelay[k], settings.sampleRate);
        e.delaySamples = std::max (0, d);

        if (d > 0)
        {
            e.delayCount = d;
        }
        else
        {
            e.stage = EnvState::attack;
            e.delayCount = -1;
        }
    }
}

void Voice::release() noexcept
{
    held = false;

    for (auto& e : env)
        e.releaseCount = e.delaySamples;
}

void Voice::reset() noexcept
{
    for (auto& e : env)
    {
        e.stage = EnvState::idle;
        e.level = 0.0f;
        e.delayCount = -1;
        e.releaseCount = -1;
    }

    active = false;
    held = false;
    pitchValid = false;
}

template <typename Math>
static void renderSamples (Voice& v, float* out, int start, int count, const Settings& st, const Wavetables& tables) noexcept
{
    const float sr = static_cast<float> (st.sampleRate);

    // Once per call: envelope and glide coefficients, the tables, filter type changes and the
    // filters' damping.
    for (int k = 0; k < numEnvelopes; ++k)
        v.env[k].setCoefficients<Math> (st.env[k], sr);

    const bool glideOn = st.glide < 0.0f;

    if (glideOn)
    {
        const float f = std::max (440.0f * Math::exp2 (st.glide - 5.0f), 0.0001f);
        v.glideCoef = 1.0f - Math::exp (-twoPi * f / sr);
    }

    OscTables osc[numOscillators];

    for (int k = 0; k < numOscillators; ++k)
        osc[k].select (tables, st.osc[k].wave);

    float damping[numFilters];
    float ladderFeedback[numFilters];

    for (int l = 0; l < numFilters; ++l)
    {
        if (st.filterType[l] != v.lastFilterType[l])
        {
            v.ladder[l].clear();
            v.svf[l][0].clear();
            v.svf[l][1].clear();
            v.lastFilterType[l] = st.filterType[l];
        }

        const float r = st.filterResonance[l];
        damping[l] = 1.0f / std::sqrt (0.4f * (r * r) + 0.5f);
        ladderFeedback[l] = 4.1f * clampOrLow (r / 10.0f, 0.0f, 1.0f);
    }

    const int noiseHold = std::max (1, st.noiseHold); // 0 or less holds for one sample, like 1

    LastValue oscIncrement[numOscillators];
    LastValue subIncrement;
    LastValue filterWarp[numFilters];

    for (int i = 0; i < count; ++i)
    {
        const int s = start + i;

        // 1. Delay and release counters.
        for (auto& e : v.env)
            e.tickCounters();

        // 2. Glide.
        {
            float p = v.targetPitch + st.bend;
            if (glideOn)
                p = v.pitch + (p - v.pitch) * v.glideCoef;
            v.pitch = p;
        }

        // 3. Envelope steps and outputs.
        float envOut[numEnvelopes];

        for (int k = 0; k < numEnvelopes; ++k)
        {
            v.env[k].step();
            envOut[k] = v.env[k].output (st.envInvert[k]);
        }

        // 4. Modulation sums: envelope 1, LFO 1, envelope 2, LFO 2, envelope 3, LFO 3.
        ModSums mod;

        for (int k = 0; k < numEnvelopes; ++k)
        {
            addToDestination (mod, st.envMod[k].dest, envOut[k] * st.envMod[k].amount * 0.1f, 0.0f);

            float lfo = 0.0f;

            if (v.lfoDelayCount[k] > 0)
                --v.lfoDelayCount[k];
            else if (st.lfoOut[k] != nullptr)
                lfo = st.lfoOut[k][s];

            addToDestination (mod, st.lfoDest[k], lfo, lfoMidpoint);
        }

        // 5. Oscillators; oscillator 1 first, since its sine and its wrap drive the others.
        float oscOut[numOscillators];
        float levelled[numOscillators];
        float fmSine = 0.0f;
        bool wrapped = false;
        float syncFrac = 0.0f;
        float syncInc = 0.0f;

        for (int k = 0; k < numOscillators; ++k)
        {
            const OscSettings& o = st.osc[k];
            float volts = o.pitch + v.pitch + mod.pitch[k];

            if (k > 0)
                volts += o.fm * fmSine * 0.1f;

            auto& last = oscIncrement[k];

            if (! (volts == last.argument))
            {
                last.argument = volts;
                last.value = incrementOf<Math> (volts, sr);
            }

            const float inc = last.value;

            if (k > 0 && o.sync && wrapped)
                v.phase[k] = syncFrac / std::max (syncInc, 0.000001f) * inc;

            const float sh = clampOrLow (clampOrLow (mod.shape[k], 0.0f, 10.0f) + o.shape, 0.0f, 10.0f);
            const float ph = static_cast<float> (v.phase[k]);

            oscOut[k] = 5.0f * osc[k].read (ph, inc, sh);
            levelled[k] = (o.level + mod.level[k]) * oscOut[k] * 0.1f;

            if (k == 0)
                fmSine = 5.0f * Math::sin (twoPi * ph);

            v.phase[k] += inc;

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
        }

        // 6. Noise or sub, through the sample-and-hold.
        {
            float src;

            if (st.noiseIsSub)
            {
                const float volts = v.pitch + mod.pitch[0] - 1.0f;

                if (! (volts == subIncrement.argument))
                {
                    subIncrement.argument = volts;
                    subIncrement.value = incrementOf<Math> (volts, sr);
                }

                const float incS = subIncrement.value;
                src = blepSquare (static_cast<float> (v.phase[3]), incS);
                v.phase[3] += incS;

                if (v.phase[3] >= 1.0)
                    v.phase[3] -= 1.0;
            }
            else
            {
                src = pinkNoise (v.pink, whiteNoise (v.rng));
            }

            const int left = v.holdCount;
            v.holdCount = left - 1;

            if (left < 2)
            {
                v.heldNoise = 5.0f * src;
                v.holdCount = noiseHold;
            }
        }

        const float noise = (st.noiseLevel + mod.noise) * v.heldNoise * 0.1f;

        // 7. Ring modulator and routing.
        const float ring = ringSource (st.ringInput1, fmSine, oscOut, v.heldNoise)
                           * ringSource (st.ringInput2, fmSine, oscOut, v.heldNoise)
                           * 0.2f * (st.ringLevel + 3.0f * mod.ring) * 0.1f;

        Buses buses;

        for (int k = 0; k < numOscillators; ++k)
            addToRoute (buses, st.osc[k].route, levelled[k]);

        addToRoute (buses, st.noiseRoute, noise);
        addToRoute (buses, st.ringRoute, ring);

        // 8. Filters.
        float filtered[numFilters];

        for (int l = 0; l < numFilters; ++l)
        {
            const float x = l == 0 ? buses.filter1 : buses.filter2;
            const int type = st.filterType[l];
            const float volts = st.filterCutoff[l] + mod.cutoff[l];
            auto& warp = filterWarp[l];
            const bool newWarp = ! (volts == warp.argument);

            if (newWarp)
            {
                const float fc = 440.0f * Math::exp2 (volts - 5.0f);
                const float ceiling = type == filterLadder ? ladderCeiling : svfCeiling;
                warp.argument = volts;
                warp.value = Math::tan (filterAngle (fc, sr, ceiling) / sr);
            }

            if (type == filterLadder)
            {
                filtered[l] = v.ladder[l].process<Math> (x, warp.value, ladderFeedback[l]);
            }
            else
            {
                auto& stages = v.svf[l];

                if (newWarp || i == 0)
                {
                    stages[0].setCoefficients (warp.value, damping[l]);
                    stages[1].copyCoefficients (stages[0]);
                }

                stages[0].process (x);
                stages[1].process (stages[0].output (type));
                filtered[l] = stages[1].output (type);
            }
        }

        // 9. Output, shaped by envelope 1.
        out[s] += (buses.direct + filtered[0] + filtered[1]) * envOut[0] * 0.1f;
    }
}

template <typename Math>
static void renderVoice (Voice& v, float* out, int start, int count, const Settings& st, const Wavetables* tables) noexcept
{
    if (! v.active)
        return;

    // Without tables, or without a usable sample rate, the voice adds silence and stands still.
    const bool canRender = tables != nullptr && tables->waveBank != nullptr && st.sampleRate > 0.0
                           && std::isfinite (st.sampleRate) && (out != nullptr || count <= 0);

    if (canRender)
        renderSamples<Math> (v, out, start, std::max (0, count), st, *tables);

    // The only way a voice ends by itself: envelope 1 idle after the key went up.
    if (! v.held && v.env[0].stage == EnvState::idle)
        v.active = false;
}

void Voice::render (float* out, int start, int count, const Settings& settings) noexcept
{
    if (active)
        renderVoice<VoiceMath> (*this, out, start, count, settings, Wavetables::tryGet());
}

void Voice::render (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept
{
    renderVoice<VoiceMath> (*this, out, start, count, settings, tables);
}

void Voice::renderReference (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept
{
    renderVoice<LibmMath> (*this, out, start, count, settings, tables);
}

} // namespace Vorn
