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
VORN_LANE_INLINE M filterAwake (const FilterLanes& f) noexcept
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
VORN_LANE_INLINE void warpOf (F volts, float sampleRate, float ceiling, F& s, F& c) noexcept
{
    const F fc = splat (440.0f) * fastExp2 (volts - splat (5.0f));
    const F angle = select (fc < splat (filterFloorHz), splat (filterFloorHz * filterPi),
                            splat (filterPi) * min (fc, splat (ceiling * sampleRate)));
    warpSinCos (angle / splat (sampleRate), s, c);
}

// The ladder's coefficients for a warp g = s/c and feedback k: the one-pole gain
// G = g / (1 + g) = s / (s + c) and the input drive 1 / (6 (1 + k G^4)), which share one
// division, and the products the loop uses.
struct LadderCoefficients
{
    F G;
    F G2;
    F G3;
    F oneMinusG;
    F sixG;
    F drive;
    F feedbackDrive; // k (1 - G) drive
};

VORN_LANE_INLINE LadderCoefficients ladderCoefficients (F s, F c, float k) noexcept
{
    const F q = s + c;
    const F q2 = q * q;
    const F q4 = q2 * q2;
    const F s2 = s * s;
    const F denominator = fma (splat (k) * s2, s2, q4); // q^4 + k s^4
    const F r = splat (1.0f) / (q * denominator);
    LadderCoefficients l;
    l.G = s * denominator * r;
    l.G2 = l.G * l.G;
    l.G3 = l.G2 * l.G;
    l.oneMinusG = splat (1.0f) - l.G;
    l.sixG = splat (6.0f) * l.G;
    l.drive = q4 * q * r * splat (1.0f / 6.0f);
    l.feedbackDrive = splat (k) * l.oneMinusG * l.drive;
    return l;
}

// One sample through the ladder: the feedback solved without delay is k (1 - G) T for
// T = G^3 s0 + G^2 s1 + G s2 + s3, and the saturated input is 6 tanh (x drive - k (1 - G) drive T);
// each stage is y = G in + (1 - G) s with the new memory 2 y - s. T adds the last stage's memory,
// the last one ready, last.
VORN_LANE_INLINE F ladderStep (F (&m)[4], F x, const LadderCoefficients& l, float outGain) noexcept
{
    const F T = fma (l.G, m[2], fma (l.G2, m[1], l.G3 * m[0])) + m[3];
    const F t = fastTanh (fma (-l.feedbackDrive, T, x * l.drive));
    F y = fma (l.sixG, t, l.oneMinusG * m[0]);
    m[0] = (y + y) - m[0];

    for (int j = 1; j < 4; ++j)
    {
        y = fma (l.G, y, l.oneMinusG * m[j]);
        m[j] = (y + y) - m[j];
    }

    return y * splat (outGain);
}

// The state-variable stages' coefficients for warp g = s/c and damping k, formed as the plain
// render forms them, a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, each product rounded on its
// own: at low cutoffs the filter's damping rests on the last bits of 1 + g (g + k), and another
// rounding of it (a fused multiply-add, another grouping) would move the resonance measurably
// away from the plain render's.
struct SvfCoefficients
{
    F k;
    F a1;
    F a2;
    F a3;
};

VORN_LANE_INLINE SvfCoefficients svfCoefficients (F s, F c, float damping) noexcept
{
    SvfCoefficients v;
    v.k = splat (damping);
    const F g = s / c;
    v.a1 = splat (1.0f) / (splat (1.0f) + g * (g + v.k));
    v.a2 = g * v.a1;
    v.a3 = g * v.a2;
    return v;
}

// Two state-variable stages in series; each stage's output is its low pass for type 1, band pass
// for 2, high pass for any other.
VORN_LANE_INLINE F svfStep (F (&ic1)[2], F (&ic2)[2], F x, const SvfCoefficients& v, int type) noexcept
{
    F in = x;

    for (int j = 0; j < 2; ++j)
    {
        const F d = in - ic2[j];
        const F bp = fma (v.a1, ic1[j], v.a2 * d);
        const F lp = ic2[j] + fma (v.a2, ic1[j], v.a3 * d);
        ic1[j] = splat (2.0f) * bp - ic1[j];
        ic2[j] = splat (2.0f) * lp - ic2[j];
        in = type == filterLowPass ? lp : type == filterBandPass ? bp : in - v.k * bp - lp;
    }

    return in;
}
