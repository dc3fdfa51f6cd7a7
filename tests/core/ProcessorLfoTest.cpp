/*
 * Tests the block LFOs. renderLfos fills one buffer channel per LFO for a block, moves each LFO's
 * phase in a shared phases array, draws white noise from one shared juce::Random and points
 * Settings::lfoOut at the channels. advanceLfos moves the phases and the random state through
 * blocks that nobody reads. The fixture sets every LFO to amount 0.18 at the low amount and rate
 * ranges, so full-scale shapes peak at 0.09; since phase carries across calls, tests reset
 * phases[0] before each measured run. The second half checks advanceLfoPhase and skipRandom
 * against plain sample-by-sample stepping, bit for bit.
 */
#include "processor/BlockLfos.h"
#include "LiveValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;

namespace
{

// Wave values that select each shape step (choiceStep of 7 over 0..10).
constexpr float sineWave = 0.0f, sawWave = 2.0f, rampWave = 3.0f, triangleWave = 5.0f, pulseWave = 6.0f,
                noiseWave = 7.2f;

// Fixture whose buffer, phases, random source and settings persist across render calls, with
// random seeded to 1234 so its noise can be replayed.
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
        // The buffer only grows, so a smaller n after a larger one reuses it; the fixture's own
        // phases and random are passed in, so each call advances them.
        if (buffer.getNumSamples() < n)
            buffer.setSize (3, n);
        renderLfos (buffer, phases, random, live.raw, sampleRate, n, settings);
        // Copies the samples out, so the result stays valid after the next render overwrites the
        // buffer.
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
        // Two cycles of 16 samples from phase 0; every output is the shape times 0.5 times the
        // amount, which is 0.09 at full scale, and 7.1427 is a wave value that still selects the
        // pulse.
        const auto out = render (16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (out[(size_t)i], c.shape ((i % 8) / 8.0) * 0.5f * 0.18f, 1e-6f) << c.wave << " sample " << i;
    }
}

// In the LFO range the frequency is 440 x 2^(rate - 5): rate -1 gives 6.875 Hz and -10 gives 440 x
// 2^-15, while the HFO range spans 2^4.9 down to 2^-5 times 440 over the same rates.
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
        // 172 blocks of 512 (88200 / 512, truncated) give 88064 samples; a drop of more than half
        // a cycle counts as a wrap and adds the distance through 1 instead of a negative step.
        double cycles = 0.0, previous = 0.0;
        for (int b = 0; b < blocks; ++b)
            for (float s : render (512))
            {
                const double x = (s / 0.09 + 1.0) / 2.0;
                cycles += x < previous - 0.5 ? x + 1.0 - previous : x - previous; // a wrap, not rounding
                previous = x;
            }

        // Dividing by the sample count minus one counts the steps between the first and the last
        // sample.
        const double measured = cycles / (blocks * 512 - 1) * 44100.0;
        EXPECT_NEAR (measured, c.hz, c.hz * 1e-4) << c.rate << (c.hfo ? " HFO" : " LFO");
    }
}

// Phase 0 of the pulse is its +1 half, so the first sample is 0.5 x amount: 0.09 at the low amount
// range and 4.95, 55 times larger, at the high one; amount 0 gives exactly 0.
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

// Draws come in LFO order, one per sample: all 64 of LFO 1, then 64 that LFO 2 consumes while
// outputting zeros, then LFO 3's; a reference Random with the same seed replays that order.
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

// One 512-sample block and sixteen 32-sample blocks must leave exactly equal phases, each in [0,
// 1); the rates differ per LFO and LFO 2 runs in the HFO range.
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

// A zero-sample block moves no phase but still sets every lfoOut to its channel.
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

