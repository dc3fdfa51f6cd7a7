// The voices' lane code in AVX2 with fused multiply-adds: eight voices at a time, four at a time,
// or one voice alone with eight of its samples at a time, by how many voices sound; compiled for
// those instructions and called only on processors that have them.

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

#include <immintrin.h>

VORN_BEGIN_AVX2_CODE

namespace Vorn
{
namespace LanesAvx2
{
namespace Wide
{
#define VORN_LANE_WIDTH 8
#include "lanes/TypesAvx2.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace Wide

namespace Narrow
{
#define VORN_LANE_WIDTH 4
#include "lanes/TypesAvx2.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_WIDTH
} // namespace Narrow

namespace One
{
#define VORN_LANE_FUSED 1
#include "lanes/TypesScalar.h"
#include "lanes/Kernel.h"
#undef VORN_LANE_FUSED
} // namespace One

namespace Solo
{
namespace Samples = Wide;
namespace Single = One;
#include "lanes/Solo.h"
} // namespace Solo

static_assert (voiceLaneCapacity == 12);

// How many sounding voices it takes before a group renders them more cheaply than each voice
// alone does.
constexpr int wideFromVoices = 3;
constexpr int narrowFromVoices = 2;

int countOf (unsigned bits) noexcept
{
    int n = 0;
    for (; bits != 0; bits &= bits - 1)
        ++n;
    return n;
}

// Lanes lane0 .. lane0 + 3: as a group of four, or each sounding voice alone.
void renderFour (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes,
                 int lane0) noexcept
{
    const unsigned bits = (activeLanes >> lane0) & 0xfu;
    if (countOf (bits) >= narrowFromVoices)
        Narrow::renderGroup (v, st, out, start, count, lane0);
    else
        for (int l = 0; l < 4; ++l)
            if ((bits >> l) & 1u)
                Solo::renderSolo (v, st, out, start, count, lane0 + l);
}

// Lanes 0..7 as one group of eight when enough of them sound, else by halves; lanes 8..11 as a
// group of four or alone. Voices are added into the mix in lane order whatever the grouping.
void renderGroups (VoiceLanes& v, const SliceSetup& st, float* out, int start, int count, unsigned activeLanes) noexcept
{
    if (countOf (activeLanes & 0xffu) >= wideFromVoices)
    {
        Wide::renderGroup (v, st, out, start, count, 0);
    }
    else
    {
        renderFour (v, st, out, start, count, activeLanes, 0);
        renderFour (v, st, out, start, count, activeLanes, 4);
    }

    renderFour (v, st, out, start, count, activeLanes, 8);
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
