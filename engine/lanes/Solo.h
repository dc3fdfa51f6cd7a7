// One voice rendered alone. The steps of a chunk that look at one sample only (modulation sums,
// increments, table reads, sines, levels and routes, the filters' coefficients, the output) run
// for several consecutive samples at once, one sample per lane of Samples; the steps that carry
// from one sample to the next (envelopes and glide, phases and sync, the noise generator and its
// hold, the filters' memories) run sample by sample on the one lane of Single. Both are the lane
// code of lanes/Kernel.h, so every sample gets exactly the operations, in the same order, that the
// voice lanes (lanes/Group.h) give it: a voice sounds the same to the last bit alone and in a group.
//
// This file is a kernel fragment: it is included inside a namespace of one instruction set in
// which Samples names that set's lane code (whose lanes here hold samples) and Single the same
// code on one lane.

constexpr int soloChunk = 32;
constexpr int samplesWidth = Samples::laneWidth;
static_assert (soloChunk % samplesWidth == 0);

using SF = Samples::F;

// What the steps of a chunk hand to one another, one plain float per sample. volts and subVolts
// hold the sample before the chunk in their first entry.
struct SoloScratch
{
    float env[numEnvelopes][soloChunk];
    float pitch[soloChunk];
    float lfo[numLfos][soloChunk];
    float mod[numModTargets][soloChunk];
    float volts[1 + soloChunk + samplesWidth];
    float inc[soloChunk];
    float phase[soloChunk];
    float fmSine[soloChunk];
    bool wrapped[soloChunk];
    float syncFraction[soloChunk];
    float syncInc[soloChunk];
    float oscOut[numOscillators][soloChunk];
    float noise[soloChunk];
    float heldNoise[soloChunk];
    float bus[numFilters + 1][soloChunk]; // filter 1, filter 2, direct
    float cutoff[soloChunk];
    float filtered[numFilters][soloChunk];
};

// A filter's coefficients for every sample of the chunk, one array per coefficient (ladder: G,
// G^2, G^3, 1 - G, drive, feedback drive; state-variable: k, a1, a2, a3), and the cutoff in
// volts of the last sample's, which the next chunk keeps while its cutoff holds still.
struct SoloFilter
{
    static constexpr int numCoefficients = 10;
    static constexpr int firstSvf = 6;
    float coefficient[numCoefficients][soloChunk];
    float last[numCoefficients]{};
    float volts = std::numeric_limits<float>::quiet_NaN();
    bool running = false;

    Single::LadderCoefficients ladderAt (int i) const noexcept
    {
        using Single::splat;
        return {splat (coefficient[0][i]), splat (coefficient[1][i]), splat (coefficient[2][i]),
                splat (coefficient[3][i]), splat (coefficient[4][i]), splat (coefficient[5][i])};
    }

    Single::SvfCoefficients svfAt (int i) const noexcept
    {
        using Single::splat;
        return {splat (coefficient[6][i]), splat (coefficient[7][i]), splat (coefficient[8][i]),
                splat (coefficient[9][i])};
    }
};

inline SF at (const float* p, int i) noexcept
{
    return Samples::loadF (p + i);
}

// Whether x[0 .. n-1] all equal value (never for a NaN value).
inline bool allEqual (const float* x, int n, float value) noexcept
{
    const SF v = Samples::splat (value);
    int i = 0;
    for (; i + samplesWidth <= n; i += samplesWidth)
        if (!Samples::allTrue (at (x, i) == v))
            return false;
    for (; i < n; ++i)
        if (!(x[i] == value))
            return false;
    return true;
}

inline void fill (float* x, int n, float value) noexcept
{
    const SF v = Samples::splat (value);
    for (int i = 0; i < n; i += samplesWidth)
        Samples::storeF (x + i, v);
}