// When the buffer holds fewer samples than asked for, renderLfos writes nothing and clears every
// lfoOut, even those the previous render set.
TEST_F (Lfos, TooSmallABufferRendersNothing)
{
    render (32);
    juce::AudioBuffer<float> small (3, 16);
    renderLfos (small, phases, random, live.raw, sampleRate, 32, settings);
    for (auto* p : settings.lfoOut)
        EXPECT_EQ (p, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Blocks that no voice reads: the LFOs only move on, to exactly where rendering would take them.

namespace
{

// Reference stepping: one add per sample, and on reaching 1 the whole part is subtracted;
// advanceLfoPhase must return exactly this.
double steppedPhase (double phase, double increment, int n)
{
    for (int i = 0; i < n; ++i)
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }
    return phase;
}

} // namespace

// Against stepping sample by sample, bit for bit: the LFO rates at several sample rates, powers
// of two and increments whose last bits make the sums tie, many starting phases (at 0, just below
// a power of two, just below 1), over block lengths up to ten seconds.
TEST (LfoPhaseAdvance, EqualsSteppingSampleBySampleBitForBit)
{
    std::vector<double> increments;
    for (const double rate : {44100.0, 48000.0, 96000.0, 22050.0})
        for (const float volts : {-10.0f, -7.3f, -5.5f, -1.0f, 0.0f, 3.3f, 9.9f})
            increments.push_back ((double)(440.0f * std::exp2 (volts - 5.0f)) / rate);
    for (const int k : {2, 7, 12, 20, 30})
        increments.push_back (std::ldexp (1.0, -k));
    increments.push_back (std::ldexp (3.0, -30)); // ties as its low bit meets a coarser grid
    increments.push_back (std::ldexp (1.0, -20) + std::ldexp (1.0, -52));
    increments.push_back (0.1);
    increments.push_back (1.0 / 3.0);
    increments.push_back (0.999999);

    juce::Random random (99);
    for (int k = 0; k < 24; ++k)
        increments.push_back (std::exp (-20.0 * random.nextDouble())); // 2e-9 .. 1

    // Starts include values just below 0.5 and just below 1, where one increment can change the
    // exponent or wrap; lengths run from 0 to 480000 samples, ten seconds at 48 kHz.
    const double starts[] = {0.0, 0.25, 0.5 - 1e-17, std::nextafter (1.0, 0.0), 0.123456789, 1e-12};
    const int lengths[] = {0, 1, 2, 3, 31, 512, 4097, 480000};

    for (const double increment : increments)
        for (const double start : starts)
            for (const int n : lengths)
                ASSERT_EQ (advanceLfoPhase (start, increment, n), steppedPhase (start, increment, n))
                    << "increment " << increment << ", start " << start << ", " << n << " samples";
}

TEST (LfoPhaseAdvance, SkippedRandomDrawsLeaveTheSameSequence)
{
    // skipRandom must leave the generator where the same number of nextInt calls would, checked by
    // the next four floats; the largest count, an hour at 48 kHz, needs a 64-bit count.
    for (const std::int64_t draws : {(std::int64_t)0, (std::int64_t)1, (std::int64_t)2, (std::int64_t)511,
                                     (std::int64_t)1536, (std::int64_t)48000 * 3600})
    {
        juce::Random skipped (-1234567890123LL), drawn (-1234567890123LL);
        skipRandom (skipped, draws);
        for (std::int64_t i = 0; i < draws; ++i)
            drawn.nextInt();
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ (skipped.nextFloat(), drawn.nextFloat()) << draws << " draws";
    }
}

// At amount 0 an LFO's samples are all zero and it is not computed, but its phase runs on as
// rendering would run it, bit for bit.
TEST_F (Lfos, ZeroAmountKeepsThePhaseRunning)
{
    for (const float wave : {sineWave, triangleWave, noiseWave})
    {
        setLfo (1, "Wave", wave);
        setLfo (1, "Rate", -2.3f);
        setLfo (1, "Amount", 0.0f);
        phases[0] = 0.3;
        // expected steps the phase exactly as steppedPhase does, carrying on across the 200 blocks
        // of 333 samples.
        double expected = 0.3;
        const double increment = (double)lfoFrequency (-2.3f, false) / sampleRate;
        for (int b = 0; b < 200; ++b)
        {
            for (const float s : render (333))
                ASSERT_EQ (s, 0.0f);
            for (int i = 0; i < 333; ++i)
            {
                expected += increment;
                if (expected >= 1.0)
                    expected -= std::floor (expected);
            }
            ASSERT_EQ (phases[0], expected) << "wave " << wave << " block " << b;
        }
    }
}

// Two sets of LFOs with the same random source, one rendered and one only advanced through the
// silent blocks, stay in step: every block rendered after the silence is the same, bit for bit,
// for every shape, white noise in two LFOs included, at LFO and HFO rates.
TEST_F (Lfos, AdvancingThroughSilenceEqualsRendering)
{
    // Three setups mixing shapes, rates and ranges; the first two put noise in one LFO each, and
    // across them noise sits in LFO 2 and LFO 3.
    const struct
    {
        float wave, rate, rateRange;
    } settingsPerLfo[][3] = {
        {{sineWave, -1.3f, 0.0f}, {noiseWave, -4.0f, 0.0f}, {triangleWave, -2.0f, 1.0f}},
        {{sawWave, -9.0f, 0.0f}, {rampWave, -1.0f, 1.0f}, {noiseWave, -3.0f, 0.0f}},
        {{pulseWave, -6.5f, 0.0f}, {sineWave, -10.0f, 1.0f}, {sineWave, -1.0f, 0.0f}},
    };

    // Block lengths reach 1024, so the rendered buffer must hold that many samples.
    buffer.setSize (3, 1024);
    for (const auto& lfos : settingsPerLfo)
    {
        for (int k = 1; k <= 3; ++k)
        {
            setLfo (k, "Wave", lfos[k - 1].wave);
            setLfo (k, "Rate", lfos[k - 1].rate);
            setLfo (k, "Rate Range", lfos[k - 1].rateRange);
        }

        juce::AudioBuffer<float> advancedBuffer (3, 1024);
        double advancedPhases[numLfos]{0.1, 0.6, 0.99};
        double renderedPhases[numLfos]{0.1, 0.6, 0.99};
        juce::Random advancedRandom (42), renderedRandom (42);
        Settings advancedSettings;

        int n = 0;
        for (int block = 0; block < 400; ++block)
        {
            // 7919 scatters the lengths over 1..1024: block 1 gives 1 + 751 = 752.
            n = (int)(1 + (block * 7919) % 1024); // many lengths
            renderLfos (buffer, renderedPhases, renderedRandom, live.raw, sampleRate, n, settings);
            // Every 50th block is rendered on both sides, so the sample comparison below follows
            // 49 blocks that were only advanced.
            if (block % 50 == 49)
                renderLfos (advancedBuffer, advancedPhases, advancedRandom, live.raw, sampleRate, n, advancedSettings);
            else
                advanceLfos (advancedBuffer, advancedPhases, advancedRandom, live.raw, sampleRate, n,
                             advancedSettings);
            for (int m = 0; m < numLfos; ++m)
            {
                ASSERT_EQ (advancedPhases[m], renderedPhases[m]) << "LFO " << m + 1 << " block " << block;
                // advanceLfos also points lfoOut at its own buffer's channels.
                EXPECT_EQ (advancedSettings.lfoOut[m], advancedBuffer.getReadPointer (m));
            }
            // Equal seeds show that the skipped noise draws match the ones rendering made.
            ASSERT_EQ (advancedRandom.getSeed(), renderedRandom.getSeed()) << "block " << block;
            if (block % 50 == 49)
                for (int m = 0; m < numLfos; ++m)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (advancedBuffer.getSample (m, i), buffer.getSample (m, i));
        }
    }
}
