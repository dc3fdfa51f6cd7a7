// The voices' lane code four voices at a time in SSE2, which every x86-64 processor has.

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

#include <emmintrin.h>

namespace Vorn
{
namespace LanesSse2
{
#include "LaneTypesSse2.h"
#include "LaneKernel.h"
} // namespace LanesSse2

const LaneKernels sse2LaneKernels{VoicePath::sse2, LanesSse2::renderGroups, LanesSse2::evaluate};

} // namespace Vorn

#endif
