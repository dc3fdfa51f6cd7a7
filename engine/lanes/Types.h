// The lane types that the lane kernel (lanes/Kernel.h) is written in, on Highway's vectors of the
// instruction set being compiled: F holds laneWidth floats, I as many 32-bit integers, M a mask
// of float lanes, D laneWidth doubles and MD a mask of double lanes. laneWidth is VORN_LANE_WIDTH:
// 1, or 4, 8 or 16 where the instruction set's vectors hold that many floats. D is one vector of
// doubles where the instruction set has vectors that wide, else two (eight floats pair with two
// vectors of four doubles in AVX2).
//
// Every operation is the IEEE operation of its scalar counterpart lane by lane (!= included, true
// for NaN), except fma, which rounds once where the instruction set has fused multiply-adds (AVX2,
// AVX-512, NEON on 64-bit ARM) and twice elsewhere, the same for every width of one instruction
// set; min and max follow the C conditionals a < b ? a : b and a > b ? a : b, NaN included;
// truncate gives some int, without undefined behaviour, for NaN and beyond the int range (the
// kernel holds what it truncates to its ranges).
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of one width of one instruction set (see lanes/Kernels.cpp), with hn naming Highway's namespace
// of that instruction set.

constexpr int laneWidth = VORN_LANE_WIDTH;

using DF = hn::FixedTag<float, laneWidth>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;

// Doubles in one vector of laneWidth, or in two of half as many.
#if VORN_LANE_WIDTH * 8 <= HWY_MAX_BYTES
#define VORN_DOUBLE_PARTS 1
#else
#define VORN_DOUBLE_PARTS 2
#endif
constexpr int doubleParts = VORN_DOUBLE_PARTS;
constexpr int partLanes = laneWidth / doubleParts;
using DD = hn::FixedTag<double, partLanes>;
using DL = hn::RebindToSigned<DD>;
using DP = hn::FixedTag<float, partLanes>; // the floats of one part
using VD = hn::Vec<DD>;

// On x86 a few operations go to the instructions themselves, where Highway 1.0.3 adds work the
// kernel does not need or lacks the form (see operator!=, truncate, twoPairs, evensAndOdds).
// Highway's min and max there are the instructions, which are the C conditionals; elsewhere they
// may take the other operand of a NaN, and the conditionals are written out.
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR
#define VORN_X86_LANES 1
#else
#define VORN_X86_LANES 0
#endif

// The lane types hold the register types of Highway's vectors and masks (__m256, float32x4_t, ...)
// rather than the vectors themselves, so that they, and every structure made of them, have no
// constructor to run: GCC compiles an implicit constructor without the instruction set's options,
// which fails where Highway's vectors have a constructor of their own (NEON), and a constructor
// run for every element of a render call's scratch arrays would cost. v() is the vector.
#if HWY_TARGET == HWY_SCALAR
// On the portable fallback a mask is held as a bool: Highway's one-lane masks are integers of all
// ones that every comparison would make and every select test, much more work than the plain
// conditionals, which the compiler makes of the same operations on a bool.
template <typename V> struct RawType
{
    using Type = V;
    static VORN_LANE_INLINE V of (V v) noexcept { return v; }
    static VORN_LANE_INLINE V back (V raw) noexcept { return raw; }
};
template <typename T> struct RawType<hn::Mask1<T>>
{
    using Type = bool;
    static VORN_LANE_INLINE bool of (hn::Mask1<T> m) noexcept { return m.bits != 0; }
    static VORN_LANE_INLINE hn::Mask1<T> back (bool raw) noexcept { return hn::Mask1<T>::FromBool (raw); }
};
template <typename V> using RawOf = typename RawType<V>::Type;
template <typename V> VORN_LANE_INLINE RawOf<V> rawOf (V v) noexcept
{
    return RawType<V>::of (v);
}
template <typename V> VORN_LANE_INLINE V vecOf (RawOf<V> raw) noexcept
{
    return RawType<V>::back (raw);
}
#else
template <typename V> using RawOf = decltype (V::raw);
template <typename V> VORN_LANE_INLINE RawOf<V> rawOf (V v) noexcept
{
    return v.raw;
}
template <typename V> VORN_LANE_INLINE V vecOf (RawOf<V> raw) noexcept
{
    return V{raw};
}
#endif

