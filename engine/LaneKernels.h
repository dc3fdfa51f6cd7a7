#pragma once

#include "LaneTarget.h"
#include "VoicePaths.h"

// The entry points of one instruction set's lane code (LanesScalar.cpp, LanesSse2.cpp,
// LanesAvx2.cpp), gathered in a table so that the voice set calls whichever path is chosen.

namespace Vorn
{

struct LaneKernels
{
    VoicePath path;
    void (*evaluate) (VectorMathFunction f, const float* in, float* out, int n) noexcept;
};

extern const LaneKernels scalarLaneKernels;
#if VORN_X86
extern const LaneKernels sse2LaneKernels;
extern const LaneKernels avx2LaneKernels;
#endif

// The kernels of the chosen path.
const LaneKernels& laneKernels() noexcept;

} // namespace Vorn
