// One render call for a group of laneWidth voices: their state loaded from VoiceLanes into lane
// registers, every sample's steps run for all of them at once, each voice's output added into
// the mix in lane order, and the state stored back for the voices that are sounding (the lanes
// of the others are computed along and thrown away).
//
// The call is cut into chunks of up to 32 samples, and each step runs through the whole chunk
// before the next one starts: envelopes and glide, modulation sums, oscillator 1, 2 and 3 (in
// that order, since oscillator 1's sine and wraps drive the others), noise, ring modulator, and
// finally filters and output. Every sample still sees exactly the values of the per-sample order,
// since no step reads anything a later step computes for the same sample; the split keeps each
// loop's state in registers and lets its iterations overlap.
//
// This file is a kernel fragment (see lanes/Kernel.h).

constexpr int chunkLength = 32;

// What a filter of a group does in a chunk.
constexpr int filterOff = 0; // at rest with nothing coming in: skipped
constexpr int filterIsLadder = 1;
constexpr int filterIsSvf = 2;

inline int filterKind (bool running, bool ladder) noexcept
{
    return !running ? filterOff : ladder ? filterIsLadder : filterIsSvf;
}

// Calls loop (kind0, kind1) with the two filters' kinds as compile-time constants
// (std::integral_constant), so that each pair of kinds has a filter loop without a branch on them.
template <typename Loop> inline void withFilterKinds (int kind0, int kind1, Loop&& loop)
{
    using Off = std::integral_constant<int, filterOff>;
    using Ladder = std::integral_constant<int, filterIsLadder>;
    using Svf = std::integral_constant<int, filterIsSvf>;
    switch (kind0 * 3 + kind1)
    {
    case filterIsLadder * 3 + filterIsLadder: loop (Ladder{}, Ladder{}); break;
    case filterIsLadder * 3 + filterIsSvf: loop (Ladder{}, Svf{}); break;
    case filterIsLadder * 3 + filterOff: loop (Ladder{}, Off{}); break;
    case filterIsSvf * 3 + filterIsLadder: loop (Svf{}, Ladder{}); break;
    case filterIsSvf * 3 + filterIsSvf: loop (Svf{}, Svf{}); break;
    case filterIsSvf * 3 + filterOff: loop (Svf{}, Off{}); break;
    case filterOff * 3 + filterIsLadder: loop (Off{}, Ladder{}); break;
    case filterOff * 3 + filterIsSvf: loop (Off{}, Svf{}); break;
    default: loop (Off{}, Off{}); break;
    }
}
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
        g.filter[l].saturated = loadF (&v.ladderSaturated[l][lane0]);
        for (int j = 0; j < 2; ++j)
        {
            g.filter[l].ic1[j] = loadF (&v.svfIc1[l][j][lane0]);
            g.filter[l].ic2[j] = loadF (&v.svfIc2[l][j][lane0]);
        }
        g.ladderGain[l] = loadF (&v.ladderGain[l][lane0]);
    }
    return g;
}

inline void storeGroup (VoiceLanes& v, int lane0, const GroupState& g, M keep, MD keepDouble) noexcept
{
    storeWhere (&v.pitch[lane0], g.pitch, keep);
    for (int k = 0; k < 4; ++k)
        storeWhere (&v.phase[k][lane0], g.phase[k], keepDouble);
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
        storeWhere (&v.ladderSaturated[l][lane0], g.filter[l].saturated, keep);
        for (int j = 0; j < 2; ++j)
        {
            storeWhere (&v.svfIc1[l][j][lane0], g.filter[l].ic1[j], keep);
            storeWhere (&v.svfIc2[l][j][lane0], g.filter[l].ic2[j], keep);
        }
        storeWhere (&v.ladderGain[l][lane0], g.ladderGain[l], keep);
    }
}

