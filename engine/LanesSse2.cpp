// The voices' lane code four voices at a time in SSE2, which every x86-64 processor has.

#include "LaneKernels.h"
#include "LaneTarget.h"

#if VORN_X86

#include <cstdint>
#include <emmintrin.h>

namespace Vorn
{
namespace LanesSse2
{
#include "LaneTypesSse2.h"
#include "VectorMath.h"
#include "LaneEntry.h"
} // namespace LanesSse2

const LaneKernels sse2LaneKernels{VoicePath::sse2, LanesSse2::evaluate};

} // namespace Vorn

#endif
