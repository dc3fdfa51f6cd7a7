// The envelopes of a group of voices, one lane per voice: the delay and release counters and
// the stage steps of EnvState (voice/Envelope.h), with the same operations in the same order, so that
// every lane changes stage on the sample the plain render does. Stages are selected per lane
// with masks: voices in attack, decay, sustain, release and idle share one pass.
//
// This file is a kernel fragment (see lanes/Kernel.h).

struct EnvelopeLanes
{
    I stage;
    F level;
    I delayCount;
    I releaseCount;
};

inline EnvelopeLanes loadEnvelope (const VoiceLanes& v, int k, int lane0) noexcept
{
    return {loadI (&v.envStage[k][lane0]), loadF (&v.envLevel[k][lane0]), loadI (&v.envDelayCount[k][lane0]),
            loadI (&v.envReleaseCount[k][lane0])};
}

inline void storeEnvelope (VoiceLanes& v, int k, int lane0, const EnvelopeLanes& e, M keep) noexcept
{
    storeWhere (&v.envStage[k][lane0], e.stage, keep);
    storeWhere (&v.envLevel[k][lane0], e.level, keep);
    storeWhere (&v.envDelayCount[k][lane0], e.delayCount, keep);
    storeWhere (&v.envReleaseCount[k][lane0], e.releaseCount, keep);
}

// Lanes whose delay or release counter is still running.
VORN_LANE_INLINE M countersRunning (const EnvelopeLanes& e) noexcept
{
    return (e.delayCount > splatInt (0)) | (e.releaseCount > splatInt (-1));
}

// Lanes whose level can change: in attack, decay or release.
VORN_LANE_INLINE M levelMoving (const EnvelopeLanes& e) noexcept
{
    return (e.stage == splatInt (EnvState::attack)) | (e.stage == splatInt (EnvState::decay)) |
           (e.stage == splatInt (EnvState::releaseStage));
}

// One sample of the delay and release counters. The delay is looked at first, so when both run
// out on the same sample the release wins.
VORN_LANE_INLINE void tickCounters (EnvelopeLanes& e) noexcept
{
    const I zero = splatInt (0);
    const I one = splatInt (1);
    const I none = splatInt (-1);

    const M delaying = e.delayCount > zero;
    e.delayCount = select (delaying, e.delayCount - one, e.delayCount);
    const M attackNow = delaying & (e.delayCount == zero);
    e.stage = select (attackNow, splatInt (EnvState::attack), e.stage);
    e.delayCount = select (attackNow, none, e.delayCount);

    const M releasing = e.releaseCount > none;
    const I counted = select (releasing & (e.releaseCount > zero), e.releaseCount - one, e.releaseCount);
    const M releaseNow = releasing & (counted == zero);
    e.stage = select (andNot (releaseNow, e.stage == zero), splatInt (EnvState::releaseStage), e.stage);
    e.releaseCount = select (releaseNow, none, counted);
}

// One sample of the levels: every stage's step computed, each lane taking its own stage's.
VORN_LANE_INLINE void stepEnvelope (EnvelopeLanes& e, const EnvSetup& c) noexcept
{
    const F level = e.level;
    const F sustain = splat (c.sustain);

    const F up = level + splat (c.attackStep);
    const M full = up >= splat (1.0f);
    const F down = sustain + (level - sustain) * splat (c.decayCoef);
    const M settled = abs (down - sustain) < splat (0.0005f);
    const F fade = level * splat (c.releaseCoef);
    const M silent = fade < splat (0.0002f);

    const M inAttack = e.stage == splatInt (EnvState::attack);
    const M inDecay = e.stage == splatInt (EnvState::decay);
    const M inSustain = e.stage == splatInt (EnvState::sustainStage);
    const M inRelease = e.stage == splatInt (EnvState::releaseStage);

    F next = select (inAttack, select (full, splat (1.0f), up), level);
    next = select (inDecay, select (settled, sustain, down), next);
    next = select (inSustain, sustain, next);
    e.level = select (inRelease, select (silent, splat (0.0f), fade), next);

    I stage = select (inAttack & full, splatInt (EnvState::decay), e.stage);
    stage = select (inDecay & settled, splatInt (EnvState::sustainStage), stage);
    e.stage = select (inRelease & silent, splatInt (EnvState::idle), stage);
}

// The envelope's output 0..10, or 10 minus that when inverted.
VORN_LANE_INLINE F envelopeOutput (const EnvelopeLanes& e, bool inverted) noexcept
{
    const F out = splat (10.0f) * e.level;
    return inverted ? splat (10.0f) - out : out;
}
