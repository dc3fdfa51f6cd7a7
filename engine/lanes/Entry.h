// The entry points of one instruction set's lane code, from the lane kernel above them.
//
// This file is a kernel fragment: it has no include guard and is included last inside the
// namespace of one instruction set (see lanes/Scalar.cpp, Sse2.cpp, Avx2.cpp).

inline F evaluateLanes (VectorMathFunction f, F x) noexcept
{
    switch (f)
    {
    case VectorMathFunction::preciseExp2:
        return preciseExp2 (x);
    case VectorMathFunction::closeExp2:
        return closeExp2 (x);
    case VectorMathFunction::fastSin:
        return fastSin (x);
    case VectorMathFunction::fastExp2:
        return fastExp2 (x);
    case VectorMathFunction::fastTan:
        return fastTan (x);
    case VectorMathFunction::fastTanh:
        return fastTanh (x);
    case VectorMathFunction::mipLevel:
        return toFloat (mipLevelOf (x));
    }
    return x;
}

inline void evaluate (VectorMathFunction f, const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += laneWidth)
    {
        float lanes[laneWidth];
        for (int l = 0; l < laneWidth; ++l)
            lanes[l] = in[i + l < n ? i + l : n - 1];
        lanesOf (evaluateLanes (f, loadF (lanes)), lanes);
        for (int l = 0; l < laneWidth && i + l < n; ++l)
            out[i + l] = lanes[l];
    }
}

// Renders every group of laneWidth lanes that holds a sounding voice (bit l of activeLanes).
inline void renderGroups (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count,
                          unsigned activeLanes) noexcept
{
    const unsigned groupBits = (1u << laneWidth) - 1u;
    for (int lane0 = 0; lane0 < voiceLaneCapacity; lane0 += laneWidth)
        if ((activeLanes >> lane0) & groupBits)
            renderGroup (v, st, out, start, count, lane0);
}
