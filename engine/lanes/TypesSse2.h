// Four voice lanes in SSE2 registers: the lane types that the lane kernel (lanes/Kernel.h) is
// written in. F holds four floats, I four 32-bit integers, M a mask of four float lanes, D four
// doubles (two registers), MD a mask of four double lanes.
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of one instruction set (see lanes/Sse2.cpp), after <emmintrin.h>. Every operation is the IEEE
// operation of its scalar counterpart lane by lane; min and max follow the C conditionals
// a < b ? a : b and a > b ? a : b, NaN included.

constexpr int laneWidth = 4;

struct F
{
    __m128 v;
};

struct I
{
    __m128i v;
};

struct M
{
    __m128 v;
};

struct D
{
    __m128d lo, hi; // lanes 0, 1 and lanes 2, 3
};

struct MD
{
    __m128d lo, hi;
};

// Construction, loads and stores (unaligned).
inline F splat (float x) noexcept
{
    return {_mm_set1_ps (x)};
}
inline I splatInt (int x) noexcept
{
    return {_mm_set1_epi32 (x)};
}
inline D splatDouble (double x) noexcept
{
    return {_mm_set1_pd (x), _mm_set1_pd (x)};
}
inline F loadF (const float* p) noexcept
{
    return {_mm_loadu_ps (p)};
}
inline void storeF (float* p, F x) noexcept
{
    _mm_storeu_ps (p, x.v);
}
inline I loadI (const std::int32_t* p) noexcept
{
    return {_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))};
}
inline void storeI (std::int32_t* p, I x) noexcept
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), x.v);
}
inline D loadD (const double* p) noexcept
{
    return {_mm_loadu_pd (p), _mm_loadu_pd (p + 2)};
}
inline void storeD (double* p, D x) noexcept
{
    _mm_storeu_pd (p, x.lo);
    _mm_storeu_pd (p + 2, x.hi);
}

// Masks.
inline M operator& (M a, M b) noexcept
{
    return {_mm_and_ps (a.v, b.v)};
}
inline M operator| (M a, M b) noexcept
{
    return {_mm_or_ps (a.v, b.v)};
}
inline M andNot (M a, M b) noexcept
{
    return {_mm_andnot_ps (b.v, a.v)};
} // a and not b
inline int maskBits (M m) noexcept
{
    return _mm_movemask_ps (m.v);
}
inline M maskOfBits (int bits) noexcept
{
    const __m128i bit = _mm_setr_epi32 (1, 2, 4, 8);
    return {_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_set1_epi32 (bits), bit), bit))};
}

// Float arithmetic.
inline F operator+ (F a, F b) noexcept
{
    return {_mm_add_ps (a.v, b.v)};
}
inline F operator- (F a, F b) noexcept
{
    return {_mm_sub_ps (a.v, b.v)};
}
inline F operator* (F a, F b) noexcept
{
    return {_mm_mul_ps (a.v, b.v)};
}
inline F operator/ (F a, F b) noexcept
{
    return {_mm_div_ps (a.v, b.v)};
}
inline F operator- (F a) noexcept
{
    return {_mm_xor_ps (a.v, _mm_set1_ps (-0.0f))};
}
inline F abs (F a) noexcept
{
    return {_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)};
}
inline F fma (F a, F b, F c) noexcept
{
    return a * b + c;
} // rounded twice: no fused form in SSE2
inline F min (F a, F b) noexcept
{
    return {_mm_min_ps (a.v, b.v)};
}
inline F max (F a, F b) noexcept
{
    return {_mm_max_ps (a.v, b.v)};
}
inline M operator<(F a, F b) noexcept
{
    return {_mm_cmplt_ps (a.v, b.v)};
}
inline M operator<= (F a, F b) noexcept
{
    return {_mm_cmple_ps (a.v, b.v)};
}
inline M operator> (F a, F b) noexcept
{
    return {_mm_cmpgt_ps (a.v, b.v)};
}
inline M operator>= (F a, F b) noexcept
{
    return {_mm_cmpge_ps (a.v, b.v)};
}
inline M operator== (F a, F b) noexcept
{
    return {_mm_cmpeq_ps (a.v, b.v)};
}
inline M operator!= (F a, F b) noexcept
{
    return {_mm_cmpneq_ps (a.v, b.v)};
}
inline F select (M m, F a, F b) noexcept
{
    return {_mm_or_ps (_mm_and_ps (m.v, a.v), _mm_andnot_ps (m.v, b.v))};
}

// Conversions and bit patterns. truncate gives INT_MIN for values outside the int range and NaN.
inline I truncate (F a) noexcept
{
    return {_mm_cvttps_epi32 (a.v)};
}
inline F toFloat (I a) noexcept
{
    return {_mm_cvtepi32_ps (a.v)};
}
inline I bitsOf (F a) noexcept
{
    return {_mm_castps_si128 (a.v)};
}
inline F floatOfBits (I a) noexcept
{
    return {_mm_castsi128_ps (a.v)};
}

