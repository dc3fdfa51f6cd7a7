// One render call for a group of laneWidth voices: their state loaded from VoiceLanes into lane
// registers, every sample's steps run for all of them at once, each voice's output added into
// the mix in lane order, and the state stored back for the voices that are sounding (the lanes
// of the others are computed along and thrown away).
//
// The call is cut into chunks of up to 32 samples. Within a chunk, steps 1 to 7 of every sample
// (counters, glide, envelopes, modulation, oscillators, noise, ring and routing) run first and
// hand each sample's filter inputs, cutoff modulation and envelope 1 to steps 8 and 9 (filters
// and output), which then run through the chunk. Every sample still sees exactly the values of
// the per-sample order: the filters depend on nothing the sources compute later. The split keeps
// the filters' feedback loops, the longest chains of dependent operations, from holding up
// everything else.
//
// This file is a kernel fragment (see LaneKernel.h).

constexpr int chunkLength = 32;
constexpr float twoPi = 6.2831855f;

struct GroupState
{
    F targetPitch;
    F glideCoef;
    F pitch;
    D phase[4]; // oscillators 1, 2, 3 and the sub
    EnvelopeLanes env[numEnvelopes];
    I lfoDelay[numLfos];
    NoiseLanes noise;
    FilterLanes filter[numFilters];
    F ladderGain[numFilters];
};

inline GroupState loadGroup (const VoiceLanes& v, int lane0) noexcept
{
    GroupState g;
    g.targetPitch = loadF (&v.targetPitch[lane0]);
    g.glideCoef = loadF (&v.glideCoef[lane0]);
    g.pitch = loadF (&v.pitch[lane0]);
    for (int k = 0; k < 4; ++k)
        g.phase[k] = loadD (&v.phase[k][lane0]);
    for (int k = 0; k < numEnvelopes; ++k)
    {
        g.env[k] = loadEnvelope (v, k, lane0);
        g.lfoDelay[k] = loadI (&v.lfoDelayCount[k][lane0]);
    }
    g.noise.heldNoise = loadF (&v.heldNoise[lane0]);
    g.noise.holdCount = loadI (&v.holdCount[lane0]);
    for (int j = 0; j < 7; ++j)
        g.noise.pink[j] = loadF (&v.pink[j][lane0]);
    g.noise.rng = loadU (&v.rng[lane0]);
    for (int l = 0; l < numFilters; ++l)
    {
        for (int j = 0; j < 4; ++j)
            g.filter[l].ladder[j] = loadF (&v.ladder[l][j][lane0]);
        for (int j = 0; j < 2; ++j)
        {
            g.filter[l].ic1[j] = loadF (&v.svfIc1[l][j][lane0]);
            g.filter[l].ic2[j] = loadF (&v.svfIc2[l][j][lane0]);
        }
        g.ladderGain[l] = loadF (&v.ladderGain[l][lane0]);
    }
    return g;
}

inline void storeGroup (VoiceLanes& v, int lane0, const GroupState& g, M keep) noexcept
{
    storeWhere (&v.pitch[lane0], g.pitch, keep);
    for (int k = 0; k < 4; ++k)
        storeWhere (&v.phase[k][lane0], g.phase[k], keep);
    for (int k = 0; k < numEnvelopes; ++k)
    {
        storeEnvelope (v, k, lane0, g.env[k], keep);
        storeWhere (&v.lfoDelayCount[k][lane0], g.lfoDelay[k], keep);
    }
    storeWhere (&v.heldNoise[lane0], g.noise.heldNoise, keep);
    storeWhere (&v.holdCount[lane0], g.noise.holdCount, keep);
    for (int j = 0; j < 7; ++j)
        storeWhere (&v.pink[j][lane0], g.noise.pink[j], keep);
    storeWhere (&v.rng[lane0], g.noise.rng, keep);
    for (int l = 0; l < numFilters; ++l)
    {
        for (int j = 0; j < 4; ++j)
            storeWhere (&v.ladder[l][j][lane0], g.filter[l].ladder[j], keep);
        for (int j = 0; j < 2; ++j)
        {
            storeWhere (&v.svfIc1[l][j][lane0], g.filter[l].ic1[j], keep);
            storeWhere (&v.svfIc2[l][j][lane0], g.filter[l].ic2[j], keep);
        }
        storeWhere (&v.ladderGain[l][lane0], g.ladderGain[l], keep);
    }
}

