#pragma once

#include "synth/VoicePaths.h"

#include <cstdint>

// The entry points of the lane code of one instruction set, gathered in a table so that the voice
// set calls whichever is chosen. lanes/Kernels.cpp compiles the lane code once for every
// instruction set of the build, from one source, through Highway.

// Inlined into its caller whatever the compiler's estimate: the lane kernel's per-sample steps
// must not become calls, which would spill every vector register around them.
#if defined(_MSC_VER) && !defined(__clang__)
#define VORN_LANE_INLINE __forceinline
#else
#define VORN_LANE_INLINE inline __attribute__ ((always_inline))
#endif

namespace Vorn
{

struct VoiceLanes;
struct SliceSetup;

struct LaneKernels
{
    std::int64_t target; // Highway's bit of the instruction set
    // Renders the lanes that hold a sounding voice (bit l of activeLanes for lane l).
    void (*render) (VoiceLanes& lanes, const SliceSetup& setup, float* out, int start, int count,
                    unsigned activeLanes) noexcept;
    void (*evaluate) (VectorMathFunction f, const float* in, float* out, int n) noexcept;
};

// The kernels of every instruction set compiled into this build, the portable fallback first and
// then from the narrowest vectors to the widest, whether this processor has them or not.
struct CompiledKernels
{
    const LaneKernels* kernels[maxVoicePaths]{};
    int count = 0;
};

const CompiledKernels& compiledKernels() noexcept;

// The kernels of the best instruction set this processor has, as Highway's dispatch chooses it.
const LaneKernels& bestKernels() noexcept;

// The kernels of the chosen path.
const LaneKernels& laneKernels() noexcept;

} // namespace Vorn
