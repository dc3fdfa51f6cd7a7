// Voice lanes in AVX2 registers, with fused multiply-adds: the lane types that the lane kernel
// (lanes/Kernel.h) is written in. With VORN_LANE_WIDTH 8, F holds eight floats in one register and
// D eight doubles in two; with VORN_LANE_WIDTH 4, F holds four floats and D four doubles in one
// register each. I holds 32-bit integers, M and MD are masks of float and double lanes.
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of one width, within the region compiled for AVX2 and FMA (see lanes/Avx2.cpp), after
// <immintrin.h>. Every operation is the IEEE operation of its scalar counterpart lane by lane,
// except fma, which rounds once; min and max follow the C conditionals a < b ? a : b and
// a > b ? a : b, NaN included.

#if VORN_LANE_WIDTH == 8

constexpr int laneWidth = 8;

struct F
{
    __m256 v;
};

struct I
{
    __m256i v;
};

struct M
{
    __m256 v;
};

struct D
{
    __m256d lo, hi; // lanes 0..3 and 4..7
};

struct MD
{
    __m256d lo, hi;
};

inline F splat (float x) noexcept
{
    return {_mm256_set1_ps (x)};
}
inline I splatInt (int x) noexcept
{
    return {_mm256_set1_epi32 (x)};
}
inline D splatDouble (double x) noexcept
{
    return {_mm256_set1_pd (x), _mm256_set1_pd (x)};
}
inline F loadF (const float* p) noexcept
{
    return {_mm256_loadu_ps (p)};
}
inline void storeF (float* p, F x) noexcept
{
    _mm256_storeu_ps (p, x.v);
}
inline I loadI (const std::int32_t* p) noexcept
{
    return {_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p))};
}
inline void storeI (std::int32_t* p, I x) noexcept
{
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), x.v);
}
inline D loadD (const double* p) noexcept
{
    return {_mm256_loadu_pd (p), _mm256_loadu_pd (p + 4)};
}
inline void storeD (double* p, D x) noexcept
{
    _mm256_storeu_pd (p, x.lo);
    _mm256_storeu_pd (p + 4, x.hi);
}

inline M operator& (M a, M b) noexcept
{
    return {_mm256_and_ps (a.v, b.v)};
}
inline M operator| (M a, M b) noexcept
{
    return {_mm256_or_ps (a.v, b.v)};
}
inline M andNot (M a, M b) noexcept
{
    return {_mm256_andnot_ps (b.v, a.v)};
}
inline int maskBits (M m) noexcept
{
    return _mm256_movemask_ps (m.v);
}
inline M maskOfBits (int bits) noexcept
{
    const __m256i bit = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    return {_mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (bits), bit), bit))};
}

inline F operator+ (F a, F b) noexcept
{
    return {_mm256_add_ps (a.v, b.v)};
}
inline F operator- (F a, F b) noexcept
{
    return {_mm256_sub_ps (a.v, b.v)};
}
inline F operator* (F a, F b) noexcept
{
    return {_mm256_mul_ps (a.v, b.v)};
}
inline F operator/ (F a, F b) noexcept
{
    return {_mm256_div_ps (a.v, b.v)};
}
inline F operator- (F a) noexcept
{
    return {_mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f))};
}
inline F abs (F a) noexcept
{
    return {_mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v)};
}
inline F fma (F a, F b, F c) noexcept
{
    return {_mm256_fmadd_ps (a.v, b.v, c.v)};
}
inline F min (F a, F b) noexcept
{
    return {_mm256_min_ps (a.v, b.v)};
}
inline F max (F a, F b) noexcept
{
    return {_mm256_max_ps (a.v, b.v)};
}
inline M operator<(F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ)};
}
inline M operator<= (F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ)};
}
inline M operator> (F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ)};
}
inline M operator>= (F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ)};
}
inline M operator== (F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ)};
}
inline M operator!= (F a, F b) noexcept
{
    return {_mm256_cmp_ps (a.v, b.v, _CMP_NEQ_UQ)};
}
inline F select (M m, F a, F b) noexcept
{
    return {_mm256_blendv_ps (b.v, a.v, m.v)};
}

inline I truncate (F a) noexcept
{
    return {_mm256_cvttps_epi32 (a.v)};
}
inline F toFloat (I a) noexcept
{
    return {_mm256_cvtepi32_ps (a.v)};
}
inline I bitsOf (F a) noexcept
{
    return {_mm256_castps_si256 (a.v)};
}
inline F floatOfBits (I a) noexcept
{
    return {_mm256_castsi256_ps (a.v)};
}

