// The filters of a group of voices, one lane per voice: the ladder low pass and the two
// state-variable stages of voice/Filters.h, computed from the warp angle's sine and cosine
// (warpSinCos), and with the ladder's loop regrouped so that only its feedback sum and
// saturation wait on the sample before (see ladderStep). The same filters as the plain render's
// up to the rounding of the fast functions and the regrouping: the output differs by parts in
// 10^7 of its level.
//
// This file is a kernel fragment (see lanes/Kernel.h).

struct FilterLanes
{
    F ladder[4]; // the ladder's stage memories, less what the last sample's saturation adds to them
    F saturated; // the ladder's saturated input t of the last sample (see ladderStep)
    F ic1[2];    // the state-variable stages' integrator memories
    F ic2[2];
};

// Lanes whose memories are not all zero.
VORN_LANE_INLINE M filterAwake (const FilterLanes& f) noexcept
{
    const F zero = splat (0.0f);
    M awake = f.saturated != zero;
    for (int j = 0; j < 4; ++j)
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
    l.drive = q4 * q * r * splat (1.0f / 6.0f);
    l.feedbackDrive = splat (k) * l.oneMinusG * l.drive;
    return l;
}

// What a sample's saturated input t adds to each of the ladder's memories: 12 G^(j+1) t for
// stage j, whose output holds 6 G^(j+1) t of it and whose new memory twice that. From the gain G
// alone, as ladderCoefficients forms its powers, so that the shares of a sample come out the same
// whether the gain is carried in a register or stored with the voice.
struct LadderShares
{
    F share[4];
};

VORN_LANE_INLINE LadderShares ladderShares (F G) noexcept
{
    const F twelve = splat (12.0f);
    const F G2 = G * G;
    const F G3 = G2 * G;
    return {{twelve * G, twelve * G2, twelve * G3, twelve * (G2 * G2)}};
}

// One sample through the ladder: the feedback solved without delay is k (1 - G) T for
// T = G^3 s0 + G^2 s1 + G s2 + s3, and the saturated input is t = tanh (x drive - k (1 - G) drive T),
// which enters the first stage as 6 t; each stage is y = G in + (1 - G) s with the new memory
// 2 y - s. The memories m are kept less the shares of the last t (see LadderShares; `gain` is the
// G of the sample that made t, and takes this sample's), so that each memory is m_j + share_j t,
// and T is the part of the memories without t plus a multiple of t: only one fused multiply-add
// and the saturation wait on the sample before, while the stages run beside the next sample's
// saturation. The stages are computed without the new t, whose
// shares the memories then leave out, and the output adds its share 6 G^4 t.
VORN_LANE_INLINE F ladderStep (F (&m)[4], F& t, F& gain, F x, const LadderCoefficients& l, float outGain) noexcept
{
    const LadderShares shares = ladderShares (gain); // of the last sample's t
    const F Tm = fma (l.G, m[2], fma (l.G2, m[1], l.G3 * m[0])) + m[3];
    const F Tt = fma (l.G, shares.share[2], fma (l.G2, shares.share[1], l.G3 * shares.share[0])) + shares.share[3];
    // x drive - k (1 - G) drive (Tm + Tt t), with one operation on t.
    const F saturated = fastTanh (fma (-l.feedbackDrive * Tt, t, fma (-l.feedbackDrive, Tm, x * l.drive)));

    F full = fma (shares.share[0], t, m[0]);
    F y = l.oneMinusG * full;
    m[0] = (y + y) - full;

    for (int j = 1; j < 4; ++j)
    {
        full = fma (shares.share[j], t, m[j]);
        y = fma (l.G, y, l.oneMinusG * full);
        m[j] = (y + y) - full;
    }

    gain = l.G;
    t = saturated;
    const F G2 = l.G2;
    const F sixG4 = splat (6.0f) * (G2 * G2); // half the share of t in the last memory
    return fma (sixG4, saturated, y) * splat (outGain);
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
