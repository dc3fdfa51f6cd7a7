// The oscillators of a group of voices, one lane per voice: the phase increment of a pitch, hard
// sync, the reading of the wave tables (the pulse-width warp of waves 0..17 and the morph
// crossfade of waves 18..46) and the phase advance. Phases are doubles, advanced with the same
// operations as the plain render's, and the increments come from preciseExp2, so each lane's
// phase follows the plain render's.
//
// This file is a kernel fragment (see LaneKernel.h).

// The phase increment of a pitch in volts, in cycles per sample: 440 * 2^(v - 5) / sr held to
// 0..0.49 (a NaN takes 0).
inline F incrementOf (F volts, F sampleRate) noexcept
{
    const F inc = splat (440.0f) * preciseExp2 (volts - splat (5.0f)) / sampleRate;
    return clampOrLow (inc, 0.0f, maxPhaseIncrement);
}

// The increment of a pitch that often holds still: the exponential is computed again only when
// some lane's pitch has changed since the last sample.
struct IncrementCache
{
    F volts = splat (std::numeric_limits<float>::quiet_NaN());
    F inc = splat (0.0f);

    F operator() (F v, F sampleRate) noexcept
    {
        if (maskBits (v == volts) != (1 << laneWidth) - 1)
        {
            volts = v;
            inc = incrementOf (v, sampleRate);
        }
        return inc;
    }
};

// The band-limited level for an increment (Oscillator.h's mipLevel, on the same bits).
inline I mipLevelOf (F inc) noexcept
{
    const F harmonics = splat (24000.0f) / max (splat (levelReferenceRate) * inc, splat (1.0f));
    const I exponent = (shiftRightLogical (bitsOf (harmonics), 23) & splatInt (0xff)) - splatInt (127);
    return clampInt (splatInt (10) - exponent, 0, numWaveLevels - 1);
}

// Where position x (0..2048) falls in a level: the sample index, held to 0..2047, and the
// fraction beyond it.
struct TablePoint
{
    I index;
    F fraction;
};

inline TablePoint tablePoint (F x) noexcept
{
    const I i = clampInt (truncate (x), 0, waveCycleLength - 1);
    return {i, x - toFloat (i)};
}

inline I levelOffset (I level) noexcept
{
    return shiftLeft (level, 11) + level; // level * 2049
}

// Linear interpolation in one table, or per lane in the frame `row` of a list of tables.
inline F readTable (const float* table, I level, TablePoint at) noexcept
{
    F a, b;
    gatherPairs (table, levelOffset (level) + at.index, a, b);
    return a + (b - a) * at.fraction;
}

inline F readFrames (const float* const* rows, I row, I level, TablePoint at) noexcept
{
    F a, b;
    gatherPairs (rows, row, levelOffset (level) + at.index, a, b);
    return a + (b - a) * at.fraction;
}

// Waves 0..17: the first half of the table played in the fraction `width` of the period, the
// level chosen by the steeper slope, and the mean that the warp adds taken away.
inline F warpedValue (const OscSetup& o, F ph, F inc, F shape) noexcept
{
    const F half = splat (0.5f);
    const F one = splat (1.0f);
    const F w = shape * splat (0.1f);
    const F width = (one - min (w, splat (0.96f))) * half;
    const F warped = select (ph < width, ph * half / width, (ph - width) * half / (one - width) + half);
    const I level = mipLevelOf (inc * half / width);
    const F s = readTable (o.rows[0], level, tablePoint (warped * splat ((float)waveCycleLength)));
    return s - (splat (2.0f) * width - one) * gather (o.dcOffset, level);
}

// Waves 18..46: the crossfade of the two frames around the shape's position.
inline F morphedValue (const OscSetup& o, F ph, F inc, F shape) noexcept
{
    const I level = mipLevelOf (inc);
    const TablePoint at = tablePoint (ph * splat ((float)waveCycleLength));

    if (o.numFrames < 2)
        return readTable (o.rows[0], level, at);

    const F position = clampOrLow (shape * splat (0.1f), 0.0f, 1.0f) * splat ((float)(o.numFrames - 1));
    const I frame =
        select (truncate (position) > splatInt (o.numFrames - 2), splatInt (o.numFrames - 2), truncate (position));
    const F fraction = position - toFloat (frame);
    const F a = readFrames (o.rows, frame, level, at);
    const M between = fraction > splat (0.0f);

    if (maskBits (between) == 0)
        return a;

    const F b = readFrames (o.rows, frame + splatInt (1), level, at);
    return select (between, a + (b - a) * fraction, a);
}

// The oscillator's table value at phase ph (times 1, before the 5 volts).
inline F tableValue (const OscSetup& o, F ph, F inc, F shape) noexcept
{
    if (o.rows[0] == nullptr)
        return splat (0.0f);
    return o.morph ? morphedValue (o, ph, inc, shape) : warpedValue (o, ph, inc, shape);
}

// The shape of one sample: its modulation held to 0..10, plus the knob, held to 0..10.
inline F shapeOf (F modulation, float knob) noexcept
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
inline void syncPhase (D& phase, const SyncSource& sync, F inc) noexcept
{
    const F restart = sync.fraction / max (sync.inc, splat (0.000001f)) * inc;
    phase = select (sync.wrapped, toDouble (restart), phase);
}

// phase += inc, less 1 where it reaches 1; the lanes that wrapped.
inline MD advancePhase (D& phase, F inc) noexcept
{
    phase = phase + toDouble (inc);
    const MD wrapped = phase >= splatDouble (1.0);
    phase = select (wrapped, phase - splatDouble (1.0), phase);
    return wrapped;
}
