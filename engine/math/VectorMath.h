// The transcendental functions of the voice's per-sample work, computed on whole lanes of
// voices at once, each with its error bound against the exact function (tests/engine/
// VectorMathTest.cpp sweeps every bound on every instruction set, with its maximum and RMS).
//
// Two kinds:
// - exponentials evaluated in double precision and rounded once to float, so they return the
//   float nearest the exact value except for inputs very near halfway between two floats. These
//   feed the oscillators' increments, whose errors the phases add up for as long as a note
//   sounds: with them the phases follow those of the C library's exp2 (correctly rounded in all
//   but a few inputs in 10^5), and pitch does not drift.
// - single-precision functions within a few units in the last place. These feed the filters,
//   whose errors die away instead of adding up, and the FM sine.
//
// Highway's vector math (hwy/contrib/math) gives two of them within the bounds they need: the
// precise exponential (its double-precision Exp, within one unit in the last place) and the sine
// (its Sin, within three). The others stay written out here, each with its bound: Highway 1.0.3
// has no exp2 and no tan; single-precision Exp (x ln 2) loses |x| units of the argument's rounding;
// its double-precision Exp costs a heavy group of voices 9 % more instructions as the exponential
// of every moving pitch, which closeExp2 is; and its Tanh (an Expm1 and a division) costs a voice
// alone 7 % more and lengthens the ladder's sample-to-sample chain.
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of one width of one instruction set after its lane types (lanes/Types.h), with hn naming
// Highway's namespace of that instruction set.

// 2^x for x in -200..200 as Highway's double-precision e^(x ln 2), within one unit in the last
// place of a double, and the argument's own rounding within |x ln 2| such units: relative error
// below 2e-14 before the final rounding. Beyond the range the result is held at 2^+-200 (so 0,
// and infinity or the largest float, as floats); NaN gives NaN.
VORN_LANE_INLINE F preciseExp2 (F x) noexcept
{
    const D held = min (max (toDouble (x), splatDouble (-200.0)), splatDouble (200.0));
    const D scaled = held * splatDouble (0.69314718055994530942);
    D e;
    for (int k = 0; k < doubleParts; ++k)
        e.part[k] = hn::Exp (DD(), scaled.part[k].v());
    return select (x == x, toFloat (e), x);
}

// 2^x in double, x less its nearest whole number by the series of e^(r ln 2) to degree 8,
// |r| <= 1/2: relative error below 3e-10 before the final rounding, so it rounds to the nearest
// float except within that of halfway, about one input in 100. Its errors have no bias a steadily
// moving pitch could add up in a phase (a single-precision form's would).
VORN_LANE_INLINE F closeExp2 (F x) noexcept
{
    D d = min (max (toDouble (x), splatDouble (-200.0)), splatDouble (200.0));
    const D whole = roundToWhole (d);
    const D r = d - whole;
    D p = splatDouble (1.321548679014431e-06);
    p = fma (p, r, splatDouble (1.5252733804059841e-05));
    p = fma (p, r, splatDouble (0.0001540353039338161));
    p = fma (p, r, splatDouble (0.0013333558146428443));
    p = fma (p, r, splatDouble (0.009618129107628477));
    p = fma (p, r, splatDouble (0.05550410866482158));
    p = fma (p, r, splatDouble (0.24022650695910072));
    p = fma (p, r, splatDouble (0.6931471805599453));
    p = fma (p, r, splatDouble (1.0));
    const F result = toFloat (p * powerOfTwo (whole));
    return select (x == x, result, x);
}

// x rounded to the nearest whole number (ties to even), for |x| < 2^22: the sum with 1.5 * 2^23
// keeps no fraction bits.
VORN_LANE_INLINE F roundToWholeFloat (F x) noexcept
{
    const F shift = splat (12582912.0f);
    return (x + shift) - shift;
}

// sin(x) in single precision, Highway's Sin: within three units in the last place for
// |x| <= 39000 (measured within 1.3e-7 relative for |x| <= 2 pi).
VORN_LANE_INLINE F sine (F x) noexcept
{
    return {hn::Sin (DF(), x.v())};
}