// Steps 1 to 3 (runEnvelopes): counters, glide, envelope steps and outputs. An envelope without
// running counters that sits in sustain or idle repeats one value, and a pitch without glide is the
// target throughout: those fill the chunk at once. An envelope that moves goes sample by sample
// with the plain envelope of voice/Envelope.h, whose operations the lanes repeat lane by lane
// (lanes/Envelopes.h), and which one voice steps more cheaply than a vector of one lane.
inline void soloEnvelopes (Single::GroupState& state, const SliceSetup& st, int n, SoloScratch& c) noexcept
{
    using namespace Single;

    for (int k = 0; k < numEnvelopes; ++k)
    {
        EnvelopeLanes& env = state.env[k];
        const EnvSetup& setup = st.env[k];
        const bool counting = anyTrue (countersRunning (env));

        if (!counting && !anyTrue (levelMoving (env)))
        {
            stepEnvelope (env, setup);
            fill (c.env[k], n, valueOf (envelopeOutput (env, setup.inverted)));
            continue;
        }

        EnvState e;
        e.stage = valueOf (env.stage);
        e.level = valueOf (env.level);
        e.delayCount = valueOf (env.delayCount);
        e.releaseCount = valueOf (env.releaseCount);
        e.attackStep = setup.attackStep;
        e.decayCoef = setup.decayCoef;
        e.releaseCoef = setup.releaseCoef;
        e.sustain = setup.sustain;

        for (int i = 0; i < n; ++i)
        {
            if (counting)
                e.tickCounters();
            e.step();
            c.env[k][i] = e.output (setup.inverted);
        }

        env = {splatInt (e.stage), splat (e.level), splatInt (e.delayCount), splatInt (e.releaseCount)};
    }

    const F target = state.targetPitch + splat (st.bend);

    if (!st.glideOn)
    {
        fill (c.pitch, n, valueOf (target));
        state.pitch = target;
    }
    else
    {
        F pitch = state.pitch;
        const F glideCoef = state.glideCoef;
        for (int i = 0; i < n; ++i)
        {
            pitch = pitch + (target - pitch) * glideCoef;
            c.pitch[i] = valueOf (pitch);
        }
        state.pitch = pitch;
    }
}

// Step 4 (runModulation): the LFOs' samples, 0 while held back, and the sums of the plan.
inline void soloModulation (Single::GroupState& state, const SliceSetup& st, int s0, int n, SoloScratch& c) noexcept
{
    for (int k = 0; k < numLfos; ++k)
    {
        int delay = Single::valueOf (state.lfoDelay[k]);
        const int waiting = delay > 0 ? std::min (delay, n) : 0;

        if (st.mod.used[firstLfoSource + k])
        {
            const float* lfo = st.lfo[k];
            for (int i = 0; i < n; ++i)
                c.lfo[k][i] = i < waiting || lfo == nullptr ? 0.0f : lfo[s0 + i];
        }

        state.lfoDelay[k] = Single::splatInt (delay - waiting);
    }

    for (int t = 0; t < numModTargets; ++t)
    {
        for (int j = 0; j < st.mod.count[t]; ++j)
        {
            const ModTerm term = st.mod.terms[t][j];
            const bool envelope = term.source < firstLfoSource;
            const float* values = envelope ? c.env[term.source] : c.lfo[term.source - firstLfoSource];
            const SF amount = Samples::splat (envelope ? st.env[term.source].amount : 1.0f);
            const SF offset = Samples::splat (term.offset);

            for (int i = 0; i < n; i += samplesWidth)
            {
                SF value = envelope ? at (values, i) * amount * Samples::splat (0.1f) : at (values, i);
                if (term.offset != 0.0f)
                    value = value + offset;
                Samples::storeF (c.mod[t] + i, j == 0 ? value : at (c.mod[t], i) + value);
            }
        }
    }
}