inline I operator+ (I a, I b) noexcept
{
    return {_mm256_add_epi32 (a.v, b.v)};
}
inline I operator- (I a, I b) noexcept
{
    return {_mm256_sub_epi32 (a.v, b.v)};
}
inline I operator& (I a, I b) noexcept
{
    return {_mm256_and_si256 (a.v, b.v)};
}
inline I operator^ (I a, I b) noexcept
{
    return {_mm256_xor_si256 (a.v, b.v)};
}
inline I shiftLeft (I a, int n) noexcept
{
    return {_mm256_slli_epi32 (a.v, n)};
}
inline I shiftRightLogical (I a, int n) noexcept
{
    return {_mm256_srli_epi32 (a.v, n)};
}
inline M operator== (I a, I b) noexcept
{
    return {_mm256_castsi256_ps (_mm256_cmpeq_epi32 (a.v, b.v))};
}
inline M operator> (I a, I b) noexcept
{
    return {_mm256_castsi256_ps (_mm256_cmpgt_epi32 (a.v, b.v))};
}
inline M operator<(I a, I b) noexcept
{
    return {_mm256_castsi256_ps (_mm256_cmpgt_epi32 (b.v, a.v))};
}
inline I select (M m, I a, I b) noexcept
{
    return {_mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (b.v), _mm256_castsi256_ps (a.v), m.v))};
}
inline I mulLow (I a, I b) noexcept
{
    return {_mm256_mullo_epi32 (a.v, b.v)};
}
inline I min (I a, I b) noexcept
{
    return {_mm256_min_epi32 (a.v, b.v)};
}
inline I max (I a, I b) noexcept
{
    return {_mm256_max_epi32 (a.v, b.v)};
}

inline D toDouble (F a) noexcept
{
    return {_mm256_cvtps_pd (_mm256_castps256_ps128 (a.v)), _mm256_cvtps_pd (_mm256_extractf128_ps (a.v, 1))};
}
inline F toFloat (D a) noexcept
{
    return {_mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (a.lo)), _mm256_cvtpd_ps (a.hi), 1)};
}
inline D operator+ (D a, D b) noexcept
{
    return {_mm256_add_pd (a.lo, b.lo), _mm256_add_pd (a.hi, b.hi)};
}
inline D operator- (D a, D b) noexcept
{
    return {_mm256_sub_pd (a.lo, b.lo), _mm256_sub_pd (a.hi, b.hi)};
}
inline D operator* (D a, D b) noexcept
{
    return {_mm256_mul_pd (a.lo, b.lo), _mm256_mul_pd (a.hi, b.hi)};
}
inline D fma (D a, D b, D c) noexcept
{
    return {_mm256_fmadd_pd (a.lo, b.lo, c.lo), _mm256_fmadd_pd (a.hi, b.hi, c.hi)};
}
inline D min (D a, D b) noexcept
{
    return {_mm256_min_pd (a.lo, b.lo), _mm256_min_pd (a.hi, b.hi)};
}
inline D max (D a, D b) noexcept
{
    return {_mm256_max_pd (a.lo, b.lo), _mm256_max_pd (a.hi, b.hi)};
}
inline MD operator>= (D a, D b) noexcept
{
    return {_mm256_cmp_pd (a.lo, b.lo, _CMP_GE_OQ), _mm256_cmp_pd (a.hi, b.hi, _CMP_GE_OQ)};
}
// The float mask of the same lanes as a double mask: the low half of each double lane.
inline M narrow (MD m) noexcept
{
    const __m256i evens = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    const __m128 lo = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_castpd_ps (m.lo), evens));
    const __m128 hi = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_castpd_ps (m.hi), evens));
    return {_mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1)};
}
// The double mask of the same lanes as a float mask.
inline MD widen (M m) noexcept
{
    const __m256i k = _mm256_castps_si256 (m.v);
    return {_mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (k))),
            _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (k, 1)))};
}
inline D select (MD m, D a, D b) noexcept
{
    return {_mm256_blendv_pd (b.lo, a.lo, m.lo), _mm256_blendv_pd (b.hi, a.hi, m.hi)};
}

