/*
 * Checks that a default-constructed settings record makes no sound: every oscillator routed off at
 * level zero without sync, ring and noise routes off, no LFO outputs bound, poly mode.
 */
#include <gtest/gtest.h>
#include "Settings.h"

TEST (Settings, DefaultRecordIsSilentAndRoutedNowhere)
{
    const Vorn::Settings s;
    EXPECT_EQ (s.sampleRate, 44100.0);
    for (const auto& o : s.osc)
    {
        EXPECT_EQ (o.route, Vorn::routeOff);
        EXPECT_EQ (o.level, 0.0f);
        EXPECT_FALSE (o.sync);
    }
    EXPECT_EQ (s.ringRoute, Vorn::routeOff);
    EXPECT_EQ (s.noiseRoute, Vorn::routeOff);
    EXPECT_EQ (s.noiseHold, 1);
    for (auto* p : s.lfoOut)
        EXPECT_EQ (p, nullptr);
    EXPECT_FALSE (s.mono);
}