// What steps 1 to 7 of a chunk hand to one another, per sample. A group needs it only while its
// sources run, so groups rendered together share one.
struct SourceScratch
{
    F env[numEnvelopes][chunkLength];      // outputs 0..10
    F pitch[chunkLength];                  // the voice's pitch after glide
    F lfo[numLfos][chunkLength];           // LFO k's sample, 0 while held back
    F mod[numModTargets][chunkLength];     // the sums the plan fills
    F fmSine[chunkLength];                 // oscillator 1's 5 sin (2 pi phase)
    F inc[chunkLength];                    // the oscillator's increment
    F phase[chunkLength];                  // the oscillator's phase, in single precision
    MD wrapped[chunkLength];               // oscillator 1 wrapped
    F syncFraction[chunkLength];           // oscillator 1's phase after a wrap
    F syncInc[chunkLength];                // oscillator 1's increment
    F oscOut[numOscillators][chunkLength]; // table values times 5, where the ring reads them
    F heldNoise[chunkLength];
};

// What steps 1 to 7 hand to steps 8 and 9, per sample.
struct FilterInput
{
    F bus[numFilters + 1][chunkLength]; // filter 1, filter 2, direct
    F cutoff[numFilters][chunkLength];  // cutoff modulation in volts, where some source modulates it
    F env1[chunkLength];
};

// The increments of the three oscillators and the sub.
struct IncrementCaches
{
    IncrementCache osc[numOscillators];
    IncrementCache sub;
};

// Adds values into the bus or buses of a route code; other codes send them nowhere.
VORN_LANE_INLINE void addToRoute (FilterInput& c, int code, int i, F value) noexcept
{
    if (code == routeFilter1 || code == routeBothFilters)
        c.bus[0][i] = c.bus[0][i] + value;
    if (code == routeFilter2 || code == routeBothFilters)
        c.bus[1][i] = c.bus[1][i] + value;
    if (code == routeDirect)
        c.bus[2][i] = c.bus[2][i] + value;
}

// Steps 1 to 3: delay and release counters, glide, envelope steps and outputs. Without running
// counters, an envelope whose voices all sit in sustain or idle repeats one value: one step gives
// the chunk. The lanes of silent voices do not count.
inline void runEnvelopes (GroupState& state, const SliceSetup& st, M active, int n, SourceScratch& c) noexcept
{
    EnvelopeLanes env[numEnvelopes]{state.env[0], state.env[1], state.env[2]};
    F pitch = state.pitch;
    const F target = state.targetPitch + splat (st.bend);
    const F glideCoef = state.glideCoef;
    const bool glideOn = st.glideOn;
    bool counting[numEnvelopes], steady[numEnvelopes];

    for (int k = 0; k < numEnvelopes; ++k)
    {
        counting[k] = anyTrue (countersRunning (env[k]) & active);
        steady[k] = !counting[k] && !anyTrue (levelMoving (env[k]) & active);
    }

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < numEnvelopes; ++k)
            if (counting[k])
                tickCounters (env[k]);

        pitch = glideOn ? pitch + (target - pitch) * glideCoef : target;
        c.pitch[i] = pitch;

        for (int k = 0; k < numEnvelopes; ++k)
        {
            if (!steady[k] || i == 0)
            {
                stepEnvelope (env[k], st.env[k]);
                c.env[k][i] = envelopeOutput (env[k], st.env[k].inverted);
            }
            else
            {
                c.env[k][i] = c.env[k][0];
            }
        }
    }

    for (int k = 0; k < numEnvelopes; ++k)
        state.env[k] = env[k];
    state.pitch = pitch;
}