template <typename V> struct Lanes
{
    RawOf<V> raw;

    Lanes() = default;
    VORN_LANE_INLINE Lanes (V x) noexcept : raw (rawOf (x)) {}
    VORN_LANE_INLINE V v() const noexcept { return vecOf<V> (raw); }
};

using F = Lanes<VF>;
using I = Lanes<VI>;
using M = Lanes<hn::Mask<DF>>;

struct D
{
    Lanes<VD> part[doubleParts];
};

struct MD
{
    Lanes<hn::Mask<DD>> part[doubleParts];
};

// Construction, loads and stores (unaligned).
VORN_LANE_INLINE F splat (float x) noexcept
{
    return {hn::Set (DF(), x)};
}
VORN_LANE_INLINE I splatInt (int x) noexcept
{
    return {hn::Set (DI(), x)};
}
VORN_LANE_INLINE D splatDouble (double x) noexcept
{
    D d;
    for (auto& p : d.part)
        p = hn::Set (DD(), x);
    return d;
}
VORN_LANE_INLINE F loadF (const float* p) noexcept
{
    return {hn::LoadU (DF(), p)};
}
VORN_LANE_INLINE void storeF (float* p, F x) noexcept
{
    hn::StoreU (x.v(), DF(), p);
}
VORN_LANE_INLINE I loadI (const std::int32_t* p) noexcept
{
    return {hn::LoadU (DI(), p)};
}
VORN_LANE_INLINE void storeI (std::int32_t* p, I x) noexcept
{
    hn::StoreU (x.v(), DI(), p);
}
VORN_LANE_INLINE D loadD (const double* p) noexcept
{
    D d;
    for (int k = 0; k < doubleParts; ++k)
        d.part[k] = hn::LoadU (DD(), p + k * partLanes);
    return d;
}
VORN_LANE_INLINE void storeD (double* p, D x) noexcept
{
    for (int k = 0; k < doubleParts; ++k)
        hn::StoreU (x.part[k].v(), DD(), p + k * partLanes);
}

// The one value of a lane (lane 0), for code that steps one voice or one sample at a time.
VORN_LANE_INLINE float valueOf (F x) noexcept
{
    return hn::GetLane (x.v());
}
VORN_LANE_INLINE std::int32_t valueOf (I x) noexcept
{
    return hn::GetLane (x.v());
}
VORN_LANE_INLINE double valueOf (D x) noexcept
{
    return hn::GetLane (x.part[0].v());
}

// Masks.
VORN_LANE_INLINE M operator& (M a, M b) noexcept
{
    return {hn::And (a.v(), b.v())};
}
VORN_LANE_INLINE M operator| (M a, M b) noexcept
{
    return {hn::Or (a.v(), b.v())};
}
VORN_LANE_INLINE M andNot (M a, M b) noexcept // a and not b
{
    return {hn::AndNot (b.v(), a.v())};
}
VORN_LANE_INLINE bool anyTrue (M m) noexcept
{
    return !hn::AllFalse (DF(), m.v());
}
VORN_LANE_INLINE bool allTrue (M m) noexcept
{
    return hn::AllTrue (DF(), m.v());
}
VORN_LANE_INLINE M noLanes() noexcept
{
    return {hn::FirstN (DF(), 0)};
}
VORN_LANE_INLINE M allLanes() noexcept
{
    return {hn::FirstN (DF(), laneWidth)};
}
// The first n lanes.
VORN_LANE_INLINE M firstLanes (int n) noexcept
{
    return {hn::FirstN (DF(), (size_t)n)};
}
// Lane l set where bit l of bits is.
VORN_LANE_INLINE M maskOfBits (unsigned bits) noexcept
{
    std::uint8_t bytes[8]{(std::uint8_t)(bits & 0xffu), (std::uint8_t)(bits >> 8)};
    return {hn::LoadMaskBits (DF(), bytes)};
}
// The same for double lanes.
VORN_LANE_INLINE MD doubleMaskOfBits (unsigned bits) noexcept
{
    MD m;
    for (int k = 0; k < doubleParts; ++k)
    {
        const unsigned partBits = bits >> (k * partLanes);
        std::uint8_t bytes[8]{(std::uint8_t)(partBits & 0xffu)};
        m.part[k] = hn::LoadMaskBits (DD(), bytes);
    }
    return m;
}