// The increments for the pitches c.volts[1 .. n], as IncrementCache gives them sample by sample:
// a sample whose pitch moved from the sample before takes closeExp2's increment, every other one
// preciseExp2's, kept from before while the pitch holds still.
inline void soloIncrements (Single::IncrementCache& cache, float sampleRate, int n, SoloScratch& c) noexcept
{
    using namespace Samples;
    const float known = Single::valueOf (cache.volts);
    const float knownInc = Single::valueOf (cache.inc);
    const bool precise = Single::anyTrue (cache.precise);

    if (precise && allEqual (c.volts + 1, n, known))
    {
        fill (c.inc, n, knownInc);
        return;
    }

    c.volts[0] = known;
    const F rate = splat (sampleRate);

    for (int i = 0; i < n; i += samplesWidth)
    {
        const M valid = firstLanes (n - i);
        const F before = at (c.volts, i);
        const F v = at (c.volts, i + 1);
        const M moved = andNot (v != before, before != before) & valid;
        const M still = andNot (valid, moved);
        F inc = splat (0.0f);

        if (anyTrue (moved))
            inc = incrementOf<closeExp2> (v, rate);

        if (anyTrue (still))
        {
            const bool kept = precise && !anyTrue (andNot (still, v == splat (known)));
            inc = select (moved, inc, kept ? splat (knownInc) : incrementOf<preciseExp2> (v, rate));
        }

        storeF (c.inc + i, inc);
    }

    const bool lastMoved = c.volts[n] != c.volts[n - 1] && c.volts[n - 1] == c.volts[n - 1];
    cache.volts = Single::splat (c.volts[n]);
    cache.inc = Single::splat (c.inc[n - 1]);
    cache.precise = lastMoved ? Single::noLanes() : Single::allLanes();
}

// The phases of the chunk, sample by sample, with hard sync to oscillator 1's wraps; oscillator
// 1 leaves its wraps for the others.
inline void soloPhases (Single::D& state, int n, bool sync, bool leaveSync, SoloScratch& c) noexcept
{
    using namespace Single;
    D phase = state; // in a register: the stores below may not touch it

    for (int i = 0; i < n; ++i)
    {
        const F inc = splat (c.inc[i]);
        if (sync && c.wrapped[i])
            syncPhase (phase, {allDoubleLanes(), splat (c.syncFraction[i]), splat (c.syncInc[i])}, inc);

        c.phase[i] = valueOf (toFloat (phase));
        const MD wrapped = advancePhase (phase, inc);

        if (leaveSync)
        {
            c.wrapped[i] = anyTrue (wrapped);
            c.syncFraction[i] = valueOf (toFloat (phase));
            c.syncInc[i] = c.inc[i];
        }
    }

    state = phase;
}

// Adds values into the bus or buses of a route code (addToRoute).
inline void soloRoute (SoloScratch& c, int code, int i, SF value) noexcept
{
    if (code == routeFilter1 || code == routeBothFilters)
        Samples::storeF (c.bus[0] + i, at (c.bus[0], i) + value);
    if (code == routeFilter2 || code == routeBothFilters)
        Samples::storeF (c.bus[1] + i, at (c.bus[1], i) + value);
    if (code == routeDirect)
        Samples::storeF (c.bus[2] + i, at (c.bus[2], i) + value);
}

// Step 5 for oscillator k (runOscillator): pitches and increments, phases, then the table values
// with their levels into the buses and oscillator 1's sine.
inline void soloOscillator (Single::GroupState& state, const SliceSetup& st, int k, int n,
                            Single::IncrementCache& increments, SoloScratch& c) noexcept
{
    using namespace Samples;
    const OscSetup& o = st.osc[k];
    const ModPlan& plan = st.mod;
    const bool hasFm = o.fm != 0.0f;
    const bool heard = o.heard;
    const bool routed = heard && isRouted (o.route);
    const bool ringReads = st.ring && k > 0 && (st.ringInput1 == k || st.ringInput2 == k);
    const bool leaveSync = k == 0 && (st.osc[1].sync || st.osc[2].sync);
    const bool leaveSine = k == 0 && st.fmSine;
    const float* pitchMod = plan.has (modPitch1 + k) ? c.mod[modPitch1 + k] : nullptr;
    const float* shapeMod = plan.has (modShape1 + k) ? c.mod[modShape1 + k] : nullptr;
    const float* levelMod = plan.has (modLevel1 + k) ? c.mod[modLevel1 + k] : nullptr;
    const F zero = splat (0.0f);

    for (int i = 0; i < n; i += samplesWidth)
    {
        F volts = splat (o.pitch) + at (c.pitch, i);
        if (pitchMod != nullptr)
            volts = volts + at (pitchMod, i);
        if (hasFm)
            volts = volts + splat (o.fm) * at (c.fmSine, i) * splat (0.1f);
        storeF (c.volts + 1 + i, volts);
    }

    soloIncrements (increments, st.sampleRate, n, c);
    soloPhases (state.phase[k], n, o.sync, leaveSync, c);

    // A morphing oscillator whose shape holds still through the chunk finds its frames once.
    const bool morphSteady = heard && o.morph && (shapeMod == nullptr || allEqual (shapeMod, n, shapeMod[0]));
    MorphPoint steadyMorph;
    if (morphSteady)
        steadyMorph = morphPointOf (o, shapeOf (splat (shapeMod != nullptr ? shapeMod[0] : 0.0f), o.shape));

    for (int i = 0; i < n; i += samplesWidth)
    {
        const F ph = at (c.phase, i);
        const F inc = at (c.inc, i);

        if (heard)
        {
            const F shape = shapeOf (shapeMod != nullptr ? at (shapeMod, i) : zero, o.shape);
            const F out = splat (5.0f) * tableValue (o, ph, inc, shape, morphSteady ? &steadyMorph : nullptr);
            if (ringReads)
                storeF (c.oscOut[k] + i, out);
            if (routed)
            {
                const F level = levelMod != nullptr ? splat (o.level) + at (levelMod, i) : splat (o.level);
                soloRoute (c, o.route, i, level * out * splat (0.1f));
            }
        }

        if (leaveSine)
            storeF (c.fmSine + i, splat (5.0f) * sine (splat (Samples::twoPi) * ph));
    }
}

