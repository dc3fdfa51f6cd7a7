// The oscillators of a group of voices, one lane per voice: the phase increment of a pitch, hard
// sync, the reading of the wave tables (the pulse-width warp of waves 0..17 and the morph
// crossfade of waves 18..46) and the phase advance. Phases are doubles, advanced with the same
// operations as the plain render's, and the increments come from preciseExp2, so each lane's
// phase follows the plain render's.
//
// This file is a kernel fragment (see lanes/Kernel.h).

// The phase increment of a pitch in volts, in cycles per sample: 440 * 2^(v - 5) / sr held to
// 0..0.49 (a NaN takes 0), with the exponential the caller chooses.
template <F (*exp2) (F)> VORN_LANE_INLINE F incrementOf (F volts, F sampleRate) noexcept
{
    const F inc = splat (440.0f) * exp2 (volts - splat (5.0f)) / sampleRate;
    return clampOrLow (inc, 0.0f, maxPhaseIncrement);
}

// The increments of one oscillator, remembered from sample to sample and, through VoiceLanes,
// from call to call. A lane whose pitch holds still keeps an increment computed with
// preciseExp2, the float nearest the exact one, which the plain render gets from the C library
// too: a steady note's phase follows the plain render's for as long as it sounds. A lane whose
// pitch moves takes closeExp2's increment on the samples where it moves, which misses the nearest
// float now and then but without a bias that would add up. The exponentials run only for samples
// where some lane needs them.
struct IncrementCache
{
    F volts; // the pitch the increment belongs to; NaN for none
    F inc;
    M precise; // lanes whose increment is preciseExp2's for their pitch

    VORN_LANE_INLINE F operator() (F v, F sampleRate) noexcept
    {
        const M moved = andNot (v != volts, volts != volts); // a new pitch, where one was known
        if (anyTrue (moved))
            inc = select (moved, incrementOf<closeExp2> (v, sampleRate), inc);

        precise = andNot (precise, v != volts);
        volts = v;

        const M stale = andNot (andNot (allLanes(), precise), moved); // unknown, or held still since it moved
        if (anyTrue (stale))
        {
            inc = select (stale, incrementOf<preciseExp2> (v, sampleRate), inc);
            precise = precise | stale;
        }

        return inc;
    }
};

inline IncrementCache loadIncrements (const VoiceLanes& v, int k, int lane0) noexcept
{
    return {loadF (&v.incrementVolts[k][lane0]), loadF (&v.increment[k][lane0]),
            andNot (allLanes(), loadI (&v.incrementPrecise[k][lane0]) == splatInt (0))};
}

inline void storeIncrements (VoiceLanes& v, int k, int lane0, const IncrementCache& c, M keep) noexcept
{
    storeWhere (&v.incrementVolts[k][lane0], c.volts, keep);
    storeWhere (&v.increment[k][lane0], c.inc, keep);
    storeWhere (&v.incrementPrecise[k][lane0], select (c.precise, splatInt (-1), splatInt (0)), keep);
}

// The band-limited level for an increment, as voice/Oscillator.h's mipLevel chooses it, without its
// division: with x = max (48000 inc, 1) = m 2^e (1 <= m < 2), the harmonics 24000 / x round to
// 2^(14 - e) or more exactly when m <= 1.46484375 (24000 = 1.46484375 2^14), so the level
// 10 - exponent (24000 / x) is e - 4 there and e - 3 above; both come out of x's bits at once.
// (Checked against mipLevel for every increment that is not negative.)
VORN_LANE_INLINE I mipLevelOf (F inc) noexcept
{
    const I x = bitsOf (max (splat (levelReferenceRate) * inc, splat (1.0f)));
    constexpr std::int32_t threshold = 0x3fbb8000 + 1 - (4 << 23); // 1.46484375's bits, less 4 octaves
    const I level = shiftRightLogical<23> (x - splatInt (threshold)) - splatInt (7);
    return clampInt (level, 0, numWaveLevels - 1);
}

// Where position x (0..2048) falls in a level: the sample index, held to 0..2047, and the
// fraction beyond it.
struct TablePoint
{
    I index;
    F fraction;
};

VORN_LANE_INLINE TablePoint tablePoint (F x) noexcept
{
    const I i = clampInt (truncate (x), 0, waveCycleLength - 1);
    return {i, x - toFloat (i)};
}

VORN_LANE_INLINE I levelOffset (I level) noexcept
{
    return shiftLeft<11> (level) + level; // level * 2049
}

// Linear interpolation in one table, or per lane in the frame `row` of a list of tables.
VORN_LANE_INLINE F readTable (const float* table, I level, TablePoint at) noexcept
{
    F a, b;
    gatherPairs (table, levelOffset (level) + at.index, a, b);
    return a + (b - a) * at.fraction;
}

VORN_LANE_INLINE F readFrames (const OscSetup& o, I row, I level, TablePoint at) noexcept
{
    F a, b;
    if (o.rowsNear)
        gatherPairs (o.rows[0], lookup24 (o.rowOffset, row) + levelOffset (level) + at.index, a, b);
    else
        gatherPairs (o.rows, row, levelOffset (level) + at.index, a, b);
    return a + (b - a) * at.fraction;
}