// Float arithmetic.
VORN_LANE_INLINE F operator+ (F a, F b) noexcept
{
    return {hn::Add (a.v(), b.v())};
}
VORN_LANE_INLINE F operator- (F a, F b) noexcept
{
    return {hn::Sub (a.v(), b.v())};
}
VORN_LANE_INLINE F operator* (F a, F b) noexcept
{
    return {hn::Mul (a.v(), b.v())};
}
VORN_LANE_INLINE F operator/ (F a, F b) noexcept
{
    return {hn::Div (a.v(), b.v())};
}
VORN_LANE_INLINE F operator- (F a) noexcept
{
    return {hn::Neg (a.v())};
}
VORN_LANE_INLINE F abs (F a) noexcept
{
    return {hn::Abs (a.v())};
}
VORN_LANE_INLINE F fma (F a, F b, F c) noexcept
{
    return {hn::MulAdd (a.v(), b.v(), c.v())};
}
VORN_LANE_INLINE M operator<(F a, F b) noexcept
{
    return {hn::Lt (a.v(), b.v())};
}
VORN_LANE_INLINE M operator<= (F a, F b) noexcept
{
    return {hn::Le (a.v(), b.v())};
}
VORN_LANE_INLINE M operator> (F a, F b) noexcept
{
    return {hn::Gt (a.v(), b.v())};
}
VORN_LANE_INLINE M operator>= (F a, F b) noexcept
{
    return {hn::Ge (a.v(), b.v())};
}
VORN_LANE_INLINE M operator== (F a, F b) noexcept
{
    return {hn::Eq (a.v(), b.v())};
}
// True where either is NaN, as the C operator is (Highway's Ne is false there for some vector
// sizes and true for others). On x86 the unordered compare does it in one instruction.
VORN_LANE_INLINE M operator!= (F a, F b) noexcept
{
#if VORN_X86_LANES && HWY_TARGET <= HWY_AVX3
#if VORN_LANE_WIDTH <= 4
    return {hn::Mask<DF>{_mm_cmp_ps_mask (a.raw, b.raw, _CMP_NEQ_UQ)}};
#elif VORN_LANE_WIDTH == 8
    return {hn::Mask<DF>{_mm256_cmp_ps_mask (a.raw, b.raw, _CMP_NEQ_UQ)}};
#else
    return {hn::Mask<DF>{_mm512_cmp_ps_mask (a.raw, b.raw, _CMP_NEQ_UQ)}};
#endif
#elif VORN_X86_LANES
#if VORN_LANE_WIDTH <= 4
    return {hn::Mask<DF>{_mm_cmpneq_ps (a.raw, b.raw)}};
#else
    return {hn::Mask<DF>{_mm256_cmp_ps (a.raw, b.raw, _CMP_NEQ_UQ)}};
#endif
#else
    return {hn::Not (hn::Eq (a.v(), b.v()))};
#endif
}
VORN_LANE_INLINE F select (M m, F a, F b) noexcept
{
#if HWY_TARGET == HWY_SCALAR
    return m.raw ? a : b;
#else
    return {hn::IfThenElse (m.v(), a.v(), b.v())};
#endif
}
VORN_LANE_INLINE F min (F a, F b) noexcept
{
#if VORN_X86_LANES
    return {hn::Min (a.v(), b.v())};
#elif HWY_TARGET == HWY_SCALAR
    return a.raw.raw < b.raw.raw ? a : b;
#else
    return select (a < b, a, b);
#endif
}
VORN_LANE_INLINE F max (F a, F b) noexcept
{
#if VORN_X86_LANES
    return {hn::Max (a.v(), b.v())};
#elif HWY_TARGET == HWY_SCALAR
    return a.raw.raw > b.raw.raw ? a : b;
#else
    return select (a > b, a, b);
#endif
}

