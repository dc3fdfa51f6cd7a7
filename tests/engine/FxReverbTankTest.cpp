// The reverb computes the framework's reverb block-wise, and must give exactly its samples: the
// tank against juce::Reverb for the same calls, and the effect against a wrapper of juce::Reverb
// written here as the reverb is documented, over minutes of noise with every parameter, the block
// size, the sample rate and the switch changing on the way.

#include "FxTestSupport.h"
#include "effects/Reverb.h"
#include "effects/ReverbTank.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace VornTest;

namespace
{

// Index of the first sample where a and b differ (== also takes -0 for 0), or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t j = 0; j < a.size(); ++j)
        if (!(a[j] == b[j]))
            return (long)j;
    return -1;
}

// The reverb as documented, around juce::Reverb itself.
class FrameworkReverb
{
public:
    FrameworkReverb()
    {
        setParameters (reverb.getParameters().roomSize, reverb.getParameters().damping);
        reverb.setSampleRate (44100.0);
    }

    void prepare (double sampleRate)
    {
        setParameters (reverb.getParameters().roomSize, reverb.getParameters().damping);
        reverb.setSampleRate (sampleRate);
        reverb.reset();
    }

    void process (float* buffer, int n, const Vorn::ReverbSettings& s)
    {
        if (!s.on)
            return;
        setParameters (std::clamp (s.size * 0.1f, 0.0f, 1.0f), std::clamp (s.damp * 0.1f, 0.0f, 1.0f));
        std::vector<float> wet (buffer, buffer + n);
        reverb.processMono (wet.data(), n);
        const float m = std::clamp (s.mix * 0.1f, 0.0f, 1.0f);
        for (int j = 0; j < n; ++j)
            buffer[j] = buffer[j] * (1.0f - m) + wet[(size_t)j] * m;
    }

private:
    void setParameters (float room, float damp)
    {
        juce::Reverb::Parameters p;
        p.roomSize = room;
        p.damping = damp;
        p.wetLevel = 1.0f / 3.0f;
        p.dryLevel = 0.0f;
        p.width = 0.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
    }

    juce::Reverb reverb;
};

constexpr double rates[] = {44100.0, 48000.0, 96000.0, 22050.0, 192000.0};

} // namespace

class ReverbTankMatchesFramework : public testing::TestWithParam<bool>
{
};

// Every call juce::Reverb offers the mono path, in a random walk: parameters (freeze, width and
// dry level included), block sizes from 0 to 3000, resets and new sample rates. Run with and
// without denormals flushed.
TEST_P (ReverbTankMatchesFramework, SampleForSampleOverMinutes)
{
    const std::unique_ptr<juce::ScopedNoDenormals> flushed (GetParam() ? new juce::ScopedNoDenormals() : nullptr);
    std::mt19937 random (20240611u);
    const auto uniform = [&] (float low, float high)
    { return std::uniform_real_distribution<float> (low, high) (random); };

    juce::Reverb framework;
    Vorn::ReverbTank tank;
    long compared = 0;
    for (int step = 0; step < 8000; ++step)
    {
        const int what = (int)(random() % 20);
        if (what == 0)
        {
            const double rate = rates[random() % std::size (rates)];
            framework.setSampleRate (rate);
            ASSERT_TRUE (tank.setSampleRate (rate));
        }
        else if (what == 1)
        {
            framework.reset();
            tank.reset();
        }
        else if (what < 6)
        {
            juce::Reverb::Parameters p;
            p.roomSize = uniform (0.0f, 1.0f);
            p.damping = uniform (0.0f, 1.0f);
            p.wetLevel = uniform (0.0f, 1.0f);
            p.dryLevel = what == 2 ? uniform (0.0f, 1.0f) : 0.0f;
            p.width = what == 3 ? uniform (0.0f, 1.0f) : 0.0f;
            p.freezeMode = what == 4 ? uniform (0.0f, 1.0f) : 0.0f;
            framework.setParameters (p);
            tank.setParameters (p);
        }

        const int n = random() % 8 == 0 ? (int)(random() % 3001) : (int)(random() % 600);
        auto expected = noise (std::max (n, 1), (uint32_t)step);
        if (random() % 10 == 0)
            std::fill (expected.begin(), expected.end(), 0.0f); // tails decaying into silence
        auto actual = expected;
        framework.processMono (expected.data(), n);
        tank.processMono (actual.data(), n);
        ASSERT_EQ (firstDifference (actual, expected), -1) << "step " << step << ", " << compared << " samples before";
        compared += n;
    }
    EXPECT_GT (compared, 60L * 48000L);
}

INSTANTIATE_TEST_SUITE_P (Denormals, ReverbTankMatchesFramework, testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Flushed" : "Kept"; });

// The effect as the processor drives it: switched on and off, size, damping and mix changing,
// blocks of any length and of silence, prepared again at other rates, for minutes of sound.
TEST (Reverb, MatchesTheFrameworkReverbSampleForSample)
{
    std::mt19937 random (77u);
    const auto uniform = [&] (float low, float high)
    { return std::uniform_real_distribution<float> (low, high) (random); };

    FrameworkReverb framework;
    Vorn::Reverb reverb;
    Vorn::ReverbSettings settings{true, 5.0f, 5.0f, 5.0f};
    long compared = 0;
    for (int step = 0; step < 8000; ++step)
    {
        const int what = (int)(random() % 40);
        if (what == 0)
        {
            const double rate = rates[random() % std::size (rates)];
            framework.prepare (rate);
            ASSERT_TRUE (reverb.prepare (rate, (int)(random() % 1024)));
        }
        else if (what < 4)
            settings.on = !settings.on;
        else if (what < 10)
            settings = {settings.on, uniform (-1.0f, 11.0f), uniform (-1.0f, 11.0f), uniform (-1.0f, 11.0f)};

        const int n = random() % 8 == 0 ? (int)(random() % 3001) : (int)(random() % 600);
        auto expected = noise (std::max (n, 1), 5000u + (uint32_t)step);
        if (random() % 4 == 0) // silence, which a freshly prepared reverb sleeps through
            std::fill (expected.begin(), expected.end(), 0.0f);
        auto actual = expected;
        framework.process (expected.data(), n, settings);
        reverb.process (actual.data(), n, settings);
        ASSERT_EQ (firstDifference (actual, expected), -1) << "step " << step << ", " << compared << " samples before";
        compared += n;
    }
    EXPECT_GT (compared, 60L * 48000L);
}

// Where the framework's line lengths would reach 0 (below about 200 Hz) every line keeps at
// least one sample, and the reverb stays finite.
TEST (ReverbTank, AbsurdlyLowRatesKeepEveryLine)
{
    for (const double rate : {1.0, 50.0, 199.0})
    {
        Vorn::ReverbTank tank;
        ASSERT_TRUE (tank.setSampleRate (rate));
        auto signal = noise (1000);
        tank.processMono (signal.data(), 1000);
        EXPECT_TRUE (peakOf (signal).finite) << rate;
    }
}
