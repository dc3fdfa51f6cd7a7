// One lane in plain C++: the lane types that the lane kernel (lanes/Kernel.h) is written in, for
// processors without a vector path of their own, and for the steps of a voice rendered alone that
// go from sample to sample (lanes/Solo.h). F is a float, I a 32-bit integer, M a truth value, D a
// double, MD a truth value.
//
// This file is a kernel fragment: it has no include guard and is included inside the namespace
// of the scalar path (see lanes/Scalar.cpp) or of a single lane, after <cmath>, <cstdint> and
// <cstring>.

constexpr int laneWidth = 1;

struct F
{
    float v;
};

struct I
{
    std::int32_t v;
};

struct M
{
    bool v;
};

struct D
{
    double v;
};

struct MD
{
    bool v;
};

inline F splat (float x) noexcept
{
    return {x};
}
inline I splatInt (int x) noexcept
{
    return {x};
}
inline D splatDouble (double x) noexcept
{
    return {x};
}
inline F loadF (const float* p) noexcept
{
    return {*p};
}
inline void storeF (float* p, F x) noexcept
{
    *p = x.v;
}
inline I loadI (const std::int32_t* p) noexcept
{
    return {*p};
}
inline void storeI (std::int32_t* p, I x) noexcept
{
    *p = x.v;
}
inline D loadD (const double* p) noexcept
{
    return {*p};
}
inline void storeD (double* p, D x) noexcept
{
    *p = x.v;
}

inline M operator& (M a, M b) noexcept
{
    return {a.v && b.v};
}
inline M operator| (M a, M b) noexcept
{
    return {a.v || b.v};
}
inline M andNot (M a, M b) noexcept
{
    return {a.v && !b.v};
}
inline int maskBits (M m) noexcept
{
    return m.v ? 1 : 0;
}
inline M maskOfBits (int bits) noexcept
{
    return {(bits & 1) != 0};
}

inline F operator+ (F a, F b) noexcept
{
    return {a.v + b.v};
}
inline F operator- (F a, F b) noexcept
{
    return {a.v - b.v};
}
inline F operator* (F a, F b) noexcept
{
    return {a.v * b.v};
}
inline F operator/ (F a, F b) noexcept
{
    return {a.v / b.v};
}
inline F operator- (F a) noexcept
{
    return {-a.v};
}
inline F abs (F a) noexcept
{
    return {std::fabs (a.v)};
}
// Rounded once where the including code has fused multiply-adds (VORN_LANE_FUSED), as the
// vector lanes of that code round theirs; rounded twice elsewhere.
inline F fma (F a, F b, F c) noexcept
{
#if VORN_LANE_FUSED
    return {std::fma (a.v, b.v, c.v)};
#else
    return a * b + c;
#endif
}
inline F min (F a, F b) noexcept
{
    return {a.v < b.v ? a.v : b.v};
}
inline F max (F a, F b) noexcept
{
    return {a.v > b.v ? a.v : b.v};
}
inline M operator<(F a, F b) noexcept
{
    return {a.v < b.v};
}
inline M operator<= (F a, F b) noexcept
{
    return {a.v <= b.v};
}
inline M operator> (F a, F b) noexcept
{
    return {a.v > b.v};
}
inline M operator>= (F a, F b) noexcept
{
    return {a.v >= b.v};
}
inline M operator== (F a, F b) noexcept
{
    return {a.v == b.v};
}
inline M operator!= (F a, F b) noexcept
{
    return {a.v != b.v};
}
inline F select (M m, F a, F b) noexcept
{
    return m.v ? a : b;
}

// Truncation toward zero; values outside the int range and NaN give INT_MIN, as the vector
// conversions do.
inline I truncate (F a) noexcept
{
    return {a.v > -2147483648.0f && a.v < 2147483648.0f ? static_cast<std::int32_t> (a.v) : INT32_MIN};
}
inline F toFloat (I a) noexcept
{
    return {static_cast<float> (a.v)};
}
inline I bitsOf (F a) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &a.v, sizeof bits);
    return {bits};
}
inline F floatOfBits (I a) noexcept
{
    float x;
    std::memcpy (&x, &a.v, sizeof x);
    return {x};
}

