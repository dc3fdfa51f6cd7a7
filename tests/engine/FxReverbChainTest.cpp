#include "FxAllocationCounter.h"
#include "FxTestSupport.h"
#include "effects/FxChain.h"
#include <gtest/gtest.h>
#include <limits>
#include <memory_resource>

using namespace VornTest;

namespace
{

std::vector<float> run (Vorn::Reverb& reverb, std::vector<float> signal, const Vorn::ReverbSettings& settings)
{
    reverb.process (signal.data(), (int) signal.size(), settings);
    return signal;
}

// Settings that give every effect a signature of its own in an impulse response at 48 kHz:
// the chorus (mix 0) doubles the signal; the flanger adds the impulse back after 121 samples;
// the echo halves the dry signal and repeats it at 4800 samples; the reverb halves the dry
// signal and adds a diffuse tail from about 1200 samples on.
struct SignatureSettings
{
    Vorn::ChorusSettings chorus { true, -4.0f, -5.0f, 10.0f, 5.0f, 0.0f };
    Vorn::FlangerSettings flanger { true, -20.0f, 0.0f, 10.0f };
    Vorn::EchoSettings echo { true, 0.1f, 0.0f, 5.0f };
    Vorn::ReverbSettings reverb { true, 5.0f, 5.0f, 5.0f };
};

std::vector<float> runChain (Vorn::FxChain& chain, std::vector<float> signal, int route, const SignatureSettings& s,
                             int n = -1)
{
    chain.process (signal.data(), n < 0 ? (int) signal.size() : n, route, s.chorus, s.flanger, s.echo, s.reverb);
    return signal;
}

constexpr double signatureRate = 48000.0;
constexpr int echoDelay = 4800;
constexpr int firstReverbSample = 1116 * 48000 / 44100; // the shortest comb at 48 kHz

} // namespace

// ---------------------------------------------------------------------------------------------
// Reverb

class ReverbAtRate : public testing::TestWithParam<double>
{
};

