// Effects fed silence sleep once what their memory can still add to their output is within their
// quiet floor. Each effect (and each two-effect route) with a floor is held to a twin at floor 0 on
// the same input: sound, long silences and sound again, with feedback high enough that the twin's
// memory never becomes exactly zero. The two may differ by no more than the floor, sample by
// sample, and the one with the floor must really sleep in each silence and wake for sound.

#include "FxTestSupport.h"
#include "effects/FxChain.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace VornTest;

namespace
{

constexpr double rate = 48000.0;
constexpr float floorUnderTest = 1.0e-4f;

// Stretches of noise and of silence, in seconds: the silences outlast the echo's 3-second line
// and the tails of high feedback.
struct Stretch
{
    double seconds;
    bool sound;
};
constexpr Stretch phrase[] = {{0.3, true}, {12.0, false}, {0.2, true}, {14.0, false}, {0.3, true}};

// Feeds `phrase` through process (buffer, n, stretch index) twice, once per twin, in blocks of
// changing size; returns the largest difference. asleep () is asked at the end of every stretch.
double largestDifference (const std::function<void (int twin, float*, int, size_t)>& process,
                          const std::function<bool()>& asleep)
{
    const int sizes[] = {512, 480, 1024, 64, 333};
    double largest = 0.0;
    int b = 0;
    for (size_t s = 0; s < std::size (phrase); ++s)
    {
        long done = 0;
        const long total = (long)(phrase[s].seconds * rate);
        for (; done < total; ++b)
        {
            const int n = (int)std::min<long> (sizes[b % std::size (sizes)], total - done);
            auto withFloor = phrase[s].sound ? noise (n, 800u + (uint32_t)b) : std::vector<float> ((size_t)n, 0.0f);
            auto twin = withFloor;
            process (0, withFloor.data(), n, s);
            process (1, twin.data(), n, s);
            for (int j = 0; j < n; ++j)
                largest = std::max (largest, (double)std::abs (withFloor[(size_t)j] - twin[(size_t)j]));
            done += n;
        }
        EXPECT_EQ (asleep(), !phrase[s].sound) << "after stretch " << s;
    }
    return largest;
}

// `changed` takes over for the last seconds of each silence, while the effect sleeps, and for the
// sound after it: its sweeps, glides and gain ramps must move on while it sleeps.
template <typename Effect, typename Settings>
void expectWithinFloorOfTwin (const char* name, const Settings& settings, const Settings& changed)
{
    SCOPED_TRACE (name);
    Effect effects[2];
    for (auto& e : effects)
        e.prepare (rate);
    long sample = 0;
    const double largest = largestDifference (
        [&] (int twin, float* buffer, int n, size_t stretch)
        {
            const double seconds = (double)sample / rate; // stretch 1 ends at 12.3 s, stretch 3 at 26.5 s
            const bool late = (stretch == 1 && seconds > 10.0) || (stretch == 3 && seconds > 24.0) || stretch == 4;
            effects[twin].process (buffer, n, late ? changed : settings, twin == 0 ? floorUnderTest : 0.0f);
            sample += twin == 1 ? n : 0;
        },
        [&] { return effects[0].isAsleep(); });
    EXPECT_LE (largest, floorUnderTest);
    EXPECT_FALSE (effects[1].isAsleep()) << "the twin's memory still holds something";
}

} // namespace

TEST (EffectQuietFloor, EachEffectStaysWithinItsFloorOfItsTwin)
{
    const Vorn::ChorusSettings chorus{true, -2.0f, -3.0f, 30.0f, 9.0f, 10.0f};
    expectWithinFloorOfTwin<Vorn::Chorus> ("chorus", chorus, Vorn::ChorusSettings{true, -1.0f, -5.0f, 20.0f, 8.0f, 9.0f});
    expectWithinFloorOfTwin<Vorn::Chorus> ("chorus off", Vorn::ChorusSettings{false, -2.0f, -3.0f, 30.0f, 9.0f, 10.0f},
                                           chorus);
    expectWithinFloorOfTwin<Vorn::Flanger> ("flanger", Vorn::FlangerSettings{true, -1.0f, 9.5f, 10.0f},
                                            Vorn::FlangerSettings{true, 1.0f, 9.0f, 8.0f});
    expectWithinFloorOfTwin<Vorn::Echo> ("echo", Vorn::EchoSettings{true, 0.25f, 6.0f, 10.0f},
                                         Vorn::EchoSettings{true, 0.3f, 6.0f, 10.0f});
    expectWithinFloorOfTwin<Vorn::Reverb> ("reverb", Vorn::ReverbSettings{true, 8.0f, 0.0f, 10.0f},
                                           Vorn::ReverbSettings{true, 5.0f, 6.0f, 7.0f});
    expectWithinFloorOfTwin<Vorn::Reverb> ("damped reverb", Vorn::ReverbSettings{true, 6.0f, 10.0f, 10.0f},
                                           Vorn::ReverbSettings{true, 8.0f, 2.0f, 10.0f});
}

