// The delay effects work block-wise; these tests hold them to plain per-sample references written
// here from the algorithms as documented. The chorus and flanger sweep their delays with a
// rotating phasor instead of a sine call per sample: the phasor against the sine in extended
// precision; both effects against their references (std::sin in double per sample) within a
// stated tolerance, over seconds of noise at three sample rates with settings and block sizes
// changing; and the sweeps' phase against its closed form after ten minutes of running. The
// echo, whose resting delay runs in vectorised stretches, must equal its reference exactly.

#include "effects/Chorus.h"
#include "effects/Echo.h"
#include "effects/Flanger.h"
#include "FxTestSupport.h"
#include "effects/SineSweep.h"
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

using namespace VornTest;

namespace
{

// ---------------------------------------------------------------------------------------------
// The plain reference: every step as documented, one sample at a time.

double referenceIncrement (float volts, double sampleRate)
{
    const float hertz = 440.0f * std::exp2 (volts - 5.0f);
    return (double)hertz / sampleRate;
}

void referenceAdvance (double& phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

float referenceTap (const std::vector<float>& line, int write, float d)
{
    const int length = (int)line.size();
    if (!(d >= 1.0f))
        d = 1.0f;
    else if (d > (float)(length - 2))
        d = (float)(length - 2);
    const int i = (int)d;
    const float f = d - (float)i;
    int r = write - i;
    if (r < 0)
        r += length;
    const int r1 = r <= 0 ? r - 1 + length : r - 1;
    return line[(size_t)r] + (line[(size_t)r1] - line[(size_t)r]) * f;
}

int advanceWrite (int write, int length)
{
    return write + 1 == length ? 0 : write + 1;
}

constexpr double refTwoPi = 6.283185307179586;

struct ReferenceChorus
{
    double sampleRate = 44100.0;
    double phase[2]{0.0, 0.25};
    std::vector<float> lineA, lineB;
    int writeA = 0, writeB = 0;
    float lastTapA = 0.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        const int length = (int)(0.11 * rate) + 4;
        lineA.assign ((size_t)length, 0.0f);
        lineB.assign ((size_t)length, 0.0f);
    }

    void process (float* buffer, int n, const Vorn::ChorusSettings& s)
    {
        const double inc0 = referenceIncrement (s.rate1, sampleRate);
        const double inc1 = referenceIncrement (s.rate2, sampleRate);
        const float ms = (float)sampleRate * 0.001f;
        const float fb = std::clamp (s.intensity * 0.1f, 0.0f, 0.9f);
        const int length = (int)lineA.size();
        for (int j = 0; j < n; ++j)
        {
            const float x = buffer[j];
            if (s.on)
            {
                const float dA = (1.0f + s.depth * (0.5f * (float)std::sin (refTwoPi * phase[0]) + 0.5f)) * ms;
                const float dB = (2.0f + s.depth * (0.5f * (float)std::sin (refTwoPi * phase[1]) + 0.5f)) * ms;
                const float tapA = referenceTap (lineA, writeA, dA);
                const float tapB = referenceTap (lineB, writeB, dB);
                lineA[(size_t)writeA] = x + lastTapA * fb;
                lineB[(size_t)writeB] = x;
                lastTapA = tapA;
                buffer[j] = 2.0f * x + (tapA + tapB) * s.mix * 0.1f;
            }
            else
            {
                lineA[(size_t)writeA] = x;
                lineB[(size_t)writeB] = x;
                lastTapA = 0.0f;
                buffer[j] = 2.0f * x;
            }
            writeA = advanceWrite (writeA, length);
            writeB = advanceWrite (writeB, length);
            referenceAdvance (phase[0], inc0);
            referenceAdvance (phase[1], inc1);
        }
    }
};

struct ReferenceFlanger
{
    double sampleRate = 44100.0;
    double phase = 0.0;
    std::vector<float> line;
    int write = 0;

    void prepare (double rate)
    {
        sampleRate = rate;
        line.assign ((size_t)((int)(0.006 * rate) + 4), 0.0f);
    }