// 2^x in single precision for x in -126..126, relative error below 1.2e-7 (held at 2^+-126
// beyond, NaN gives 2^-126): x less its nearest whole number, whose power of two is set in the
// exponent bits, and the series of e^f to degree 7 for the rest, |f| <= ln(2)/2.
VORN_LANE_INLINE F fastExp2 (F x) noexcept
{
    x = min (max (x, splat (-126.0f)), splat (126.0f));
    const F whole = roundToWholeFloat (x);
    const F f = (x - whole) * splat (0.693147181f);
    F p = splat (1.0f / 5040.0f);
    p = fma (p, f, splat (1.0f / 720.0f));
    p = fma (p, f, splat (1.0f / 120.0f));
    p = fma (p, f, splat (1.0f / 24.0f));
    p = fma (p, f, splat (1.0f / 6.0f));
    p = fma (p, f, splat (0.5f));
    p = fma (p, f, splat (1.0f));
    p = fma (p, f, splat (1.0f));
    return p * floatOfBits (shiftLeft<23> (truncate (whole) + splatInt (127)));
}

// Numbers s and c in the ratio sin x : cos x, for 0 <= x <= 1.5 (the filters' warp angles, at
// most 0.45 pi; beyond 1.5 x is held there): on x <= pi/4 the series of sin and cos themselves,
// above that those of pi/2 - x swapped. s/c is tan x within 2.5e-7 relative; the filters use the
// pair to form their coefficients with one division.
VORN_LANE_INLINE void warpSinCos (F x, F& s, F& c) noexcept
{
    x = min (x, splat (1.5f)); // a NaN also takes 1.5
    const M low = x <= splat (0.785398163f);
    // pi/2 in two parts: the first less x is exact for x above pi/4.
    const F y = select (low, x, (splat (1.57079637f) - x) + splat (-4.37113883e-8f));
    const F z = y * y;
    F ps = splat (1.0f / 362880.0f);
    ps = fma (ps, z, splat (-1.0f / 5040.0f));
    ps = fma (ps, z, splat (1.0f / 120.0f));
    ps = fma (ps, z, splat (-1.0f / 6.0f));
    const F sy = fma (ps * z, y, y);
    F pc = splat (-1.0f / 3628800.0f);
    pc = fma (pc, z, splat (1.0f / 40320.0f));
    pc = fma (pc, z, splat (-1.0f / 720.0f));
    pc = fma (pc, z, splat (1.0f / 24.0f));
    pc = fma (pc, z, splat (-0.5f));
    const F cy = fma (pc, z, splat (1.0f));
    s = select (low, sy, cy);
    c = select (low, cy, sy);
}

// tan x for 0 <= x <= 1.5 from warpSinCos: within 2.5e-7 relative.
VORN_LANE_INLINE F fastTan (F x) noexcept
{
    F s, c;
    warpSinCos (x, s, c);
    return s / c;
}

// tanh x for every x, within 4e-7 relative (3e-7 RMS over -20..20; NaN gives NaN): a 13/6 odd
// rational approximation on |x| <= 7.905, where tanh reaches 1 to single precision, evaluated in a
// shallow tree so that its latency stays short.
VORN_LANE_INLINE F fastTanh (F x) noexcept
{
    const F limit = splat (7.90531110763549805f);
    const F c = select (x < -limit, -limit, select (limit < x, limit, x));
    const F x2 = c * c;
    const F x4 = x2 * x2;
    const F x8 = x4 * x4;
    const F num = c * ((fma (splat (6.37261928875436e-04f), x2, splat (4.89352455891786e-03f)) +
                        fma (splat (5.12229709037114e-08f), x2, splat (1.48572235717979e-05f)) * x4) +
                       (fma (splat (2.00018790482477e-13f), x2, splat (-8.60467152213735e-11f)) +
                        splat (-2.76076847742355e-16f) * x4) *
                           x8);
    const F den = fma (splat (2.26843463243900e-03f), x2, splat (4.89352518554385e-03f)) +
                  fma (splat (1.19825839466702e-06f), x2, splat (1.18534705686654e-04f)) * x4;
    return num / den;
}