// Integer arithmetic (wrapping).
inline I operator+ (I a, I b) noexcept
{
    return {_mm_add_epi32 (a.v, b.v)};
}
inline I operator- (I a, I b) noexcept
{
    return {_mm_sub_epi32 (a.v, b.v)};
}
inline I operator& (I a, I b) noexcept
{
    return {_mm_and_si128 (a.v, b.v)};
}
inline I operator^ (I a, I b) noexcept
{
    return {_mm_xor_si128 (a.v, b.v)};
}
inline I shiftLeft (I a, int n) noexcept
{
    return {_mm_slli_epi32 (a.v, n)};
}
inline I shiftRightLogical (I a, int n) noexcept
{
    return {_mm_srli_epi32 (a.v, n)};
}
inline M operator== (I a, I b) noexcept
{
    return {_mm_castsi128_ps (_mm_cmpeq_epi32 (a.v, b.v))};
}
inline M operator> (I a, I b) noexcept
{
    return {_mm_castsi128_ps (_mm_cmpgt_epi32 (a.v, b.v))};
}
inline M operator<(I a, I b) noexcept
{
    return {_mm_castsi128_ps (_mm_cmplt_epi32 (a.v, b.v))};
}
inline I select (M m, I a, I b) noexcept
{
    const __m128i k = _mm_castps_si128 (m.v);
    return {_mm_or_si128 (_mm_and_si128 (k, a.v), _mm_andnot_si128 (k, b.v))};
}

// The low 32 bits of the products (SSE2 multiplies only the even lanes, so twice).
inline I mulLow (I a, I b) noexcept
{
    const __m128i even = _mm_mul_epu32 (a.v, b.v);
    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a.v, 32), _mm_srli_epi64 (b.v, 32));
    return {_mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                                _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)))};
}
inline I min (I a, I b) noexcept
{
    return select (a < b, a, b);
}
inline I max (I a, I b) noexcept
{
    return select (a > b, a, b);
}

// Doubles: exact widening, and narrowing rounded to nearest.
inline D toDouble (F a) noexcept
{
    return {_mm_cvtps_pd (a.v), _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v))};
}
inline F toFloat (D a) noexcept
{
    return {_mm_movelh_ps (_mm_cvtpd_ps (a.lo), _mm_cvtpd_ps (a.hi))};
}
inline D operator+ (D a, D b) noexcept
{
    return {_mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi)};
}
inline D operator- (D a, D b) noexcept
{
    return {_mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi)};
}
inline D operator* (D a, D b) noexcept
{
    return {_mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi)};
}
inline D fma (D a, D b, D c) noexcept
{
    return a * b + c;
}
inline D min (D a, D b) noexcept
{
    return {_mm_min_pd (a.lo, b.lo), _mm_min_pd (a.hi, b.hi)};
}
inline D max (D a, D b) noexcept
{
    return {_mm_max_pd (a.lo, b.lo), _mm_max_pd (a.hi, b.hi)};
}
inline MD operator>= (D a, D b) noexcept
{
    return {_mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi)};
}
// The float mask of the same lanes as a double mask.
inline M narrow (MD m) noexcept
{
    return {_mm_shuffle_ps (_mm_castpd_ps (m.lo), _mm_castpd_ps (m.hi), _MM_SHUFFLE (2, 0, 2, 0))};
}
// The double mask of the same lanes as a float mask.
inline MD widen (M m) noexcept
{
    return {_mm_castps_pd (_mm_unpacklo_ps (m.v, m.v)), _mm_castps_pd (_mm_unpackhi_ps (m.v, m.v))};
}
inline D select (MD m, D a, D b) noexcept
{
    return {_mm_or_pd (_mm_and_pd (m.lo, a.lo), _mm_andnot_pd (m.lo, b.lo)),
            _mm_or_pd (_mm_and_pd (m.hi, a.hi), _mm_andnot_pd (m.hi, b.hi))};
}

// x rounded to the nearest whole number (ties to even), for |x| < 2^51: the sum with 1.5 * 2^52
// keeps no fraction bits, and its low mantissa bits hold the whole number.
constexpr double roundingShift = 6755399441055744.0;
inline D roundToWhole (D x) noexcept
{
    const __m128d shift = _mm_set1_pd (roundingShift);
    return {_mm_sub_pd (_mm_add_pd (x.lo, shift), shift), _mm_sub_pd (_mm_add_pd (x.hi, shift), shift)};
}