// Step 4: the modulation sums of the plan, from the envelopes' outputs and the LFOs' samples. An
// LFO held back by its delay gives 0; its delay counts down whether it modulates anything or not.
inline void runModulation (GroupState& state, const SliceSetup& st, M active, int s0, int n, SourceScratch& c) noexcept
{
    const F zero = splat (0.0f);

    for (int k = 0; k < numLfos; ++k)
    {
        I delay = state.lfoDelay[k];
        const bool waiting = anyTrue ((delay > splatInt (0)) & active);
        const float* lfo = st.lfo[k];

        if (st.mod.used[firstLfoSource + k])
        {
            for (int i = 0; i < n; ++i)
            {
                F value = lfo != nullptr ? splat (lfo[s0 + i]) : zero;
                if (waiting)
                {
                    const M held = delay > splatInt (0);
                    delay = select (held, delay - splatInt (1), delay);
                    value = select (held, zero, value);
                }
                c.lfo[k][i] = value;
            }
        }
        else if (waiting)
        {
            // Counted down by n samples, to no less than 0.
            const I counted = delay - splatInt (n);
            delay = select (delay > splatInt (0), select (counted < splatInt (0), splatInt (0), counted), delay);
        }

        state.lfoDelay[k] = delay;
    }

    for (int t = 0; t < numModTargets; ++t)
    {
        for (int j = 0; j < st.mod.count[t]; ++j)
        {
            const ModTerm term = st.mod.terms[t][j];
            const bool envelope = term.source < firstLfoSource;
            const F* values = envelope ? c.env[term.source] : c.lfo[term.source - firstLfoSource];
            const F amount = splat (envelope ? st.env[term.source].amount : 1.0f);
            const F offset = splat (term.offset);

            for (int i = 0; i < n; ++i)
            {
                F value = envelope ? values[i] * amount * splat (0.1f) : values[i];
                if (term.offset != 0.0f)
                    value = value + offset;
                c.mod[t][i] = j == 0 ? value : c.mod[t][i] + value;
            }
        }
    }
}

// Step 5 for oscillator k, in two passes through the chunk: the pitches, increments, sync and
// phases (oscillator 1 leaving its wraps and its sine for the others), then the table values with
// their levels into the buses. Each pass holds less at once than one would, so that its values
// stay in registers.
inline void runOscillator (GroupState& state, const SliceSetup& st, int k, int n, IncrementCache& increments,
                           SourceScratch& c, FilterInput& in) noexcept
{
    const OscSetup& o = st.osc[k];
    const ModPlan& plan = st.mod;
    const F* pitchMod = plan.has (modPitch1 + k) ? c.mod[modPitch1 + k] : nullptr;
    const F* shapeMod = plan.has (modShape1 + k) ? c.mod[modShape1 + k] : nullptr;
    const F* levelMod = plan.has (modLevel1 + k) ? c.mod[modLevel1 + k] : nullptr;
    const F zero = splat (0.0f);

    {
        const F sampleRate = splat (st.sampleRate);
        const F pitchOffset = splat (o.pitch);
        const F fm = splat (o.fm);
        const bool hasFm = o.fm != 0.0f; // a depth of 0 adds nothing

        // The increments first: they do not wait on one another, so that their exponentials
        // overlap.
        for (int i = 0; i < n; ++i)
        {
            F volts = pitchOffset + c.pitch[i];
            if (pitchMod != nullptr)
                volts = volts + pitchMod[i];
            if (hasFm)
                volts = volts + fm * c.fmSine[i] * splat (0.1f);
            c.inc[i] = increments (volts, sampleRate);
        }
    }

    {
        const bool sync = o.sync;
        const bool leaveSync = k == 0 && (st.osc[1].sync || st.osc[2].sync);
        D phase = state.phase[k];

        for (int i = 0; i < n; ++i)
        {
            const F inc = c.inc[i];

            if (sync)
                syncPhase (phase, {c.wrapped[i], c.syncFraction[i], c.syncInc[i]}, inc);

            c.phase[i] = toFloat (phase);

            const MD wrapped = advancePhase (phase, inc);

            if (leaveSync)
            {
                c.wrapped[i] = wrapped;
                c.syncFraction[i] = toFloat (phase);
                c.syncInc[i] = inc;
            }
        }

        state.phase[k] = phase;
    }

    if (k == 0 && st.fmSine)
        for (int i = 0; i < n; ++i)
            c.fmSine[i] = splat (5.0f) * sine (splat (twoPi) * c.phase[i]);

    if (!o.heard)
        return;

    // A morphing oscillator whose shape holds still through the chunk finds its frames once.
    MorphPoint steadyMorph;
    bool morphSteady = o.morph;
    if (morphSteady && shapeMod != nullptr)
        for (int i = 1; i < n && morphSteady; ++i)
            morphSteady = allTrue (shapeMod[i] == shapeMod[0]);
    if (morphSteady)
        steadyMorph = morphPointOf (o, shapeOf (shapeMod != nullptr ? shapeMod[0] : zero, o.shape));

    const bool routed = isRouted (o.route);
    const bool ringReads = st.ring && k > 0 && (st.ringInput1 == k || st.ringInput2 == k);

    for (int i = 0; i < n; ++i)
    {
        const F shape = shapeOf (shapeMod != nullptr ? shapeMod[i] : zero, o.shape);
        const F out = splat (5.0f) * tableValue (o, c.phase[i], c.inc[i], shape, morphSteady ? &steadyMorph : nullptr);
        if (ringReads)
            c.oscOut[k][i] = out;
        if (routed)
        {
            const F level = levelMod != nullptr ? splat (o.level) + levelMod[i] : splat (o.level);
            addToRoute (in, o.route, i, level * out * splat (0.1f));
        }
    }
}