// The modulation sums of one sample.
struct ModLanes
{
    F pitch[numOscillators];
    F shape[numOscillators];
    F level[numOscillators];
    F cutoff[numFilters];
    F ring;
    F noise;
};

// Adds a source's value (plus offset for the shape, level, ring and noise targets) to the
// target of a destination code; codes outside 0..15 modulate nothing.
inline void addToDestination (ModLanes& m, int code, F value, float offset) noexcept
{
    const F offsetValue = offset != 0.0f ? value + splat (offset) : value;

    switch (code)
    {
    case destFilter1Cutoff:
        m.cutoff[0] = m.cutoff[0] + value;
        break;
    case destFilter2Cutoff:
        m.cutoff[1] = m.cutoff[1] + value;
        break;
    case destBothCutoffs:
        m.cutoff[0] = m.cutoff[0] + value;
        m.cutoff[1] = m.cutoff[1] + value;
        break;
    case destOsc1Pitch:
    case destOsc2Pitch:
    case destOsc3Pitch:
        m.pitch[code - destOsc1Pitch] = m.pitch[code - destOsc1Pitch] + value;
        break;
    case destOsc12Pitch:
        m.pitch[0] = m.pitch[0] + value;
        m.pitch[1] = m.pitch[1] + value;
        break;
    case destAllPitch:
        for (auto& p : m.pitch)
            p = p + value;
        break;
    case destOsc1Shape:
    case destOsc2Shape:
    case destOsc3Shape:
        m.shape[code - destOsc1Shape] = m.shape[code - destOsc1Shape] + offsetValue;
        break;
    case destOsc1Level:
    case destOsc2Level:
    case destOsc3Level:
        m.level[code - destOsc1Level] = m.level[code - destOsc1Level] + offsetValue;
        break;
    case destRingLevel:
        m.ring = m.ring + offsetValue;
        break;
    case destNoiseLevel:
        m.noise = m.noise + offsetValue;
        break;
    default:
        break;
    }
}

// The three buses of one sample: the inputs of filters 1 and 2 and the direct bus.
struct BusLanes
{
    F filter[numFilters];
    F direct;
};

inline void addToRoute (BusLanes& b, int code, F value) noexcept
{
    switch (code)
    {
    case routeFilter1:
        b.filter[0] = b.filter[0] + value;
        break;
    case routeFilter2:
        b.filter[1] = b.filter[1] + value;
        break;
    case routeBothFilters:
        b.filter[0] = b.filter[0] + value;
        b.filter[1] = b.filter[1] + value;
        break;
    case routeDirect:
        b.direct = b.direct + value;
        break;
    default:
        break;
    }
}

// What steps 1 to 7 hand to steps 8 and 9, per sample of a chunk.
struct ChunkSignals
{
    F filterIn[numFilters][chunkLength];
    F direct[chunkLength];
    F cutoffMod[numFilters][chunkLength];
    F env1[chunkLength];
};

// The increments of the three oscillators and the sub, remembered from sample to sample.
struct IncrementCaches
{
    IncrementCache osc[numOscillators];
    IncrementCache sub;
};

