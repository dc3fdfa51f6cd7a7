#pragma once

#include "params/Conversion.h"

#include <array>
#include <atomic>

// Stand-ins for a processor's live parameter values: one atomic per row, starting at the
// table's defaults, set by parameter name as a host or panel would.
struct LiveValues
{
    LiveValues()
    {
        for (int i = 0; i < Vorn::numParams; ++i)
        {
            values[(size_t)i].store (Vorn::paramDefs[i].defaultValue);
            raw[(size_t)i] = &values[(size_t)i];
        }
    }

    void set (const char* name, float value)
    {
        const int row = Vorn::findParam (name);
        if (row < 0)
            throw std::invalid_argument (name);
        values[(size_t)row].store (value);
    }

    std::array<std::atomic<float>, Vorn::numParams> values;
    Vorn::RawParameters raw{};
};