// Step 6: the noise or sub through the sample-and-hold (the chosen generator runs every sample),
// and its level into the buses.
inline void runNoise (GroupState& state, const SliceSetup& st, int n, IncrementCache& subIncrements, SourceScratch& c,
                      FilterInput& in) noexcept
{
    NoiseLanes noise = state.noise;
    D subPhase = state.phase[3];
    const I hold = splatInt (st.noiseHold);
    const F sampleRate = splat (st.sampleRate);
    const F* pitchMod = st.mod.has (modPitch1) ? c.mod[modPitch1] : nullptr;
    const F* levelMod = st.mod.has (modNoise) ? c.mod[modNoise] : nullptr;
    const bool routed = isRouted (st.noiseRoute);

    for (int i = 0; i < n; ++i)
    {
        F source;
        if (st.noiseIsSub)
        {
            F volts = c.pitch[i];
            if (pitchMod != nullptr)
                volts = volts + pitchMod[i];
            const F incS = subIncrements (volts - splat (1.0f), sampleRate);
            source = blepSquare (toFloat (subPhase), incS);
            advancePhase (subPhase, incS);
        }
        else
        {
            source = pinkNoise (noise.pink, whiteNoise (noise.rng));
        }

        holdSample (noise, source, hold);
        c.heldNoise[i] = noise.heldNoise;

        if (routed)
        {
            const F level = levelMod != nullptr ? splat (st.noiseLevel) + levelMod[i] : splat (st.noiseLevel);
            addToRoute (in, st.noiseRoute, i, level * noise.heldNoise * splat (0.1f));
        }
    }

    state.noise = noise;
    state.phase[3] = subPhase;
}

// Step 7: the ring modulator, from signals taken before their levels and routes, into the buses.
inline void runRing (const SliceSetup& st, int n, const SourceScratch& c, FilterInput& in) noexcept
{
    if (!st.ring)
        return;

    const F* a = ringInputOf (c, st.ringInput1);
    const F* b = ringInputOf (c, st.ringInput2);
    const F* ringMod = st.mod.has (modRing) ? c.mod[modRing] : nullptr;

    for (int i = 0; i < n; ++i)
    {
        const F level = ringMod != nullptr ? splat (st.ringLevel) + splat (3.0f) * ringMod[i] : splat (st.ringLevel);
        addToRoute (in, st.ringRoute, i, a[i] * b[i] * splat (0.2f) * level * splat (0.1f));
    }
}

// A render call of one group, in steps a caller can interleave with another group's: the sources
// of a chunk (steps 1 to 7), then the filters and output (steps 8 and 9) sample by sample, then
// the chunk's outputs into the mix.
struct GroupRender
{
    GroupRender (VoiceLanes& lanes, int firstLane) noexcept
        : v (lanes), lane0 (firstLane), state (loadGroup (lanes, firstLane))
    {
        for (int l = 0; l < laneWidth; ++l)
            if (v.active[lane0 + l])
                bits |= 1 << l;
        active = maskOfBits (bits);
        activeDouble = doubleMaskOfBits (bits);
        for (int k = 0; k < numOscillators; ++k)
            increments.osc[k] = loadIncrements (v, k, lane0);
        increments.sub = loadIncrements (v, 3, lane0);
    }