// Conversions and bit patterns. The kernel truncates only values it holds to its ranges
// afterwards, or that lie well within the int range: on x86 the instruction itself (INT_MIN beyond
// the range and for NaN) serves, without Highway's fix-up of large positive values, four
// instructions more.
VORN_LANE_INLINE I truncate (F a) noexcept
{
#if VORN_X86_LANES && VORN_LANE_WIDTH <= 4
    return {VI{_mm_cvttps_epi32 (a.raw)}};
#elif VORN_X86_LANES && VORN_LANE_WIDTH == 8
    return {VI{_mm256_cvttps_epi32 (a.raw)}};
#elif VORN_X86_LANES
    return {VI{_mm512_cvttps_epi32 (a.raw)}};
#elif HWY_TARGET == HWY_SCALAR
    // INT_MIN beyond the int range and for NaN, as the x86 instruction, where the plain conversion
    // would be undefined (and Highway's checks for infinities cost more).
    const float x = a.v().raw;
    return {VI (x > -2147483648.0f && x < 2147483648.0f ? static_cast<std::int32_t> (x) : INT32_MIN)};
#else
    return {hn::ConvertTo (DI(), a.v())};
#endif
}
VORN_LANE_INLINE F toFloat (I a) noexcept
{
    return {hn::ConvertTo (DF(), a.v())};
}
VORN_LANE_INLINE I bitsOf (F a) noexcept
{
    return {hn::BitCast (DI(), a.v())};
}
VORN_LANE_INLINE F floatOfBits (I a) noexcept
{
    return {hn::BitCast (DF(), a.v())};
}

// Integer arithmetic, wrapping.
VORN_LANE_INLINE I operator+ (I a, I b) noexcept
{
    return {hn::Add (a.v(), b.v())};
}
VORN_LANE_INLINE I operator- (I a, I b) noexcept
{
    return {hn::Sub (a.v(), b.v())};
}
VORN_LANE_INLINE I operator& (I a, I b) noexcept
{
    return {hn::And (a.v(), b.v())};
}
VORN_LANE_INLINE I operator^ (I a, I b) noexcept
{
    return {hn::Xor (a.v(), b.v())};
}
template <int bits> VORN_LANE_INLINE I shiftLeft (I a) noexcept
{
    return {hn::BitCast (DI(), hn::ShiftLeft<bits> (hn::BitCast (DU(), a.v())))};
}
template <int bits> VORN_LANE_INLINE I shiftRightLogical (I a) noexcept
{
    return {hn::BitCast (DI(), hn::ShiftRight<bits> (hn::BitCast (DU(), a.v())))};
}
// The low 32 bits of the products.
VORN_LANE_INLINE I mulLow (I a, I b) noexcept
{
    return {hn::BitCast (DI(), hn::Mul (hn::BitCast (DU(), a.v()), hn::BitCast (DU(), b.v())))};
}
VORN_LANE_INLINE M operator== (I a, I b) noexcept
{
    return {hn::RebindMask (DF(), hn::Eq (a.v(), b.v()))};
}
VORN_LANE_INLINE M operator> (I a, I b) noexcept
{
    return {hn::RebindMask (DF(), hn::Gt (a.v(), b.v()))};
}
VORN_LANE_INLINE M operator<(I a, I b) noexcept
{
    return {hn::RebindMask (DF(), hn::Lt (a.v(), b.v()))};
}
VORN_LANE_INLINE I select (M m, I a, I b) noexcept
{
#if HWY_TARGET == HWY_SCALAR
    return m.raw ? a : b;
#else
    return {hn::IfThenElse (hn::RebindMask (DI(), m.v()), a.v(), b.v())};
#endif
}
VORN_LANE_INLINE I min (I a, I b) noexcept
{
    return {hn::Min (a.v(), b.v())};
}
VORN_LANE_INLINE I max (I a, I b) noexcept
{
    return {hn::Max (a.v(), b.v())};
}

