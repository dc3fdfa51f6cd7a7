#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    #include <emmintrin.h>
    #define VORN_VOICE_SSE2 1
#else
    #define VORN_VOICE_SSE2 0
#endif

// Four single-precision lanes for the voice's per-chunk arithmetic, with SSE2 where the target
// has it and plain scalar code elsewhere. Every operation is the IEEE operation of its scalar
// counterpart lane by lane, so a formula written once for `float` and for `Float4` (see
// VoiceMath.h) gives the same bits either way. The selection helpers follow the C conditional
// expressions they stand for, NaN included: vmin (a, b) is a < b ? a : b, vmax (a, b) is
// a > b ? a : b, and vselect (m, a, b) is m ? a : b.

namespace Vorn
{

inline float vmin (float a, float b) noexcept { return a < b ? a : b; }
inline float vmax (float a, float b) noexcept { return a > b ? a : b; }
inline float vselect (bool m, float a, float b) noexcept { return m ? a : b; }

// The unbiased binary exponent of x (its exponent field minus 127), as a float.
inline float exponentOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return static_cast<float> (static_cast<int> ((bits >> 23) & 0xffu) - 127);
}

// 2^n for a float holding a whole number n in -126..127 (the exponent bits set directly).
inline float powerOfTwo (float whole) noexcept
{
    const std::int32_t bits = (static_cast<std::int32_t> (whole) + 127) * (1 << 23);
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return scale;
}

#if VORN_VOICE_SSE2

struct Float4
{
    __m128 v;

    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    // { p[0], p[1], p[0], p[1] }, and the first two lanes written to p[0], p[1].
    static Float4 loadPair (const float* p) noexcept { return { _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (p))) }; }
    void storePair (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

    // a0 b0 a1 b1 to p[0..3] and a2 b2 a3 b3 to p[4..7].
    static void interleave (Float4 a, Float4 b, float* p) noexcept
    {
        _mm_storeu_ps (p, _mm_unpacklo_ps (a.v, b.v));
        _mm_storeu_ps (p + 4, _mm_unpackhi_ps (a.v, b.v));
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
};

// Lane masks: all ones where the comparison holds.
struct Mask4
{
    __m128 m;
};

inline Mask4 operator< (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline Float4 vmin (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline Float4 vmax (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline Float4 vselect (Mask4 m, Float4 a, Float4 b) noexcept
{
    return { _mm_or_ps (_mm_and_ps (m.m, a.v), _mm_andnot_ps (m.m, b.v)) };
}

// The unbiased binary exponent of each lane (its exponent field minus 127), as a float.
inline Float4 exponentOf (Float4 x) noexcept
{
    const __m128i field = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (x.v), 23), _mm_set1_epi32 (0xff));
    return { _mm_cvtepi32_ps (_mm_sub_epi32 (field, _mm_set1_epi32 (127))) };
}

inline Float4 powerOfTwo (Float4 whole) noexcept
{
    const __m128i n = _mm_add_epi32 (_mm_cvttps_epi32 (whole.v), _mm_set1_epi32 (127));
    return { _mm_castsi128_ps (_mm_slli_epi32 (n, 23)) };
}

#else

struct Float4
{
    float v[4];

    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    static Float4 loadPair (const float* p) noexcept { return { { p[0], p[1], p[0], p[1] } }; }
    void storePair (float* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }

    static void interleave (Float4 a, Float4 b, float* p) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            p[2 * i] = a.v[i];
            p[2 * i + 1] = b.v[i];
        }
    }

    template <typename Op>
    static Float4 map (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return map (a, b, [] (float x, float y) { return x / y; }); }
};

struct Mask4
{
    bool m[4];
};

inline Mask4 operator< (Float4 a, Float4 b) noexcept
{
    return { { a.v[0] < b.v[0], a.v[1] < b.v[1], a.v[2] < b.v[2], a.v[3] < b.v[3] } };
}

inline Mask4 operator<= (Float4 a, Float4 b) noexcept
{
    return { { a.v[0] <= b.v[0], a.v[1] <= b.v[1], a.v[2] <= b.v[2], a.v[3] <= b.v[3] } };
}

inline Float4 vmin (Float4 a, Float4 b) noexcept { return Float4::map (a, b, [] (float x, float y) { return vmin (x, y); }); }
inline Float4 vmax (Float4 a, Float4 b) noexcept { return Float4::map (a, b, [] (float x, float y) { return vmax (x, y); }); }

inline Float4 vselect (Mask4 m, Float4 a, Float4 b) noexcept
{
    return { { m.m[0] ? a.v[0] : b.v[0], m.m[1] ? a.v[1] : b.v[1], m.m[2] ? a.v[2] : b.v[2], m.m[3] ? a.v[3] : b.v[3] } };
}

inline Float4 exponentOf (Float4 x) noexcept
{
    return { { exponentOf (x.v[0]), exponentOf (x.v[1]), exponentOf (x.v[2]), exponentOf (x.v[3]) } };
}

inline Float4 powerOfTwo (Float4 whole) noexcept
{
    return { { powerOfTwo (whole.v[0]), powerOfTwo (whole.v[1]), powerOfTwo (whole.v[2]), powerOfTwo (whole.v[3]) } };
}

#endif

// A constant in the lane type V: the float itself, or broadcast to four lanes.
template <typename V>
inline V splat (float x) noexcept;

template <>
inline float splat<float> (float x) noexcept
{
    return x;
}

template <>
inline Float4 splat<Float4> (float x) noexcept
{
    return Float4::broadcast (x);
}

} // namespace Vorn