// Steps 1 to 7 of samples s0 .. s0 + n - 1. The state and the setup are copied in and out, so
// that the compiler knows no store into the chunk's signals can change them and keeps them in
// registers.
inline void runSources (GroupState& state, const SliceSetup& setup, M active, int s0, int n, IncrementCaches& caches,
                        ChunkSignals& out) noexcept
{
    GroupState g = state;
    const SliceSetup st = setup;
    IncrementCaches increments = caches;
    const F sampleRate = splat (st.sampleRate);
    const F zero = splat (0.0f);

    // Without running counters, an envelope whose voices all sit in sustain or idle repeats one
    // value: one step gives the chunk. The lanes of silent voices do not count.
    bool counting[numEnvelopes], steady[numEnvelopes], lfoWaiting[numLfos];
    F steadyOut[numEnvelopes];

    for (int k = 0; k < numEnvelopes; ++k)
    {
        counting[k] = maskBits (countersRunning (g.env[k]) & active) != 0;
        steady[k] = !counting[k] && maskBits (levelMoving (g.env[k]) & active) == 0;

        if (steady[k])
        {
            stepEnvelope (g.env[k], st.env[k]);
            steadyOut[k] = envelopeOutput (g.env[k], st.env[k].inverted);
        }

        lfoWaiting[k] = maskBits ((g.lfoDelay[k] > splatInt (0)) & active) != 0;
    }

    const bool syncUsed = st.osc[1].sync || st.osc[2].sync;

    for (int i = 0; i < n; ++i)
    {
        // 1. The delay and release counters of envelopes 1, 2, 3.
        for (int k = 0; k < numEnvelopes; ++k)
            if (counting[k])
                tickCounters (g.env[k]);

        // 2. Glide.
        F p = g.targetPitch + splat (st.bend);
        if (st.glideOn)
            p = g.pitch + (p - g.pitch) * g.glideCoef;
        g.pitch = p;

        // 3. Envelope steps and outputs.
        F E[numEnvelopes];
        for (int k = 0; k < numEnvelopes; ++k)
        {
            if (!steady[k])
            {
                stepEnvelope (g.env[k], st.env[k]);
                E[k] = envelopeOutput (g.env[k], st.env[k].inverted);
            }
            else
            {
                E[k] = steadyOut[k];
            }
        }

        // 4. Modulation sums: envelope 1, LFO 1, envelope 2, LFO 2, envelope 3, LFO 3. An LFO
        // held back by its delay, or absent, gives 0.
        ModLanes mod{{zero, zero, zero}, {zero, zero, zero}, {zero, zero, zero}, {zero, zero}, zero, zero};
        for (int k = 0; k < numEnvelopes; ++k)
        {
            addToDestination (mod, st.env[k].dest, E[k] * splat (st.env[k].amount) * splat (0.1f), 0.0f);

            F lfo = st.lfo[k] != nullptr ? splat (st.lfo[k][s0 + i]) : zero;
            if (lfoWaiting[k])
            {
                const M waiting = g.lfoDelay[k] > splatInt (0);
                g.lfoDelay[k] = select (waiting, g.lfoDelay[k] - splatInt (1), g.lfoDelay[k]);
                lfo = select (waiting, zero, lfo);
            }
            addToDestination (mod, st.lfoDest[k], lfo, 5.0f);
        }

        // 5. Oscillators; oscillator 1 first, since its sine and its wraps drive the others.
        F oscOut[numOscillators]{zero, zero, zero};
        F levelled[numOscillators]{zero, zero, zero};
        F fmSine = zero;
        SyncSource sync{};

        for (int k = 0; k < numOscillators; ++k)
        {
            const OscSetup& o = st.osc[k];
            F volts = (splat (o.pitch) + g.pitch) + mod.pitch[k];
            if (o.fm != 0.0f) // a depth of 0 adds nothing
                volts = volts + splat (o.fm) * fmSine * splat (0.1f);
            const F inc = increments.osc[k](volts, sampleRate);

            if (o.sync)
                syncPhase (g.phase[k], sync, inc);

            const F ph = toFloat (g.phase[k]);

            if (o.heard)
            {
                oscOut[k] = splat (5.0f) * tableValue (o, ph, inc, shapeOf (mod.shape[k], o.shape));
                levelled[k] = (splat (o.level) + mod.level[k]) * oscOut[k] * splat (0.1f);
            }

            const MD wrapped = advancePhase (g.phase[k], inc);

            if (k == 0)
            {
                if (syncUsed)
                    sync = {wrapped, toFloat (g.phase[0]), inc};
                if (st.fmSine)
                    fmSine = splat (5.0f) * preciseSin (splat (twoPi) * ph);
            }
        }

        // 6. Noise or sub through the sample-and-hold; the chosen generator runs every sample.
        F source;
        if (st.noiseIsSub)
        {
            const F incS = increments.sub ((g.pitch + mod.pitch[0]) - splat (1.0f), sampleRate);
            source = blepSquare (toFloat (g.phase[3]), incS);
            advancePhase (g.phase[3], incS);
        }
        else
        {
            source = pinkNoise (g.noise.pink, whiteNoise (g.noise.rng));
        }
        holdSample (g.noise, source, splatInt (st.noiseHold));

        // 7. Ring modulator, from signals taken before their levels and routes, and routing.
        BusLanes buses{{zero, zero}, zero};
        for (int k = 0; k < numOscillators; ++k)
            if (st.osc[k].heard)
                addToRoute (buses, st.osc[k].route, levelled[k]);

        if (isRouted (st.noiseRoute))
            addToRoute (buses, st.noiseRoute, (splat (st.noiseLevel) + mod.noise) * g.noise.heldNoise * splat (0.1f));

        if (st.ring)
        {
            auto ringSource = [&] (int code)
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
                    return g.noise.heldNoise;
                }
            };
            const F ring = ringSource (st.ringInput1) * ringSource (st.ringInput2) * splat (0.2f) *
                           (splat (st.ringLevel) + splat (3.0f) * mod.ring) * splat (0.1f);
            addToRoute (buses, st.ringRoute, ring);
        }

        for (int l = 0; l < numFilters; ++l)
        {
            out.filterIn[l][i] = buses.filter[l];
            out.cutoffMod[l][i] = mod.cutoff[l];
        }
        out.direct[i] = buses.direct;
        out.env1[i] = E[0];
    }

    state = g;
    caches = increments;
}