// Integer arithmetic wraps, computed on unsigned values.
inline I wrap (std::uint32_t x) noexcept
{
    std::int32_t v;
    std::memcpy (&v, &x, sizeof v);
    return {v};
}
inline std::uint32_t unsignedOf (I a) noexcept
{
    std::uint32_t u;
    std::memcpy (&u, &a.v, sizeof u);
    return u;
}
inline I operator+ (I a, I b) noexcept
{
    return wrap (unsignedOf (a) + unsignedOf (b));
}
inline I operator- (I a, I b) noexcept
{
    return wrap (unsignedOf (a) - unsignedOf (b));
}
inline I operator& (I a, I b) noexcept
{
    return {a.v & b.v};
}
inline I operator^ (I a, I b) noexcept
{
    return {a.v ^ b.v};
}
inline I shiftLeft (I a, int n) noexcept
{
    return wrap (unsignedOf (a) << n);
}
inline I shiftRightLogical (I a, int n) noexcept
{
    return wrap (unsignedOf (a) >> n);
}
inline M operator== (I a, I b) noexcept
{
    return {a.v == b.v};
}
inline M operator> (I a, I b) noexcept
{
    return {a.v > b.v};
}
inline M operator<(I a, I b) noexcept
{
    return {a.v < b.v};
}
inline I select (M m, I a, I b) noexcept
{
    return m.v ? a : b;
}
inline I mulLow (I a, I b) noexcept
{
    return wrap (unsignedOf (a) * unsignedOf (b));
}
inline I min (I a, I b) noexcept
{
    return a.v < b.v ? a : b;
}
inline I max (I a, I b) noexcept
{
    return a.v > b.v ? a : b;
}

inline D toDouble (F a) noexcept
{
    return {static_cast<double> (a.v)};
}
inline F toFloat (D a) noexcept
{
    return {static_cast<float> (a.v)};
}
inline D operator+ (D a, D b) noexcept
{
    return {a.v + b.v};
}
inline D operator- (D a, D b) noexcept
{
    return {a.v - b.v};
}
inline D operator* (D a, D b) noexcept
{
    return {a.v * b.v};
}
inline D fma (D a, D b, D c) noexcept
{
#if VORN_LANE_FUSED
    return {std::fma (a.v, b.v, c.v)};
#else
    return a * b + c;
#endif
}
inline D min (D a, D b) noexcept
{
    return {a.v < b.v ? a.v : b.v};
}
inline D max (D a, D b) noexcept
{
    return {a.v > b.v ? a.v : b.v};
}
inline MD operator>= (D a, D b) noexcept
{
    return {a.v >= b.v};
}
inline M narrow (MD m) noexcept
{
    return {m.v};
}
inline MD widen (M m) noexcept
{
    return {m.v};
}
inline D select (MD m, D a, D b) noexcept
{
    return m.v ? a : b;
}

// x rounded to the nearest whole number (ties to even) for |x| < 2^51, as the vector forms do
// it: the sum with 1.5 * 2^52 keeps no fraction bits.
constexpr double roundingShift = 6755399441055744.0;
inline D roundToWhole (D x) noexcept
{
    return {(x.v + roundingShift) - roundingShift};
}

// 2^n for a double holding a whole number n in -1022..1023.
inline D powerOfTwo (D n) noexcept
{
    const std::uint64_t bits = static_cast<std::uint64_t> (static_cast<std::int64_t> (n.v) + 1023) << 52;
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return {x};
}

inline F gather (const float* base, I index) noexcept
{
    return {base[index.v]};
}

inline void gatherPairs (const float* const* rows, I row, I offset, F& a, F& b) noexcept
{
    const float* p = rows[row.v] + offset.v;
    a = {p[0]};
    b = {p[1]};
}

inline void gatherFramePairs (const float* const* rows, I row, I offset, F& a0, F& b0, F& a1, F& b1) noexcept
{
    const float* p = rows[row.v] + offset.v;
    const float* q = rows[row.v + 1] + offset.v;
    a0 = {p[0]};
    b0 = {p[1]};
    a1 = {q[0]};
    b1 = {q[1]};
}

inline void gatherPairs2 (const float* base0, const float* base1, I offset, F& a0, F& b0, F& a1, F& b1) noexcept
{
    a0 = {base0[offset.v]};
    b0 = {base0[offset.v + 1]};
    a1 = {base1[offset.v]};
    b1 = {base1[offset.v + 1]};
}

inline void gatherPairs (const float* base, I offset, F& a, F& b) noexcept
{
    a = {base[offset.v]};
    b = {base[offset.v + 1]};
}

inline I lookup24 (const std::int32_t* table, I index) noexcept
{
    return {table[index.v]};
}

inline F lookup16 (const float* table, I index) noexcept
{
    return {table[index.v]};
}

inline void lanesOf (F x, float* out) noexcept
{
    *out = x.v;
}

// One row of one float as its one column.
inline void columnsOf (const float* rows, F (&column)[1]) noexcept
{
    column[0] = {rows[0]};
}