// The four-double building blocks, shared with the narrow width below.
constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
inline __m256d roundToWhole4 (__m256d x) noexcept
{
    const __m256d shift = _mm256_set1_pd (roundingShift);
    return _mm256_sub_pd (_mm256_add_pd (x, shift), shift);
}
inline __m256d powerOfTwo4 (__m256d n) noexcept
{
    const __m256i bits = _mm256_castpd_si256 (_mm256_add_pd (n, _mm256_set1_pd (roundingShift)));
    return _mm256_castsi256_pd (
        _mm256_slli_epi64 (_mm256_sub_epi64 (bits, _mm256_set1_epi64x (0x4338000000000000LL - 1023)), 52));
}

inline D roundToWhole (D x) noexcept
{
    return {roundToWhole4 (x.lo), roundToWhole4 (x.hi)};
}
inline D powerOfTwo (D n) noexcept
{
    return {powerOfTwo4 (n.lo), powerOfTwo4 (n.hi)};
}

// Table reads, lane by lane: single floats, and neighbour pairs fetched two floats at a time,
// which costs far less than the gather instructions. Lane l reads base[index_l].
inline F gather (const float* base, I index) noexcept
{
    alignas (32) std::int32_t at[8];
    storeI (at, index);
    return {_mm256_setr_ps (base[at[0]], base[at[1]], base[at[2]], base[at[3]], base[at[4]], base[at[5]], base[at[6]],
                            base[at[7]])};
}

// The neighbour pairs p[l][0], p[l][1] of the eight lanes into a and b.
inline void splitPairs (const float* const (&p)[8], F& a, F& b) noexcept
{
    auto pair = [] (const float* x, const float* y)
    {
        return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (x)),
                             reinterpret_cast<const __m64*> (y));
    };
    // a0 b0 a1 b1 | a4 b4 a5 b5 and a2 b2 a3 b3 | a6 b6 a7 b7
    const __m256 lo = _mm256_insertf128_ps (_mm256_castps128_ps256 (pair (p[0], p[1])), pair (p[4], p[5]), 1);
    const __m256 hi = _mm256_insertf128_ps (_mm256_castps128_ps256 (pair (p[2], p[3])), pair (p[6], p[7]), 1);
    a = {_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0))};
    b = {_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1))};
}

// The eight 32-bit numbers of an I, read out of the register (no trip through memory).
struct Offsets
{
    std::int32_t o[8];
};

inline Offsets offsetsOf (I x) noexcept
{
    const __m128i lo = _mm256_castsi256_si128 (x.v);
    const __m128i hi = _mm256_extracti128_si256 (x.v, 1);
    return {{_mm_cvtsi128_si32 (lo), _mm_extract_epi32 (lo, 1), _mm_extract_epi32 (lo, 2), _mm_extract_epi32 (lo, 3),
             _mm_cvtsi128_si32 (hi), _mm_extract_epi32 (hi, 1), _mm_extract_epi32 (hi, 2), _mm_extract_epi32 (hi, 3)}};
}

// The neighbour pairs base[o_l], base[o_l + 1] of the eight lanes into a and b.
inline void pairsAt (const float* base, const Offsets& at, F& a, F& b) noexcept
{
    auto pair = [base] (std::int32_t x, std::int32_t y)
    {
        const __m128 low = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (base + x)));
        return _mm_loadh_pi (low, reinterpret_cast<const __m64*> (base + y));
    };
    const auto& o = at.o;
    // a0 b0 a1 b1 | a4 b4 a5 b5 and a2 b2 a3 b3 | a6 b6 a7 b7
    const __m256 lo = _mm256_insertf128_ps (_mm256_castps128_ps256 (pair (o[0], o[1])), pair (o[4], o[5]), 1);
    const __m256 hi = _mm256_insertf128_ps (_mm256_castps128_ps256 (pair (o[2], o[3])), pair (o[6], o[7]), 1);
    a = {_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0))};
    b = {_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1))};
}