    void process (float* buffer, int n, const Vorn::FlangerSettings& s)
    {
        const double inc = referenceIncrement (s.speed, sampleRate);
        const float sweep = (float)sampleRate * 0.005f;
        const float fb = std::clamp (s.intensity * 0.1f, 0.0f, 0.95f);
        const float m = std::clamp (s.mix, 0.0f, 10.0f) * 0.1f;
        for (int j = 0; j < n; ++j)
        {
            const float x = buffer[j];
            const float d = (0.5f * (float)std::sin (refTwoPi * phase) + 0.5f) * sweep + 1.0f;
            const float t = referenceTap (line, write, d);
            line[(size_t)write] = x + t * fb;
            write = advanceWrite (write, (int)line.size());
            referenceAdvance (phase, inc);
            buffer[j] = s.on ? x + t * (m * m) : x;
        }
    }
};

struct ReferenceEcho
{
    double sampleRate = 44100.0;
    std::vector<float> line;
    int write = 0;
    float smoothed = 0.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        line.assign ((size_t)std::max (4, (int)(3.0 * rate) + 12), 0.0f);
    }

    void process (float* buffer, int n, const Vorn::EchoSettings& s)
    {
        if (!s.on)
            return;
        const float target = std::clamp (s.time * (float)sampleRate, 1.0f, (float)(3.0 * sampleRate));
        if (smoothed <= 0.0f)
            smoothed = target;
        const float fb = std::clamp (s.repeat * 0.1f, 0.0f, 0.98f);
        const float m = std::clamp (s.mix * 0.1f, 0.0f, 1.0f);
        const float a = std::exp (-1.0f / ((float)sampleRate * 0.05f));
        for (int j = 0; j < n; ++j)
        {
            const float x = buffer[j];
            smoothed += (target - smoothed) * (1.0f - a);
            const float t = referenceTap (line, write, smoothed);
            line[(size_t)write] = x + t * fb;
            write = advanceWrite (write, (int)line.size());
            buffer[j] = x * (1.0f - m) + t * m;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Comparison over a run of blocks

// |fast - reference| over the run: its largest value and its RMS, both relative to the RMS of
// the reference output.
struct Deviation
{
    double largest = 0.0;
    double sumOfSquares = 0.0;
    double differenceSquares = 0.0;
    long samples = 0;

    void add (const std::vector<float>& fast, const std::vector<float>& reference)
    {
        for (size_t j = 0; j < fast.size(); ++j)
        {
            largest = std::max (largest, std::abs ((double)fast[j] - (double)reference[j]));
            differenceSquares += ((double)fast[j] - reference[j]) * ((double)fast[j] - reference[j]);
            sumOfSquares += (double)reference[j] * reference[j];
        }
        samples += (long)fast.size();
    }

    double relative() const { return largest / std::sqrt (sumOfSquares / (double)samples); }
    double relativeRms() const { return std::sqrt (differenceSquares / sumOfSquares); }
};

// Block sizes a host might send, cycled: longer and shorter than the sweep's runs.
constexpr int blockSizes[] = {512, 1, 333, 64, 2048, 17, 256, 1000};

// The bound of the fast effects against the reference, relative to the RMS of the reference's
// output, on white noise (the steepest signal, where a delay error shows most). The phasor's
// sines round to the same floats as std::sin's except, rarely, by one unit in the last place
// (the reference's own stepped phase rounds differently too); such a sine moves a delay by at
// most depth * 3e-8 samples for that sample. Measured: largest 1e-3 (depth 150 ms), RMS 3e-6.
constexpr double largestTolerance = 2.0e-3;
constexpr double rmsTolerance = 1.0e-5;

} // namespace

// ---------------------------------------------------------------------------------------------
// The phasor against the sine

struct SweepCase
{
    double increment;
    double startPhase;
};

class SineSweepAccuracy : public testing::TestWithParam<SweepCase>
{
};

// Many runs of every length carried on from each other: every value within 2e-13 of the sine
// of the exact phase (computed in extended precision), and the phase carried exactly.
TEST_P (SineSweepAccuracy, StaysWithinItsBoundOfTheSine)
{
    const auto c = GetParam();
    Vorn::fx::SineSweep sweep;
    double phase = c.startPhase;
    double out[Vorn::fx::SineSweep::maxRun];
    double largest = 0.0;
    for (int r = 0; r < 2000; ++r)
    {
        const int n = 1 + (r * 37) % Vorn::fx::SineSweep::maxRun;
        const double start = phase;
        sweep.run (phase, c.increment, out, n);
        for (int k = 0; k < n; ++k)
        {
            const long double exact =
                std::sin (6.283185307179586476925L * ((long double)start + (long double)k * c.increment));
            largest = std::max (largest, (double)std::abs ((long double)out[k] - exact));
        }
        const long double moved = (long double)start + (long double)n * c.increment;
        const long double expectedPhase = moved - std::floor (moved);
        ASSERT_NEAR ((double)phase, (double)expectedPhase, 4.0e-16) << "run " << r;
        ASSERT_GE (phase, 0.0);
        ASSERT_LT (phase, 1.0);
    }
    EXPECT_LE (largest, 2.0e-13);
}

INSTANTIATE_TEST_SUITE_P (Increments, SineSweepAccuracy,
                          testing::Values (SweepCase{0.0, 0.3}, SweepCase{1.0e-9, 0.999999}, SweepCase{2.0e-6, 0.25},
                                           SweepCase{7.1e-5, 0.0}, SweepCase{0.0123456789, 0.7}, SweepCase{0.25, 0.1},
                                           SweepCase{0.4999, 0.5}, SweepCase{0.73, 0.9},
                                           // More than a cycle per sample: only its fraction shows.
                                           SweepCase{1.3, 0.2}));

// The float sines are std::sin's, rounded, to within one unit in the last place.
TEST (SineSweep, FloatSinesRoundLikeTheSine)
{
    Vorn::fx::SineSweep sweep;
    double phase = 0.123;
    float out[Vorn::fx::SineSweep::maxRun];
    constexpr double increment = 3.3e-4;
    for (int r = 0; r < 400; ++r)
    {
        const double start = phase;
        sweep.run (phase, increment, out, Vorn::fx::SineSweep::maxRun);
        for (int k = 0; k < Vorn::fx::SineSweep::maxRun; ++k)
        {
            const auto expected = (float)std::sin (6.283185307179586 * (start + k * increment));
            ASSERT_LE (std::abs (out[k] - expected), 6.0e-8f) << "run " << r << " sample " << k;
        }
    }
}

// A nonsense increment holds the phase, so the sweep never turns into numbers that are not.
TEST (SineSweep, NonsenseIncrementHoldsThePhase)
{
    for (const double increment : {-0.01, std::nan (""), HUGE_VAL})
    {
        Vorn::fx::SineSweep sweep;
        double phase = 0.25;
        float out[8];
        sweep.run (phase, increment, out, 8);
        EXPECT_EQ (phase, 0.25);
        for (const float s : out)
            EXPECT_EQ (s, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// The effects against the reference

// Runs an effect and its reference over four seconds of noise in blocks of varied sizes, the
// settings alternating every five blocks, and checks how far the effect strays.
template <typename Fast, typename Reference, typename Case>
void expectMatchesReference (double rate, const Case& c, uint32_t seed)
{
    Fast fast;
    Reference reference;
    fast.prepare (rate);
    reference.prepare (rate);

    Deviation deviation;
    long done = 0;
    const long total = (long)(4.0 * rate);
    for (int b = 0; done < total; ++b)
    {
        const int n = blockSizes[b % std::size (blockSizes)];
        const auto& settings = (b / 5) % 2 == 0 ? c.first : c.second;
        auto in = noise (n, seed + (uint32_t)b);
        auto expected = in;
        fast.process (in.data(), n, settings);
        reference.process (expected.data(), n, settings);
        deviation.add (in, expected);
        done += n;
    }
    EXPECT_LE (deviation.relative(), largestTolerance) << c.name;
    EXPECT_LE (deviation.relativeRms(), rmsTolerance) << c.name;
}

struct ChorusCase
{
    const char* name;
    Vorn::ChorusSettings first, second; // alternated every few blocks
};

class ChorusMatchesReference : public testing::TestWithParam<std::tuple<double, ChorusCase>>
{
};

TEST_P (ChorusMatchesReference, WithinToleranceOverSeconds)
{
    const auto [rate, c] = GetParam();
    expectMatchesReference<Vorn::Chorus, ReferenceChorus> (rate, c, 900u);
}

INSTANTIATE_TEST_SUITE_P (Cases, ChorusMatchesReference,
                          testing::Combine (testing::ValuesIn (effectSampleRates),
                                            testing::Values (ChorusCase{"slow, deep, feedback",
                                                                        {true, -4.0f, -5.0f, 20.0f, 7.0f, 6.0f},
                                                                        {true, -4.5f, -3.0f, 35.0f, 9.0f, 8.0f}},
                                                             ChorusCase{"fast, shallow",
                                                                        {true, 2.0f, 1.5f, 3.0f, 2.0f, 10.0f},
                                                                        {true, 3.0f, 2.5f, 1.0f, 0.0f, 5.0f}},
                                                             ChorusCase{"switched on and off",
                                                                        {true, -2.0f, -3.0f, 20.0f, 5.0f, 7.0f},
                                                                        {false, -2.0f, -3.0f, 20.0f, 5.0f, 7.0f}},
                                                             ChorusCase{"depth out of range",
                                                                        {true, -1.0f, -2.0f, 150.0f, 4.0f, 5.0f},
                                                                        {true, -1.0f, -2.0f, -30.0f, 4.0f, 5.0f}})));

struct FlangerCase
{
    const char* name;
    Vorn::FlangerSettings first, second;
};

class FlangerMatchesReference : public testing::TestWithParam<std::tuple<double, FlangerCase>>
{
};

TEST_P (FlangerMatchesReference, WithinToleranceOverSeconds)
{
    const auto [rate, c] = GetParam();
    expectMatchesReference<Vorn::Flanger, ReferenceFlanger> (rate, c, 700u);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, FlangerMatchesReference,
    testing::Combine (
        testing::ValuesIn (effectSampleRates),
        testing::Values (FlangerCase{"slow, strong feedback", {true, -3.0f, 9.0f, 8.0f}, {true, -2.0f, 9.5f, 10.0f}},
                         FlangerCase{"fast", {true, 3.0f, 5.0f, 6.0f}, {true, 4.0f, 2.0f, 3.0f}},
                         FlangerCase{"switched on and off", {true, -1.0f, 7.0f, 7.0f}, {false, -1.0f, 7.0f, 7.0f}})));

class EchoMatchesReference : public testing::TestWithParam<double>
{
};

// Exactly, sample for sample: gliding and resting delays from 1 sample to the 3-second limit,
// switched off and on, with feedback, over blocks of every size.
TEST_P (EchoMatchesReference, SampleForSample)
{
    const double rate = GetParam();
    Vorn::Echo fast;
    ReferenceEcho reference;
    fast.prepare (rate);
    reference.prepare (rate);

    // Each setting holds for 1.5 seconds: most glides come to rest, and resting delays cross the
    // end of the line (every 3 seconds) at many different write positions.
    const Vorn::EchoSettings settings[] = {
        {true, 0.35f, 6.0f, 4.0f}, {true, 0.0f, 9.0f, 5.0f},    {true, 0.001f, 5.0f, 7.0f},
        {false, 0.5f, 6.0f, 4.0f}, {true, 2.9999f, 8.0f, 6.0f}, {true, 5.0f, 10.0f, 10.0f},
        {true, 0.01f, 3.0f, 2.0f}, {true, 1.2345f, 7.0f, 5.0f},
    };
    long done = 0;
    for (int b = 0; done < (long)(24.0 * rate); ++b)
    {
        const int n = blockSizes[b % std::size (blockSizes)];
        const auto& s = settings[(size_t)(done / (long)(1.5 * rate)) % std::size (settings)];
        auto in = noise (n, 300u + (uint32_t)b);
        auto expected = in;
        fast.process (in.data(), n, s);
        reference.process (expected.data(), n, s);
        for (int j = 0; j < n; ++j)
            ASSERT_EQ (in[(size_t)j], expected[(size_t)j]) << "block " << b << " sample " << j;
        done += n;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EchoMatchesReference, testing::ValuesIn (effectSampleRates));

// ---------------------------------------------------------------------------------------------
// No drift over a long run

class SweepPhaseAfterTenMinutes : public testing::TestWithParam<double>
{
};

// After ten minutes, fed a ramp, the output shows the delays sample by sample; they follow the
// sines of the phase in closed form, start + k increment, to within 0.02 samples (a phase error
// of 3e-5 of a cycle would already show).
TEST_P (SweepPhaseAfterTenMinutes, ChorusAndFlangerDelaysFollowTheClosedForm)
{
    const double rate = GetParam();
    constexpr float depthMs = 5.0f, rate1 = -2.0f, rate2 = -3.0f, speed = -1.0f;
    const Vorn::ChorusSettings chorusSettings{true, rate1, rate2, depthMs, 0.0f, 10.0f};
    const Vorn::FlangerSettings flangerSettings{true, speed, 0.0f, 10.0f};
    Vorn::Chorus chorus;
    Vorn::Flanger flanger;
    chorus.prepare (rate);
    flanger.prepare (rate);

    constexpr int block = 500;
    const long runLength = (long)(600.0 * rate) / block * block;
    std::vector<float> silence (block, 0.0f);
    for (long done = 0; done < runLength; done += block)
    {
        auto c = silence;
        chorus.process (c.data(), block, chorusSettings);
        auto f = silence;
        flanger.process (f.data(), block, flangerSettings);
    }

    const int n = (int)(0.3 * rate);
    const auto in = ramp (n, (float)-(n / 2)); // centred on 0, for the finest float steps
    auto chorusOut = in;
    auto flangerOut = in;
    chorus.process (chorusOut.data(), n, chorusSettings);
    flanger.process (flangerOut.data(), n, flangerSettings);

    const double inc1 = referenceIncrement (rate1, rate), inc2 = referenceIncrement (rate2, rate);
    const double incF = referenceIncrement (speed, rate);
    const auto sineAt = [] (double start, double increment, long k)
    {
        const long double p = (long double)start + (long double)k * increment;
        return (double)std::sin (6.283185307179586476925L * (p - std::floor (p)));
    };
    const double perMs = rate * 0.001;
    double worstChorus = 0.0, worstFlanger = 0.0;
    for (int j = (int)(0.12 * rate); j < n; ++j)
    {
        const long k = runLength + j;
        const double x = in[(size_t)j];
        const double delaySum = 2.0 * x - ((double)chorusOut[(size_t)j] - 2.0 * x);
        const double expectedSum =
            (3.0 + depthMs * (1.0 + 0.5 * sineAt (0.0, inc1, k) + 0.5 * sineAt (0.25, inc2, k))) * perMs;
        worstChorus = std::max (worstChorus, std::abs (delaySum - expectedSum));

        const double delay = x - ((double)flangerOut[(size_t)j] - x);
        const double expected = (0.5 * sineAt (0.0, incF, k) + 0.5) * (rate * 0.005) + 1.0;
        worstFlanger = std::max (worstFlanger, std::abs (delay - expected));
    }
    EXPECT_LE (worstChorus, 0.02);
    EXPECT_LE (worstFlanger, 0.02);
}

INSTANTIATE_TEST_SUITE_P (Rates, SweepPhaseAfterTenMinutes, testing::ValuesIn (effectSampleRates));

// ---------------------------------------------------------------------------------------------
// Through silence

// Noise, then seconds of silence, twice, with denormals flushed as the processor runs the
// effects: each effect's memory becomes exactly zero and it sleeps (at quiet floor 0 only exact
// zeros count), yet it still matches its reference: the echo exactly, the chorus and flanger
// within their tolerance. So sleeping changes no sample, and the sweeps' phases, the write
// positions and the glide wake up where working through the silence would have left them.
template <typename Fast, typename Reference, typename Settings>
void expectMatchesReferenceThroughSilence (const char* name, const Settings& first, const Settings& second, bool exact)
{
    SCOPED_TRACE (name);
    const juce::ScopedNoDenormals noDenormals;
    constexpr double rate = 48000.0;
    Fast fast;
    Reference reference;
    fast.prepare (rate);
    reference.prepare (rate);

    // Sound and silence, in seconds. The settings change between the stretches, and once more
    // near the end of the last long silence, while the effect sleeps (the echo then glides
    // asleep).
    const struct
    {
        double seconds;
        bool sound;
    } stretches[] = {{0.2, false}, {0.5, true}, {5.0, false}, {0.3, true}, {5.5, false}, {0.4, true}};

    Deviation deviation;
    int b = 0;
    for (size_t s = 0; s < std::size (stretches); ++s)
    {
        long done = 0;
        const long total = (long)(stretches[s].seconds * rate);
        for (; done < total; ++b)
        {
            const bool late = s == 4 && done > total * 9 / 10;
            const auto& settings = s % 4 == 1 || late ? first : second;
            const int n = (int)std::min<long> (blockSizes[b % std::size (blockSizes)], total - done);
            auto in = stretches[s].sound ? noise (n, 4100u + (uint32_t)b) : std::vector<float> ((size_t)n, 0.0f);
            auto expected = in;
            fast.process (in.data(), n, settings);
            reference.process (expected.data(), n, settings);
            if (exact)
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ (in[(size_t)j], expected[(size_t)j]) << "stretch " << s << " block " << b << " sample " << j;
            deviation.add (in, expected);
            done += n;
        }
        if (!stretches[s].sound)
            EXPECT_TRUE (fast.isAsleep()) << "after stretch " << s;
        else
            EXPECT_FALSE (fast.isAsleep()) << "after stretch " << s;
    }
    EXPECT_LE (deviation.relative(), largestTolerance);
    EXPECT_LE (deviation.relativeRms(), rmsTolerance);
}

TEST (EffectsThroughSilence, SleepAndStillMatchTheirReferences)
{
    expectMatchesReferenceThroughSilence<Vorn::Chorus, ReferenceChorus> (
        "chorus", Vorn::ChorusSettings{true, -2.0f, -3.5f, 20.0f, 4.0f, 7.0f},
        Vorn::ChorusSettings{true, -1.0f, -4.0f, 35.0f, 2.0f, 9.0f}, false);
    expectMatchesReferenceThroughSilence<Vorn::Chorus, ReferenceChorus> (
        "chorus switched off in the silence", Vorn::ChorusSettings{true, -2.0f, -3.5f, 20.0f, 4.0f, 7.0f},
        Vorn::ChorusSettings{false, -1.0f, -4.0f, 35.0f, 2.0f, 9.0f}, false);
    expectMatchesReferenceThroughSilence<Vorn::Flanger, ReferenceFlanger> (
        "flanger", Vorn::FlangerSettings{true, -1.5f, 4.0f, 8.0f}, Vorn::FlangerSettings{true, 1.0f, 3.0f, 6.0f}, false);
    expectMatchesReferenceThroughSilence<Vorn::Flanger, ReferenceFlanger> (
        "flanger switched off in the silence", Vorn::FlangerSettings{true, -1.5f, 4.0f, 8.0f},
        Vorn::FlangerSettings{false, 1.0f, 3.0f, 6.0f}, false);
    expectMatchesReferenceThroughSilence<Vorn::Echo, ReferenceEcho> (
        "echo", Vorn::EchoSettings{true, 0.05f, 3.0f, 6.0f}, Vorn::EchoSettings{true, 0.02f, 2.0f, 4.0f}, true);
}
