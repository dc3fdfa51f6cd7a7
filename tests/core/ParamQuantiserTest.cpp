/*
 * Pins down, case by case, the integer readings taken from parameter values: choice steps, the
 * on/off switch, the wave index, bend semitones and the rounded choice index. The boundary cases
 * sit one digit or one float either side of a threshold. The sweeps check that readings rise
 * without gaps over the whole knob, and non-finite values must read as the lowest step.
 */
#include "params/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vorn;

// Expected values are the documented boundaries of the parameter readings, evaluated in
// single precision.

namespace
{

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();

// The neighbouring float toward minus infinity, so a test can probe one unit in the last place
// under a boundary; above goes the other way.
float below (float v)
{
    return std::nextafter (v, -infinity);
}

float above (float v)
{
    return std::nextafter (v, infinity);
}

} // namespace

TEST (Quantisers, ChoiceStepBoundaries)
{
    const struct
    {
        float value;
        int steps;
        int expected;
    } cases[] = {
        {10.0f, 5, 4},   {0.0f, 5, 0},        {-0.001f, 5, 0},   {-7.0f, 13, 0},       {1.9998f, 5, 1},
        {1.9997f, 5, 0}, {4.699999f, 5, 2},   {5.049997f, 5, 2}, {4.899999f, 5, 2},    {7.142714f, 7, 5},
        {8.0f, 7, 5},    {10.0f, 7, 6},       {2.85f, 4, 1},     {3.399999f, 4, 1},    {1.65f, 10, 1},
        {10.0f, 10, 9},  {5.0f, 256, 128},    {0.05f, 256, 1},   {1.163749f, 256, 29}, {10.0f, 256, 255},
        {1e30f, 5, 4},   {largest, 256, 255}, {-largest, 5, 0},
    };
    // Out-of-range input clamps: negatives read 0, and anything above 10, up to the largest float,
    // reads the top step n-1; near a threshold one last digit decides, as 1.9998 in 5 steps reads
    // 1 while 1.9997 reads 0.
    for (const auto& c : cases)
        EXPECT_EQ (choiceStep (c.value, c.steps), c.expected) << c.value << " in " << c.steps << " steps";

    // The LFO waves reach step 5 from 7.142714 up.
    EXPECT_EQ (choiceStep (below (7.142714f), 7), 4);
}

TEST (Quantisers, SwitchTurnsOnFrom4Point9995)
{
    EXPECT_TRUE (isOn (4.9995f));
    EXPECT_FALSE (isOn (4.9994f));
    // 4.9994998 is the smallest float that reads on, since the float just under it reads off.
    EXPECT_TRUE (isOn (4.9994998f));
    EXPECT_FALSE (isOn (below (4.9994998f)));
    EXPECT_TRUE (isOn (7.900004f));
    EXPECT_TRUE (isOn (10.0f));
    EXPECT_FALSE (isOn (0.0f));
    EXPECT_FALSE (isOn (-10.0f));
    EXPECT_TRUE (isOn (1e30f));
}

TEST (Quantisers, WaveIndexBoundaries)
{
    const struct
    {
        float value;
        int expected;
    } cases[] = {{0.908f, 0},      {0.909f, 1}, {10.0f, 10},    {above (10.0f), 11}, {10.000001f, 11},
                 {42.717274f, 46}, {-1.0f, 0},  {0.0f, 0},      {1.6f, 1},           {2.1f, 2},
                 {1.1f, 1},        {1e30f, 46}, {10.9090f, 11}, {10.9091f, 12}};
    // Eleven waves share 0 to 10, so 0.908 reads 0 and 0.909 reads 1; any value above 10, even one
    // float above, starts at 11, and large values clamp at 46.
    for (const auto& c : cases)
        EXPECT_EQ (waveIndex (c.value), c.expected) << c.value;
}