    // Steps 1 to 7 of samples s0 .. s0 + n - 1.
    void runSources (const SliceSetup& st, int s0, int n, SourceScratch& c) noexcept
    {
        for (auto& bus : in.bus)
            for (int i = 0; i < n; ++i)
                bus[i] = splat (0.0f);

        runEnvelopes (state, st, active, n, c);
        runModulation (state, st, active, s0, n, c);
        for (int k = 0; k < numOscillators; ++k)
            runOscillator (state, st, k, n, increments.osc[k], c, in);
        runNoise (state, st, n, increments.sub, c, in);
        runRing (st, n, c, in);

        for (int i = 0; i < n; ++i)
            in.env1[i] = c.env[0][i];
        for (int l = 0; l < numFilters; ++l)
        {
            cutoffModulated[l] = st.mod.has (modCutoff1 + l);
            if (cutoffModulated[l])
                for (int i = 0; i < n; ++i)
                    in.cutoff[l][i] = c.mod[modCutoff1 + l][i];
        }
    }

    // Steps 8 and 9 of the chunk. A filter at rest with nothing coming in stays at rest and puts
    // out silence, and is skipped. A modulated cutoff's coefficients are worked out for every
    // sample of the chunk before the filters run, since they do not depend on the filters'
    // memories: the filter loop then waits only on the memories, which it keeps in registers.
    void runFilters (const SliceSetup& st, int n) noexcept
    {
        const F zero = splat (0.0f);
        bool running[numFilters];
        for (int l = 0; l < numFilters; ++l)
        {
            M awake = filterAwake (state.filter[l]);
            for (int i = 0; i < n; ++i)
                awake = awake | (in.bus[l][i] != zero);
            running[l] = anyTrue (awake & active);

            if (!running[l])
                continue;

            const FilterSetup& f = st.filter[l];
            if (cutoffModulated[l])
            {
                if (f.ladder)
                    modulatedCoefficients (st, l, n, ladder[l], ladderAt[l]);
                else
                    modulatedCoefficients (st, l, n, svf[l], svfAt[l]);
                continue;
            }

            setCutoff (st, l, splat (f.cutoff));
            for (int i = 0; i < n; ++i)
            {
                if (f.ladder)
                    ladderAt[l][i] = ladder[l];
                else
                    svfAt[l][i] = svf[l];
            }
        }

        withFilterKinds (filterKind (running[0], st.filter[0].ladder), filterKind (running[1], st.filter[1].ladder),
                         [&] (auto kind0, auto kind1) { filterLoop<decltype (kind0)::value, decltype (kind1)::value> (st, n); });
    }

    // The coefficients for a cutoff in volts, computed only where a sounding voice's cutoff
    // differs from the one they were last computed for: a cutoff that holds still, as under an
    // envelope in sustain, costs nothing from sample to sample.
    VORN_LANE_INLINE void setCutoff (const SliceSetup& st, int l, F volts) noexcept
    {
        if (!anyTrue ((volts != cutoff[l]) & active))
            return;
        cutoff[l] = volts;
        setCoefficients (st, l, volts);
    }

    VORN_LANE_INLINE void setCoefficients (const SliceSetup& st, int l, F volts) noexcept
    {
        const FilterSetup& f = st.filter[l];
        F s, c;
        warpOf (volts, st.sampleRate, f.ladder ? ladderCeiling : svfCeiling, s, c);
        if (f.ladder)
            ladder[l] = ladderCoefficients (s, c, f.feedback);
        else
            svf[l] = svfCoefficients (s, c, f.damping);
    }

    // The coefficients of every sample of the chunk for filter l's modulated cutoff, as setCutoff
    // gives them sample by sample, the last ones kept in `last`.
    template <typename Coefficients>
    void modulatedCoefficients (const SliceSetup& st, int l, int n, Coefficients& last, Coefficients (&at)[chunkLength]) noexcept
    {
        const FilterSetup& f = st.filter[l];
        const F base = splat (f.cutoff);
        F known = cutoff[l];
        Coefficients now = last;

        for (int i = 0; i < n; ++i)
        {
            const F volts = base + in.cutoff[l][i];
            if (anyTrue ((volts != known) & active))
            {
                known = volts;
                F s, c;
                warpOf (volts, st.sampleRate, f.ladder ? ladderCeiling : svfCeiling, s, c);
                if constexpr (std::is_same_v<Coefficients, LadderCoefficients>)
                    now = ladderCoefficients (s, c, f.feedback);
                else
                    now = svfCoefficients (s, c, f.damping);
            }
            at[i] = now;
        }

        cutoff[l] = known;
        last = now;
    }