// Waves 0..17: the first half of the table played in the fraction `width` of the period, the
// level chosen by the steeper slope, and the mean that the warp adds taken away.
VORN_LANE_INLINE F warpedValue (const OscSetup& o, F ph, F inc, F shape) noexcept
{
    const F half = splat (0.5f);
    const F one = splat (1.0f);
    const F w = shape * splat (0.1f);
    const F width = (one - min (w, splat (0.96f))) * half;
    const F warped = select (ph < width, ph * half / width, (ph - width) * half / (one - width) + half);
    const I level = mipLevelOf (inc * half / width);
    const F s = readTable (o.rows[0], level, tablePoint (warped * splat ((float)waveCycleLength)));
    return s - (splat (2.0f) * width - one) * lookup16 (o.dcOffset, level);
}

// Where a shape puts a morphing oscillator between its frames: the first of the two frames
// around it (held to N - 2), the fraction of the way to the next, and the lanes that lie between
// two frames; when all lanes use the same two frames, their rows.
struct MorphPoint
{
    I frame;
    F fraction;
    M between;
    bool anyBetween;
    const float* sameRows[2]; // null when the lanes use different frames
};

VORN_LANE_INLINE MorphPoint morphPointOf (const OscSetup& o, F shape) noexcept
{
    MorphPoint p;
    if (o.numFrames < 2) // the base table alone
        return {splatInt (0), splat (0.0f), noLanes(), false, {o.rows[0], nullptr}};
    const F position = clampOrLow (shape * splat (0.1f), 0.0f, 1.0f) * splat ((float)(o.numFrames - 1));
    p.frame = min (truncate (position), splatInt (o.numFrames - 2));
    p.fraction = position - toFloat (p.frame);
    p.between = p.fraction > splat (0.0f);
    p.anyBetween = anyTrue (p.between);
    const std::int32_t first = valueOf (p.frame);
    const bool same = allTrue (p.frame == splatInt (first));
    p.sameRows[0] = same ? o.rows[first] : nullptr;
    p.sameRows[1] = same ? o.rows[first + 1] : nullptr;
    return p;
}

// Waves 18..46: the crossfade of the two frames around the morph point.
VORN_LANE_INLINE F morphedValue (const OscSetup& o, F ph, F inc, const MorphPoint& p) noexcept
{
    const I level = mipLevelOf (inc);
    const TablePoint at = tablePoint (ph * splat ((float)waveCycleLength));

    if (o.numFrames < 2)
        return readTable (o.rows[0], level, at);

    if (!p.anyBetween)
        return p.sameRows[0] != nullptr ? readTable (p.sameRows[0], level, at) : readFrames (o, p.frame, level, at);

    // Both frames at once: they share the place to read.
    const I offset = levelOffset (level) + at.index;
    F a0, b0, a1, b1;
    if (p.sameRows[0] != nullptr)
        gatherPairs2 (p.sameRows[0], p.sameRows[1], offset, a0, b0, a1, b1);
    else if (o.rowsNear)
    {
        gatherPairs (o.rows[0], lookup24 (o.rowOffset, p.frame) + offset, a0, b0);
        gatherPairs (o.rows[0], lookup24 (o.rowOffset, p.frame + splatInt (1)) + offset, a1, b1);
    }
    else
    {
        gatherFramePairs (o.rows, p.frame, offset, a0, b0, a1, b1);
    }
    const F a = a0 + (b0 - a0) * at.fraction;
    const F b = a1 + (b1 - a1) * at.fraction;
    return select (p.between, a + (b - a) * p.fraction, a);
}

// The oscillator's table value at phase ph (times 1, before the 5 volts). A morphing oscillator
// takes the morph point of its shape, which the caller may have worked out once for many samples.
VORN_LANE_INLINE F tableValue (const OscSetup& o, F ph, F inc, F shape, const MorphPoint* morph = nullptr) noexcept
{
    if (o.rows[0] == nullptr)
        return splat (0.0f);
    if (!o.morph)
        return warpedValue (o, ph, inc, shape);
    return morphedValue (o, ph, inc, morph != nullptr ? *morph : morphPointOf (o, shape));
}

// The shape of one sample: its modulation held to 0..10, plus the knob, held to 0..10.
VORN_LANE_INLINE F shapeOf (F modulation, float knob) noexcept
{
    return clampOrLow (clampOrLow (modulation, 0.0f, 10.0f) + splat (knob), 0.0f, 10.0f);
}

// Oscillator 1's wrap in this sample, for the oscillators synced to it.
struct SyncSource
{
    MD wrapped;
    F fraction; // oscillator 1's phase just after the wrap
    F inc;
};

// Hard sync: where oscillator 1 wrapped, the slave restarts at the point it would have reached
// since the wrap.
VORN_LANE_INLINE void syncPhase (D& phase, const SyncSource& sync, F inc) noexcept
{
    const F restart = sync.fraction / max (sync.inc, splat (0.000001f)) * inc;
    phase = select (sync.wrapped, toDouble (restart), phase);
}

// phase += inc, less 1 where it reaches 1; the lanes that wrapped.
VORN_LANE_INLINE MD advancePhase (D& phase, F inc) noexcept
{
    phase = phase + toDouble (inc);
    const MD wrapped = phase >= splatDouble (1.0);
    phase = select (wrapped, phase - splatDouble (1.0), phase);
    return wrapped;
}
