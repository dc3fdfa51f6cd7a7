// The noise or sub source of a group of voices, one lane per voice: the pink noise of voice/Noise.h
// (each lane its own generator), the band-limited square of the sub, and the sample-and-hold,
// with the same operations in the same order as the plain render.
//
// This file is a kernel fragment (see lanes/Kernel.h).

struct NoiseLanes
{
    F heldNoise;
    I holdCount;
    F pink[7];
    I rng;
};

// White noise in [-1, 1) from each lane's generator state, which it advances.
VORN_LANE_INLINE F whiteNoise (I& rng) noexcept
{
    rng = mulLow (rng, splatInt (1664525)) + splatInt (1013904223);
    return toFloat (shiftRightLogical<8> (rng)) * splat (1.0f / 8388608.0f) - splat (1.0f);
}

// One sample of pink noise from white noise w (voice/Noise.h's pinkNoise).
VORN_LANE_INLINE F pinkNoise (F (&b)[7], F w) noexcept
{
    b[0] = splat (0.99886f) * b[0] + splat (0.0555179f) * w;
    b[1] = splat (0.99332f) * b[1] + splat (0.0750759f) * w;
    b[2] = splat (0.969f) * b[2] + splat (0.153852f) * w;
    b[3] = splat (0.8665f) * b[3] + splat (0.3104856f) * w;
    b[4] = splat (0.55f) * b[4] + splat (0.5329522f) * w;
    b[5] = splat (-0.7616f) * b[5] - splat (0.016898f) * w;
    const F out = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + splat (0.5362f) * w) * splat (0.2f);
    b[6] = splat (0.115926f) * w;
    return out;
}

// The polynomial band-limited step correction at phase t for increment dt.
VORN_LANE_INLINE F polyBlep (F t, F dt) noexcept
{
    const F one = splat (1.0f);
    const F u = t / dt;
    const F rising = splat (2.0f) * u - u * u - one;
    const F v = (t - one) / dt;
    const F falling = v * v + splat (2.0f) * v + one;
    return select (t < dt, rising, select (t > one - dt, falling, splat (0.0f)));
}

// A band-limited square, +1 in the first half of the cycle, at phase p with increment dt.
VORN_LANE_INLINE F blepSquare (F p, F dt) noexcept
{
    const F one = splat (1.0f);
    const F square = select (p < splat (0.5f), one, -one);
    F q = p + splat (0.5f);
    q = select (q >= one, q - one, q);
    return square + polyBlep (p, dt) - polyBlep (q, dt);
}

// The sample-and-hold: a new value every `hold` samples.
VORN_LANE_INLINE void holdSample (NoiseLanes& n, F source, I hold) noexcept
{
    const I left = n.holdCount;
    n.holdCount = left - splatInt (1);
    const M take = left < splatInt (2);
    n.heldNoise = select (take, splat (5.0f) * source, n.heldNoise);
    n.holdCount = select (take, hold, n.holdCount);
}
