// The voices' lane code, compiled once for every instruction set of the build from this one
// source: Highway's foreach_target.h includes this file again for each instruction set it
// targets (on x86-64 the portable fallback, SSSE3, SSE4, AVX2 and AVX-512; on 64-bit ARM the
// fallback and NEON), each time inside a namespace of its own compiled for that instruction set,
// and the kernels of the best one the processor has are found at run time through Highway's
// dispatch table.
//
// Within one instruction set the lane kernel is compiled for each width its vectors can hold
// (1, 4, 8, 16 floats): groups of voices of each width, and a voice alone with its samples in
// the widest lanes and the steps that go from sample to sample on one lane. All widths of one
// instruction set round alike (fused multiply-adds or not), so a voice sounds the same to the
// last bit whichever way it is grouped.

#include "lanes/Kernels.h"
#include "synth/SliceSetup.h"
#include "synth/VoiceLanes.h"
#include "voice/Envelope.h"
#include "voice/Filters.h"
#include "voice/Noise.h"
#include "voice/Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

// Every instruction set Highway can target here, the portable fallback included also where the
// compiler's baseline has vectors (64-bit ARM), so that tests can force it. The lane code keeps
// vectors in structures and fixes the width of its groups when it is compiled, neither of which
// the scalable vectors of SVE allow: on 64-bit ARM it is compiled for NEON, which processors with
// SVE have as well.
#ifndef HWY_COMPILE_ALL_ATTAINABLE
#define HWY_COMPILE_ALL_ATTAINABLE
#endif
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lanes/Kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#if HWY_TARGETS & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#error "The lane code has fixed vector widths: leave Highway's SVE targets out (HWY_DISABLED_TARGETS)"
#endif

HWY_BEFORE_NAMESPACE();
namespace Vorn
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

static_assert (voiceLaneCapacity % 16 == 0, "the voice lanes hold whole groups of the widest vectors");

namespace One
{
#define VORN_LANE_WIDTH 1
#include "lanes/Types.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace One

#if HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 16
namespace Four
{
#define VORN_LANE_WIDTH 4
#include "lanes/Types.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace Four
#endif

#if HWY_MAX_BYTES >= 32
namespace Eight
{
#define VORN_LANE_WIDTH 8
#include "lanes/Types.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace Eight
#endif

#if HWY_MAX_BYTES >= 64
namespace Sixteen
{
#define VORN_LANE_WIDTH 16
#include "lanes/Types.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace Sixteen
namespace Widest = Sixteen;
#elif HWY_MAX_BYTES >= 32
namespace Widest = Eight;
#elif HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 16
namespace Widest = Four;
#else
namespace Widest = One;
#endif

constexpr int widestGroup = Widest::laneWidth;

#if HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 16
namespace Solo
{
namespace Samples = Widest;
namespace Single = One;
#include "lanes/Solo.h"
} // namespace Solo
#endif

int countOf (unsigned bits) noexcept
{
    int n = 0;
    for (; bits != 0; bits &= bits - 1)
        ++n;
    return n;
}

// How many sounding voices it takes before a group of `width` lanes renders them more cheaply
// than smaller groups, or each voice alone, do. Two voices alone cost less than any group (a
// group of four costs nearly what a group of eight does where both exist); three cost about as
// much as a group. A group of sixteen (AVX-512) costs about 1.2 groups of eight, and pays only
// when both its halves hold sounding voices.
constexpr int groupFromVoices (int width) noexcept
{
    return width >= 16 ? 4 : 3;
}

bool groupPays (int width, unsigned bits) noexcept
{
    const unsigned lowHalf = (1u << (width / 2)) - 1u;
    if (width >= 16 && ((bits & lowHalf) == 0 || (bits >> (width / 2)) == 0))
        return false;
    return countOf (bits) >= groupFromVoices (width);
}

template <int width>
void renderGroup (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, int lane0) noexcept
{
    if constexpr (width == 1)
        One::renderGroup (v, st, out, start, count, lane0);
#if HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 16
    else if constexpr (width == 4)
        Four::renderGroup (v, st, out, start, count, lane0);
#endif
#if HWY_MAX_BYTES >= 32
    else if constexpr (width == 8)
        Eight::renderGroup (v, st, out, start, count, lane0);
#endif
#if HWY_MAX_BYTES >= 64
    else if constexpr (width == 16)
        Sixteen::renderGroup (v, st, out, start, count, lane0);
#endif
}

// Lanes lane0 .. lane0 + width - 1: as one group when enough of them sound, else by halves, and
// below four lanes each sounding voice alone. Voices are added into the mix in lane order
// whatever the grouping.
template <int width>
void renderLanes (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes,
                  int lane0) noexcept
{
    const unsigned bits = (activeLanes >> lane0) & ((1u << width) - 1u);
    if (bits == 0)
        return;

    if constexpr (width == 1)
    {
        renderGroup<1> (v, st, out, start, count, lane0);
    }
    else
    {
        if (groupPays (width, bits))
        {
            renderGroup<width> (v, st, out, start, count, lane0);
        }
        else if constexpr (width > 4)
        {
            renderLanes<width / 2> (v, st, out, start, count, activeLanes, lane0);
            renderLanes<width / 2> (v, st, out, start, count, activeLanes, lane0 + width / 2);
        }
        else
        {
#if HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 16
            for (int l = 0; l < width; ++l)
                if ((bits >> l) & 1u)
                    Solo::renderSolo (v, st, out, start, count, lane0 + l);
#endif
        }
    }
}

void renderAll (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes) noexcept
{
    for (int lane0 = 0; lane0 < voiceLaneCapacity; lane0 += widestGroup)
        renderLanes<widestGroup> (v, st, out, start, count, activeLanes, lane0);
}

const LaneKernels* kernelsOfTarget()
{
    static constexpr LaneKernels kernels{HWY_TARGET, renderAll, Widest::evaluate};
    return &kernels;
}

} // namespace HWY_NAMESPACE
} // namespace Vorn
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Vorn
{

HWY_EXPORT (kernelsOfTarget);

const CompiledKernels& compiledKernels() noexcept
{
    static const CompiledKernels list = []
    {
        // The dispatch table holds, after the entry that Highway's first dynamic call goes
        // through, each target best first and the fallback last, null where not compiled.
        const auto& table = HWY_DISPATCH_TABLE (kernelsOfTarget);
        const size_t first = std::size (table) > 1 ? 1 : 0;
        CompiledKernels compiled;

        for (size_t i = std::size (table); i-- > first;)
        {
            if (table[i] == nullptr || compiled.count == maxVoicePaths)
                continue;
            const LaneKernels* kernels = table[i]();
            auto* const end = compiled.kernels + compiled.count;
            if (std::find (compiled.kernels, end, kernels) == end)
                compiled.kernels[compiled.count++] = kernels;
        }
        return compiled;
    }();
    return list;
}

const LaneKernels& bestKernels() noexcept
{
    return *HWY_DYNAMIC_DISPATCH (kernelsOfTarget)();
}

} // namespace Vorn
#endif