// Doubles: exact widening, and narrowing rounded to nearest.
VORN_LANE_INLINE D toDouble (F a) noexcept
{
    D d;
#if VORN_DOUBLE_PARTS == 1
    d.part[0] = hn::PromoteTo (DD(), a.v());
#else
    d.part[0] = hn::PromoteTo (DD(), hn::LowerHalf (DP(), a.v()));
    d.part[1] = hn::PromoteTo (DD(), hn::UpperHalf (DP(), a.v()));
#endif
    return d;
}
VORN_LANE_INLINE F toFloat (D a) noexcept
{
#if VORN_DOUBLE_PARTS == 1
    return {hn::DemoteTo (DF(), a.part[0].v())};
#else
    return {hn::Combine (DF(), hn::DemoteTo (DP(), a.part[1].v()), hn::DemoteTo (DP(), a.part[0].v()))};
#endif
}

// Each part of the result from the same parts of the arguments.
template <typename Op> VORN_LANE_INLINE D eachPart (D a, D b, Op op) noexcept
{
    D d;
    for (int k = 0; k < doubleParts; ++k)
        d.part[k] = op (a.part[k].v(), b.part[k].v());
    return d;
}
VORN_LANE_INLINE D operator+ (D a, D b) noexcept
{
    return eachPart (a, b, [] (VD x, VD y) { return hn::Add (x, y); });
}
VORN_LANE_INLINE D operator- (D a, D b) noexcept
{
    return eachPart (a, b, [] (VD x, VD y) { return hn::Sub (x, y); });
}
VORN_LANE_INLINE D operator* (D a, D b) noexcept
{
    return eachPart (a, b, [] (VD x, VD y) { return hn::Mul (x, y); });
}
VORN_LANE_INLINE D fma (D a, D b, D c) noexcept
{
    D d;
    for (int k = 0; k < doubleParts; ++k)
        d.part[k] = hn::MulAdd (a.part[k].v(), b.part[k].v(), c.part[k].v());
    return d;
}
VORN_LANE_INLINE MD operator>= (D a, D b) noexcept
{
    MD m;
    for (int k = 0; k < doubleParts; ++k)
        m.part[k] = hn::Ge (a.part[k].v(), b.part[k].v());
    return m;
}
VORN_LANE_INLINE D select (MD m, D a, D b) noexcept
{
    D d;
    for (int k = 0; k < doubleParts; ++k)
        d.part[k] = hn::IfThenElse (m.part[k].v(), a.part[k].v(), b.part[k].v());
    return d;
}
VORN_LANE_INLINE D min (D a, D b) noexcept
{
#if VORN_X86_LANES
    return eachPart (a, b, [] (VD x, VD y) { return hn::Min (x, y); });
#else
    return eachPart (a, b, [] (VD x, VD y) { return hn::IfThenElse (hn::Lt (x, y), x, y); });
#endif
}
VORN_LANE_INLINE D max (D a, D b) noexcept
{
#if VORN_X86_LANES
    return eachPart (a, b, [] (VD x, VD y) { return hn::Max (x, y); });
#else
    return eachPart (a, b, [] (VD x, VD y) { return hn::IfThenElse (hn::Gt (x, y), x, y); });
#endif
}
VORN_LANE_INLINE bool anyTrue (MD m) noexcept
{
    bool any = false;
    for (const auto& p : m.part)
        any = any || !hn::AllFalse (DD(), p.v());
    return any;
}
VORN_LANE_INLINE MD allDoubleLanes() noexcept
{
    MD m;
    for (auto& p : m.part)
        p = hn::FirstN (DD(), partLanes);
    return m;
}

// x rounded to the nearest whole number (ties to even) for |x| < 2^51: the sum with 1.5 * 2^52
// keeps no fraction bits.
constexpr double roundingShift = 6755399441055744.0;
VORN_LANE_INLINE D roundToWhole (D x) noexcept
{
    const D shift = splatDouble (roundingShift);
    return (x + shift) - shift;
}

// 2^n for doubles holding whole numbers n in -1022..1023: the exponent field set directly from
// the low bits that the sum with 1.5 * 2^52 leaves.
VORN_LANE_INLINE D powerOfTwo (D n) noexcept
{
    const D shifted = n + splatDouble (roundingShift);
    const auto bias = hn::Set (DL(), 0x4338000000000000LL - 1023);
    D d;
    for (int k = 0; k < doubleParts; ++k)
        d.part[k] = hn::BitCast (DD(), hn::ShiftLeft<52> (hn::Sub (hn::BitCast (DL(), shifted.part[k].v()), bias)));
    return d;
}