// 2^n for doubles holding whole numbers n in -1022..1023: the exponent field set directly.
inline D powerOfTwo (D n) noexcept
{
    const __m128d shift = _mm_set1_pd (roundingShift);
    const __m128i bias = _mm_set1_epi64x (0x4338000000000000LL - 1023);
    auto one = [&] (__m128d x)
    { return _mm_castsi128_pd (_mm_slli_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (_mm_add_pd (x, shift)), bias), 52)); };
    return {one (n.lo), one (n.hi)};
}

// Table reads, lane by lane: single floats, and neighbour pairs fetched two floats at a time.
// Lane l reads base[index_l].
inline F gather (const float* base, I index) noexcept
{
    alignas (16) std::int32_t at[4];
    storeI (at, index);
    return {_mm_setr_ps (base[at[0]], base[at[1]], base[at[2]], base[at[3]])};
}

// The neighbour pairs p[l][0], p[l][1] of the four lanes into a and b.
inline void splitPairs (const float* const (&p)[4], F& a, F& b) noexcept
{
    auto pair = [] (const float* x, const float* y)
    {
        return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (x)),
                             reinterpret_cast<const __m64*> (y));
    };
    const __m128 q0 = pair (p[0], p[1]); // a0 b0 a1 b1
    const __m128 q1 = pair (p[2], p[3]);
    a = {_mm_shuffle_ps (q0, q1, _MM_SHUFFLE (2, 0, 2, 0))};
    b = {_mm_shuffle_ps (q0, q1, _MM_SHUFFLE (3, 1, 3, 1))};
}

// Lane l reads the neighbours p[0] into a and p[1] into b, with p = rows[row_l] + offset_l.
inline void gatherPairs (const float* const* rows, I row, I offset, F& a, F& b) noexcept
{
    alignas (16) std::int32_t r[4], o[4];
    storeI (r, row);
    storeI (o, offset);
    const float* p[4];
    for (int l = 0; l < 4; ++l)
        p[l] = rows[r[l]] + o[l];
    splitPairs (p, a, b);
}

// Lane l reads p[0], p[1] into a0, b0 and q[0], q[1] into a1, b1, with p = rows[row_l] + offset_l
// and q = rows[row_l + 1] + offset_l: the same place in two neighbouring frames.
inline void gatherFramePairs (const float* const* rows, I row, I offset, F& a0, F& b0, F& a1, F& b1) noexcept
{
    alignas (32) std::int32_t r[laneWidth], o[laneWidth];
    storeI (r, row);
    storeI (o, offset);
    const float* p[laneWidth];
    const float* q[laneWidth];
    for (int l = 0; l < laneWidth; ++l)
    {
        const float* const* frame = rows + r[l];
        p[l] = frame[0] + o[l];
        q[l] = frame[1] + o[l];
    }
    splitPairs (p, a0, b0);
    splitPairs (q, a1, b1);
}

// The pairs at base0 + offset_l into a0, b0 and at base1 + offset_l into a1, b1: the same place in
// two tables.
inline void gatherPairs2 (const float* base0, const float* base1, I offset, F& a0, F& b0, F& a1, F& b1) noexcept
{
    alignas (32) std::int32_t o[laneWidth];
    storeI (o, offset);
    const float* p[laneWidth];
    const float* q[laneWidth];
    for (int l = 0; l < laneWidth; ++l)
    {
        p[l] = base0 + o[l];
        q[l] = base1 + o[l];
    }
    splitPairs (p, a0, b0);
    splitPairs (q, a1, b1);
}

// The same with p = base + offset_l.
inline void gatherPairs (const float* base, I offset, F& a, F& b) noexcept
{
    alignas (16) std::int32_t o[4];
    storeI (o, offset);
    const float* p[4];
    for (int l = 0; l < 4; ++l)
        p[l] = base + o[l];
    splitPairs (p, a, b);
}

// Small tables indexed per lane: lookup24 for 24 integers (index 0..23), lookup16 for 16 floats.
inline I lookup24 (const std::int32_t* table, I index) noexcept
{
    alignas (16) std::int32_t at[4];
    storeI (at, index);
    return {_mm_setr_epi32 (table[at[0]], table[at[1]], table[at[2]], table[at[3]])};
}

inline F lookup16 (const float* table, I index) noexcept
{
    return gather (table, index);
}

// The lanes of x, lane 0 first.
inline void lanesOf (F x, float* out) noexcept
{
    _mm_storeu_ps (out, x.v);
}

// The four rows of four floats at rows (16-byte aligned) as four columns.
inline void columnsOf (const float* rows, F (&column)[4]) noexcept
{
    __m128 r0 = _mm_load_ps (rows), r1 = _mm_load_ps (rows + 4), r2 = _mm_load_ps (rows + 8),
           r3 = _mm_load_ps (rows + 12);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    column[0] = {r0};
    column[1] = {r1};
    column[2] = {r2};
    column[3] = {r3};
}
