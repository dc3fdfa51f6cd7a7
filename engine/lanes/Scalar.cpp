// The voices' lane code one voice at a time, for processors without a vector path of their own
// (and for comparison on those with one).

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

namespace Vorn
{
namespace LanesScalar
{
#include "lanes/TypesScalar.h"
#include "lanes/Kernel.h"
} // namespace LanesScalar

const LaneKernels scalarLaneKernels{VoicePath::scalar, LanesScalar::renderGroups, LanesScalar::evaluate};

} // namespace Vorn
