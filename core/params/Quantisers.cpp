#include "params/Params.h"

#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>

// The quantisers. All arithmetic is single precision and in the order written: the step
// boundaries hosts and patches rely on (a switch is on from 4.9995, an octave knob's default
// 4.699999 is octave 0) depend on each rounding, so the build contracts nothing into fused
// multiply-adds and uses no fast math.

#if defined(__FAST_MATH__)
#error "The quantisers need exact IEEE single-precision arithmetic; build without fast math."
#endif

namespace Vorn
{

namespace
{

constexpr float stepBias = 0.0001f;            // moves every step boundary slightly down
constexpr float waveSlotWidth = 10.0f / 11.0f; // a wave's share of the wave knob, 0.90909094
constexpr int lastWave = numWaveTables - 1;

static_assert (waveSlotWidth == 0.90909094f, "wave slot width is the single-precision 10/11");

// floor(x) as a step number, limited to 0..top. Also safe for x infinite.
int clampedFloor (float x, int top) noexcept
{
    const float k = std::floor (x);
    if (!(k > 0.0f))
        return 0;
    return k >= static_cast<float> (top) ? top : static_cast<int> (k);
}

} // namespace

int choiceStep (float value, int numSteps) noexcept
{
    if (numSteps < 1 || !std::isfinite (value))
        return 0;

    float x = static_cast<float> (numSteps) * value;
    x = x / 10.0f;
    x = x + stepBias;
    return clampedFloor (x, numSteps - 1);
}

bool isOn (float value) noexcept
{
    return choiceStep (value, 2) == 1;
}

int waveIndex (float value) noexcept
{
    if (!std::isfinite (value))
        return 0;

    if (value <= 10.0f)
    {
        float x = value * static_cast<float> (numClassicWaves);
        x = x / 10.0f;
        x = x + stepBias;
        return clampedFloor (x, numClassicWaves - 1);
    }

    // Above 10 the extended waves follow without the bias: the first value above 10 is wave 11.
    const float x = (value - 10.0f) / waveSlotWidth;
    return numClassicWaves + clampedFloor (x, lastWave - numClassicWaves);
}

int bendSemitones (float value) noexcept
{
    return choiceStep (value, 13);
}

int choiceIndex (float value, int numChoices) noexcept
{
    if (numChoices < 1 || !std::isfinite (value) || value <= 0.0f)
        return 0;

    const float top = static_cast<float> (numChoices - 1);
    if (value >= top)
        return numChoices - 1;

    // Nearest whole number, halves to the even neighbour; v - floor(v) is exact in floats.
    const float below = std::floor (value);
    const float fraction = value - below;
    const int k = static_cast<int> (below);
    if (fraction > 0.5f || (fraction == 0.5f && (k % 2) != 0))
        return std::min (k + 1, numChoices - 1);
    return k;
}

} // namespace Vorn