// Steps 8 and 9 of samples 0 .. n - 1 of the chunk: the filters and the voices' outputs, lane by
// lane into y.
inline void runFilters (GroupState& state, const SliceSetup& setup, M active, int n, const ChunkSignals& in,
                        float (&y)[chunkLength][laneWidth]) noexcept
{
    FilterLanes filters[numFilters]{state.filter[0], state.filter[1]};
    F ladderGain[numFilters]{state.ladderGain[0], state.ladderGain[1]};
    const FilterSetup f0 = setup.filter[0];
    const FilterSetup f1 = setup.filter[1];
    const float sampleRate = setup.sampleRate;
    const F zero = splat (0.0f);

    // A filter at rest with nothing coming in stays at rest and puts out silence.
    bool running[numFilters];
    for (int l = 0; l < numFilters; ++l)
    {
        M awake = filterAwake (filters[l]);
        for (int i = 0; i < n; ++i)
            awake = awake | (in.filterIn[l][i] != zero);
        running[l] = maskBits (awake & active) != 0;
    }

    for (int i = 0; i < n; ++i)
    {
        F filtered[numFilters]{zero, zero};

        for (int l = 0; l < numFilters; ++l)
        {
            if (!running[l])
                continue;

            const FilterSetup& f = l == 0 ? f0 : f1;
            F s, c;
            warpOf (splat (f.cutoff) + in.cutoffMod[l][i], sampleRate, f.ladder ? ladderCeiling : svfCeiling, s, c);

            if (f.ladder)
                filtered[l] =
                    ladderSample (filters[l].ladder, in.filterIn[l][i], s, c, f.feedback, f.outGain, ladderGain[l]);
            else
                filtered[l] = svfSample (filters[l].ic1, filters[l].ic2, in.filterIn[l][i], s, c, f.damping, f.type);
        }

        lanesOf ((in.direct[i] + filtered[0] + filtered[1]) * in.env1[i] * splat (0.1f), y[i]);
    }

    for (int l = 0; l < numFilters; ++l)
    {
        state.filter[l] = filters[l];
        state.ladderGain[l] = ladderGain[l];
    }
}

// Renders count samples of the group of lanes lane0 .. lane0 + laneWidth - 1.
inline void renderGroup (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, int lane0) noexcept
{
    int bits = 0;
    for (int l = 0; l < laneWidth; ++l)
        if (v.active[lane0 + l])
            bits |= 1 << l;

    const M active = maskOfBits (bits);
    GroupState g = loadGroup (v, lane0);
    IncrementCaches increments;
    ChunkSignals signals;
    alignas (32) float y[chunkLength][laneWidth];

    for (int done = 0; done < count; done += chunkLength)
    {
        const int n = std::min (chunkLength, count - done);
        const int s0 = start + done;
        runSources (g, st, active, s0, n, increments, signals);
        runFilters (g, st, active, n, signals, y);

        // Each voice's output into the mix, voice by voice, as the plain render adds them.
        for (int l = 0; l < laneWidth; ++l)
            if ((bits >> l) & 1)
                for (int i = 0; i < n; ++i)
                    out[s0 + i] += y[i][l];
    }

    storeGroup (v, lane0, g, active);
}
