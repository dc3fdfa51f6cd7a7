// Envelopes, delays, glide and the end of a voice, measured from the rendered sound.
//
// The envelope tests play a sine at exactly a quarter of the sample rate (14080 Hz at 56320 Hz),
// so every odd sample falls on a crest of the sine and reads half of envelope 1's output.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace VoiceTest;
using Vorn::EnvState;
using Vorn::Settings;

namespace
{
constexpr double crestRate = 56320.0; // 440 * 128

Settings crestSine()
{
    Settings st = plainSine (crestRate);
    st.osc[0].pitch = 5.0f; // 440 * 32 Hz on MIDI 69: 0.25 cycles per sample
    return st;
}

// Envelope 1's output at every odd sample: trace[j] belongs to sample 2j + 1.
std::vector<float> envelopeTrace (const std::vector<float>& out)
{
    std::vector<float> trace;
    for (size_t i = 1; i < out.size(); i += 2)
        trace.push_back (2.0f * std::abs (out[i]));
    return trace;
}

double secondsOf (size_t traceIndex)
{
    return (2.0 * (double)traceIndex + 1.0) / crestRate;
}

// The time of the first trace sample at which pred holds, from trace index `from` on.
template <typename Pred> double firstTime (const std::vector<float>& trace, size_t from, Pred pred)
{
    for (size_t j = from; j < trace.size(); ++j)
        if (pred (trace[j]))
            return secondsOf (j);
    return -1.0;
}

double cube (double x)
{
    return x * x * x;
}

constexpr double twoSamples = 2.0 / crestRate;
} // namespace

class VoiceAttack : public testing::TestWithParam<float>
{
};