TEST (Quantisers, EveryWaveMenuValueSelectsItsWave)
{
    // The wave menu writes the middle of each wave's share of the knob.
    for (int k = 0; k <= 46; ++k)
    {
        // Each wave is 10/11 wide: k=0 gives 0.4545, k=10 gives 9.545, and k=11 starts again above
        // 10 at 10.4545.
        const float v = k < 11 ? (static_cast<float> (k) + 0.5f) * 10.0f / 11.0f
                               : (static_cast<float> (k - 11) + 0.5f) * 10.0f / 11.0f + 10.0f;
        EXPECT_EQ (waveIndex (v), k) << v;
    }
}

TEST (Quantisers, BendSemitones)
{
    EXPECT_EQ (bendSemitones (2.968668f), 3);
    EXPECT_EQ (bendSemitones (10.0f), 12);
    EXPECT_EQ (bendSemitones (0.0f), 0);
    EXPECT_EQ (bendSemitones (-1.0f), 0);
}

TEST (Quantisers, ChoiceIndexRoundsHalvesToEven)
{
    const struct
    {
        float value;
        int choices;
        int expected;
    } cases[] = {{0.5f, 16, 0},  {1.5f, 16, 2},  {2.5f, 16, 2},  {3.5f, 16, 4},   {14.5f, 16, 14}, {2.49f, 16, 2},
                 {2.51f, 16, 3}, {-3.0f, 16, 0}, {-0.5f, 16, 0}, {20.0f, 16, 15}, {15.0f, 16, 15}, {0.49f, 2, 0},
                 {0.51f, 2, 1},  {1.0f, 2, 1},   {3.0f, 1, 0},   {2.0f, 0, 0},    {1e30f, 5, 4},   {-1e30f, 5, 0}};
    // Halves go to the even neighbour, so 1.5 and 2.5 both read 2; results clamp to 0..choices-1,
    // and zero or one choice reads 0.
    for (const auto& c : cases)
        EXPECT_EQ (choiceIndex (c.value, c.choices), c.expected) << c.value << " of " << c.choices;
}

TEST (Quantisers, NonFiniteValuesReadAsTheLowestStep)
{
    for (float v : {notANumber, -notANumber, infinity, -infinity})
    {
        EXPECT_EQ (choiceStep (v, 5), 0) << v;
        EXPECT_EQ (choiceStep (v, 256), 0) << v;
        EXPECT_FALSE (isOn (v)) << v;
        EXPECT_EQ (waveIndex (v), 0) << v;
        EXPECT_EQ (bendSemitones (v), 0) << v;
        EXPECT_EQ (choiceIndex (v, 16), 0) << v;
    }
}

TEST (Quantisers, StepsRiseMonotonicallyAndReachEveryStep)
{
    for (int n : {2, 4, 5, 7, 10, 13, 256})
    {
        int previous = 0;
        std::vector<bool> seen (static_cast<size_t> (n), false);
        // Steps of 0.001 from -1 to 11 cover the whole knob and beyond both ends; each reading
        // must not fall, must stay under n, and every step must be reached somewhere.
        for (int i = -1000; i <= 11000; ++i)
        {
            const float v = static_cast<float> (i) / 1000.0f;
            const int k = choiceStep (v, n);
            ASSERT_GE (k, previous) << v << " in " << n << " steps";
            ASSERT_LT (k, n);
            seen[static_cast<size_t> (k)] = true;
            previous = k;
        }
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE (seen[static_cast<size_t> (k)]) << "step " << k << " of " << n;
    }

    int previous = 0;
    // Steps of 0.0001 up to 42.7173, just past the wave maximum of 42.717274; the index may rise
    // by at most one per step, so no wave is skipped, and it must end at 46.
    for (int i = 0; i <= 427173; ++i)
    {
        const int w = waveIndex (static_cast<float> (i) / 10000.0f);
        ASSERT_GE (w, previous);
        ASSERT_LE (w, previous + 1);
        previous = w;
    }
    EXPECT_EQ (previous, 46);
}