// Step 6 (runNoise): the noise or sub through the sample-and-hold, and its level into the buses.
inline void soloNoise (Single::GroupState& state, const SliceSetup& st, int n, Single::IncrementCache& subIncrements,
                       SoloScratch& c) noexcept
{
    // The generator and the hold go sample by sample with the plain model's noise (voice/Noise.h),
    // whose operations the lanes repeat lane by lane (lanes/Noise.h).
    Single::NoiseLanes& noise = state.noise;
    float held = Single::valueOf (noise.heldNoise);
    int holdCount = Single::valueOf (noise.holdCount);
    auto holdSample = [&] (float source)
    {
        const int left = holdCount;
        holdCount = left - 1;
        if (left < 2)
        {
            held = 5.0f * source;
            holdCount = st.noiseHold;
        }
    };

    if (st.noiseIsSub)
    {
        const float* pitchMod = st.mod.has (modPitch1) ? c.mod[modPitch1] : nullptr;
        for (int i = 0; i < n; i += samplesWidth)
        {
            SF volts = at (c.pitch, i);
            if (pitchMod != nullptr)
                volts = volts + at (pitchMod, i);
            Samples::storeF (c.volts + 1 + i, volts - Samples::splat (1.0f));
        }

        soloIncrements (subIncrements, st.sampleRate, n, c);
        soloPhases (state.phase[3], n, false, false, c);

        for (int i = 0; i < n; i += samplesWidth)
            Samples::storeF (c.noise + i, Samples::blepSquare (at (c.phase, i), at (c.inc, i)));

        for (int i = 0; i < n; ++i)
        {
            holdSample (c.noise[i]);
            c.heldNoise[i] = held;
        }
    }
    else
    {
        float pink[7];
        for (int j = 0; j < 7; ++j)
            pink[j] = Single::valueOf (noise.pink[j]);
        auto rng = static_cast<std::uint32_t> (Single::valueOf (noise.rng));

        for (int i = 0; i < n; ++i)
        {
            holdSample (Vorn::pinkNoise (pink, Vorn::whiteNoise (rng)));
            c.heldNoise[i] = held;
        }

        for (int j = 0; j < 7; ++j)
            noise.pink[j] = Single::splat (pink[j]);
        noise.rng = Single::splatInt (static_cast<std::int32_t> (rng));
    }

    noise.heldNoise = Single::splat (held);
    noise.holdCount = Single::splatInt (holdCount);

    if (isRouted (st.noiseRoute))
    {
        const float* levelMod = st.mod.has (modNoise) ? c.mod[modNoise] : nullptr;
        for (int i = 0; i < n; i += samplesWidth)
        {
            const SF level = levelMod != nullptr ? Samples::splat (st.noiseLevel) + at (levelMod, i)
                                                 : Samples::splat (st.noiseLevel);
            soloRoute (c, st.noiseRoute, i, level * at (c.heldNoise, i) * Samples::splat (0.1f));
        }
    }
}

