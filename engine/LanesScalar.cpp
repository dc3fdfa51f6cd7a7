// The voices' lane code one voice at a time, for processors without a vector path of their own
// (and for comparison on those with one).

#include "LaneKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vorn
{
namespace LanesScalar
{
#include "LaneTypesScalar.h"
#include "VectorMath.h"
#include "LaneEntry.h"
} // namespace LanesScalar

const LaneKernels scalarLaneKernels{VoicePath::scalar, LanesScalar::evaluate};

} // namespace Vorn
