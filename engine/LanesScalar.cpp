// The voices' lane code one voice at a time, for processors without a vector path of their own
// (and for comparison on those with one).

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
#include <type_traits>

namespace Vorn
{
namespace LanesScalar
{
#include "LaneTypesScalar.h"
#include "LaneKernel.h"
} // namespace LanesScalar

const LaneKernels scalarLaneKernels{VoicePath::scalar, LanesScalar::renderGroups, LanesScalar::evaluate};

} // namespace Vorn