// Table reads, lane by lane. Offsets are taken out of their register through memory, which the
// processor forwards; neighbour pairs are fetched two floats at a time, which costs far less than
// gather instructions.
struct Offsets
{
    alignas (64) std::int32_t o[laneWidth];
};

VORN_LANE_INLINE Offsets offsetsOf (I x) noexcept
{
    Offsets at;
    hn::Store (x.v(), DI(), at.o);
    return at;
}

#if VORN_LANE_WIDTH > 1
// The neighbour pairs at p0 and p1 in one vector of four floats: p0[0] p0[1] p1[0] p1[1]. On x86
// the second pair loads straight into the upper half, one instruction less than two half loads
// and their combination.
VORN_LANE_INLINE hn::Vec<hn::FixedTag<float, 4>> twoPairs (const float* p0, const float* p1) noexcept
{
#if VORN_X86_LANES
    const __m128 low = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p0)));
    return hn::Vec<hn::FixedTag<float, 4>>{_mm_loadh_pi (low, reinterpret_cast<const __m64*> (p1))};
#else
    using D2 = hn::FixedTag<float, 2>;
    return hn::Combine (hn::FixedTag<float, 4>(), hn::LoadU (D2(), p1), hn::LoadU (D2(), p0));
#endif
}

// The even elements of each block of four floats of x, then those of y, block by block, into a;
// the odd ones into b. On x86 one shuffle each; elsewhere two interleaves each.
VORN_LANE_INLINE void evensAndOdds (VF x, VF y, F& a, F& b) noexcept
{
#if VORN_X86_LANES && VORN_LANE_WIDTH == 8
    a = {VF{_mm256_shuffle_ps (x.raw, y.raw, _MM_SHUFFLE (2, 0, 2, 0))}};
    b = {VF{_mm256_shuffle_ps (x.raw, y.raw, _MM_SHUFFLE (3, 1, 3, 1))}};
#elif VORN_X86_LANES && VORN_LANE_WIDTH == 16
    a = {VF{_mm512_shuffle_ps (x.raw, y.raw, _MM_SHUFFLE (2, 0, 2, 0))}};
    b = {VF{_mm512_shuffle_ps (x.raw, y.raw, _MM_SHUFFLE (3, 1, 3, 1))}};
#else
    // a0 a2 b0 b2 and a1 a3 b1 b3, then a0 a1 a2 a3 and b0 b1 b2 b3.
    const VF u = hn::InterleaveLower (DF(), x, y);
    const VF w = hn::InterleaveUpper (DF(), x, y);
    a = {hn::InterleaveLower (DF(), u, w)};
    b = {hn::InterleaveUpper (DF(), u, w)};
#endif
}
#endif

// The neighbour pairs at (l)[0], at (l)[1] of the lanes into a and b, at (l) being the address
// lane l reads; quads (k) is what twoPairs reads for lanes 2k and 2k + 1.
template <typename Quads> VORN_LANE_INLINE void pairsOfQuads (Quads quad, F& a, F& b) noexcept
{
#if VORN_LANE_WIDTH == 4
    const auto q0 = quad (0), q1 = quad (1);
    a = {hn::ConcatEven (DF(), q1, q0)};
    b = {hn::ConcatOdd (DF(), q1, q0)};
#elif VORN_LANE_WIDTH == 8
    // The even quads in x and the odd ones in y, so that the blocks of four floats hold lanes
    // 0..3 and 4..7.
    evensAndOdds (hn::Combine (DF(), quad (2), quad (0)), hn::Combine (DF(), quad (3), quad (1)), a, b);
#elif VORN_LANE_WIDTH == 16
    using D8 = hn::FixedTag<float, 8>;
    evensAndOdds (hn::Combine (DF(), hn::Combine (D8(), quad (6), quad (4)), hn::Combine (D8(), quad (2), quad (0))),
                  hn::Combine (DF(), hn::Combine (D8(), quad (7), quad (5)), hn::Combine (D8(), quad (3), quad (1))),
                  a, b);
#endif
}