// Step 7 (runRing): the ring modulator into the buses.
inline void soloRing (const SliceSetup& st, int n, SoloScratch& c) noexcept
{
    if (!st.ring)
        return;

    using namespace Samples;
    const float* a = ringInputOf (c, st.ringInput1);
    const float* b = ringInputOf (c, st.ringInput2);
    const float* ringMod = st.mod.has (modRing) ? c.mod[modRing] : nullptr;

    for (int i = 0; i < n; i += samplesWidth)
    {
        const F level =
            ringMod != nullptr ? splat (st.ringLevel) + splat (3.0f) * at (ringMod, i) : splat (st.ringLevel);
        soloRoute (c, st.ringRoute, i, at (a, i) * at (b, i) * splat (0.2f) * level * splat (0.1f));
    }
}

// The coefficients of filter l for every sample of the chunk (GroupRender::setCutoff): computed
// for all samples at once where the cutoff moved since the last ones, else the last ones kept.
inline void soloCoefficients (const SliceSetup& st, int l, int n, const float* cutoffMod, SoloFilter& f,
                              SoloScratch& c) noexcept
{
    using namespace Samples;
    const FilterSetup& setup = st.filter[l];

    for (int i = 0; i < n; i += samplesWidth)
        storeF (c.cutoff + i, cutoffMod != nullptr ? splat (setup.cutoff) + at (cutoffMod, i) : splat (setup.cutoff));
    const bool still = allEqual (c.cutoff, n, f.volts);

    if (!still)
    {
        for (int i = 0; i < n; i += samplesWidth)
        {
            F s, co;
            warpOf (at (c.cutoff, i), st.sampleRate, setup.ladder ? ladderCeiling : svfCeiling, s, co);
            if (setup.ladder)
            {
                const LadderCoefficients lc = ladderCoefficients (s, co, setup.feedback);
                const F values[]{lc.G, lc.G2, lc.G3, lc.oneMinusG, lc.drive, lc.feedbackDrive};
                for (int j = 0; j < SoloFilter::firstSvf; ++j)
                    storeF (f.coefficient[j] + i, values[j]);
            }
            else
            {
                const SvfCoefficients sc = svfCoefficients (s, co, setup.damping);
                const F values[]{sc.k, sc.a1, sc.a2, sc.a3};
                for (int j = 0; j < 4; ++j)
                    storeF (f.coefficient[SoloFilter::firstSvf + j] + i, values[j]);
            }
        }

        f.volts = c.cutoff[n - 1];
        for (int j = 0; j < SoloFilter::numCoefficients; ++j)
            f.last[j] = f.coefficient[j][n - 1];
        return;
    }

    const int first = setup.ladder ? 0 : SoloFilter::firstSvf;
    const int end = setup.ladder ? SoloFilter::firstSvf : SoloFilter::numCoefficients;
    for (int j = first; j < end; ++j)
        fill (f.coefficient[j], n, f.last[j]);
}

// One sample through a filter of the given kind (see filterOff) (GroupRender::filterStep).
template <int kind>
VORN_LANE_INLINE float soloFilterStep (const FilterSetup& f, const SoloFilter& coefficients, Single::FilterLanes& m,
                                       Single::F& gain, float x, int i) noexcept
{
    if constexpr (kind == Single::filterIsLadder)
        return Single::valueOf (
            Single::ladderStep (m.ladder, m.saturated, gain, Single::splat (x), coefficients.ladderAt (i), f.outGain));
    else if constexpr (kind == Single::filterIsSvf)
        return Single::valueOf (Single::svfStep (m.ic1, m.ic2, Single::splat (x), coefficients.svfAt (i), f.type));
    else
        return 0.0f;
}