// Lane l reads the neighbours p[0] into a and p[1] into b, with p = rows[row_l] + offset_l.
inline void gatherPairs (const float* const* rows, I row, I offset, F& a, F& b) noexcept
{
    alignas (32) std::int32_t r[8], o[8];
    storeI (r, row);
    storeI (o, offset);
    const float* p[8];
    for (int l = 0; l < 8; ++l)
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
// two tables, whose offsets are never negative (they are taken unsigned, which addresses with them
// as they are). Each offset serves both tables at once, so that few are held at a time.
inline void gatherPairs2 (const float* base0, const float* base1, I offset, F& a0, F& b0, F& a1, F& b1) noexcept
{
    const __m128i lo = _mm256_castsi256_si128 (offset.v);
    const __m128i hi = _mm256_extracti128_si256 (offset.v, 1);
    auto pair = [] (const float* base, std::uint32_t x, std::uint32_t y)
    {
        const __m128 low = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (base + x)));
        return _mm_loadh_pi (low, reinterpret_cast<const __m64*> (base + y));
    };
    __m128 p[4], q[4]; // lanes 0 1, 2 3, 4 5, 6 7 of each table
    auto lanes = [&] (int k, std::uint32_t x, std::uint32_t y)
    {
        p[k] = pair (base0, x, y);
        q[k] = pair (base1, x, y);
    };
    lanes (0, (std::uint32_t)_mm_cvtsi128_si32 (lo), (std::uint32_t)_mm_extract_epi32 (lo, 1));
    lanes (1, (std::uint32_t)_mm_extract_epi32 (lo, 2), (std::uint32_t)_mm_extract_epi32 (lo, 3));
    lanes (2, (std::uint32_t)_mm_cvtsi128_si32 (hi), (std::uint32_t)_mm_extract_epi32 (hi, 1));
    lanes (3, (std::uint32_t)_mm_extract_epi32 (hi, 2), (std::uint32_t)_mm_extract_epi32 (hi, 3));
    auto split = [] (const __m128 (&r)[4], F& a, F& b)
    {
        const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (r[0]), r[2], 1);
        const __m256 y = _mm256_insertf128_ps (_mm256_castps128_ps256 (r[1]), r[3], 1);
        a = {_mm256_shuffle_ps (x, y, _MM_SHUFFLE (2, 0, 2, 0))};
        b = {_mm256_shuffle_ps (x, y, _MM_SHUFFLE (3, 1, 3, 1))};
    };
    split (p, a0, b0);
    split (q, a1, b1);
}

// The same with p = base + offset_l.
inline void gatherPairs (const float* base, I offset, F& a, F& b) noexcept
{
    pairsAt (base, offsetsOf (offset), a, b);
}

// Small tables indexed per lane, from registers: lookup24 for 24 integers (index 0..23),
// lookup16 for 16 floats (index 0..15).
inline I lookup24 (const std::int32_t* table, I index) noexcept
{
    const __m256i t0 =
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table)), index.v);
    const __m256i t1 =
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table + 8)), index.v);
    const __m256i t2 =
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table + 16)), index.v);
    const __m256i above7 = _mm256_cmpgt_epi32 (index.v, _mm256_set1_epi32 (7));
    const __m256i above15 = _mm256_cmpgt_epi32 (index.v, _mm256_set1_epi32 (15));
    return {_mm256_blendv_epi8 (_mm256_blendv_epi8 (t0, t1, above7), t2, above15)};
}

inline F lookup16 (const float* table, I index) noexcept
{
    const __m256 t0 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table), index.v);
    const __m256 t1 = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table + 8), index.v);
    return {_mm256_blendv_ps (t0, t1, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (index.v, _mm256_set1_epi32 (7))))};
}

inline void lanesOf (F x, float* out) noexcept
{
    _mm256_storeu_ps (out, x.v);
}

// The eight rows of eight floats at rows (32-byte aligned) as eight columns: column l holds lane l
// of every row.
inline void columnsOf (const float* rows, F (&column)[8]) noexcept
{
    __m256 r[8];
    for (int j = 0; j < 8; ++j)
        r[j] = _mm256_load_ps (rows + 8 * j);
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    column[0] = {_mm256_permute2f128_ps (u0, u4, 0x20)};
    column[1] = {_mm256_permute2f128_ps (u1, u5, 0x20)};
    column[2] = {_mm256_permute2f128_ps (u2, u6, 0x20)};
    column[3] = {_mm256_permute2f128_ps (u3, u7, 0x20)};
    column[4] = {_mm256_permute2f128_ps (u0, u4, 0x31)};
    column[5] = {_mm256_permute2f128_ps (u1, u5, 0x31)};
    column[6] = {_mm256_permute2f128_ps (u2, u6, 0x31)};
    column[7] = {_mm256_permute2f128_ps (u3, u7, 0x31)};
}

#elif VORN_LANE_WIDTH == 4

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
    __m256d v;
};

