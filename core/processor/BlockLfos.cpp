#include "processor/BlockLfos.h"

#include "math/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vorn
{

namespace
{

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

// One sample's step of an LFO phase: the increment added, and the whole part taken away once the
// phase reaches 1.
inline double stepPhase (double phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= std::floor (phase);
    return phase;
}

// Writes n samples of ((shape * 5) * gain) * 0.1 and returns the phase after them. The shape is
// a template argument so that the loop holds no branch on it.
template <typename Shape>
double renderShape (float* out, int n, double phase, double increment, float gain, Shape shape) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = shape (static_cast<float> (phase));
        out[i] = ((v * 5.0f) * gain) * 0.1f;
        phase = stepPhase (phase, increment);
    }

    return phase;
}

// The biased exponent field of a double: values with the same field (between the same two powers
// of two) lie on the same grid of representable values.
int exponentField (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return static_cast<int> ((bits >> 52) & 0x7ff);
}

// The power of two that ends the binade of a double with this exponent field.
double binadeEnd (int field) noexcept
{
    const auto bits = static_cast<std::uint64_t> (field + 1) << 52;
    double end;
    std::memcpy (&end, &bits, sizeof (end));
    return end;
}

// What the block's rendering reads once per LFO: its phase increment, gain and shape.
struct LfoBlock
{
    double increment;
    float gain;
    int shape;
};

LfoBlock readLfo (const ParamIds& roles, const RawParameters& raw, int m, double sampleRate) noexcept
{
    const auto value = [&] (LfoRole r) { return liveValue (raw, roles.lfo (m, r)); };

    const bool hfo = choiceIndex (value (LfoRole::rateRange), 2) == 1;
    const float frequency = lfoFrequency (value (LfoRole::rate), hfo);

    float gain = choiceIndex (value (LfoRole::amountRange), 2) == 1 ? highAmountGain : 1.0f;
    gain = gain * value (LfoRole::amount);

    return {static_cast<double> (frequency) / sampleRate, gain, choiceStep (value (LfoRole::wave), numLfoShapeSteps)};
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
        return renderShape (out, n, phase, increment, gain,
                            [&random] (float) { return 2.0f * random.nextFloat() - 1.0f; });
    }
}

// Whether the buffer has a channel of n samples for every LFO; when not, no LFO channel is given
// to the voices.
bool lfoBufferHolds (const juce::AudioBuffer<float>& buffer, int n, Settings& settings) noexcept
{
    if (buffer.getNumChannels() >= numLfos && buffer.getNumSamples() >= n && n >= 0)
        return true;
    for (auto& p : settings.lfoOut)
        p = nullptr;
    return false;
}

} // namespace

float lfoFrequency (float rate, bool hfoRange) noexcept
{
    const float t = hfoRange ? (rate + 10.0f) * 1.1f : rate;
    return portableExp2 (t - 5.0f) * 440.0f;
}

void renderLfos (juce::AudioBuffer<float>& buffer, double (&phases)[numLfos], juce::Random& random,
                 const RawParameters& raw, double sampleRate, int n, Settings& settings) noexcept
{
    if (!lfoBufferHolds (buffer, n, settings))
        return;

    const auto& roles = ids();

    for (int m = 0; m < numLfos; ++m)
    {
        const LfoBlock lfo = readLfo (roles, raw, m, sampleRate);
        float* out = buffer.getWritePointer (m);

        if (n > 0 && lfo.gain == 0.0f)
        {
            // At amount 0 every sample is 0: only the phase and the noise source move on.
            std::fill (out, out + n, 0.0f);
            phases[m] = advanceLfoPhase (phases[m], lfo.increment, n);
            if (lfo.shape >= lfoNoise)
                skipRandom (random, n);
        }
        else if (n > 0)
        {
            phases[m] = renderLfo (out, n, phases[m], lfo.increment, lfo.gain, lfo.shape, random);
        }

        settings.lfoOut[m] = out;
    }
}

void advanceLfos (juce::AudioBuffer<float>& buffer, double (&phases)[numLfos], juce::Random& random,
                  const RawParameters& raw, double sampleRate, int n, Settings& settings) noexcept
{
    if (!lfoBufferHolds (buffer, n, settings))
        return;

    const auto& roles = ids();
    std::int64_t draws = 0;

    for (int m = 0; m < numLfos; ++m)
    {
        const LfoBlock lfo = readLfo (roles, raw, m, sampleRate);
        phases[m] = advanceLfoPhase (phases[m], lfo.increment, n);

        // The noise draws of the LFOs come one after another from the one source, so the order
        // in which they are skipped makes no difference.
        if (lfo.shape >= lfoNoise)
            draws += n;

        // Marks the channel as written, as rendering it would.
        settings.lfoOut[m] = buffer.getWritePointer (m);
    }

    skipRandom (random, draws);
}

double advanceLfoPhase (double phase, double increment, int n) noexcept
{
    if (! (increment > 0.0 && increment < 1.0 && phase >= 0.0 && phase < 1.0))
    {
        // Outside the shortcut's reach (a rate beyond the sample rate, a phase that is not a
        // number): sample by sample.
        for (; n > 0; --n)
            phase = stepPhase (phase, increment);
        return phase;
    }

    // Between two powers of two the phases lie on one grid, and a step rounds the increment to it.
    // Once a step has started and ended there (two steps in a row within the binade), every
    // further step there adds the same amount: the increment rounded to the grid, or with an
    // exact tie, to the same even neighbour each time. So the steps up to the binade's end are
    // taken in one multiplication, exact since every sum lies on the grid; only the steps across a
    // power of two, or round the wrap, are taken one by one.
    int stepsWithin = 0;
    while (n > 0)
    {
        const double before = phase;
        phase = stepPhase (phase, increment);
        --n;

        if (phase == before)
            return phase; // an increment below half the grid: the phase stands still for good

        const int field = exponentField (phase);
        stepsWithin = phase > before && field != 0 && field == exponentField (before) ? stepsWithin + 1 : 0;
        if (stepsWithin < 2)
            continue;

        // The steps that end at least two steps short of the binade's end: there no rounding can
        // reach the next power of two (or the wrap at 1) even with the quotient rounded up.
        const double step = phase - before;
        const double room = std::floor ((binadeEnd (field) - phase) / step) - 2.0;
        if (room >= 1.0)
        {
            const int jump = room < (double)n ? static_cast<int> (room) : n;
            phase += static_cast<double> (jump) * step;
            n -= jump;
        }
        stepsWithin = 0;
    }

    return phase;
}

void skipRandom (juce::Random& random, std::int64_t draws) noexcept
{
    if (draws <= 0)
        return;

    // The framework's generator maps its 48-bit seed x to (a x + c) mod 2^48 per draw. The map
    // applied `draws` times is again x -> A x + C, built from the map's powers of two (each the
    // previous one applied twice) for the bits set in the count.
    constexpr std::uint64_t multiplier = 0x5deece66dULL;
    constexpr std::uint64_t addend = 11;
    constexpr std::uint64_t mask = 0xffffffffffffULL;

    std::uint64_t a = 1, c = 0;
    std::uint64_t powerA = multiplier, powerC = addend;
    for (auto k = static_cast<std::uint64_t> (draws); k != 0; k >>= 1)
    {
        if ((k & 1) != 0)
        {
            a = powerA * a;
            c = powerA * c + powerC;
        }
        powerC = powerA * powerC + powerC;
        powerA = powerA * powerA;
    }

    const auto seed = static_cast<std::uint64_t> (random.getSeed());
    random.setSeed (static_cast<juce::int64> ((a * seed + c) & mask));
}

} // namespace Vorn
