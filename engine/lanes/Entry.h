// The entry point of one width's lane code for the tests of the vector math, from the lane
// kernel above it.
//
// This file is a kernel fragment: it has no include guard and is included last inside the
// namespace of one width of one instruction set (see lanes/Kernels.cpp).

VORN_LANE_INLINE F evaluateLanes (VectorMathFunction f, F x) noexcept
{
    switch (f)
    {
    case VectorMathFunction::preciseExp2:
        return preciseExp2 (x);
    case VectorMathFunction::closeExp2:
        return closeExp2 (x);
    case VectorMathFunction::sine:
        return sine (x);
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

// out[i] = f (in[i]) for i = 0 .. n - 1, laneWidth at a time.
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
