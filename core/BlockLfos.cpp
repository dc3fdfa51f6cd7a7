/*
 * Fills one scratch-buffer channel per LFO with this block's control signal and leaves a pointer
 * to each channel in the settings. renderLfos reads each LFO's range, rate, amount and wave from
 * the live parameters and turns them into a phase increment and a gain. renderLfo picks the shape
 * function and runs it. The phase it returns is kept for the next block, so each wave carries on
 * across blocks.
 */
#include "BlockLfos.h"

#include "math/PortableMath.h"

#include <cmath>

namespace Vorn
{

namespace
{

// In the high amount range the amount is scaled 55 times, so an amount of 1 gives a gain of 55.
constexpr float highAmountGain = 55.0f;
constexpr float twoPi = 6.2831855f;

float sineShape (float x) noexcept
{
    return portableSin (twoPi * x);
}
float sawShape (float x) noexcept
{
    return 1.0f - 2.0f * x;
}
float rampShape (float x) noexcept
{
    return 2.0f * x - 1.0f;
}
float triangleShape (float x) noexcept
{
    return 1.0f - 4.0f * std::abs (x - 0.5f);
}
float pulseShape (float x) noexcept
{
    return x < 0.5f ? 1.0f : -1.0f;
}

// Writes n samples of ((shape * 5) * gain) * 0.1 and returns the phase after them. The shape is
// a template argument so that the loop holds no branch on it.
template <typename Shape>
double renderShape (float* out, int n, double phase, double increment, float gain, Shape shape) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = shape (static_cast<float> (phase));
        // This equals shape * 0.5 * gain, so a full-scale shape at gain 1 swings between -0.5 and
        // 0.5.
        out[i] = ((v * 5.0f) * gain) * 0.1f;

        phase += increment;
        // Subtracting the whole part keeps the phase in [0, 1) even when the increment is 1 or
        // more: 0.5 + 2.3 = 2.8 becomes 0.8.
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }

    return phase;
}

double renderLfo (float* out, int n, double phase, double increment, float gain, int shape,
                  juce::Random& random) noexcept
{
    switch (shape)
    {
    case lfoSine:
        return renderShape (out, n, phase, increment, gain, sineShape);
    case lfoSaw:
        return renderShape (out, n, phase, increment, gain, sawShape);
    case lfoRamp:
        return renderShape (out, n, phase, increment, gain, rampShape);
    case lfoTriangle:
        return renderShape (out, n, phase, increment, gain, triangleShape);
    case lfoPulse:
        return renderShape (out, n, phase, increment, gain, pulseShape);
    default:
        // Any other step gives noise: a fresh value in [-1, 1) each sample, ignoring the phase,
        // which still advances.
        return renderShape (out, n, phase, increment, gain,
                            [&random] (float) { return 2.0f * random.nextFloat() - 1.0f; });
    }
}

} // namespace

float lfoFrequency (float rate, bool hfoRange) noexcept
{
    // The rate counts octaves from 440 / 32 Hz: rate 0 gives 13.75 Hz and rate 5 gives 440 Hz. In
    // the high range, rate 0 becomes t = 11, which gives 28,160 Hz.
    const float t = hfoRange ? (rate + 10.0f) * 1.1f : rate;
    return portableExp2 (t - 5.0f) * 440.0f;
}

void renderLfos (juce::AudioBuffer<float>& buffer, double (&phases)[numLfos], juce::Random& random,
                 const RawParameters& raw, double sampleRate, int n, Settings& settings) noexcept
{
    // Without room for n samples in every channel, every pointer is cleared and the phases stay as
    // they were.
    if (buffer.getNumChannels() < numLfos || buffer.getNumSamples() < n || n < 0)
    {
        for (auto& p : settings.lfoOut)
            p = nullptr;
        return;
    }

    const auto& roles = ids();

    for (int m = 0; m < numLfos; ++m)
    {
        const auto value = [&] (LfoRole r) { return liveValue (raw, roles.lfo (m, r)); };

        const bool hfo = choiceIndex (value (LfoRole::rateRange), 2) == 1;
        const float frequency = lfoFrequency (value (LfoRole::rate), hfo);
        const double increment = static_cast<double> (frequency) / sampleRate;

        float gain = choiceIndex (value (LfoRole::amountRange), 2) == 1 ? highAmountGain : 1.0f;
        gain = gain * value (LfoRole::amount);

        const int shape = choiceStep (value (LfoRole::wave), numLfoShapeSteps);

        float* out = buffer.getWritePointer (m);

        // A block of no samples still hands out the channel pointers but leaves each phase where
        // it was.
        if (n > 0)
            phases[m] = renderLfo (out, n, phases[m], increment, gain, shape, random);

        settings.lfoOut[m] = out;
    }
}

} // namespace Vorn
