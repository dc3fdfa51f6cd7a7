/*
 * Drives the delay-based effects (the fractional delay tap, chorus, flanger and echo) through
 * parameterised cases and reads each behaviour straight off the output. Each test prepares a fresh
 * effect, runs a test signal from FxTestSupport through run, and compares against values worked
 * out by hand. A ramp input makes input minus output equal the delay in samples, and an impulse
 * input makes the sum of the output equal the total gain. Off and unprepared states are checked
 * separately, because they pass audio through differently for each effect.
 */
#include "FxTestSupport.h"
#include "effects/Chorus.h"
#include "effects/DelayTap.h"
#include "effects/Echo.h"
#include "effects/Flanger.h"
#include <gtest/gtest.h>
#include <limits>

using namespace VornTest;

namespace
{

// Takes the signal by value so the caller's input stays intact for comparison. The effect
// processes the copy in place as one block of the whole length, and the copy is returned.
template <typename Effect, typename Settings>
std::vector<float> run (Effect& effect, std::vector<float> signal, const Settings& settings)
{
    effect.process (signal.data(), (int) signal.size(), settings);
    return signal;
}

// A sweep so slow that the flanger's delay stays at its middle, 2.5 ms + 1 sample, for seconds.
constexpr float steadySpeed = -20.0f;

// Rounds to the nearest sample rather than truncating: 0.004 s at 44100 Hz is 176.4, which gives
// 176, and 0.0015 s at 48000 Hz gives 72.
int samplesOf (double seconds, double sampleRate)
{
    return (int) std::lround (seconds * sampleRate);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The fractional tap

struct TapCase
{
    // The delay asked of the tap, which may be fractional, negative or not finite.
    float delay;
    float expectedDelay; // after the clamp to [1, L - 2]
};

class DelayTapReadsRamp : public testing::TestWithParam<TapCase>
{
};

// A line fed a unit ramp through several wraps: the tap at delay d must read "now - d".
TEST_P (DelayTapReadsRamp, ReadsTheSampleThatManySamplesAgo)
{
    // With 16 slots the clamp's upper bound L - 2 is 14, the value the out-of-range cases expect.
    constexpr int length = 16;
    std::vector<float> line (length, 0.0f);
    int write = 0;
    float now = 0.0f;
    // 53 writes wrap the line three times. Afterwards now is 53 and the newest sample holds 52, so
    // delay d must read 53 - d, and delay 1 is the newest sample.
    for (int j = 0; j < 3 * length + 5; ++j, now += 1.0f)
    {
        line[(size_t) write] = now;
        write = Vorn::fx::nextWriteIndex (write, length);
    }
    const auto c = GetParam();
    // On a ramp any interpolation that reproduces straight lines lands exactly on now - d, so the
    // fractional cases 1.5, 2.25 and 13.75 can be compared exactly.
    EXPECT_FLOAT_EQ (Vorn::fx::readDelayTap (line.data(), length, write, c.delay), now - c.expectedDelay);
}

// In-range delays run from 1 to 14. The values 0.3, negative and NaN clamp to 1, while 14.5, 1e9
// and infinity clamp to 14.
INSTANTIATE_TEST_SUITE_P (Delays, DelayTapReadsRamp,
                          testing::Values (TapCase { 1.0f, 1.0f }, TapCase { 1.5f, 1.5f }, TapCase { 2.25f, 2.25f },
                                           TapCase { 7.0f, 7.0f }, TapCase { 13.75f, 13.75f },
                                           TapCase { 14.0f, 14.0f }, TapCase { 0.3f, 1.0f },
                                           TapCase { -5.0f, 1.0f }, TapCase { 14.5f, 14.0f },
                                           TapCase { 1.0e9f, 14.0f },
                                           TapCase { std::numeric_limits<float>::quiet_NaN(), 1.0f },
                                           TapCase { std::numeric_limits<float>::infinity(), 14.0f }));

// ---------------------------------------------------------------------------------------------
// Line lengths at the usual sample rates

struct LineLengthCase
{
    // Expected line length in samples of each effect after prepare at this rate.
    double sampleRate;
    int chorus, flanger, echo;
};

class EffectLineLengths : public testing::TestWithParam<LineLengthCase>
{
};

TEST_P (EffectLineLengths, HoldTheirLongestDelayPlusGuardSamples)
{
    const auto c = GetParam();
    Vorn::Chorus chorus;
    Vorn::Flanger flanger;
    Vorn::Echo echo;
    // Before prepare, the chorus and the echo hold no line. The flanger is only checked after
    // prepare.
    EXPECT_EQ (chorus.lineLength(), 0);
    EXPECT_EQ (echo.lineLength(), 0);
    chorus.prepare (c.sampleRate);
    flanger.prepare (c.sampleRate);
    echo.prepare (c.sampleRate);
    EXPECT_EQ (chorus.lineLength(), c.chorus);
    EXPECT_EQ (flanger.lineLength(), c.flanger);
    EXPECT_EQ (echo.lineLength(), c.echo);
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectLineLengths,
                          testing::Values (LineLengthCase { 44100.0, 4855, 268, 132312 },
                                           LineLengthCase { 48000.0, 5284, 292, 144012 },
                                           LineLengthCase { 96000.0, 10564, 580, 288012 },
                                           // Nonsense rates fall back to 44100 Hz; huge ones are capped.
                                           LineLengthCase { 0.0, 4855, 268, 132312 },
                                           LineLengthCase { -48000.0, 4855, 268, 132312 },
                                           LineLengthCase { std::numeric_limits<double>::quiet_NaN(), 4855, 268,
                                                            132312 },
                                           LineLengthCase { 1.0e12, 110004, 6004, 3000012 }));

// ---------------------------------------------------------------------------------------------
// Chorus

struct ChorusDryCase
{
    const char* name;
    // When false, prepare is skipped, and even a chorus switched on must double the dry input.
    bool prepared;
    bool on;
    float mix;
};

class ChorusDoublesDry : public testing::TestWithParam<ChorusDryCase>
{
};

// Off, on with mix 0, or not prepared: exactly the dry signal doubled.
TEST_P (ChorusDoublesDry, OutputIsTwiceTheInputExactly)
{
    const auto c = GetParam();
    Vorn::Chorus chorus;
    if (c.prepared)
        chorus.prepare (48000.0);
    // The fields are on, the two sweep rates, depth, intensity and mix, in the order every
    // ChorusSettings in this file uses.
    const Vorn::ChorusSettings settings { c.on, -4.0f, -5.0f, 20.0f, 5.0f, c.mix };
    // Four blocks with different noise seeds show that the doubling holds across block boundaries,
    // not just on the first call.
    for (int block = 0; block < 4; ++block)
    {
        const auto in = noise (4800, 77u + (uint32_t) block);
        const auto out = run (chorus, in, settings);
        for (size_t j = 0; j < in.size(); ++j)
            ASSERT_EQ (out[j], 2.0f * in[j]) << c.name << " sample " << j;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ChorusDoublesDry,
                          testing::Values (ChorusDryCase { "off", true, false, 5.0f },
                                           ChorusDryCase { "on, mix 0", true, true, 0.0f },
                                           ChorusDryCase { "unprepared, on", false, true, 5.0f },
                                           ChorusDryCase { "unprepared, off", false, false, 5.0f }));

class ChorusAtRate : public testing::TestWithParam<double>
{
};

// With depth 0 the two lines sit at 1 ms and 2 ms, each adding the impulse back at mix * 0.1.
TEST_P (ChorusAtRate, DepthZeroTapsSitAtOneAndTwoMilliseconds)
{
    const double rate = GetParam();
    Vorn::Chorus chorus;
    chorus.prepare (rate);
    const Vorn::ChorusSettings settings { true, -4.0f, -5.0f, 0.0f, 0.0f, 10.0f };
    // 4 ms of output covers both taps, at 1 ms and at 2 ms.
    const int n = samplesOf (0.004, rate);
    const auto in = impulse (n);
    auto wet = run (chorus, in, settings);
    for (int j = 0; j < n; ++j)
        wet[(size_t) j] -= 2.0f * in[(size_t) j];

    // Splitting at 1.5 ms separates the two taps. Sample 0 is left out because it held only the
    // dry impulse.
    const int split = samplesOf (0.0015, rate);
    // A fractional tap spreads the impulse over neighbouring samples, so the centroid, not the
    // peak, locates each delay. Each tap's area is mix 10 * 0.1 = 1.
    EXPECT_NEAR (centroid (wet, 1, split), rate * 0.001, 1.0e-3);
    EXPECT_NEAR (centroid (wet, split, n), rate * 0.002, 1.0e-3);
    EXPECT_NEAR (sumOf (wet, 1, split), 1.0, 1.0e-5);
    EXPECT_NEAR (sumOf (wet, split, n), 1.0, 1.0e-5);
}

// Fed a ramp, the wet part reads (x - dA) + (x - dB): the sum of both delays, sample by sample.
// Line A sweeps 1 ms .. 1 ms + depth at rate 1, line B 2 ms .. 2 ms + depth at rate 2, a quarter
// cycle ahead; the delays follow the sines of the rates in seconds at every sample rate.
TEST_P (ChorusAtRate, BothDelaysSweepAtTheirRatesOverTheDepth)
{
    const double rate = GetParam();
    constexpr float depthMs = 5.0f;
    constexpr float rate1 = -2.0f, rate2 = -3.0f; // 3.4375 Hz and 1.71875 Hz
    Vorn::Chorus chorus;
    chorus.prepare (rate);
    const Vorn::ChorusSettings settings { true, rate1, rate2, depthMs, 0.0f, 10.0f };
    // 0.6 s covers about two cycles of the faster sweep (3.4375 Hz * 0.6 ≈ 2.06).
    const int n = samplesOf (0.6, rate);
    const auto in = ramp (n);
    const auto out = run (chorus, in, settings);

    const double f1 = hertzOfVolts (rate1), f2 = hertzOfVolts (rate2);
    const double perMs = rate * 0.001;
    double lowest = 1.0e9, highest = 0.0;
    // Skips the first 10 ms. The longest delay here is 2 ms + depth = 7 ms, so by then both lines
    // read only ramp values.
    for (int j = samplesOf (0.01, rate); j < n; ++j)
    {
        const double x = in[(size_t) j];
        // With mix 10 each tap has gain 1, so out = 2x + (x - dA) + (x - dB). That makes out - 2x
        // equal 2x - (dA + dB), and subtracting it from 2x gives the delay sum.
        const double delaySum = 2.0 * x - ((double) out[(size_t) j] - 2.0 * x);
        const double t = j / rate;
        // Line A sits at 1 ms + depth * (0.5 + 0.5 sin) and line B at 2 ms plus the same with a
        // quarter-cycle shift. Their sum is converted to samples by perMs.
        const double expected = (3.0 + depthMs * (1.0 + 0.5 * std::sin (2.0 * pi * f1 * t)
                                                  + 0.5 * std::sin (2.0 * pi * (f2 * t + 0.25))))
                                * perMs;
        // A slack of 0.15 samples allows for small interpolation and rounding differences.
        ASSERT_NEAR (delaySum, expected, 0.15) << "sample " << j;
        lowest = std::min (lowest, delaySum);
        highest = std::max (highest, delaySum);
    }
    // Over these cycles the sum swings through most of 3 ms .. 3 ms + 2 * depth.
    EXPECT_LT (lowest, (3.0 + 0.3 * depthMs) * perMs);
    EXPECT_GT (highest, (3.0 + 1.7 * depthMs) * perMs);
}

// Switched off, the chorus keeps filling its lines and running its sweeps: after switching on
// it sounds exactly as if it had been on all along (with no feedback to tell them apart).
TEST_P (ChorusAtRate, KeepsLinesAndSweepsRunningWhileOff)
{
    const double rate = GetParam();
    Vorn::Chorus switched, alwaysOn;
    switched.prepare (rate);
    alwaysOn.prepare (rate);
    Vorn::ChorusSettings on { true, -2.0f, -3.0f, 20.0f, 0.0f, 7.0f };
    auto off = on;
    off.on = false;

    // Both instances get the same noise, but only the switched one has the effect off, and its
    // output for this block is not checked.
    const auto first = noise (samplesOf (0.05, rate), 3u);
    run (switched, first, off);
    run (alwaysOn, first, on);
    const auto second = noise (samplesOf (0.05, rate), 4u);
    // Whole-vector equality: any drift in line contents or sweep phase during the off block would
    // show up here.
    EXPECT_EQ (run (switched, second, on), run (alwaysOn, second, on));
}

INSTANTIATE_TEST_SUITE_P (Rates, ChorusAtRate, testing::ValuesIn (effectSampleRates));

struct ChorusFeedbackCase
{
    float intensity;
    float mix;
    double expectedWetSum; // mix * 0.1 * (1 / (1 - feedback) for line A + 1 for line B)
};

class ChorusFeedback : public testing::TestWithParam<ChorusFeedbackCase>
{
};

// Every case uses depth 0, so line A's feedback repeats land at fixed delays.
TEST_P (ChorusFeedback, ImpulseEchoesSumToTheGeometricSeries)
{
    const auto c = GetParam();
    Vorn::Chorus chorus;
    chorus.prepare (48000.0);
    const Vorn::ChorusSettings settings { true, -4.0f, -5.0f, 0.0f, c.intensity, c.mix };
    // Line A repeats every 1 ms (48 samples at 48000 Hz), so 40000 samples hold about 833 repeats,
    // and even 0.9^833 is negligible.
    const int n = 40000;
    const auto in = impulse (n);
    const auto out = run (chorus, in, settings);
    // The doubled dry impulse occupies sample 0 alone, since no tap has a zero delay.
    EXPECT_EQ (out[0], 2.0f);
    EXPECT_NEAR (sumOf (out, 1, n), c.expectedWetSum, 1.0e-4 * c.expectedWetSum);
}

// Feedback is intensity * 0.1, kept within 0..0.9. Intensity 5 gives 1 / (1 - 0.5) + 1 = 3,
// intensity 9 and 100 both give 11, and -3 gives 0. Mix 20 gives 2 per tap, so 2 * 2.
INSTANTIATE_TEST_SUITE_P (Cases, ChorusFeedback,
                          testing::Values (ChorusFeedbackCase { 0.0f, 4.0f, 0.4 * 2.0 },
                                           ChorusFeedbackCase { 5.0f, 4.0f, 0.4 * 3.0 },
                                           ChorusFeedbackCase { 9.0f, 4.0f, 0.4 * 11.0 },
                                           ChorusFeedbackCase { 100.0f, 4.0f, 0.4 * 11.0 },  // at most 0.9
                                           ChorusFeedbackCase { -3.0f, 4.0f, 0.4 * 2.0 },
                                           ChorusFeedbackCase { 0.0f, 20.0f, 2.0 * 2.0 })); // mix unclamped

// ---------------------------------------------------------------------------------------------
// Flanger

TEST (Flanger, OffOrUnpreparedPassesTheBufferUnchanged)
{
    // The fields are on, speed, intensity and mix.
    const Vorn::FlangerSettings on { true, -2.0f, 9.0f, 10.0f };
    auto off = on;
    off.on = false;

    Vorn::Flanger unprepared;
    const auto in = noise (5000);
    // Unprepared and switched on, the flanger returns its input unchanged, whereas the chorus
    // doubles it.
    EXPECT_EQ (run (unprepared, in, on), in);

    Vorn::Flanger prepared;
    prepared.prepare (44100.0);
    EXPECT_EQ (run (prepared, in, off), in);
}

// The line, its feedback and the sweep run while the flanger is off, so switching on finds the
// recent input in the line, exactly as if it had been on.
TEST (Flanger, KeepsItsLineRunningWhileOff)
{
    Vorn::Flanger switched, alwaysOn;
    switched.prepare (48000.0);
    alwaysOn.prepare (48000.0);
    const Vorn::FlangerSettings on { true, -2.0f, 7.0f, 8.0f };
    auto off = on;
    off.on = false;

    const auto first = noise (3000, 5u);
    EXPECT_EQ (run (switched, first, off), first);
    run (alwaysOn, first, on);
    const auto silence = std::vector<float> (3000, 0.0f);
    // Silence after the switch means the output comes only from what the line already holds.
    const auto resumed = run (switched, silence, on);
    EXPECT_EQ (resumed, run (alwaysOn, silence, on));
    // Shows the first 300 samples carry the old input, so the equality above is not merely two
    // silent outputs.
    EXPECT_GT (sumOfMagnitudes (resumed, 0, 300), 0.1);
}

struct FlangerMixCase
{
    float mix;
    double wetGain;
};

class FlangerMix : public testing::TestWithParam<FlangerMixCase>
{
};

// The wet gain is the square of mix * 0.1, with mix limited to 0..10; the dry signal stays whole.
TEST_P (FlangerMix, WetGainIsTheSquareOfTheMix)
{
    const auto c = GetParam();
    Vorn::Flanger flanger;
    flanger.prepare (48000.0);
    const auto in = impulse (1000);
    // steadySpeed holds the delay at its middle and intensity 0 gives no feedback, so the impulse
    // comes back exactly once.
    const auto out = run (flanger, in, Vorn::FlangerSettings { true, steadySpeed, 0.0f, c.mix });
    // The dry sample keeps gain 1 because the delay is always at least one sample.
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_NEAR (sumOf (out, 1, 1000), c.wetGain, 1.0e-4);
}

// Mix 5 gives 0.5^2 = 0.25, mix 15 is limited to 10 and gives 1, and mix -2 is limited to 0.
INSTANTIATE_TEST_SUITE_P (Cases, FlangerMix,
                          testing::Values (FlangerMixCase { 0.0f, 0.0 }, FlangerMixCase { 5.0f, 0.25 },
                                           FlangerMixCase { 10.0f, 1.0 }, FlangerMixCase { 15.0f, 1.0 },
                                           FlangerMixCase { -2.0f, 0.0 }));

struct FlangerFeedbackCase
{
    float intensity;
    double feedback;
};

class FlangerFeedback : public testing::TestWithParam<FlangerFeedbackCase>
{
};

TEST_P (FlangerFeedback, ImpulseEchoesSumToTheGeometricSeries)
{
    const auto c = GetParam();
    Vorn::Flanger flanger;
    flanger.prepare (48000.0);
    // At 0.95 feedback the delay near 121 samples (2.5 ms + 1 at 48000 Hz) repeats about 826 times
    // in 100000 samples, which leaves a negligible tail.
    const int n = 100000;
    const auto out = run (flanger, impulse (n), Vorn::FlangerSettings { true, steadySpeed, c.intensity, 10.0f });
    // With mix 10 each echo is the last one times the feedback, so the total is 1 / (1 -
    // feedback). The tolerance grows with that total.
    EXPECT_NEAR (sumOf (out, 1, n), 1.0 / (1.0 - c.feedback), 2.0e-3 / (1.0 - c.feedback));
}

// Feedback is intensity * 0.1 capped at 0.95, so intensity 10 and 100 both give 0.95.
INSTANTIATE_TEST_SUITE_P (Cases, FlangerFeedback,
                          testing::Values (FlangerFeedbackCase { 0.0f, 0.0 }, FlangerFeedbackCase { 5.0f, 0.5 },
                                           FlangerFeedbackCase { 9.0f, 0.9 },
                                           FlangerFeedbackCase { 10.0f, 0.95 },   // at most 0.95
                                           FlangerFeedbackCase { 100.0f, 0.95 }));

class FlangerAtRate : public testing::TestWithParam<double>
{
};

// Fed a ramp, y - x reads x - d: the delay sweeps from 1 sample to 5 ms + 1 sample along a sine
// at the speed's frequency, whatever the sample rate.
TEST_P (FlangerAtRate, DelaySweepsFromOneSampleToFiveMilliseconds)
{
    const double rate = GetParam();
    constexpr float speed = -2.0f; // 3.4375 Hz
    Vorn::Flanger flanger;
    flanger.prepare (rate);
    const int n = samplesOf (0.6, rate);
    const auto in = ramp (n);
    const auto out = run (flanger, in, Vorn::FlangerSettings { true, speed, 0.0f, 10.0f });

    const double f = hertzOfVolts (speed);
    // 5 ms in samples, for example 240 at 48000 Hz.
    const double sweep = 0.005 * rate;
    double lowest = 1.0e9, highest = 0.0;
    // Starts after 6 ms, which is longer than the largest delay of 5 ms + 1 sample, so the line
    // holds only ramp values.
    for (int j = samplesOf (0.006, rate); j < n; ++j)
    {
        const double x = in[(size_t) j];
        // With mix 10 the output is x + (x - d), so x - (y - x) is d.
        const double delay = x - ((double) out[(size_t) j] - x);
        // The sine starts at phase 0, so the delay starts halfway through its sweep.
        const double expected = (0.5 * std::sin (2.0 * pi * f * j / rate) + 0.5) * sweep + 1.0;
        ASSERT_NEAR (delay, expected, 0.06) << "sample " << j;
        lowest = std::min (lowest, delay);
        highest = std::max (highest, delay);
    }
    EXPECT_NEAR (lowest, 1.0, 0.06);
    EXPECT_NEAR (highest, sweep + 1.0, 0.06);
}

INSTANTIATE_TEST_SUITE_P (Rates, FlangerAtRate, testing::ValuesIn (effectSampleRates));

// ---------------------------------------------------------------------------------------------
// Echo

TEST (Echo, OffOrUnpreparedPassesTheBufferUnchanged)
{
    // The fields are on, time in seconds, repeat and mix.
    const Vorn::EchoSettings on { true, 0.01f, 5.0f, 5.0f };
    auto off = on;
    off.on = false;
    const auto in = noise (5000);

    Vorn::Echo unprepared;
    // An unprepared echo passes the buffer unchanged, unlike the chorus, which doubles it.
    EXPECT_EQ (run (unprepared, in, on), in);

    Vorn::Echo prepared;
    prepared.prepare (48000.0);
    EXPECT_EQ (run (prepared, in, off), in);
}

// Switched off, the echo freezes: its line resumes with the old contents when switched on again.
TEST (Echo, FreezesWhileOff)
{
    Vorn::Echo echo;
    echo.prepare (48000.0);
    const Vorn::EchoSettings on { true, 0.01f, 0.0f, 10.0f }; // 480 samples
    auto off = on;
    off.on = false;

    // The impulse enters the line and 100 samples pass, leaving its echo 380 samples away when the
    // echo is switched off.
    run (echo, impulse (100), on);
    const auto passing = noise (10000);
    // While off, the buffer passes unchanged and the line neither advances nor takes in the noise.
    EXPECT_EQ (run (echo, passing, off), passing);
    const auto resumed = run (echo, std::vector<float> (1000, 0.0f), on);
    // 480 - 100 = 380, so the echo resumes exactly where it stopped. A total magnitude of 1 shows
    // no noise entered the line.
    EXPECT_EQ (resumed[380], 1.0f);
    EXPECT_EQ (sumOfMagnitudes (resumed, 0, 1000), 1.0);
}

struct EchoDelayCase
{
    double sampleRate;
    float time;
    int delaySamples;
};

class EchoDelay : public testing::TestWithParam<EchoDelayCase>
{
};

// An impulse comes back exactly `time` later, at least 1 sample and at most 3 seconds.
TEST_P (EchoDelay, ImpulseReturnsAfterTheTimeSet)
{
    const auto c = GetParam();
    Vorn::Echo echo;
    echo.prepare (c.sampleRate);
    const int n = c.delaySamples + 100;
    const auto out = run (echo, impulse (n), Vorn::EchoSettings { true, c.time, 0.0f, 10.0f });
    // Exactly 1 at the delay and a total magnitude of 1 mean a single clean echo on a whole
    // sample.
    EXPECT_EQ (out[(size_t) c.delaySamples], 1.0f);
    EXPECT_EQ (sumOfMagnitudes (out, 0, n), 1.0);
}

// Times of 0 and below give 1 sample. Times beyond 3 s cap at 132300 samples at 44100 Hz and
// 144000 at 48000 Hz. At 96000 Hz, 5 s caps at 288000.
INSTANTIATE_TEST_SUITE_P (Times, EchoDelay,
                          testing::Values (EchoDelayCase { 44100.0, 0.0f, 1 }, EchoDelayCase { 44100.0, 0.25f, 11025 },
                                           EchoDelayCase { 44100.0, 1.0f, 44100 },
                                           EchoDelayCase { 44100.0, 5.0f, 132300 },
                                           EchoDelayCase { 48000.0, 0.0f, 1 }, EchoDelayCase { 48000.0, -2.0f, 1 },
                                           EchoDelayCase { 48000.0, 0.25f, 12000 },
                                           EchoDelayCase { 48000.0, 3.0f, 144000 },
                                           EchoDelayCase { 48000.0, 5.0f, 144000 },
                                           EchoDelayCase { 48000.0, 10.0f, 144000 },
                                           EchoDelayCase { 96000.0, 0.25f, 24000 },
                                           EchoDelayCase { 96000.0, 5.0f, 288000 }));

struct EchoRepeatCase
{
    float repeat;
    float feedback;
};

class EchoRepeat : public testing::TestWithParam<EchoRepeatCase>
{
};

// Each repeat is the previous one times repeat * 0.1, which never exceeds 0.98.
TEST_P (EchoRepeat, EachRepeatIsScaledByTheFeedback)
{
    const auto c = GetParam();
    Vorn::Echo echo;
    echo.prepare (48000.0);
    // 0.1 s at 48000 Hz, matching time 0.1f below.
    constexpr int delay = 4800;
    const auto out = run (echo, impulse (3 * delay + 10), Vorn::EchoSettings { true, 0.1f, c.repeat, 10.0f });
    EXPECT_EQ (out[delay], 1.0f);
    // The second repeat is the first scaled once by the feedback, and the third is scaled twice.
    EXPECT_FLOAT_EQ (out[2 * delay], c.feedback);
    EXPECT_FLOAT_EQ (out[3 * delay], c.feedback * c.feedback);
    EXPECT_NEAR (sumOfMagnitudes (out, 0, 3 * delay + 10), 1.0 + c.feedback + c.feedback * c.feedback, 1.0e-5);
}

// Repeat 9.8 gives 0.98, 10 and 50 cap at 0.98, and -1 clamps to 0.
INSTANTIATE_TEST_SUITE_P (Cases, EchoRepeat,
                          testing::Values (EchoRepeatCase { 0.0f, 0.0f }, EchoRepeatCase { 5.0f, 0.5f },
                                           EchoRepeatCase { 9.8f, 0.98f }, EchoRepeatCase { 10.0f, 0.98f },
                                           EchoRepeatCase { 50.0f, 0.98f }, EchoRepeatCase { -1.0f, 0.0f }));

struct EchoMixCase
{
    float mix;
    float wet;
};

class EchoMix : public testing::TestWithParam<EchoMixCase>
{
};

TEST_P (EchoMix, CrossfadesDryAndWet)
{
    const auto c = GetParam();
    Vorn::Echo echo;
    echo.prepare (48000.0);
    // Time 0.01 s at 48000 Hz puts the wet impulse at sample 480, with repeat 0 so there is no
    // feedback.
    const auto out = run (echo, impulse (600), Vorn::EchoSettings { true, 0.01f, 0.0f, c.mix });
    // Dry gain is 1 - wet, so mix 5 gives 0.5 at sample 0 and 0.5 at sample 480.
    EXPECT_EQ (out[0], 1.0f - c.wet);
    EXPECT_EQ (out[480], c.wet);
    EXPECT_NEAR (sumOfMagnitudes (out, 0, 600), (double) (1.0f - c.wet) + c.wet, 1.0e-7);
}

// Mix maps to wet gain mix * 0.1, limited to 0..1, so 20 gives 1 and -5 gives 0.
INSTANTIATE_TEST_SUITE_P (Cases, EchoMix,
                          testing::Values (EchoMixCase { 0.0f, 0.0f }, EchoMixCase { 5.0f, 0.5f },
                                           EchoMixCase { 10.0f, 1.0f }, EchoMixCase { 20.0f, 1.0f },
                                           EchoMixCase { -5.0f, 0.0f }));

class EchoAtRate : public testing::TestWithParam<double>
{
};

// A time change glides with a 50 ms time constant: fed a ramp, x - y is the delay at every
// sample; it starts at 1 s at once and, after the change to 2 s, has covered 63 % of the way
// 50 ms later.
TEST_P (EchoAtRate, TimeChangeGlidesWithFiftyMillisecondTimeConstant)
{
    const double rate = GetParam();
    Vorn::Echo echo;
    echo.prepare (rate);
    // With mix 10 the output is only the delayed ramp x - d, so x - y is d in samples.
    const auto delayOf = [] (const std::vector<float>& in, const std::vector<float>& out, int j) {
        return (double) in[(size_t) j] - (double) out[(size_t) j];
    };

    // 2.1 s gives time to settle. Checking at exactly 1 s and at the block's end shows the delay
    // holds at rate samples throughout.
    const int settle = samplesOf (2.1, rate);
    const auto first = ramp (settle);
    const auto firstOut = run (echo, first, Vorn::EchoSettings { true, 1.0f, 0.0f, 10.0f });
    const int second = samplesOf (1.0, rate);
    EXPECT_NEAR (delayOf (first, firstOut, second), rate, 0.05);
    EXPECT_NEAR (delayOf (first, firstOut, settle - 1), rate, 0.05);

    const int glide = samplesOf (0.2, rate);
    // The second ramp continues from settle, so x - y still reads the delay across the block
    // boundary.
    const auto next = ramp (glide, (float) settle);
    const auto nextOut = run (echo, next, Vorn::EchoSettings { true, 2.0f, 0.0f, 10.0f });
    const int tau = samplesOf (0.05, rate);
    // The target of 2 s is rate samples beyond the old delay, so (delay - rate) / rate is the
    // fraction of the step covered.
    const double reached = (delayOf (next, nextOut, tau - 1) - rate) / rate;
    // A first-order glide covers 1 - e^-1 ≈ 0.632 of the step after one time constant and 1 - e^-3
    // ≈ 0.950 after three.
    EXPECT_NEAR (reached, 1.0 - std::exp (-1.0), 1.0e-3);
    const double later = (delayOf (next, nextOut, 3 * tau - 1) - rate) / rate;
    EXPECT_NEAR (later, 1.0 - std::exp (-3.0), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, EchoAtRate, testing::ValuesIn (effectSampleRates));

// ---------------------------------------------------------------------------------------------
// Long runs at maximum feedback stay finite and within each effect's worst-case gain.

TEST (DelayEffects, MaximumFeedbackStaysBoundedForTenSeconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    // 1000 blocks of 480 samples.
    const int blocks = samplesOf (10.0, rate) / block;

    Vorn::Chorus chorus;
    Vorn::Flanger flanger;
    Vorn::Echo echo;
    chorus.prepare (rate);
    flanger.prepare (rate);
    echo.prepare (rate);
    // Worst-case gains: chorus 2 + 0.9 * (1 / (1 - 0.9) + 1), flanger 1 + 1 / (1 - 0.95),
    // echo 1 / (1 - 0.98).
    const Vorn::ChorusSettings chorusMax { true, -4.0f, -4.5f, 70.0f, 100.0f, 9.0f };
    // Intensity or repeat 100 drives each feedback to its cap. An echo time of 0.05 s gives
    // 2400-sample repeats, about 200 of them in ten seconds.
    const Vorn::FlangerSettings flangerMax { true, -2.0f, 100.0f, 10.0f };
    const Vorn::EchoSettings echoMax { true, 0.05f, 100.0f, 10.0f };

    Peak chorusPeak, flangerPeak, echoPeak;
    // Combines a block's peak into the running total: finite only while every block is finite, and
    // the largest magnitude so far.
    const auto merge = [] (Peak& total, const Peak& p) {
        total.finite = total.finite && p.finite;
        total.largest = std::max (total.largest, p.largest);
    };
    for (int b = 0; b < blocks; ++b)
    {
        // A fresh noise seed per block keeps the input from repeating in step with the delays.
        const auto in = noise (block, 1000u + (uint32_t) b);
        merge (chorusPeak, peakOf (run (chorus, in, chorusMax)));
        merge (flangerPeak, peakOf (run (flanger, in, flangerMax)));
        merge (echoPeak, peakOf (run (echo, in, echoMax)));
    }
    EXPECT_TRUE (chorusPeak.finite && flangerPeak.finite && echoPeak.finite);
    // The bounds follow from the caps on feedback and mix: 11.9 = 2 + 0.9 * 11, 21 = 1 + 1 / 0.05,
    // and 50 = 1 / 0.02.
    EXPECT_LE (chorusPeak.largest, 11.9 + 1.0e-3);
    EXPECT_LE (flangerPeak.largest, 21.0 + 1.0e-3);
    EXPECT_LE (echoPeak.largest, 50.0 + 1.0e-3);
    // Peaks above 1 rule out an effect that went silent or stayed dry under these settings.
    EXPECT_GT (chorusPeak.largest, 1.0);
    EXPECT_GT (flangerPeak.largest, 1.0);
    EXPECT_GT (echoPeak.largest, 1.0);
}