struct MD
{
    __m256d v;
};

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
    return {_mm256_set1_pd (x)};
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
    return {_mm256_loadu_pd (p)};
}
inline void storeD (double* p, D x) noexcept
{
    _mm256_storeu_pd (p, x.v);
}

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
}
inline int maskBits (M m) noexcept
{
    return _mm_movemask_ps (m.v);
}
inline M maskOfBits (int bits) noexcept
{
    const __m128i bit = _mm_setr_epi32 (1, 2, 4, 8);
    return {_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_set1_epi32 (bits), bit), bit))};
}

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
    return {_mm_fmadd_ps (a.v, b.v, c.v)};
}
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
    return {_mm_blendv_ps (b.v, a.v, m.v)};
}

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
    return {_mm_castps_si128 (_mm_blendv_ps (_mm_castsi128_ps (b.v), _mm_castsi128_ps (a.v), m.v))};
}
inline I mulLow (I a, I b) noexcept
{
    return {_mm_mullo_epi32 (a.v, b.v)};
}
inline I min (I a, I b) noexcept
{
    return {_mm_min_epi32 (a.v, b.v)};
}
inline I max (I a, I b) noexcept
{
    return {_mm_max_epi32 (a.v, b.v)};
}

inline D toDouble (F a) noexcept
{
    return {_mm256_cvtps_pd (a.v)};
}
inline F toFloat (D a) noexcept
{
    return {_mm256_cvtpd_ps (a.v)};
}
inline D operator+ (D a, D b) noexcept
{
    return {_mm256_add_pd (a.v, b.v)};
}
inline D operator- (D a, D b) noexcept
{
    return {_mm256_sub_pd (a.v, b.v)};
}
inline D operator* (D a, D b) noexcept
{
    return {_mm256_mul_pd (a.v, b.v)};
}
inline D fma (D a, D b, D c) noexcept
{
    return {_mm256_fmadd_pd (a.v, b.v, c.v)};
}
inline D min (D a, D b) noexcept
{
    return {_mm256_min_pd (a.v, b.v)};
}
inline D max (D a, D b) noexcept
{
    return {_mm256_max_pd (a.v, b.v)};
}
inline MD operator>= (D a, D b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ)};
}
// The float mask of the same lanes as a double mask: the low half of each double lane.
inline M narrow (MD m) noexcept
{
    const __m256i evens = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    return {_mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_castpd_ps (m.v), evens))};
}
// The double mask of the same lanes as a float mask.
inline MD widen (M m) noexcept
{
    return {_mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_castps_si128 (m.v)))};
}
inline D select (MD m, D a, D b) noexcept
{
    return {_mm256_blendv_pd (b.v, a.v, m.v)};
}

constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
inline D roundToWhole (D x) noexcept
{
    const __m256d shift = _mm256_set1_pd (roundingShift);
    return {_mm256_sub_pd (_mm256_add_pd (x.v, shift), shift)};
}
inline D powerOfTwo (D n) noexcept
{
    const __m256i bits = _mm256_castpd_si256 (_mm256_add_pd (n.v, _mm256_set1_pd (roundingShift)));
    return {_mm256_castsi256_pd (
        _mm256_slli_epi64 (_mm256_sub_epi64 (bits, _mm256_set1_epi64x (0x4338000000000000LL - 1023)), 52))};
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

// Small tables indexed per lane, from registers: lookup24 for 24 integers (index 0..23),
// lookup16 for 16 floats (index 0..15).
inline I lookup24 (const std::int32_t* table, I index) noexcept
{
    const __m256i at = _mm256_castsi128_si256 (index.v);
    const __m128i t0 = _mm256_castsi256_si128 (
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table)), at));
    const __m128i t1 = _mm256_castsi256_si128 (
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table + 8)), at));
    const __m128i t2 = _mm256_castsi256_si128 (
        _mm256_permutevar8x32_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (table + 16)), at));
    const __m128i above7 = _mm_cmpgt_epi32 (index.v, _mm_set1_epi32 (7));
    const __m128i above15 = _mm_cmpgt_epi32 (index.v, _mm_set1_epi32 (15));
    return {_mm_blendv_epi8 (_mm_blendv_epi8 (t0, t1, above7), t2, above15)};
}

inline F lookup16 (const float* table, I index) noexcept
{
    const __m256i at = _mm256_castsi128_si256 (index.v);
    const __m128 t0 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_loadu_ps (table), at));
    const __m128 t1 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_loadu_ps (table + 8), at));
    return {_mm_blendv_ps (t0, t1, _mm_castsi128_ps (_mm_cmpgt_epi32 (index.v, _mm_set1_epi32 (7))))};
}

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

#else
#error "VORN_LANE_WIDTH must be 8 or 4"
#endif
