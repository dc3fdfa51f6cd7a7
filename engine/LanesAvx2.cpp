// The voices' lane code eight voices at a time in AVX2 with fused multiply-adds, and four at a
// time where only four lanes of a group of eight, or the ninth voice, are sounding; compiled for
// those instructions and called only on processors that have them.

#include "LaneKernels.h"
#include "LaneTarget.h"
#include "Filters.h"
#include "Oscillator.h"
#include "SliceSetup.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if VORN_X86

#include <immintrin.h>

VORN_BEGIN_AVX2_CODE

namespace Vorn
{
namespace LanesAvx2
{
namespace Wide
{
#define VORN_LANE_WIDTH 8
#include "LaneTypesAvx2.h"
#include "LaneKernel.h"
#undef VORN_LANE_WIDTH
} // namespace Wide

namespace Narrow
{
#define VORN_LANE_WIDTH 4
#include "LaneTypesAvx2.h"
#include "LaneKernel.h"
#undef VORN_LANE_WIDTH
} // namespace Narrow

static_assert (voiceLaneCapacity == 12);

// Lanes 0..7 as one group of eight when both their halves hold a sounding voice, else as the
// half that does; lanes 8..11 as a group of four.
void renderGroups (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes) noexcept
{
    const bool low = (activeLanes & 0x0fu) != 0;
    const bool high = (activeLanes & 0xf0u) != 0;

    if (low && high)
        Wide::renderGroup (v, st, out, start, count, 0);
    else if (low)
        Narrow::renderGroup (v, st, out, start, count, 0);
    else if (high)
        Narrow::renderGroup (v, st, out, start, count, 4);

    if ((activeLanes & 0xf00u) != 0)
        Narrow::renderGroup (v, st, out, start, count, 8);
}
} // namespace LanesAvx2
} // namespace Vorn

VORN_END_AVX2_CODE

namespace Vorn
{
// Outside the AVX2 region: a constant table, no code runs to build it.
const LaneKernels avx2LaneKernels{VoicePath::avx2, LanesAvx2::renderGroups, LanesAvx2::Wide::evaluate};
} // namespace Vorn

#endif