template <typename At> VORN_LANE_INLINE void pairsAt (At at, F& a, F& b) noexcept
{
#if VORN_LANE_WIDTH == 1
    const float* p = at (0);
    a = splat (p[0]);
    b = splat (p[1]);
#else
    pairsOfQuads ([&at] (int k) { return twoPairs (at (2 * k), at (2 * k + 1)); }, a, b);
#endif
}

// The same for two addresses per lane, at0 (l) into a0, b0 and at1 (l) into a1, b1, read lane by
// lane, so that each lane's address parts serve both.
template <typename At0, typename At1>
VORN_LANE_INLINE void pairsAt2 (At0 at0, At1 at1, F& a0, F& b0, F& a1, F& b1) noexcept
{
#if VORN_LANE_WIDTH == 1
    pairsAt (at0, a0, b0);
    pairsAt (at1, a1, b1);
#else
    using V4 = hn::Vec<hn::FixedTag<float, 4>>;
    V4 q0[laneWidth / 2], q1[laneWidth / 2];
    for (int k = 0; k < laneWidth / 2; ++k)
    {
        q0[k] = twoPairs (at0 (2 * k), at0 (2 * k + 1));
        q1[k] = twoPairs (at1 (2 * k), at1 (2 * k + 1));
    }
    pairsOfQuads ([&q0] (int k) { return q0[k]; }, a0, b0);
    pairsOfQuads ([&q1] (int k) { return q1[k]; }, a1, b1);
#endif
}

// Lane l reads the neighbours p[0] into a and p[1] into b, with p = rows[row_l] + offset_l.
VORN_LANE_INLINE void gatherPairs (const float* const* rows, I row, I offset, F& a, F& b) noexcept
{
    const Offsets r = offsetsOf (row), o = offsetsOf (offset);
    pairsAt ([&] (int l) { return rows[r.o[l]] + o.o[l]; }, a, b);
}

// Lane l reads p[0], p[1] into a0, b0 and q[0], q[1] into a1, b1, with p = rows[row_l] + offset_l
// and q = rows[row_l + 1] + offset_l: the same place in two neighbouring frames.
VORN_LANE_INLINE void gatherFramePairs (const float* const* rows, I row, I offset, F& a0, F& b0, F& a1,
                                        F& b1) noexcept
{
    const Offsets r = offsetsOf (row), o = offsetsOf (offset);
    pairsAt2 ([&] (int l) { return rows[r.o[l]] + o.o[l]; }, [&] (int l) { return rows[r.o[l] + 1] + o.o[l]; }, a0,
              b0, a1, b1);
}

// The pairs at base0 + offset_l into a0, b0 and at base1 + offset_l into a1, b1: the same place in
// two tables, whose offsets are never negative (they are taken unsigned, which addresses with them
// as they are).
VORN_LANE_INLINE void gatherPairs2 (const float* base0, const float* base1, I offset, F& a0, F& b0, F& a1,
                                    F& b1) noexcept
{
    const Offsets o = offsetsOf (offset);
    pairsAt2 ([&] (int l) { return base0 + (std::uint32_t)o.o[l]; }, [&] (int l) { return base1 + (std::uint32_t)o.o[l]; },
              a0, b0, a1, b1);
}

// The same with p = base + offset_l (an offset that may be negative).
VORN_LANE_INLINE void gatherPairs (const float* base, I offset, F& a, F& b) noexcept
{
    const Offsets o = offsetsOf (offset);
    pairsAt ([&] (int l) { return base + o.o[l]; }, a, b);
}

// Small tables indexed per lane, from registers: lane l takes table[index_l], for tables of
// `size` entries padded to a whole number of vectors (index 0 .. size - 1). Each vector of the
// table is looked up with the index's low bits and taken where its high bits match.
template <int size, typename T, typename Tag>
VORN_LANE_INLINE hn::Vec<Tag> lookupSmall (Tag tag, const T* table, I index) noexcept
{
#if VORN_LANE_WIDTH == 1
    return hn::Set (tag, table[valueOf (index)]);
#else
    {
        constexpr int vectors = (size + laneWidth - 1) / laneWidth;
        const auto low = hn::IndicesFromVec (tag, hn::BitCast (hn::RebindToSigned<Tag>(), (index & splatInt (laneWidth - 1)).v()));
        auto result = hn::TableLookupLanes (hn::LoadU (tag, table), low);
        for (int k = 1; k < vectors; ++k)
        {
            const M here = index > splatInt (k * laneWidth - 1);
            const auto part = hn::TableLookupLanes (hn::LoadU (tag, table + k * laneWidth), low);
            result = hn::IfThenElse (hn::RebindMask (tag, here.v()), part, result);
        }
        return result;
    }
#endif
}