TEST_P (VoiceAttack, ReachesFullLevelAfterTheAttackTime)
{
    const float a = GetParam();
    const double attackSeconds = cube (a) / 200.0 + 0.002;
    Settings st = crestSine();
    st.env[0] = {a, 10.0f, 5.0f, 0.0f};
    SoloVoice v;
    v.start (69, st);
    const auto trace = envelopeTrace (render (v, st, (int)((attackSeconds + 0.05) * crestRate)));

    const auto peak = std::max_element (trace.begin(), trace.end());
    EXPECT_NEAR (*peak, 10.0f, 1.0e-4f);
    // The level climbs by a single-precision step per sample; near full level each addition
    // rounds to the float grid, which puts the end of a long attack off by up to a few tenths of
    // a percent.
    EXPECT_NEAR (secondsOf ((size_t)(peak - trace.begin())), attackSeconds, twoSamples + attackSeconds * 2.0e-3);

    // Linear: halfway in level at half the time.
    EXPECT_NEAR (firstTime (trace, 0, [] (float e) { return e >= 5.0f; }), attackSeconds / 2.0,
                 twoSamples + attackSeconds * 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Knobs, VoiceAttack, testing::Values (0.0f, 2.0f, 5.0f, 8.0f));

class VoiceDecay : public testing::TestWithParam<float>
{
};

TEST_P (VoiceDecay, ApproachesSustainWithItsTimeConstant)
{
    const float d = GetParam();
    const double tau = (cube (d) / 200.0 + 0.002) * 0.4 + 0.03;
    Settings st = crestSine();
    st.env[0] = {0.0f, d, 5.0f, 0.0f};
    SoloVoice v;
    v.start (69, st);
    const auto trace = envelopeTrace (render (v, st, (int)((tau * 10.0 + 0.01) * crestRate)));

    const auto peak = (size_t)(std::max_element (trace.begin(), trace.end()) - trace.begin());
    const double oneTau = firstTime (trace, peak, [] (float e) { return e <= 5.0f + 5.0f / (float)M_E; });
    EXPECT_NEAR (oneTau - secondsOf (peak), tau, twoSamples + tau * 2.0e-3);
    // Sustain reached. With a long decay the last steps towards it fall below the float grid of
    // the level, so it settles within a few thousandths of the sustain level.
    EXPECT_NEAR (trace.back(), 5.0f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P (Knobs, VoiceDecay, testing::Values (0.0f, 4.0f, 8.0f));

class VoiceRelease : public testing::TestWithParam<float>
{
};

TEST_P (VoiceRelease, DecaysWithItsTimeConstantAndEndsTheVoice)
{
    const float r = GetParam();
    const double tau = (cube (r) / 200.0 + 0.002) * 0.4 + 0.01;
    Settings st = crestSine();
    st.env[0] = {0.0f, 0.0f, 10.0f, r};
    SoloVoice v;
    v.start (69, st);
    const int held = (int)(0.05 * crestRate);
    render (v, st, held);
    v.release();

    // The level falls below 0.0002 after tau * ln(5000); the voice ends in that slice.
    const auto trace = envelopeTrace (render (v, st, (int)((tau * 9.0 + 0.01) * crestRate)));
    EXPECT_NEAR (firstTime (trace, 0, [] (float e) { return e <= 10.0f / (float)M_E; }), tau,
                 twoSamples + tau * 2.0e-3);
    EXPECT_FALSE (v.active());
    EXPECT_EQ (trace.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Knobs, VoiceRelease, testing::Values (0.0f, 3.0f, 7.0f));

TEST (VoiceEnvelope, SustainTenHoldsFullLevelFromThePeakOn)
{
    Settings st = crestSine();
    st.env[0] = {1.0f, 5.0f, 10.0f, 0.0f};
    SoloVoice v;
    v.start (69, st);
    const auto trace = envelopeTrace (render (v, st, (int)(0.1 * crestRate)));
    const auto peak =
        (size_t)(std::find_if (trace.begin(), trace.end(), [] (float e) { return e >= 9.9999f; }) - trace.begin());
    ASSERT_LT (peak, trace.size());
    for (size_t j = peak; j < trace.size(); ++j)
        ASSERT_NEAR (trace[j], 10.0f, 1.0e-4f);
    EXPECT_EQ (v.state().env[0].stage, EnvState::sustainStage);
    EXPECT_EQ (v.state().env[0].level, 1.0f);
}

TEST (VoiceEnvelope, AllKnobsAtZeroPeaksWithinTwoMillisecondsAndEndsOnTheFirstReleaseSample)
{
    Settings st = crestSine();
    st.env[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    SoloVoice v;
    v.start (69, st);
    const auto trace = envelopeTrace (render (v, st, (int)(0.5 * crestRate)));
    const auto peak = (size_t)(std::max_element (trace.begin(), trace.end()) - trace.begin());
    EXPECT_LE (secondsOf (peak), 0.002 + twoSamples);
    EXPECT_EQ (trace.back(), 0.0f);
    EXPECT_TRUE (v.active()); // held and silent

    v.release();
    float one = 0.0f;
    v.render (&one, 0, 1, st, Vorn::Wavetables::tryGet());
    EXPECT_FALSE (v.active());
}

TEST (VoiceEnvelope, DelayPostponesGateOnAndGateOff)
{
    // Delay 0.5 s, key up after 0.55 s: the attack starts at 0.5 s, the release at 1.05 s.
    Settings st = crestSine();
    st.env[0] = {0.0f, 0.0f, 10.0f, 3.0f};
    st.envDelay[0] = 0.5f;
    SoloVoice v;
    v.start (69, st);
    auto out = render (v, st, (int)(0.55 * crestRate));
    v.release();
    const auto rest = render (v, st, (int)(1.2 * crestRate));
    out.insert (out.end(), rest.begin(), rest.end());
    const auto trace = envelopeTrace (out);

    const double start = firstTime (trace, 0, [] (float e) { return e > 0.0f; });
    EXPECT_NEAR (start, 0.5, twoSamples);
    const double full = firstTime (trace, 0, [] (float e) { return e >= 9.9999f; });
    EXPECT_NEAR (full, 0.502, twoSamples);
    const double falling = firstTime (trace, (size_t)(full * crestRate / 2.0), [] (float e) { return e < 9.999f; });
    EXPECT_NEAR (falling, 1.05, twoSamples);
    EXPECT_FALSE (v.active());
}

TEST (VoiceEnvelope, DelayedAndInvertedModulationEnvelopes)
{
    // Envelope 2 drives oscillator 1's level (which is 0 itself), so the output reads E2.
    Settings st = crestSine();
    st.osc[0].level = 0.0f;
    st.env[1] = {0.0f, 0.0f, 10.0f, 0.0f};
    st.envDelay[1] = 0.2f;
    st.envMod[1] = {Vorn::destOsc1Level, 10.0f};
    {
        SoloVoice v;
        v.start (69, st);
        const auto trace = envelopeTrace (render (v, st, (int)(0.3 * crestRate)));
        EXPECT_NEAR (firstTime (trace, 0, [] (float e) { return e > 0.0f; }), 0.2, twoSamples);
        EXPECT_NEAR (trace.back(), 10.0f, 1.0e-4f);
    }

    // Inverted: 10 while idle (during its delay), 0 at full level.
    st.envInvert[1] = true;
    {
        SoloVoice v;
        v.start (69, st);
        const auto trace = envelopeTrace (render (v, st, (int)(0.3 * crestRate)));
        EXPECT_NEAR (trace[(size_t)(0.1 * crestRate / 2)], 10.0f, 1.0e-4f);
        EXPECT_NEAR (trace.back(), 0.0f, 1.0e-4f);
    }

    // The gate off of envelope 3 is delayed too: released at 0.1 s, it starts its release at
    // 0.6 s; envelope 1 keeps the voice alive meanwhile.
    st.env[0].release = 10.0f;
    st.env[2] = {0.0f, 0.0f, 10.0f, 0.0f};
    st.envDelay[2] = 0.5f;
    SoloVoice v;
    v.start (69, st);
    render (v, st, (int)(0.1 * crestRate));
    v.release();
    render (v, st, (int)(0.39 * crestRate));
    EXPECT_EQ (v.state().env[2].stage, EnvState::idle); // 0.49 s
    render (v, st, (int)(0.02 * crestRate));
    EXPECT_EQ (v.state().env[2].stage, EnvState::sustainStage); // 0.51 s
    render (v, st, (int)(0.08 * crestRate));
    EXPECT_EQ (v.state().env[2].stage, EnvState::sustainStage); // 0.59 s
    render (v, st, (int)(0.02 * crestRate));
    EXPECT_EQ (v.state().env[2].stage, EnvState::releaseStage); // 0.61 s
    EXPECT_TRUE (v.active());
}

TEST (VoiceEnvelope, ModulationEnvelopesDoNotKeepAVoiceAlive)
{
    Settings st = crestSine();
    st.env[1] = {0.0f, 0.0f, 10.0f, 10.0f};
    st.env[2] = {10.0f, 0.0f, 10.0f, 10.0f};
    SoloVoice v;
    v.start (69, st);
    render (v, st, 3200);
    v.release();
    render (v, st, (int)(0.2 * crestRate));
    EXPECT_FALSE (v.active());
    EXPECT_NE (v.state().env[1].stage, EnvState::idle);
}

TEST (VoiceGlide, SlidesWithItsTimeConstant)
{
    // Glide -5: a one-pole slide at 440 * 2^-10 Hz, a time constant of 0.3704 s.
    const double sr = 48000.0;
    const double tau = 1.0 / (2.0 * M_PI * 440.0 * std::pow (2.0, -10.0));
    Settings st = plainSine (sr);
    st.glide = -5.0f;

    SoloVoice v;
    v.start (57, st); // the first start jumps
    EXPECT_NEAR (measureFrequency (segment (render (v, st, 4800), sr, 0.01, 0.1), sr), 220.0, 0.05);

    v.start (69, st);
    const auto out = render (v, st, (int)(2.0 * sr));
    const double expected = 440.0 * std::pow (2.0, -std::exp (-1.0));
    EXPECT_NEAR (measureFrequency (segment (out, sr, tau - 0.01, tau + 0.01), sr), expected, expected * 3.0e-3);
    EXPECT_NEAR (measureFrequency (segment (out, sr, 1.9, 2.0), sr), 440.0 * std::pow (2.0, -std::exp (-1.95 / tau)),
                 0.2);

    // Reset forgets the pitch: the next start jumps again.
    v.reset();
    v.start (57, st);
    EXPECT_NEAR (measureFrequency (segment (render (v, st, 4800), sr, 0.01, 0.1), sr), 220.0, 0.05);

    // Without glide the pitch follows at once.
    st.glide = 0.0f;
    v.start (69, st);
    EXPECT_NEAR (measureFrequency (segment (render (v, st, 4800), sr, 0.01, 0.1), sr), 440.0, 0.05);
}

TEST (VoiceStart, RestartKeepsPhasesAndFiltersIdleStartResetsThemButNotTheNoise)
{
    Settings st = plainSine (48000.0);
    st.osc[0].route = Vorn::routeFilter1;
    st.noiseLevel = 1.0f;
    SoloVoice v;
    v.start (60, st);
    render (v, st, 1000);
    const double phase = v.state().phase[0];
    const float memory = v.state().ladder[0].state[0];
    const auto rng = v.state().rng;
    ASSERT_NE (phase, 0.0);
    ASSERT_NE (memory, 0.0f);
    ASSERT_NE (rng, 22222u);

    v.start (64, st);
    EXPECT_EQ (v.state().phase[0], phase);
    EXPECT_EQ (v.state().ladder[0].state[0], memory);
    EXPECT_GT (v.state().env[0].level, 0.0f);

    v.reset();
    v.start (60, st);
    EXPECT_EQ (v.state().phase[0], 0.0);
    EXPECT_EQ (v.state().ladder[0].state[0], 0.0f);
    EXPECT_EQ (v.state().env[0].level, 0.0f);
    EXPECT_EQ (v.state().rng, rng);
}