// The scratch holds the wet signal only from the first block on: no dry signal leaks while the
// framework's gains would otherwise glide from its defaults. The wet response to an impulse is
// silent until the shortest comb delay, which is longer than the first block.
TEST_P (ReverbAtRate, FirstBlockIsWetOnly)
{
    const double rate = GetParam();
    const Vorn::ReverbSettings wetOnly { true, 8.0f, 3.0f, 10.0f };

    for (int prepares = 0; prepares < 3; ++prepares)
    {
        Vorn::Reverb reverb;
        for (int p = 0; p < prepares; ++p)
        {
            reverb.prepare (rate, 512);
            run (reverb, noise (512), wetOnly); // leave state and parameters behind
        }
        if (prepares > 0)
            reverb.prepare (rate, 512);
        const auto first = run (reverb, impulse (512), wetOnly);
        EXPECT_EQ (sumOfMagnitudes (first, 0, 512), 0.0) << prepares << " earlier prepares";

        std::vector<float> tail (4096, 0.0f);
        tail = run (reverb, tail, wetOnly);
        EXPECT_GT (sumOfMagnitudes (tail, 0, 4096), 1.0e-3) << "the reverb must still ring";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbAtRate, testing::ValuesIn (effectSampleRates));

struct ReverbMixCase
{
    float mix;
    float wetShare;
};

class ReverbMix : public testing::TestWithParam<ReverbMixCase>
{
};

// The output is dry * (1 - m) + wet * m with m = mix * 0.1 limited to 0..1: mix 0 is an exact
// pass-through, mix 10 the wet signal only.
TEST_P (ReverbMix, CrossfadesDryAndWet)
{
    const auto c = GetParam();
    Vorn::Reverb mixed, wetOnly;
    mixed.prepare (48000.0, 0);
    wetOnly.prepare (48000.0, 0);
    for (uint32_t block = 0; block < 8; ++block)
    {
        const auto in = noise (1000, 40u + block);
        const auto wet = run (wetOnly, in, Vorn::ReverbSettings { true, 7.0f, 4.0f, 10.0f });
        const auto out = run (mixed, in, Vorn::ReverbSettings { true, 7.0f, 4.0f, c.mix });
        for (size_t j = 0; j < in.size(); ++j)
            ASSERT_EQ (out[j], in[j] * (1.0f - c.wetShare) + wet[j] * c.wetShare) << "sample " << j;
        if (c.wetShare == 0.0f)
        {
            ASSERT_EQ (out, in);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ReverbMix,
                          testing::Values (ReverbMixCase { 0.0f, 0.0f }, ReverbMixCase { 2.5f, 0.25f },
                                           ReverbMixCase { 5.0f, 0.5f }, ReverbMixCase { 10.0f, 1.0f },
                                           ReverbMixCase { 15.0f, 1.0f }, ReverbMixCase { -1.0f, 0.0f }));

// Switched off, the reverb passes the buffer and keeps its tail, which resumes when it is
// switched on again exactly where it stopped.
TEST (Reverb, OffPassesTheBufferAndKeepsTheTail)
{
    const Vorn::ReverbSettings on { true, 8.0f, 2.0f, 10.0f };
    auto off = on;
    off.on = false;
    Vorn::Reverb switched, alwaysOn;
    switched.prepare (48000.0, 0);
    alwaysOn.prepare (48000.0, 0);

    run (switched, impulse (2000), on);
    run (alwaysOn, impulse (2000), on);
    const auto passing = noise (3000);
    EXPECT_EQ (run (switched, passing, off), passing);
    const std::vector<float> silence (3000, 0.0f);
    const auto resumed = run (switched, silence, on);
    EXPECT_EQ (resumed, run (alwaysOn, silence, on));
    EXPECT_GT (sumOfMagnitudes (resumed, 0, 3000), 1.0e-3);
}

// Without an announced block size the scratch grows on the first block and again only for a
// longer block; with one announced in prepare, no block up to it allocates.
TEST (Reverb, ScratchGrowsOncePerNewLongestBlock)
{
    ASSERT_TRUE (allocationCounterWorks()) << "another replacement of operator new is linked";
    const Vorn::ReverbSettings on { true, 5.0f, 5.0f, 5.0f };
    auto block = noise (2048);
    const auto allocationsFor = [&] (Vorn::Reverb& reverb, int n) {
        const CountedAllocations counter;
        reverb.process (block.data(), n, on);
        return counter.count();
    };

    Vorn::Reverb unannounced;
    unannounced.prepare (48000.0);
    EXPECT_EQ (unannounced.scratchCapacity(), 0);
    EXPECT_EQ (allocationsFor (unannounced, 512), 1);
    EXPECT_EQ (allocationsFor (unannounced, 512), 0);
    EXPECT_EQ (allocationsFor (unannounced, 300), 0);
    EXPECT_EQ (allocationsFor (unannounced, 1024), 1);
    EXPECT_EQ (unannounced.scratchCapacity(), 1024);
    EXPECT_EQ (allocationsFor (unannounced, 1024), 0);
    EXPECT_EQ (allocationsFor (unannounced, 0), 0);

    Vorn::Reverb announced;
    announced.prepare (48000.0, 1024);
    EXPECT_EQ (announced.scratchCapacity(), 1024);
    EXPECT_EQ (allocationsFor (announced, 1024), 0);
    EXPECT_EQ (allocationsFor (announced, 64), 0);
    EXPECT_EQ (allocationsFor (announced, 2048), 1);
    EXPECT_EQ (announced.scratchCapacity(), 2048);

    // A later prepare with a smaller announcement keeps the larger block.
    announced.prepare (44100.0, 256);
    EXPECT_EQ (announced.scratchCapacity(), 2048);
    EXPECT_EQ (allocationsFor (announced, 2048), 0);
}

// A memory resource that counts its allocations and can refuse the next ones.
class TestMemory : public std::pmr::memory_resource
{
public:
    int allocations = 0;
    int refusals = 0; // allocations still to refuse

private:
    void* do_allocate (std::size_t bytes, std::size_t alignment) override
    {
        if (refusals > 0)
        {
            --refusals;
            throw std::bad_alloc();
        }
        ++allocations;
        return std::pmr::new_delete_resource()->allocate (bytes, alignment);
    }

    void do_deallocate (void* p, std::size_t bytes, std::size_t alignment) override
    {
        std::pmr::new_delete_resource()->deallocate (p, bytes, alignment);
    }

    bool do_is_equal (const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// If the scratch block cannot grow, its size stays what it was, the block passes unchanged, and
// a later block tries again.
TEST (Reverb, FailedScratchGrowthPassesTheBlockThrough)
{
    TestMemory memory;
    const Vorn::ReverbSettings on { true, 5.0f, 5.0f, 5.0f };
    const auto in = noise (1024);
    {
        Vorn::Reverb reverb (&memory);
        memory.refusals = 1;
        reverb.prepare (48000.0, 4096);
        EXPECT_EQ (reverb.scratchCapacity(), 0);

        memory.refusals = 1;
        EXPECT_EQ (run (reverb, in, on), in);
        EXPECT_EQ (reverb.scratchCapacity(), 0);

        reverb.prepare (48000.0, 256);
        EXPECT_EQ (reverb.scratchCapacity(), 256);
        memory.refusals = 1;
        EXPECT_EQ (run (reverb, in, on), in);
        EXPECT_EQ (reverb.scratchCapacity(), 256);

        EXPECT_NE (run (reverb, in, on), in);
        EXPECT_EQ (reverb.scratchCapacity(), 1024);
        EXPECT_EQ (memory.allocations, 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Effect routes

struct RouteCase
{
    int route;
    const char* name;
    bool chorus, flanger, echo, reverb;
};

void PrintTo (const RouteCase& c, std::ostream* os)
{
    *os << "route " << c.route << " (" << c.name << ")";
}

class EffectRoute : public testing::TestWithParam<RouteCase>
{
};

// Each route runs exactly its effects, in order: measured by each effect's signature in the
// impulse response (sample-0 gain: chorus 2, flanger 1, echo 0.5, reverb 0.5).
TEST_P (EffectRoute, RunsExactlyItsEffects)
{
    const auto c = GetParam();
    Vorn::FxChain chain;
    chain.prepare (signatureRate, 512);
    const int n = echoDelay + 200;
    const auto out = runChain (chain, impulse (n), c.route, SignatureSettings {});

    const float gain = (c.chorus ? 2.0f : 1.0f) * (c.echo ? 0.5f : 1.0f) * (c.reverb ? 0.5f : 1.0f);
    EXPECT_EQ (out[0], gain);

    const double flangerWindow = sumOfMagnitudes (out, 1, firstReverbSample);
    const double reverbWindow = sumOfMagnitudes (out, firstReverbSample, echoDelay - 10);
    if (c.flanger)
        EXPECT_GT (flangerWindow, 0.2);
    else
        EXPECT_EQ (flangerWindow, 0.0);
    if (c.reverb)
        EXPECT_GT (reverbWindow, 1.0e-3);
    else
        EXPECT_EQ (reverbWindow, 0.0);
    if (c.echo)
        EXPECT_GT (std::abs (out[echoDelay]), 0.2);
    else
        EXPECT_LT (std::abs (out[echoDelay]), 0.05);
}

INSTANTIATE_TEST_SUITE_P (
    Routes, EffectRoute,
    testing::Values (RouteCase { 0, "Direct", false, false, false, false },
                     RouteCase { 1, "Chorus", true, false, false, false },
                     RouteCase { 2, "Flanger", false, true, false, false },
                     RouteCase { 3, "Echo", false, false, true, false },
                     RouteCase { 4, "Reverb", false, false, false, true },
                     RouteCase { 5, "Chorus > Echo", true, false, true, false },
                     RouteCase { 6, "Flanger > Echo", false, true, true, false },
                     RouteCase { 7, "Chorus > Reverb", true, false, false, true },
                     RouteCase { 8, "Flanger > Reverb", false, true, false, true },
                     RouteCase { 9, "Echo > Reverb", false, false, true, true },
                     RouteCase { -3, "below the table: Direct", false, false, false, false },
                     RouteCase { std::numeric_limits<int>::min(), "Direct", false, false, false, false },
                     RouteCase { 12, "above the table: Echo > Reverb", false, false, true, true },
                     RouteCase { std::numeric_limits<int>::max(), "Echo > Reverb", false, false, true, true }));

// Route 0 leaves the buffer untouched; route 5 with chorus and echo off doubles it.
TEST (EffectRoutes, DirectAndSwitchedOffRoutes)
{
    Vorn::FxChain chain;
    chain.prepare (44100.0, 512);
    const auto in = noise (512);
    SignatureSettings s;
    EXPECT_EQ (runChain (chain, in, 0, s), in);

    s.chorus.on = false;
    s.echo.on = false;
    const auto doubled = runChain (chain, in, 5, s);
    for (size_t j = 0; j < in.size(); ++j)
        ASSERT_EQ (doubled[j], 2.0f * in[j]);
}

struct StandStillCase
{
    int route;      // a single-effect route
    int otherRoute; // a route without that effect
};

class EffectOutsideRoute : public testing::TestWithParam<StandStillCase>
{
};

// An effect outside the chosen route is not called: its lines, phases and tail stand still and
// resume exactly where they stopped when its route comes back.
TEST_P (EffectOutsideRoute, StandsStillUntilItsRouteReturns)
{
    const auto c = GetParam();
    SignatureSettings s;
    s.chorus.mix = 6.0f;
    s.flanger.speed = -2.0f;
    s.flanger.intensity = 6.0f;
    s.echo.time = 0.02f;
    s.echo.repeat = 6.0f;
    Vorn::FxChain interrupted, continuous;
    interrupted.prepare (signatureRate, 1024);
    continuous.prepare (signatureRate, 1024);

    const auto first = noise (700, 9u);
    runChain (interrupted, first, c.route, s);
    runChain (continuous, first, c.route, s);
    for (uint32_t b = 0; b < 5; ++b)
        runChain (interrupted, noise (1024, 20u + b), c.otherRoute, s);
    const auto second = noise (1024, 10u);
    EXPECT_EQ (runChain (interrupted, second, c.route, s), runChain (continuous, second, c.route, s));
}

INSTANTIATE_TEST_SUITE_P (Cases, EffectOutsideRoute,
                          testing::Values (StandStillCase { 1, 9 }, StandStillCase { 2, 7 },
                                           StandStillCase { 3, 8 }, StandStillCase { 4, 6 }));

// Before the first prepare every effect is safe: the delay effects act as when switched off (the
// chorus doubles, flanger and echo pass) and the reverb runs at 44.1 kHz, never touching memory
// outside its blocks (checked by the sanitizer build).
TEST (EffectRoutes, UnpreparedChainIsSafeOnEveryRoute)
{
    for (int route = -1; route <= Vorn::numFxRoutes; ++route)
    {
        Vorn::FxChain chain;
        SignatureSettings s;
        s.chorus.mix = 5.0f;
        s.flanger.intensity = 10.0f;
        s.echo.repeat = 10.0f;
        const int clamped = std::min (std::max (route, 0), Vorn::numFxRoutes - 1);
        const bool hasChorus = clamped == 1 || clamped == 5 || clamped == 7;
        const bool hasReverb = clamped == 4 || clamped >= 7;
        const float gain = hasChorus ? 2.0f : 1.0f;
        for (const int n : { 0, 1, 33, 512, 2048 })
        {
            const auto in = impulse (std::max (n, 1));
            const auto out = runChain (chain, in, route, s, n);
            if (! hasReverb)
            {
                for (size_t j = 0; j < in.size(); ++j)
                    ASSERT_EQ (out[j], (n > 0 ? gain : 1.0f) * in[j]) << "route " << route << " n " << n;
            }
            else if (n > 0)
            {
                EXPECT_EQ (out[0], 0.5f * gain) << "route " << route;
                EXPECT_TRUE (peakOf (out).finite);
            }
        }
    }
}

// Long runs of every route at maximum feedback stay finite and within the product of the
// effects' worst-case gains (chorus 11.9, flanger 21, echo 50, reverb 243).
TEST (EffectRoutes, MaximumFeedbackStaysBoundedOnEveryRoute)
{
    const Vorn::ChorusSettings chorusMax { true, -4.0f, -4.5f, 70.0f, 100.0f, 9.0f };
    const Vorn::FlangerSettings flangerMax { true, -2.0f, 100.0f, 10.0f };
    const Vorn::EchoSettings echoMax { true, 0.05f, 100.0f, 10.0f };
    const Vorn::ReverbSettings reverbMax { true, 10.0f, 0.0f, 10.0f };
    const double bound[] = { 11.9, 21.0, 50.0, 243.0 };
    const int routes[10][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 2, -1 }, { 3, -1 },
                                { 0, 2 },   { 1, 2 },  { 0, 3 },  { 1, 3 },  { 2, 3 } };

    constexpr int block = 512;
    const int blocks = (int) (4.0 * signatureRate) / block;
    for (int route = 0; route < Vorn::numFxRoutes; ++route)
    {
        Vorn::FxChain chain;
        chain.prepare (signatureRate, block);
        double limit = 1.0;
        for (const int kind : routes[route])
            limit *= kind >= 0 ? bound[kind] : 1.0;

        Peak peak;
        for (int b = 0; b < blocks; ++b)
        {
            auto signal = noise (block, 500u + (uint32_t) b);
            chain.process (signal.data(), block, route, chorusMax, flangerMax, echoMax, reverbMax);
            const auto p = peakOf (signal);
            peak.finite = peak.finite && p.finite;
            peak.largest = std::max (peak.largest, p.largest);
        }
        EXPECT_TRUE (peak.finite) << "route " << route;
        EXPECT_LE (peak.largest, limit) << "route " << route;
        EXPECT_GT (peak.largest, route == 4 || route == 9 ? 0.01 : 0.5) << "route " << route;
    }
}

// After prepare with the host's block size, no route allocates, whatever the settings and block
// sizes up to it; only a block longer than announced grows the reverb's scratch, once.
TEST (EffectRoutes, ProcessAllocatesNothingAfterPrepare)
{
    ASSERT_TRUE (allocationCounterWorks()) << "another replacement of operator new is linked";
    Vorn::FxChain chain;
    chain.prepare (48000.0, 1024);
    SignatureSettings s;
    auto signal = noise (4096);

    int allocations = 0;
    {
        const CountedAllocations counter;
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int route = -2; route < Vorn::numFxRoutes + 2; ++route)
            {
                for (const int n : { 1024, 512, 33, 1, 0 })
                    chain.process (signal.data(), n, route, s.chorus, s.flanger, s.echo, s.reverb);
                s.echo.time += 0.3f;
                s.chorus.on = ! s.chorus.on;
                s.reverb.size = 10.0f - s.reverb.size;
            }
        }
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);

    {
        const CountedAllocations counter;
        chain.process (signal.data(), 4096, 3, s.chorus, s.flanger, s.echo, s.reverb);
        EXPECT_EQ (counter.count(), 0) << "no reverb in the route";
        chain.process (signal.data(), 4096, 4, s.chorus, s.flanger, s.echo, s.reverb);
        chain.process (signal.data(), 4096, 9, s.chorus, s.flanger, s.echo, s.reverb);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 1);
}
