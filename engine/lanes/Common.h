// Helpers of the lane kernel shared by its steps: held ranges and stores that leave the lanes of
// silent voices untouched.
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of one instruction set after that set's lane types (see lanes/Kernel.h).

// x held to lo..hi (lo < hi); a NaN takes lo (max (x, lo) is x > lo ? x : lo).
VORN_LANE_INLINE F clampOrLow (F x, float lo, float hi) noexcept
{
    return min (max (x, splat (lo)), splat (hi));
}

VORN_LANE_INLINE I clampInt (I x, int lo, int hi) noexcept
{
    return min (max (x, splatInt (lo)), splatInt (hi));
}

// Stores x where keep is set; the other lanes of p keep their values.
inline void storeWhere (float* p, F x, M keep) noexcept
{
    storeF (p, select (keep, x, loadF (p)));
}

inline void storeWhere (std::int32_t* p, I x, M keep) noexcept
{
    storeI (p, select (keep, x, loadI (p)));
}

inline void storeWhere (std::uint32_t* p, I x, M keep) noexcept
{
    storeWhere (reinterpret_cast<std::int32_t*> (p), x, keep);
}

inline void storeWhere (double* p, D x, MD keep) noexcept
{
    storeD (p, select (keep, x, loadD (p)));
}

inline I loadU (const std::uint32_t* p) noexcept
{
    return loadI (reinterpret_cast<const std::int32_t*> (p));
}

// The signal a ring modulator input code names, from the scratch of a group's steps or of a voice
// alone's: oscillator 1's sine, oscillator 2, oscillator 3 or the held noise.
template <typename Scratch>
auto ringInputOf (const Scratch& c, int code) noexcept -> decltype (&c.fmSine[0])
{
    switch (code)
    {
    case ringInputOsc1Sine:
        return c.fmSine;
    case ringInputOsc2:
        return c.oscOut[1];
    case ringInputOsc3:
        return c.oscOut[2];
    default:
        return c.heldNoise;
    }
}
