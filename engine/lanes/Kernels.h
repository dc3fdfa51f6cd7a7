#pragma once

#include "lanes/Target.h"
#include "synth/VoicePaths.h"

// The entry points of one instruction set's lane code (lanes/Scalar.cpp, lanes/Sse2.cpp,
// lanes/Avx2.cpp), gathered in a table so that the voice set calls whichever path is chosen.

namespace Vorn
{

struct VoiceLanes;
struct SliceSetup;

struct LaneKernels
{
    VoicePath path;
    // Renders the groups of lanes that hold a sounding voice (bit l of activeLanes for lane l).
    void (*render) (VoiceLanes& lanes, const SliceSetup& setup, float* out, int start, int count,
                    unsigned activeLanes) noexcept;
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