// The floor of a route of two holds for the route's output: the first effect's remainder passes
// through the second (an echo at full feedback would make it up to 50 times louder).
TEST (EffectQuietFloor, RoutesOfTwoStayWithinTheFloorOfTheirTwin)
{
    const Vorn::ChorusSettings chorus{true, -2.0f, -3.0f, 30.0f, 9.0f, 10.0f};
    const Vorn::FlangerSettings flanger{true, -1.0f, 9.5f, 10.0f};
    const Vorn::EchoSettings echo{true, 0.25f, 5.0f, 10.0f};
    const Vorn::ReverbSettings reverb{true, 8.0f, 0.0f, 10.0f};

    for (const int route : {5, 6, 7, 8, 9})
    {
        SCOPED_TRACE (::testing::Message() << "route " << route);
        Vorn::FxChain chains[2];
        for (auto& c : chains)
            c.prepare (rate, 1024);
        chains[0].setQuietFloor (floorUnderTest);
        const double largest = largestDifference (
            [&] (int twin, float* buffer, int n, size_t)
            { chains[twin].process (buffer, n, route, chorus, flanger, echo, reverb); },
            [&] { return chains[0].routeAsleep (route); });
        EXPECT_LE (largest, floorUnderTest);
    }
}

// The sweeps of a sleeping chorus and flanger move in the steps working through the silence
// would take, so their phases agree bit for bit with those of a twin kept awake by an input far
// below hearing, on and off and at changing rates.
TEST (EffectQuietFloor, SleepingSweepsKeepTheirPhasesBitForBit)
{
    Vorn::Chorus chorus, awakeChorus;
    Vorn::Flanger flanger, awakeFlanger;
    chorus.prepare (rate);
    awakeChorus.prepare (rate);
    flanger.prepare (rate);
    awakeFlanger.prepare (rate);

    const int sizes[] = {512, 100, 1024, 256, 777, 3000};
    for (int b = 0; b < 2000; ++b)
    {
        const int n = sizes[b % std::size (sizes)];
        const float r = -6.0f + 0.01f * (float)(b % 700);
        const Vorn::ChorusSettings c{b % 300 < 150, r, r - 1.5f, 20.0f, 5.0f, 10.0f};
        const Vorn::FlangerSettings f{b % 500 < 250, r + 2.0f, 5.0f, 10.0f};
        std::vector<float> silence ((size_t)n, 0.0f), faint ((size_t)n, 1.0e-30f);
        chorus.process (silence.data(), n, c);
        flanger.process (silence.data(), n, f);
        awakeChorus.process (faint.data(), n, c);
        faint.assign ((size_t)n, 1.0e-30f);
        awakeFlanger.process (faint.data(), n, f);
        ASSERT_TRUE (chorus.isAsleep() && flanger.isAsleep());
        ASSERT_FALSE (awakeChorus.isAsleep() || awakeFlanger.isAsleep());
        ASSERT_EQ (chorus.sweepPhase (0), awakeChorus.sweepPhase (0)) << "block " << b;
        ASSERT_EQ (chorus.sweepPhase (1), awakeChorus.sweepPhase (1)) << "block " << b;
        ASSERT_EQ (flanger.sweepPhase(), awakeFlanger.sweepPhase()) << "block " << b;
    }
}

// Freshly prepared, every effect starts asleep (its memory is empty), and the first sound wakes
// it; a block of silence it sleeps through leaves its buffer silent.
TEST (EffectQuietFloor, PreparedEffectsSleepUntilTheFirstSound)
{
    Vorn::FxChain chain;
    chain.prepare (rate, 512);
    const Vorn::ChorusSettings chorus{true, -2.0f, -3.0f, 30.0f, 5.0f, 10.0f};
    const Vorn::FlangerSettings flanger{true, -1.0f, 5.0f, 10.0f};
    const Vorn::EchoSettings echo{true, 0.25f, 5.0f, 10.0f};
    const Vorn::ReverbSettings reverb{true, 5.0f, 5.0f, 10.0f};

    for (int route = 0; route < Vorn::numFxRoutes; ++route)
    {
        std::vector<float> silence (512, 0.0f);
        chain.process (silence.data(), 512, route, chorus, flanger, echo, reverb);
        EXPECT_TRUE (chain.routeAsleep (route)) << "route " << route;
        EXPECT_EQ (peakOf (silence).largest, 0.0) << "route " << route;
    }

    auto sound = impulse (512);
    chain.process (sound.data(), 512, 9, chorus, flanger, echo, reverb);
    EXPECT_FALSE (chain.routeAsleep (9));
    EXPECT_TRUE (chain.routeAsleep (1)) << "the chorus, outside the route, slept on";
}
