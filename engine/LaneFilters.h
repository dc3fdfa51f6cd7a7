// The filters of a group of voices, one lane per voice: the ladder low pass and the two
// state-variable stages of Filters.h, computed from the warp angle's sine and cosine
// (warpSinCos), and with the ladder's loop regrouped so that fewer operations wait on each
// other. The same filters as the plain render's
// up to the rounding of the fast functions: the output differs by parts in 10^7 of its level.
//
// This file is a kernel fragment (see LaneKernel.h).

struct FilterLanes
{
    F ladder[4]; // the ladder's stage memories
    F ic1[2];    // the state-variable stages' integrator memories
    F ic2[2];
};

// Lanes whose memories are not all zero.
inline M filterAwake (const FilterLanes& f) noexcept
{
    const F zero = splat (0.0f);
    M awake = f.ladder[0] != zero;
    for (int j = 1; j < 4; ++j)
        awake = awake | (f.ladder[j] != zero);
    for (int j = 0; j < 2; ++j)
        awake = awake | (f.ic1[j] != zero) | (f.ic2[j] != zero);
    return awake;
}

// Sine and cosine, in ratio, of the warp angle pi fc / sr for a cutoff in volts, with fc held
// between 10 Hz and ceiling * sr.
inline void warpOf (F volts, float sampleRate, float ceiling, F& s, F& c) noexcept
{
    const F fc = splat (440.0f) * fastExp2 (volts - splat (5.0f));
    const F angle = select (fc < splat (filterFloorHz), splat (filterFloorHz * filterPi),
                            splat (filterPi) * min (fc, splat (ceiling * sampleRate)));
    warpSinCos (angle / splat (sampleRate), s, c);
}

// One sample through the ladder: with g = s/c the one-pole gain is G = g / (1 + g) = s / (s + c),
// the feedback solved without delay is k (1 - G) T for T = G^3 s0 + G^2 s1 + G s2 + s3, and
// with drive = 1 / (6 (1 + k G^4)) the saturated input is 6 tanh (x drive - k (1 - G) drive T);
// each stage is y = G in + (1 - G) s with the new memory 2 y - s. G and drive share one division.
inline F ladderSample (F (&m)[4], F x, F s, F c, float k, float outGain, F& gain) noexcept
{
    const F q = s + c;
    const F q2 = q * q;
    const F q4 = q2 * q2;
    const F s2 = s * s;
    const F denominator = fma (splat (k) * s2, s2, q4); // q^4 + k s^4
    const F r = splat (1.0f) / (q * denominator);
    const F G = s * denominator * r;
    const F drive = q4 * q * r * splat (1.0f / 6.0f);
    const F G2 = G * G;
    const F oneMinusG = splat (1.0f) - G;
    const F T = fma (G2 * G, m[0], fma (G2, m[1], fma (G, m[2], m[3])));
    const F t = fastTanh (x * drive - splat (k) * oneMinusG * drive * T);
    F y = fma (splat (6.0f) * G, t, oneMinusG * m[0]);
    m[0] = (y + y) - m[0];

    for (int j = 1; j < 4; ++j)
    {
        y = fma (G, y, oneMinusG * m[j]);
        m[j] = (y + y) - m[j];
    }

    gain = G;
    return y * splat (outGain);
}

// Two state-variable stages in series with warp g = s/c and damping k. The coefficients are
// formed as the plain render forms them, a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, each
// product rounded on its own: at low cutoffs the filter's damping rests on the few last bits of
// 1 + g (g + k), and any other rounding of it (a fused multiply-add, another grouping) would move
// the resonance audibly away from the plain render's. Each stage's output is its low pass for
// type 1, band pass for 2, high pass for any other.
inline F svfSample (F (&ic1)[2], F (&ic2)[2], F x, F s, F c, float damping, int type) noexcept
{
    const F k = splat (damping);
    const F g = s / c;
    const F a1 = splat (1.0f) / (splat (1.0f) + g * (g + k));
    const F a2 = g * a1;
    const F a3 = g * a2;
    F in = x;

    for (int j = 0; j < 2; ++j)
    {
        const F d = in - ic2[j];
        const F bp = fma (a1, ic1[j], a2 * d);
        const F lp = ic2[j] + fma (a2, ic1[j], a3 * d);
        ic1[j] = splat (2.0f) * bp - ic1[j];
        ic2[j] = splat (2.0f) * lp - ic2[j];
        in = type == filterLowPass ? lp : type == filterBandPass ? bp : in - k * bp - lp;
    }

    return in;
}
