// Preparing an effect when memory runs out: prepare is all or nothing. Every allocation a prepare
// makes is made to fail in turn; the effect must then report the failure and stay exactly as it
// was, so that the next blocks are safe (the sanitizer build checks every access) and sound the
// same as from a twin that was never asked to prepare again.

#include "FxAllocationCounter.h"
#include "effects/FxChain.h"
#include "FxTestSupport.h"
#include <gtest/gtest.h>

using namespace VornTest;

namespace
{

// Each effect on, with feedback, so that its lines and sweeps show in the output.
const Vorn::ChorusSettings chorusOn{true, -2.0f, -3.0f, 20.0f, 5.0f, 7.0f};
const Vorn::FlangerSettings flangerOn{true, -2.0f, 7.0f, 8.0f};
const Vorn::EchoSettings echoOn{true, 0.01f, 6.0f, 5.0f};
const Vorn::ReverbSettings reverbOn{true, 7.0f, 3.0f, 5.0f};

constexpr int blockLength = 512;

void runOn (Vorn::Chorus& e, std::vector<float>& x)
{
    e.process (x.data(), (int)x.size(), chorusOn);
}
void runOn (Vorn::Flanger& e, std::vector<float>& x)
{
    e.process (x.data(), (int)x.size(), flangerOn);
}
void runOn (Vorn::Echo& e, std::vector<float>& x)
{
    e.process (x.data(), (int)x.size(), echoOn);
}
void runOn (Vorn::Reverb& e, std::vector<float>& x)
{
    e.process (x.data(), (int)x.size(), reverbOn);
}

// Two routes that together pass through all four effects.
void runOn (Vorn::FxChain& e, std::vector<float>& x)
{
    e.process (x.data(), (int)x.size(), 5, chorusOn, flangerOn, echoOn, reverbOn);
    e.process (x.data(), (int)x.size(), 8, chorusOn, flangerOn, echoOn, reverbOn);
}

bool prepare (Vorn::Chorus& e, double rate)
{
    return e.prepare (rate);
}
bool prepare (Vorn::Flanger& e, double rate)
{
    return e.prepare (rate);
}
bool prepare (Vorn::Echo& e, double rate)
{
    return e.prepare (rate);
}
bool prepare (Vorn::Reverb& e, double rate)
{
    return e.prepare (rate, blockLength);
}
bool prepare (Vorn::FxChain& e, double rate)
{
    return e.prepare (rate, blockLength);
}

// The effect's output for `blocks` blocks of noise.
template <typename Effect> std::vector<float> play (Effect& effect, int blocks, uint32_t seed)
{
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b)
    {
        auto x = noise (blockLength, seed + (uint32_t)b);
        runOn (effect, x);
        all.insert (all.end(), x.begin(), x.end());
    }
    return all;
}

// Outcome of a prepare while the failAt-th allocation fails.
struct Attempt
{
    bool reported; // what prepare returned
    bool failed;   // whether an allocation was made to fail
};

template <typename Effect> Attempt prepareFailingAt (Effect& effect, double rate, int failAt)
{
    const FailingAllocations failure (failAt);
    const bool reported = prepare (effect, rate);
    return {reported, failure.failed()};
}

} // namespace

template <typename Effect> class EffectPrepare : public testing::Test
{
};

using PreparedEffects = testing::Types<Vorn::Chorus, Vorn::Flanger, Vorn::Echo, Vorn::Reverb, Vorn::FxChain>;
TYPED_TEST_SUITE (EffectPrepare, PreparedEffects);

// A first prepare that runs out of memory leaves the effect unprepared: it plays exactly as an
// effect never prepared.
TYPED_TEST (EffectPrepare, FailedFirstPrepareLeavesItUnprepared)
{
    ASSERT_TRUE (allocationFailuresWork()) << "another replacement of operator new is linked";
    for (int failAt = 1;; ++failAt)
    {
        TypeParam effect, neverPrepared;
        const auto attempt = prepareFailingAt (effect, 48000.0, failAt);
        if (!attempt.failed)
        {
            EXPECT_TRUE (attempt.reported) << "prepare needed fewer than " << failAt << " allocations";
            EXPECT_GT (failAt, 1) << "prepare allocated nothing";
            break;
        }
        EXPECT_FALSE (attempt.reported) << "allocation " << failAt << " failed unnoticed";
        EXPECT_EQ (play (effect, 4, 10u), play (neverPrepared, 4, 10u)) << "allocation " << failAt << " failed";
    }
}

// A later prepare (here to another sample rate) that runs out of memory keeps the earlier state
// whole: lines, indexes, sweeps and tails continue as in a twin that was not prepared again.
TYPED_TEST (EffectPrepare, FailedPrepareKeepsThePreviousState)
{
    ASSERT_TRUE (allocationFailuresWork()) << "another replacement of operator new is linked";
    for (int failAt = 1;; ++failAt)
    {
        TypeParam effect, twin;
        ASSERT_TRUE (prepare (effect, 44100.0));
        ASSERT_TRUE (prepare (twin, 44100.0));
        play (effect, 3, 20u);
        play (twin, 3, 20u);

        const auto attempt = prepareFailingAt (effect, 96000.0, failAt);
        if (!attempt.failed)
        {
            EXPECT_TRUE (attempt.reported);
            break;
        }
        EXPECT_FALSE (attempt.reported) << "allocation " << failAt << " failed unnoticed";
        EXPECT_EQ (play (effect, 6, 30u), play (twin, 6, 30u)) << "allocation " << failAt << " failed";
    }
}