// Both filters through the chunk sample by sample, side by side, each filter's memories in locals
// of their own so that they stay in registers from sample to sample; one loop for each pair of
// kinds, without a branch on them inside.
template <int kind0, int kind1>
void soloFilterLoop (Single::GroupState& state, const SliceSetup& st, int n, const SoloFilter (&filters)[numFilters],
                     SoloScratch& c) noexcept
{
    Single::FilterLanes memories0 = state.filter[0], memories1 = state.filter[1];
    Single::F gain0 = state.ladderGain[0], gain1 = state.ladderGain[1];

    for (int i = 0; i < n; ++i)
    {
        c.filtered[0][i] = soloFilterStep<kind0> (st.filter[0], filters[0], memories0, gain0, c.bus[0][i], i);
        c.filtered[1][i] = soloFilterStep<kind1> (st.filter[1], filters[1], memories1, gain1, c.bus[1][i], i);
    }

    state.filter[0] = memories0;
    state.filter[1] = memories1;
    state.ladderGain[0] = gain0;
    state.ladderGain[1] = gain1;
}

// Steps 8 and 9 (GroupRender::beginFilters, filterSample, mix): a filter at rest with nothing
// coming in is skipped; both filters sample by sample, side by side; then the output, shaped by
// envelope 1, into the mix.
inline void soloFilters (Single::GroupState& state, const SliceSetup& st, int n, SoloFilter (&filters)[numFilters],
                         SoloScratch& c, float* out) noexcept
{
    for (int l = 0; l < numFilters; ++l)
    {
        const bool awake =
            Single::anyTrue (Single::filterAwake (state.filter[l])) || !allEqual (c.bus[l], n, 0.0f);
        filters[l].running = awake;

        if (awake)
            soloCoefficients (st, l, n, st.mod.has (modCutoff1 + l) ? c.mod[modCutoff1 + l] : nullptr, filters[l], c);
    }

    Single::withFilterKinds (Single::filterKind (filters[0].running, st.filter[0].ladder),
                             Single::filterKind (filters[1].running, st.filter[1].ladder),
                             [&] (auto kind0, auto kind1)
                             { soloFilterLoop<decltype (kind0)::value, decltype (kind1)::value> (state, st, n, filters, c); });

    const SF tenth = Samples::splat (0.1f);
    int i = 0;
    for (; i + samplesWidth <= n; i += samplesWidth)
    {
        const SF y = (at (c.bus[2], i) + at (c.filtered[0], i) + at (c.filtered[1], i)) * at (c.env[0], i) * tenth;
        Samples::storeF (out + i, at (out, i) + y);
    }
    for (; i < n; ++i)
    {
        using namespace Single;
        const F y =
            (splat (c.bus[2][i]) + splat (c.filtered[0][i]) + splat (c.filtered[1][i])) * splat (c.env[0][i]) * splat (0.1f);
        out[i] = valueOf (splat (out[i]) + y);
    }
}

// Renders count samples of the voice in lane `lane` into out[start] .. out[start + count - 1].
inline void renderSolo (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, int lane) noexcept
{
    Single::GroupState state = Single::loadGroup (v, lane);
    Single::IncrementCache increments[numOscillators + 1];
    for (int k = 0; k <= numOscillators; ++k)
        increments[k] = Single::loadIncrements (v, k, lane);

    SoloScratch c;
    if (count % samplesWidth != 0)
        std::memset (&c, 0, sizeof c); // the lanes past the last sample read defined values
    SoloFilter filters[numFilters];

    for (int done = 0; done < count; done += soloChunk)
    {
        const int n = std::min (soloChunk, count - done);
        for (auto& bus : c.bus)
            fill (bus, soloChunk, 0.0f);

        soloEnvelopes (state, st, n, c);
        soloModulation (state, st, start + done, n, c);
        for (int k = 0; k < numOscillators; ++k)
            soloOscillator (state, st, k, n, increments[k], c);
        soloNoise (state, st, n, increments[numOscillators], c);
        soloRing (st, n, c);
        soloFilters (state, st, n, filters, c, out + start + done);
    }

    Single::storeGroup (v, lane, state, Single::allLanes(), Single::allDoubleLanes());
    for (int k = 0; k <= numOscillators; ++k)
        Single::storeIncrements (v, k, lane, increments[k], Single::allLanes());
}