    // One filter's sample i, for a filter of the given kind.
    template <int kind> VORN_LANE_INLINE F filterStep (const FilterSetup& f, int l, FilterLanes& m, F& gain, int i) noexcept
    {
        if constexpr (kind == filterIsLadder)
            return ladderStep (m.ladder, m.saturated, gain, in.bus[l][i], ladderAt[l][i], f.outGain);
        else if constexpr (kind == filterIsSvf)
            return svfStep (m.ic1, m.ic2, in.bus[l][i], svfAt[l][i], f.type);
        else
            return splat (0.0f);
    }

    // The samples of the chunk through the running filters, each filter's memories in locals of
    // their own so that they stay in registers from sample to sample, and the outputs.
    template <int kind0, int kind1> void filterLoop (const SliceSetup& st, int n) noexcept
    {
        FilterLanes m0 = state.filter[0], m1 = state.filter[1];
        F gain0 = state.ladderGain[0], gain1 = state.ladderGain[1];

        for (int i = 0; i < n; ++i)
        {
            const F filtered0 = filterStep<kind0> (st.filter[0], 0, m0, gain0, i);
            const F filtered1 = filterStep<kind1> (st.filter[1], 1, m1, gain1, i);
            lanesOf ((in.bus[2][i] + filtered0 + filtered1) * in.env1[i] * splat (0.1f), y[i]);
        }

        state.filter[0] = m0;
        state.filter[1] = m1;
        state.ladderGain[0] = gain0;
        state.ladderGain[1] = gain1;
    }

    // Each voice's output into the mix, voice by voice, as the plain render adds them: mixWidth
    // samples at a time, the outputs turned from one row per sample into one column per voice.
    void mix (float* out, int s0, int n) const noexcept
    {
        int i = 0;
        for (; i + mixWidth <= n; i += mixWidth)
            addColumns (y[i], (unsigned)bits, out + s0 + i);

        for (int l = 0; l < laneWidth; ++l)
            if ((bits >> l) & 1)
                for (int j = i; j < n; ++j)
                    out[s0 + j] += y[j][l];
    }

    // The state back into the lanes of the sounding voices.
    void finish() noexcept
    {
        storeGroup (v, lane0, state, active, activeDouble);
        for (int k = 0; k < numOscillators; ++k)
            storeIncrements (v, k, lane0, increments.osc[k], active);
        storeIncrements (v, 3, lane0, increments.sub, active);
    }

    VoiceLanes& v;
    int lane0;
    int bits = 0;
    M active;
    MD activeDouble;
    GroupState state;
    IncrementCaches increments;
    FilterInput in;
    bool cutoffModulated[numFilters]{};
    F cutoff[numFilters]{splat (std::numeric_limits<float>::quiet_NaN()),
                         splat (std::numeric_limits<float>::quiet_NaN())}; // of the coefficients
    LadderCoefficients ladder[numFilters];
    SvfCoefficients svf[numFilters];
    LadderCoefficients ladderAt[numFilters][chunkLength]; // per sample, for a modulated cutoff
    SvfCoefficients svfAt[numFilters][chunkLength];
    alignas (64) float y[chunkLength][laneWidth];
};

// Renders count samples of the group of lanes lane0 .. lane0 + laneWidth - 1.
inline void renderGroup (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, int lane0) noexcept
{
    GroupRender group (v, lane0);
    SourceScratch scratch;

    for (int done = 0; done < count; done += chunkLength)
    {
        const int n = std::min (chunkLength, count - done);
        group.runSources (st, start + done, n, scratch);
        group.runFilters (st, n);
        group.mix (out, start + done, n);
    }

    group.finish();
}
