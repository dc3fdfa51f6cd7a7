// The voices' lane code in SSE2, which every x86-64 processor has: four voices at a time, or one
// voice alone with four of its samples at a time.

#include "lanes/Kernels.h"
#include "lanes/Target.h"
#include "voice/Filters.h"
#include "voice/Oscillator.h"
#include "synth/SliceSetup.h"
#include "synth/VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if VORN_X86

#include <emmintrin.h>

namespace Vorn
{
namespace LanesSse2
{
namespace Four
{
#include "lanes/TypesSse2.h"
#include "lanes/Kernel.h"
} // namespace Four

namespace One
{
#include "lanes/TypesScalar.h"
#include "lanes/Kernel.h"
} // namespace One

namespace Solo
{
namespace Samples = Four;
namespace Single = One;
#include "lanes/Solo.h"
} // namespace Solo

static_assert (voiceLaneCapacity == 12);

// How many sounding voices it takes before a group of four renders them more cheaply than each
// voice alone does.
constexpr int groupFromVoices = 2;

// Each group of four lanes as a group, or each of its sounding voices alone, in lane order.
void renderGroups (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes) noexcept
{
    for (int lane0 = 0; lane0 < voiceLaneCapacity; lane0 += 4)
    {
        const unsigned bits = (activeLanes >> lane0) & 0xfu;
        const int voices = (int)(bits & 1u) + (int)((bits >> 1) & 1u) + (int)((bits >> 2) & 1u) + (int)(bits >> 3);
        if (voices >= groupFromVoices)
            Four::renderGroup (v, st, out, start, count, lane0);
        else
            for (int l = 0; l < 4; ++l)
                if ((bits >> l) & 1u)
                    Solo::renderSolo (v, st, out, start, count, lane0 + l);
    }
}
} // namespace LanesSse2

const LaneKernels sse2LaneKernels{VoicePath::sse2, LanesSse2::renderGroups, LanesSse2::Four::evaluate};

} // namespace Vorn

#endif
