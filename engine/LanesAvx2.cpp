// The voices' lane code eight voices at a time in AVX2 with fused multiply-adds, and four at a
// time for a ninth voice; compiled for those instructions and called only on processors that
// have them.

#include "LaneKernels.h"
#include "LaneTarget.h"

#if VORN_X86

#include <cstdint>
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
#include "VectorMath.h"
#include "LaneEntry.h"
#undef VORN_LANE_WIDTH
} // namespace Wide

namespace Narrow
{
#define VORN_LANE_WIDTH 4
#include "LaneTypesAvx2.h"
#include "VectorMath.h"
#include "LaneEntry.h"
#undef VORN_LANE_WIDTH
} // namespace Narrow
} // namespace LanesAvx2
} // namespace Vorn

VORN_END_AVX2_CODE

namespace Vorn
{
// Outside the AVX2 region: a constant table, no code runs to build it.
const LaneKernels avx2LaneKernels{VoicePath::avx2, LanesAvx2::Wide::evaluate};
} // namespace Vorn

#endif
