#include "BlockLfos.h"
#include "LiveValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;

namespace
{

// Wave values that select each shape step (choiceStep of 7 over 0..10).
constexpr float sineWave = 0.0f, sawWave = 2.0f, rampWave = 3.0f, triangleWave = 5.0f, pulseWave = 6.0f,
                noiseWave = 7.2f;

struct Lfos : ::testing::Test
{
    Lfos()
    {
        for (int k = 1; k <= 3; ++k)
        {
            setLfo (k, "Amount", 0.18f);
            setLfo (k, "Amount Range", 0.0f);
            setLfo (k, "Rate Range", 0.0f);
        }
    }

    void setLfo (int k, const char* role, float value)
    {
        live.set (("LFO " + juce::String (k) + " " + role).toRawUTF8(), value);
    }

    // Renders one block of n samples; returns LFO k's samples (k = 1..3).
    std::vector<float> render (int n, int k = 1)
    {
        if (buffer.getNumSamples() < n)
            buffer.setSize (3, n);
        renderLfos (buffer, phases, random, live.raw, sampleRate, n, settings);
        return {buffer.getReadPointer (k - 1), buffer.getReadPointer (k - 1) + n};
    }

    LiveValues live;
    juce::AudioBuffer<float> buffer{3, 512};
    double phases[numLfos]{};
    juce::Random random{1234};
    double sampleRate = 44100.0;
    Settings settings;
};

} // namespace

TEST_F (Lfos, ShapesOverOneCycle)
{
    // Eight samples per cycle exactly: the increment is 1/8, so sample i sits at phase i/8.
    setLfo (1, "Rate", -3.0f);
    sampleRate = 8.0 * (double)lfoFrequency (-3.0f, false);

    const struct
    {
        float wave;
        float (*shape) (double x);
    } cases[] = {
        {sineWave, [] (double x) { return (float)std::sin (2.0 * M_PI * x); }},
        {sawWave, [] (double x) { return (float)(1.0 - 2.0 * x); }},
        {rampWave, [] (double x) { return (float)(2.0 * x - 1.0); }},
        {triangleWave, [] (double x) { return (float)(1.0 - 4.0 * std::abs (x - 0.5)); }},
        {pulseWave, [] (double x) { return x < 0.5 ? 1.0f : -1.0f; }},
        {7.1427f, [] (double x) { return x < 0.5 ? 1.0f : -1.0f; }},
    };

    for (const auto& c : cases)
    {
        phases[0] = 0.0;
        setLfo (1, "Wave", c.wave);
        const auto out = render (16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (out[(size_t)i], c.shape ((i % 8) / 8.0) * 0.5f * 0.18f, 1e-6f) << c.wave << " sample " << i;
    }
}

TEST_F (Lfos, MeasuredFrequencyFollowsRateAndRange)
{
    const struct
    {
        float rate;
        bool hfo;
        double hz;
    } cases[] = {
        {-1.0f, false, 440.0 * std::pow (2.0, -6.0)},  {-10.0f, false, 440.0 * std::pow (2.0, -15.0)},
        {-5.5f, false, 440.0 * std::pow (2.0, -10.5)}, {-1.0f, true, 440.0 * std::pow (2.0, 4.9)},
        {-10.0f, true, 440.0 * std::pow (2.0, -5.0)},
    };

    for (const auto& c : cases)
    {
        setLfo (1, "Wave", rampWave);
        setLfo (1, "Rate", c.rate);
        setLfo (1, "Rate Range", c.hfo ? 1.0f : 0.0f);
        phases[0] = 0.0;

        // The ramp gives the phase back: x = (out / 0.09 + 1) / 2. Count the wraps over 2 s.
        const int blocks = 2 * 44100 / 512;
        double cycles = 0.0, previous = 0.0;
        for (int b = 0; b < blocks; ++b)
            for (float s : render (512))
            {
                const double x = (s / 0.09 + 1.0) / 2.0;
                cycles += x < previous - 0.5 ? x + 1.0 - previous : x - previous; // a wrap, not rounding
                previous = x;
            }

        const double measured = cycles / (blocks * 512 - 1) * 44100.0;
        EXPECT_NEAR (measured, c.hz, c.hz * 1e-4) << c.rate << (c.hfo ? " HFO" : " LFO");
    }
}

TEST_F (Lfos, AmountAndItsRange)
{
    setLfo (1, "Wave", pulseWave);
    EXPECT_FLOAT_EQ (render (1)[0], 0.09f);

    setLfo (1, "Amount Range", 1.0f);
    phases[0] = 0.0;
    EXPECT_FLOAT_EQ (render (1)[0], 4.95f);

    setLfo (1, "Amount", 0.0f);
    phases[0] = 0.0;
    EXPECT_EQ (render (1)[0], 0.0f);
}

TEST_F (Lfos, WhiteNoiseDrawsOneStreamInLfoOrderAndZeroAmountStillAdvancesIt)
{
    setLfo (1, "Wave", noiseWave);
    setLfo (2, "Wave", 8.0f);
    setLfo (2, "Amount", 0.0f);
    setLfo (3, "Wave", noiseWave);

    render (64);

    juce::Random reference{1234};
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), (2.0f * reference.nextFloat() - 1.0f) * 0.09f);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (1, i), 0.0f) << "amount 0 gives exact zeros";
        reference.nextFloat();
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (2, i), (2.0f * reference.nextFloat() - 1.0f) * 0.09f);
}

TEST_F (Lfos, PhaseRunsOnAcrossBlocksWhateverTheirSize)
{
    for (int k = 1; k <= 3; ++k)
        setLfo (k, "Rate", -1.0f - (float)k);
    setLfo (2, "Rate Range", 1.0f);

    render (512);
    double whole[numLfos];
    std::copy (std::begin (phases), std::end (phases), whole);

    std::fill (std::begin (phases), std::end (phases), 0.0);
    for (int b = 0; b < 16; ++b)
        render (32);

    for (int m = 0; m < numLfos; ++m)
    {
        EXPECT_EQ (phases[m], whole[m]) << "LFO " << m + 1;
        EXPECT_GE (phases[m], 0.0);
        EXPECT_LT (phases[m], 1.0);
    }
}

TEST_F (Lfos, EmptyBlockKeepsPhasesAndStillPointsAtTheChannels)
{
    phases[0] = 0.25;
    phases[2] = 0.75;
    render (0);
    EXPECT_EQ (phases[0], 0.25);
    EXPECT_EQ (phases[2], 0.75);
    for (int m = 0; m < numLfos; ++m)
        EXPECT_EQ (settings.lfoOut[m], buffer.getReadPointer (m));
}

TEST_F (Lfos, TooSmallABufferRendersNothing)
{
    render (32);
    juce::AudioBuffer<float> small (3, 16);
    renderLfos (small, phases, random, live.raw, sampleRate, 32, settings);
    for (auto* p : settings.lfoOut)
        EXPECT_EQ (p, nullptr);
}
