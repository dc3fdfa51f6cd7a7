#pragma once

#include "params/Params.h"

#include <cmath>
#include <limits>

namespace Vorn
{

// A parameter value read from a file or a saved state, as every reader takes it: a number, even
// one outside the parameter's range, stays as it is (the parameter's conversion brings it into
// the range when it is applied); a magnitude beyond single precision, infinities included, is
// the nearer end of the range; only NaN, which has no nearer end, is the parameter's default.
inline float patchValue (int row, double v) noexcept
{
    const auto& def = paramDefs[row];
    if (std::isnan (v))
        return def.defaultValue;
    if (std::abs (v) > (double)std::numeric_limits<float>::max())
        return v > 0 ? def.maxValue : def.minValue;
    return (float)v;
}

} // namespace Vorn