// lookup24 for 24 integers (padded to 32), lookup16 for 16 floats.
VORN_LANE_INLINE I lookup24 (const std::int32_t* table, I index) noexcept
{
    return {lookupSmall<24> (DI(), table, index)};
}

VORN_LANE_INLINE F lookup16 (const float* table, I index) noexcept
{
    return {lookupSmall<16> (DF(), table, index)};
}

VORN_LANE_INLINE void lanesOf (F x, float* out) noexcept
{
    hn::StoreU (x.v(), DF(), out);
}

// The mix takes the outputs of at most eight lanes at a time, mixWidth samples at once.
constexpr int mixWidth = laneWidth < 8 ? laneWidth : 8;

// Adds to out[0 .. mixWidth - 1] the lanes set in `bits` of the mixWidth rows of laneWidth floats
// at rows (aligned to 64 bytes), one lane after another in lane order. Lane l's samples are column
// l of the rows: blocks of mixWidth columns are transposed, within blocks of four floats first by
// 32-bit and then 64-bit interleaves, and then eight-float rows swap their halves.
VORN_LANE_INLINE void addColumns (const float* rows, unsigned bits, float* out) noexcept
{
#if VORN_LANE_WIDTH == 1
    if (bits & 1u)
        out[0] = out[0] + rows[0];
#else
    {
        static_assert (mixWidth == 4 || mixWidth == 8);
        using DS = hn::FixedTag<float, mixWidth>;
        using DW = hn::RepartitionToWide<hn::RebindToUnsigned<DS>>; // 64-bit lanes
        using VS = hn::Vec<DS>;
        auto low = [] (VS a, VS b)
        { return hn::BitCast (DS(), hn::InterleaveLower (DW(), hn::BitCast (DW(), a), hn::BitCast (DW(), b))); };
        auto high = [] (VS a, VS b)
        { return hn::BitCast (DS(), hn::InterleaveUpper (DW(), hn::BitCast (DW(), a), hn::BitCast (DW(), b))); };

        VS sum = hn::LoadU (DS(), out);
        for (int c = 0; c < laneWidth; c += mixWidth)
        {
            if (((bits >> c) & ((1u << mixWidth) - 1u)) == 0)
                continue;

            VS r[mixWidth];
            for (int j = 0; j < mixWidth; ++j)
                r[j] = hn::Load (DS(), rows + laneWidth * j + c);

            // u[g + j]: column j of each block of four floats, from rows g .. g + 3.
            VS u[mixWidth];
            for (int g = 0; g < mixWidth; g += 4)
            {
                const VS t0 = hn::InterleaveLower (DS(), r[g], r[g + 1]);
                const VS t1 = hn::InterleaveUpper (DS(), r[g], r[g + 1]);
                const VS t2 = hn::InterleaveLower (DS(), r[g + 2], r[g + 3]);
                const VS t3 = hn::InterleaveUpper (DS(), r[g + 2], r[g + 3]);
                u[g] = low (t0, t2);
                u[g + 1] = high (t0, t2);
                u[g + 2] = low (t1, t3);
                u[g + 3] = high (t1, t3);
            }

            for (int l = 0; l < mixWidth; ++l)
            {
                if (((bits >> (c + l)) & 1u) == 0)
                    continue;
                if constexpr (mixWidth == 4)
                    sum = hn::Add (sum, u[l]);
                else if (l < 4)
                    sum = hn::Add (sum, hn::ConcatLowerLower (DS(), u[l + 4], u[l]));
                else
                    sum = hn::Add (sum, hn::ConcatUpperUpper (DS(), u[l], u[l - 4]));
            }
        }
        hn::StoreU (sum, DS(), out);
    }
#endif
}

#undef VORN_DOUBLE_PARTS
#undef VORN_X86_LANES
