#include "Voice.h"

#include "Noise.h"
#include "Oscillator.h"
#include "VoiceMath.h"
#include "Wavetables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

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

    // A voice renders in chunks of at most this many samples, each step of the per-sample work
    // running over the whole chunk before the next step starts. Every sample still sees exactly
    // the arithmetic of the per-sample order; only independent work is regrouped, so that it
    // pipelines and the filters' feedback loops are not waited on by everything else.
    constexpr int chunkLength = 32;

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
    };

    // Per-sample values an oscillator computes before it reads its tables.
    struct OscScratch
    {
        float shape[chunkLength];
        float level[chunkLength];      // table level, a whole number 0..9
        float position[chunkLength];   // warped phase (waves 0..17) or morph position (18..46)
        float dcScale[chunkLength];    // 2 width - 1 (waves 0..17)
    };

    // mipLevel of four increments, as floats: the same steps on the same bits.
    inline Float4 mipLevelOf (Float4 increment) noexcept
    {
        const Float4 h = Float4::broadcast (24000.0f) / vmax (Float4::broadcast (levelReferenceRate) * increment, Float4::broadcast (1.0f));
        const Float4 level = Float4::broadcast (10.0f) - exponentOf (h);
        return vmin (vmax (level, Float4::broadcast (0.0f)), Float4::broadcast ((float) (numWaveLevels - 1)));
    }

    // clampOrLow for lo < hi, four at a time (a NaN takes lo).
    inline Float4 clampOrLow (Float4 x, float lo, float hi) noexcept
    {
        return vmin (vmax (x, Float4::broadcast (lo)), Float4::broadcast (hi));
    }

    // The oscillator's samples 0..n-1 (times 5, in volts) from the phases and increments of the
    // chunk and its shape knob and modulation: the warp or the morph crossfade sample by sample,
    // with the arithmetic that does not touch the tables done four samples at a time (phase, inc
    // and shapeMod are read up to the next multiple of four).
    void readChunk (const OscTables& t, float knob, const float* shapeMod, const float* phase, const float* inc, int n,
                    float* out, OscScratch& s) noexcept
    {
        if (t.base == nullptr)
        {
            std::fill (out, out + n, 0.0f);
            return;
        }

        const int padded = (n + 3) & ~3;

        for (int i = 0; i < padded; i += 4)
        {
            const Float4 sh = clampOrLow (clampOrLow (Float4::load (shapeMod + i), 0.0f, 10.0f) + Float4::broadcast (knob), 0.0f, 10.0f);
            sh.store (s.shape + i);
        }

        if (! t.morph)
        {
            for (int i = 0; i < padded; i += 4)
            {
                const Float4 half = Float4::broadcast (0.5f);
                const Float4 one = Float4::broadcast (1.0f);
                const Float4 ph = Float4::load (phase + i);
                const Float4 w = Float4::load (s.shape + i) * Float4::broadcast (0.1f);
                const Float4 width = (one - vmin (w, Float4::broadcast (0.96f))) * half;
                const Float4 warped = vselect (ph < width, ph * half / width, (ph - width) * half / (one - width) + half);
                warped.store (s.position + i);
                mipLevelOf (Float4::load (inc + i) * half / width).store (s.level + i);
                (Float4::broadcast (2.0f) * width - one).store (s.dcScale + i);
            }

            for (int i = 0; i < n; ++i)
            {
                const int level = static_cast<int> (s.level[i]);
                const float v = readLevel (t.base + level * waveLevelLength, s.position[i] * (float) waveCycleLength);
                out[i] = 5.0f * (v - s.dcScale[i] * t.dcOffset[level]);
            }

            return;
        }

        for (int i = 0; i < padded; i += 4)
            mipLevelOf (Float4::load (inc + i)).store (s.level + i);

        if (t.numFrames < 2)
        {
            for (int i = 0; i < n; ++i)
                out[i] = 5.0f * readLevel (t.base + static_cast<int> (s.level[i]) * waveLevelLength, phase[i] * (float) waveCycleLength);

            return;
        }

        const float lastFrame = (float) (t.numFrames - 1);

        for (int i = 0; i < padded; i += 4)
            (clampOrLow (Float4::load (s.shape + i) * Float4::broadcast (0.1f), 0.0f, 1.0f) * Float4::broadcast (lastFrame)).store (s.position + i);

        for (int i = 0; i < n; ++i)
        {
            const int offset = static_cast<int> (s.level[i]) * waveLevelLength;
            const float x = phase[i] * (float) waveCycleLength;
            const float pos = s.position[i];
            const int f = std::min (t.numFrames - 2, static_cast<int> (pos));
            const float fraction = pos - (float) f;
            const float a = readLevel ((f == 0 ? t.base : t.frames[f]) + offset, x);
            float v = a;

            if (fraction > 0.0f)
            {
                const float b = readLevel (t.frames[f + 1] + offset, x);
                v = a + (b - a) * fraction;
            }

            out[i] = 5.0f * v;
        }
    }

    // Remembers the last argument of a costly function so that a slice with unmodulated inputs
    // computes it once; the result is the same as computing it every sample.
    struct LastValue
    {
        float argument = std::numeric_limits<float>::quiet_NaN();
        float value = 0.0f;
    };


    // The modulation sums of the samples of one chunk; cleared per chunk.
    struct ModSums
    {
        float pitch[numOscillators][chunkLength];   // volts
        float shape[numOscillators][chunkLength];
        float level[numOscillators][chunkLength];
        float cutoff[numFilters][chunkLength];      // volts
        float ring[chunkLength];                    // counts three times towards the ring level
        float noise[chunkLength];
    };

    // Adds a source's values (plus offset for the shape, level, ring and noise targets) to the
    // target of a destination code; codes outside 0..15 modulate nothing.
    void addToDestination (ModSums& sums, int code, const float* values, float offset, int n) noexcept
    {
        auto add = [values, n] (float* target, float extra)
        {
            for (int i = 0; i < n; ++i)
                target[i] += values[i] + extra;
        };
        auto addPlain = [values, n] (float* target)
        {
            for (int i = 0; i < n; ++i)
                target[i] += values[i];
        };

        switch (code)
        {
            case destFilter1Cutoff: addPlain (sums.cutoff[0]); break;
            case destFilter2Cutoff: addPlain (sums.cutoff[1]); break;
            case destBothCutoffs:
                addPlain (sums.cutoff[0]);
                addPlain (sums.cutoff[1]);
                break;
            case destOsc1Pitch: addPlain (sums.pitch[0]); break;
            case destOsc2Pitch: addPlain (sums.pitch[1]); break;
            case destOsc3Pitch: addPlain (sums.pitch[2]); break;
            case destOsc12Pitch:
                addPlain (sums.pitch[0]);
                addPlain (sums.pitch[1]);
                break;
            case destAllPitch:
                addPlain (sums.pitch[0]);
                addPlain (sums.pitch[1]);
                addPlain (sums.pitch[2]);
                break;
            case destOsc1Shape: add (sums.shape[0], offset); break;
            case destOsc2Shape: add (sums.shape[1], offset); break;
            case destOsc3Shape: add (sums.shape[2], offset); break;
            case destOsc1Level: add (sums.level[0], offset); break;
            case destOsc2Level: add (sums.level[1], offset); break;
            case destOsc3Level: add (sums.level[2], offset); break;
            case destRingLevel: add (sums.ring, offset); break;
            case destNoiseLevel: add (sums.noise, offset); break;
            default: break;
        }
    }

    // The three signal buses of the samples of one chunk; cleared per chunk.
    struct Buses
    {
        float filter[numFilters][chunkLength];
        float direct[chunkLength];
    };

    // Adds a source's values to the bus or buses of a route code; codes other than 0..3 send
    // them nowhere.
    void addToRoute (Buses& buses, int code, const float* values, int n) noexcept
    {
        auto add = [values, n] (float* bus)
        {
            for (int i = 0; i < n; ++i)
                bus[i] += values[i];
        };

        switch (code)
        {
            case routeFilter1: add (buses.filter[0]); break;
            case routeFilter2: add (buses.filter[1]); break;
            case routeBothFilters:
                add (buses.filter[0]);
                add (buses.filter[1]);
                break;
            case routeDirect: add (buses.direct); break;
            default: break;
        }
    }

    template <typename V>
    inline V load (const float* p) noexcept
    {
        if constexpr (std::is_same_v<V, float>)
            return *p;
        else
            return Float4::load (p);
    }

    inline void store (float* p, float x) noexcept { *p = x; }
    inline void store (float* p, Float4 x) noexcept { x.store (p); }

    // One filter's coefficients for the samples of a chunk, one array per coefficient, so that
    // they are computed side by side and the feedback loops only read them.
    struct FilterRun
    {
        float volts[chunkLength];
        float warp[chunkLength];
        // Ladder (see LadderCoefficients).
        float G[chunkLength];
        float G2[chunkLength];
        float G3[chunkLength];
        float drive[chunkLength];
        float oneMinusG[chunkLength];
        float sixG[chunkLength];
        float feedbackDrive[chunkLength];
        // State-variable stages (see SvfCoefficients); the damping is fixed per call.
        float a1[chunkLength];
        float a2[chunkLength];
        float a3[chunkLength];

        LadderCoefficients ladderAt (int i) const noexcept
        {
            LadderCoefficients c;
            c.G = G[i];
            c.G2 = G2[i];
            c.G3 = G3[i];
            c.drive = drive[i];
            c.oneMinusG = oneMinusG[i];
            c.sixG = sixG[i];
            c.feedbackDrive = feedbackDrive[i];
            return c;
        }

        SvfCoefficients svfAt (int i, float damping) const noexcept
        {
            SvfCoefficients c;
            c.g = warp[i];
            c.k = damping;
            c.a1 = a1[i];
            c.a2 = a2[i];
            c.a3 = a3[i];
            return c;
        }

        // The coefficients of samples 0..n-1 from the cutoff knob and its modulation. Each is the
        // same arithmetic as LadderCoefficients::set or SvfCoefficients::set, element by element,
        // four samples at a time where Math has four-lane forms (the arrays are long enough for
        // the last group of four; mod must be defined up to there); a chunk with one cutoff
        // throughout computes it once.
        template <typename Math>
        void compute (float cutoff, const float* mod, int n, float sr, bool ladder, float k, float damping) noexcept
        {
            const int padded = (n + 3) & ~3;

            for (int i = 0; i < padded; ++i)
                volts[i] = cutoff + mod[i];

            bool constant = true;
            for (int i = 1; i < n; ++i)
                constant &= volts[i] == volts[0];

            if (constant)
            {
                computeAt<float, Math> (0, sr, ladder, k, damping);

                if (ladder)
                {
                    for (float* a : { warp, G, G2, G3, drive, oneMinusG, sixG, feedbackDrive })
                        std::fill (a + 1, a + padded, a[0]);
                }
                else
                {
                    for (float* a : { warp, a1, a2, a3 })
                        std::fill (a + 1, a + padded, a[0]);
                }
            }
            else if constexpr (Math::lanes)
            {
                for (int i = 0; i < padded; i += 4)
                    computeAt<Float4, Math> (i, sr, ladder, k, damping);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    computeAt<float, Math> (i, sr, ladder, k, damping);
            }
        }

        template <typename V, typename Math>
        void computeAt (int i, float sr, bool ladder, float k, float damping) noexcept
        {
            const V one = splat<V> (1.0f);
            const V fc = splat<V> (440.0f) * Math::cutoffExp2 (load<V> (volts + i) - splat<V> (5.0f));
            const V g = Math::tan (filterAngleOf (fc, sr, ladder ? ladderCeiling : svfCeiling) / splat<V> (sr));
            store (warp + i, g);

            if (ladder)
            {
                const V kk = splat<V> (k);
                const V gain = g / (one + g);
                const V g2 = gain * gain;
                const V g3 = g2 * gain;
                const V g4 = g3 * gain;
                const V d = Math::ladderDrive (one + kk * g4);
                const V omg = one - gain;
                store (G + i, gain);
                store (G2 + i, g2);
                store (G3 + i, g3);
                store (drive + i, d);
                store (oneMinusG + i, omg);
                store (sixG + i, splat<V> (6.0f) * gain);
                store (feedbackDrive + i, kk * omg * d);
            }
            else
            {
                const V c1 = one / (one + g * (g + splat<V> (damping)));
                const V c2 = g * c1;
                store (a1 + i, c1);
                store (a2 + i, c2);
                store (a3 + i, g * c2);
            }
        }
    };

    // Two ladders through n samples at once, filter 1 in the even lanes and filter 2 in the odd
    // ones: LadderState::step (the regrouped form) lane by lane, so each filter gets the bits it
    // would get alone, in about the time of one.
    template <typename Math>
    void runLadderPair (LadderState (&state)[numFilters], const FilterRun (&f)[numFilters], const float (&in)[numFilters][chunkLength],
                        float (&out)[numFilters][chunkLength], const float (&outGain)[numFilters], int n) noexcept
    {
        constexpr int numInputs = 8;
        alignas (16) float pairs[numInputs][2 * chunkLength];
        const float* first[numInputs] { in[0], f[0].G, f[0].G2, f[0].G3, f[0].drive, f[0].oneMinusG, f[0].sixG, f[0].feedbackDrive };
        const float* second[numInputs] { in[1], f[1].G, f[1].G2, f[1].G3, f[1].drive, f[1].oneMinusG, f[1].sixG, f[1].feedbackDrive };
        const int padded = (n + 3) & ~3;

        for (int q = 0; q < numInputs; ++q)
            for (int i = 0; i < padded; i += 4)
                Float4::interleave (Float4::load (first[q] + i), Float4::load (second[q] + i), pairs[q] + 2 * i);

        Float4 s[4];
        for (int j = 0; j < 4; ++j)
        {
            const float both[2] { state[0].state[j], state[1].state[j] };
            s[j] = Float4::loadPair (both);
        }

        const Float4 gain = Float4::loadPair (outGain);
        alignas (16) float result[2 * chunkLength];

        for (int i = 0; i < n; ++i)
        {
            const int p = 2 * i;
            const Float4 G = Float4::loadPair (pairs[1] + p);
            const Float4 oneMinusG = Float4::loadPair (pairs[5] + p);
            const Float4 T = (Float4::loadPair (pairs[3] + p) * s[0] + Float4::loadPair (pairs[2] + p) * s[1] + G * s[2]) + s[3];
            const Float4 t = Math::tanh (Float4::loadPair (pairs[0] + p) * Float4::loadPair (pairs[4] + p) - Float4::loadPair (pairs[7] + p) * T);
            Float4 y = Float4::loadPair (pairs[6] + p) * t + oneMinusG * s[0];
            s[0] = (y + y) - s[0];

            for (int j = 1; j < 4; ++j)
            {
                y = G * y + oneMinusG * s[j];
                s[j] = (y + y) - s[j];
            }

            (y * gain).storePair (result + p);
        }

        for (int i = 0; i < n; ++i)
        {
            out[0][i] = result[2 * i];
            out[1][i] = result[2 * i + 1];
        }

        for (int j = 0; j < 4; ++j)
        {
            float both[2];
            s[j].storePair (both);
            state[0].state[j] = both[0];
            state[1].state[j] = both[1];
        }
    }

    // Everything a chunk computes, sample by sample.
    struct Chunk
    {
        float envOut[numEnvelopes][chunkLength];
        float lfo[numLfos][chunkLength];
        float pitch[chunkLength];                   // the voice's pitch after glide
        ModSums mod;
        float volts[chunkLength];
        float inc[chunkLength];
        float phase[chunkLength];                   // single-precision phase each sample reads
        OscScratch oscScratch;
        bool wrapped[chunkLength];                  // oscillator 1 wrapped in this sample
        float syncFrac[chunkLength];
        float syncInc[chunkLength];
        float fmSine[chunkLength];
        float oscOut[numOscillators][chunkLength];  // before level and route
        float levelled[numOscillators][chunkLength];
        float heldNoise[chunkLength];
        float noise[chunkLength];
        float ring[chunkLength];
        Buses buses;
        FilterRun filter[numFilters];
        float filtered[numFilters][chunkLength];
    };

    bool isRouted (int code) noexcept
    {
        return code >= routeFilter1 && code <= routeDirect;
    }

    bool isModulated (const Settings& st, int dest) noexcept
    {
        for (int k = 0; k < numEnvelopes; ++k)
            if (st.envMod[k].dest == dest || st.lfoDest[k] == dest)
                return true;
        return false;
    }

    // Envelope e through n samples (counters, step, output). Without a pending delay or release
    // count, an envelope in sustain or idle repeats one value: one step gives the chunk.
    void runEnvelope (EnvState& e, bool inverted, float* out, int n) noexcept
    {
        const bool counting = e.delayCount > 0 || e.releaseCount >= 0;

        if (! counting && (e.stage == EnvState::sustainStage || e.stage == EnvState::idle))
        {
            e.step();
            std::fill (out, out + n, e.output (inverted));
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            if (counting)
                e.tickCounters();

            e.step();
            out[i] = e.output (inverted);
        }
    }

    // Which signals of a render call can reach the output. Work on the others is skipped where
    // skipping leaves the sound and the voice's state as they would be: every oscillator still
    // advances its phase and the noise generator still runs.
    struct Usage
    {
        bool oscOut[numOscillators];   // the oscillator's table value, for its level or the ring
        bool fmSine;                   // oscillator 1's sine, for FM or the ring
        bool ring;
    };

    Usage usageOf (const Settings& st) noexcept
    {
        Usage u {};
        u.ring = isRouted (st.ringRoute) && (st.ringLevel != 0.0f || isModulated (st, destRingLevel));

        for (int k = 0; k < numOscillators; ++k)
        {
            const auto& o = st.osc[k];
            const bool heard = isRouted (o.route) && (o.level != 0.0f || isModulated (st, destOsc1Level + k));
            const bool ringInput = u.ring && k > 0 && (st.ringInput1 == k || st.ringInput2 == k);
            u.oscOut[k] = heard || ringInput;
        }

        u.fmSine = st.osc[1].fm != 0.0f || st.osc[2].fm != 0.0f
                   || (u.ring && (st.ringInput1 == ringInputOsc1Sine || st.ringInput2 == ringInputOsc1Sine));
        return u;
    }

    bool allZero (const float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (x[i] != 0.0f)
                return false;
        return true;
    }
} // namespace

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
    float ladderOutGain[numFilters];
    bool isLadder[numFilters];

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
        ladderOutGain[l] = 1.0f + 0.25f * ladderFeedback[l];
        isLadder[l] = st.filterType[l] == filterLadder;
    }

    const int noiseHold = std::max (1, st.noiseHold); // 0 or less holds for one sample, like 1
    const Usage usage = usageOf (st);

    LastValue oscIncrement[numOscillators];
    LastValue subIncrement;


    Chunk c;

    for (int done = 0; done < count; done += chunkLength)
    {
        const int n = std::min (chunkLength, count - done);
        const int s0 = start + done;

        // 1.-3. Delay and release counters, glide, envelope steps and outputs. The envelopes and
        // the glide do not depend on each other, so each runs through the chunk on its own.
        for (int k = 0; k < numEnvelopes; ++k)
            runEnvelope (v.env[k], st.envInvert[k], c.envOut[k], n);

        if (glideOn)
        {
            for (int i = 0; i < n; ++i)
            {
                const float p = v.pitch + ((v.targetPitch + st.bend) - v.pitch) * v.glideCoef;
                v.pitch = p;
                c.pitch[i] = p;
            }
        }
        else
        {
            v.pitch = v.targetPitch + st.bend;
            std::fill (c.pitch, c.pitch + n, v.pitch);
        }

        // 4. Modulation sums: envelope 1, LFO 1, envelope 2, LFO 2, envelope 3, LFO 3. An LFO
        // still held back by its delay, or absent, adds 0.
        std::memset (&c.mod, 0, sizeof (c.mod));

        for (int k = 0; k < numLfos; ++k)
        {
            const float* source = st.lfoOut[k];
            int& delay = v.lfoDelayCount[k];

            for (int i = 0; i < n; ++i)
            {
                if (delay > 0)
                {
                    --delay;
                    c.lfo[k][i] = 0.0f;
                }
                else
                {
                    c.lfo[k][i] = source != nullptr ? source[s0 + i] : 0.0f;
                }
            }
        }

        for (int k = 0; k < numEnvelopes; ++k)
        {
            float values[chunkLength];
            const float amount = st.envMod[k].amount;

            for (int i = 0; i < n; ++i)
                values[i] = c.envOut[k][i] * amount * 0.1f;

            addToDestination (c.mod, st.envMod[k].dest, values, 0.0f, n);
            addToDestination (c.mod, st.lfoDest[k], c.lfo[k], lfoMidpoint, n);
        }

        // 5. Oscillators; oscillator 1 first, since its sine and its wraps drive the others.
        for (int k = 0; k < numOscillators; ++k)
        {
            const OscSettings& o = st.osc[k];

            for (int i = 0; i < n; ++i)
                c.volts[i] = o.pitch + c.pitch[i] + c.mod.pitch[k][i];

            if (k > 0 && o.fm != 0.0f) // a depth of 0 adds nothing
                for (int i = 0; i < n; ++i)
                    c.volts[i] += o.fm * c.fmSine[i] * 0.1f;

            auto& last = oscIncrement[k];

            for (int i = 0; i < n; ++i)
            {
                if (! (c.volts[i] == last.argument))
                {
                    last.argument = c.volts[i];
                    last.value = incrementOf<Math> (c.volts[i], sr);
                }

                c.inc[i] = last.value;
            }

            double phase = v.phase[k];

            if (k == 0)
            {
                for (int i = 0; i < n; ++i)
                {
                    c.phase[i] = static_cast<float> (phase);
                    phase += c.inc[i];
                    c.wrapped[i] = phase >= 1.0;

                    if (c.wrapped[i])
                    {
                        phase -= 1.0;
                        c.syncFrac[i] = static_cast<float> (phase);
                        c.syncInc[i] = c.inc[i];
                    }
                }
            }
            else
            {
                const bool sync = o.sync;

                for (int i = 0; i < n; ++i)
                {
                    // Hard sync: restart where the slave would be since the master's wrap.
                    if (sync && c.wrapped[i])
                        phase = c.syncFrac[i] / std::max (c.syncInc[i], 0.000001f) * c.inc[i];

                    c.phase[i] = static_cast<float> (phase);
                    phase += c.inc[i];

                    if (phase >= 1.0)
                        phase -= 1.0;
                }
            }

            v.phase[k] = phase;

            // The four-sample groups read a little past n: give them defined values.
            for (int i = n; i < ((n + 3) & ~3); ++i)
                c.phase[i] = c.inc[i] = 0.0f;

            if (usage.oscOut[k])
            {
                readChunk (osc[k], o.shape, c.mod.shape[k], c.phase, c.inc, n, c.oscOut[k], c.oscScratch);

                for (int i = 0; i < n; ++i)
                    c.levelled[k][i] = (o.level + c.mod.level[k][i]) * c.oscOut[k][i] * 0.1f;
            }

            if (k == 0 && usage.fmSine)
                for (int i = 0; i < n; ++i)
                    c.fmSine[i] = 5.0f * Math::sin (twoPi * c.phase[i]);
        }

        // 6. Noise or sub, through the sample-and-hold. The chosen generator runs every sample;
        // only its output is held.
        for (int i = 0; i < n; ++i)
        {
            float src;

            if (st.noiseIsSub)
            {
                const float volts = c.pitch[i] + c.mod.pitch[0][i] - 1.0f;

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

            c.heldNoise[i] = v.heldNoise;
        }

        for (int i = 0; i < n; ++i)
            c.noise[i] = (st.noiseLevel + c.mod.noise[i]) * c.heldNoise[i] * 0.1f;

        // 7. Ring modulator, from signals taken before their levels and routes, and routing.
        if (usage.ring)
        {
            auto ringSource = [&c] (int code) -> const float*
            {
                switch (code)
                {
                    case ringInputOsc1Sine: return c.fmSine;
                    case ringInputOsc2: return c.oscOut[1];
                    case ringInputOsc3: return c.oscOut[2];
                    default: return c.heldNoise;
                }
            };

            const float* a = ringSource (st.ringInput1);
            const float* b = ringSource (st.ringInput2);

            for (int i = 0; i < n; ++i)
                c.ring[i] = a[i] * b[i] * 0.2f * (st.ringLevel + 3.0f * c.mod.ring[i]) * 0.1f;
        }

        std::memset (&c.buses, 0, sizeof (c.buses));

        for (int k = 0; k < numOscillators; ++k)
            if (usage.oscOut[k])
                addToRoute (c.buses, st.osc[k].route, c.levelled[k], n);

        addToRoute (c.buses, st.noiseRoute, c.noise, n);

        if (usage.ring)
            addToRoute (c.buses, st.ringRoute, c.ring, n);

        // A filter at rest with nothing coming in stays at rest and puts out silence.
        bool running[numFilters];

        for (int l = 0; l < numFilters; ++l)
        {
            const bool atRest = isLadder[l] ? allZero (v.ladder[l].state, 4)
                                            : (v.svf[l][0].ic1eq == 0.0f && v.svf[l][0].ic2eq == 0.0f
                                               && v.svf[l][1].ic1eq == 0.0f && v.svf[l][1].ic2eq == 0.0f);
            running[l] = ! (atRest && allZero (c.buses.filter[l], n));

            if (! running[l])
                std::fill (c.filtered[l], c.filtered[l] + n, 0.0f);
        }

        // 8. Filters: first the coefficients of every sample from the modulated cutoffs, then
        // the filters' feedback loops; two ladders run side by side, so that each waits less on
        // its own loop.
        for (int l = 0; l < numFilters; ++l)
            if (running[l])
                c.filter[l].template compute<Math> (st.filterCutoff[l], c.mod.cutoff[l], n, sr, isLadder[l], ladderFeedback[l], damping[l]);

        auto runLadder = [&] (int l, int i) noexcept
        {
            c.filtered[l][i] = v.ladder[l].template step<Math> (c.buses.filter[l][i], c.filter[l].ladderAt (i), ladderFeedback[l], ladderOutGain[l]);
        };

        if (running[0] && running[1] && isLadder[0] && isLadder[1])
        {
            if constexpr (Math::lanes && ! Math::exactLadder)
            {
                runLadderPair<Math> (v.ladder, c.filter, c.buses.filter, c.filtered, ladderOutGain, n);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    runLadder (0, i);
                    runLadder (1, i);
                }
            }
        }
        else
        {
            for (int l = 0; l < numFilters; ++l)
            {
                if (! running[l])
                    continue;

                if (isLadder[l])
                {
                    for (int i = 0; i < n; ++i)
                        runLadder (l, i);
                }
                else
                {
                    const int type = st.filterType[l];
                    auto& stages = v.svf[l];

                    for (int i = 0; i < n; ++i)
                    {
                        const SvfCoefficients coefficients = c.filter[l].svfAt (i, damping[l]);
                        stages[0].process (c.buses.filter[l][i], coefficients);
                        stages[1].process (stages[0].output (type), coefficients);
                        c.filtered[l][i] = stages[1].output (type);
                    }
                }
            }
        }

        for (int l = 0; l < numFilters; ++l)
        {
            if (! running[l])
                continue;

            if (isLadder[l])
            {
                v.ladder[l].gain = c.filter[l].G[n - 1];
                v.ladder[l].feedback = ladderFeedback[l];
            }
            else
            {
                const SvfCoefficients last = c.filter[l].svfAt (n - 1, damping[l]);
                v.svf[l][0].use (last);
                v.svf[l][1].use (last);
            }
        }

        // 9. Output, shaped by envelope 1.
        for (int i = 0; i < n; ++i)
            out[s0 + i] += (c.buses.direct[i] + c.filtered[0][i] + c.filtered[1][i]) * c.envOut[0][i] * 0.1f;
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
