#include "FxTestSupport.h"
#include "effects/FxChain.h"
#include <gtest/gtest.h>

#include <algorithm>

using namespace VornTest;

// Each two-effect route runs its effects in the order its name gives, checked against the two
// effects run by hand in that order on fresh instances. The settings make every effect vary in
// time (the chorus and flanger sweep their delays, the echo's delay glides to a new time every
// block), so that no two of them commute: the same effects in the other order sound clearly
// different, which the test also shows.

namespace
{

constexpr double orderRate = 48000.0;
constexpr int orderBlock = 480;
constexpr int orderBlocks = 30; // 0.3 s

struct OrderSettings
{
    Vorn::ChorusSettings chorus{true, -4.0f, -4.5f, 20.0f, 5.0f, 9.0f};
    Vorn::FlangerSettings flanger{true, -2.0f, 6.0f, 10.0f};
    Vorn::EchoSettings echo{true, 0.03f, 5.0f, 6.0f};
    Vorn::ReverbSettings reverb{true, 6.0f, 3.0f, 6.0f};

    // The echo time of block b: it moves every block, so the echo's delay keeps gliding.
    static float echoTime (int b) { return b % 2 == 0 ? 0.03f : 0.012f; }
};

// One of each effect, run by hand.
struct LooseEffects
{
    LooseEffects()
    {
        chorus.prepare (orderRate);
        flanger.prepare (orderRate);
        echo.prepare (orderRate);
        reverb.prepare (orderRate, orderBlock);
    }

    void run (Vorn::FxKind kind, float* buffer, int n, const OrderSettings& s)
    {
        switch (kind)
        {
        case Vorn::fxChorus:
            chorus.process (buffer, n, s.chorus);
            break;
        case Vorn::fxFlanger:
            flanger.process (buffer, n, s.flanger);
            break;
        case Vorn::fxEcho:
            echo.process (buffer, n, s.echo);
            break;
        case Vorn::fxReverb:
            reverb.process (buffer, n, s.reverb);
            break;
        case Vorn::fxNone:
            break;
        }
    }

    Vorn::Chorus chorus;
    Vorn::Flanger flanger;
    Vorn::Echo echo;
    Vorn::Reverb reverb;
};

// Blocks of noise through `process (buffer, n, settings)`, concatenated.
template <typename Process> std::vector<float> play (Process&& process)
{
    std::vector<float> out;
    OrderSettings s;
    for (int b = 0; b < orderBlocks; ++b)
    {
        s.echo.time = OrderSettings::echoTime (b);
        auto block = noise (orderBlock, 300u + (uint32_t)b);
        process (block.data(), orderBlock, s);
        out.insert (out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<float> byHand (Vorn::FxKind first, Vorn::FxKind second)
{
    LooseEffects effects;
    return play (
        [&] (float* buffer, int n, const OrderSettings& s)
        {
            effects.run (first, buffer, n, s);
            effects.run (second, buffer, n, s);
        });
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (size_t j = 0; j < a.size(); ++j)
        largest = std::max (largest, (double)std::abs (a[j] - b[j]));
    return largest;
}

struct OrderCase
{
    int route;
    const char* name;
    Vorn::FxKind first, second;
};

void PrintTo (const OrderCase& c, std::ostream* os)
{
    *os << "route " << c.route << " (" << c.name << ")";
}

class RouteOrder : public testing::TestWithParam<OrderCase>
{
};

} // namespace

TEST_P (RouteOrder, RunsTheFirstEffectThenTheSecond)
{
    const auto c = GetParam();
    Vorn::FxChain chain;
    chain.prepare (orderRate, orderBlock);
    const auto routed = play ([&] (float* buffer, int n, const OrderSettings& s)
                              { chain.process (buffer, n, c.route, s.chorus, s.flanger, s.echo, s.reverb); });

    const auto inOrder = byHand (c.first, c.second);
    const auto reversed = byHand (c.second, c.first);
    const double peak = peakOf (inOrder).largest;
    ASSERT_GT (peak, 0.5);

    EXPECT_LE (largestDifference (routed, inOrder), 1e-5 * peak);
    EXPECT_GT (largestDifference (routed, reversed), 0.1 * peak) << "the order would not show";
}

INSTANTIATE_TEST_SUITE_P (TwoEffectRoutes, RouteOrder,
                          testing::Values (OrderCase{5, "Chorus > Echo", Vorn::fxChorus, Vorn::fxEcho},
                                           OrderCase{6, "Flanger > Echo", Vorn::fxFlanger, Vorn::fxEcho},
                                           OrderCase{7, "Chorus > Reverb", Vorn::fxChorus, Vorn::fxReverb},
                                           OrderCase{8, "Flanger > Reverb", Vorn::fxFlanger, Vorn::fxReverb},
                                           OrderCase{9, "Echo > Reverb", Vorn::fxEcho, Vorn::fxReverb}));
