// The voice's filters measured with sines through the rendered voice, against the analog
// prototypes that the filters realise by the bilinear transform (exact at every frequency once
// the frequency axis is warped by tan), and the voice's routes around them.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace VoiceTest;
using Vorn::Settings;

namespace
{
constexpr double sr = 48000.0;
constexpr double cutoffHz = 1000.0;
constexpr float inputLevel = 0.1f;                 // knob value: a sine of 0.05 volts
constexpr double inputAmplitude = 0.1 * 5.0 * 0.1; // level * 5 volts * 0.1

using Complex = std::complex<double>;

// Analog prototype response at normalised frequency w (1 at the cutoff).
Complex prototype (int type, float resonance, double w)
{
    const Complex s (0.0, w);

    if (type == Vorn::filterLadder)
    {
        const double k = 4.1 * std::clamp (resonance / 10.0, 0.0, 1.0);
        const Complex p4 = std::pow (1.0 / (1.0 + s), 4);
        return (1.0 + 0.25 * k) * p4 / (1.0 + k * p4);
    }

    const double q = std::sqrt (0.4 * resonance * resonance + 0.5);
    const Complex d = s * s + s / q + 1.0;
    const Complex stage = type == 1 ? 1.0 / d : (type == 2 ? s / d : s * s / d);
    return stage * stage;
}

// Measured gain of filter 1 for a sine at `hz`; the cutoff in volts may be pushed by an LFO
// holding `cutoffOffset` volts.
double measuredGain (int type, float resonance, double hz, float cutoffVolts, float cutoffOffset = 0.0f,
                     double seconds = 0.5)
{
    const int n = (int)(seconds * sr);
    std::vector<float> lfo ((size_t)n, cutoffOffset);
    Settings st = plainSine (sr);
    st.osc[0].pitch = offsetFor (69, hz);
    st.osc[0].level = inputLevel;
    st.osc[0].route = Vorn::routeFilter1;
    st.filterType[0] = type;
    st.filterResonance[0] = resonance;
    st.filterCutoff[0] = cutoffVolts;
    st.lfoOut[0] = lfo.data();
    st.lfoDest[0] = Vorn::destFilter1Cutoff;
    SoloVoice v;
    v.start (69, st);
    const auto out = segment (render (v, st, n), sr, seconds / 2.0, seconds);
    return amplitudeAt (out, sr, hz) / inputAmplitude;
}

float voltsFor (double hz)
{
    return (float)(std::log2 (hz / 440.0) + 5.0);
}

const char* typeName (int type)
{
    switch (type)
    {
    case 0:
        return "ladder";
    case 1:
        return "low";
    case 2:
        return "band";
    default:
        return "high";
    }
}
} // namespace

TEST (VoiceFilter, ResponseFollowsTheWarpedPrototype)
{
    for (int type : {0, 1, 2, 3})
    {
        for (float resonance : {0.0f, 8.0f})
        {
            for (double hz : {20.0, 250.0, 1000.0, 4000.0})
            {
                const double w = std::tan (M_PI * hz / sr) / std::tan (M_PI * cutoffHz / sr);
                const double expected = std::abs (prototype (type, resonance, w));
                const double measured = measuredGain (type, resonance, hz, voltsFor (cutoffHz));
                EXPECT_NEAR (measured, expected, expected * 0.01 + 1.0e-4)
                    << typeName (type) << " resonance " << resonance << " at " << hz << " Hz";
            }
        }
    }
}

TEST (VoiceFilter, LowPassesPassDcAndBandAndHighPassesBlockIt)
{
    // The shape of each response, stated plainly (at 20 Hz, the cutoff, and two octaves up).
    const float volts = voltsFor (cutoffHz);
    EXPECT_NEAR (measuredGain (0, 0.0f, 20.0, volts), 1.0, 0.01);
    EXPECT_NEAR (measuredGain (0, 0.0f, cutoffHz, volts), 0.25, 0.005); // four poles, -3 dB each
    EXPECT_NEAR (measuredGain (1, 0.0f, cutoffHz, volts), 0.5, 0.005);  // two stages of Q = 0.707
    EXPECT_LT (measuredGain (1, 0.0f, 4000.0, volts), 0.01);
    EXPECT_LT (measuredGain (3, 0.0f, 250.0, volts), 0.01);
    EXPECT_NEAR (measuredGain (3, 0.0f, 4000.0 * 4.0, volts), 1.0, 0.02);
    EXPECT_GT (measuredGain (2, 8.0f, cutoffHz, volts), 20.0 * measuredGain (2, 8.0f, 250.0, volts));
    EXPECT_GT (measuredGain (0, 8.0f, cutoffHz, volts), 2.0); // the resonance peak
}

TEST (VoiceFilter, CutoffIsHeldBetweenTenHertzAndItsCeiling)
{
    // Pushed far below 10 Hz, the state-variable low pass sits at 10 Hz: gain 0.5 there.
    EXPECT_NEAR (measuredGain (1, 0.0f, 10.0, 0.0f, -3.0f, 1.5), 0.5, 0.01);

    // Pushed far above, the ladder stops at 0.42 and the state-variable filter at 0.45 times
    // the sample rate.
    EXPECT_NEAR (measuredGain (0, 0.0f, 0.42 * sr, 10.0f, 5.0f, 0.2), 0.25, 0.005);
    EXPECT_NEAR (measuredGain (1, 0.0f, 0.45 * sr, 10.0f, 5.0f, 0.2), 0.5, 0.01);

    // Beyond the limits the cutoff makes no difference at all.
    auto output = [] (int type, float offset)
    {
        const int n = 9600;
        std::vector<float> lfo ((size_t)n, offset);
        Settings st = plainSine (sr);
        st.osc[0].wave = 1;
        st.osc[0].route = Vorn::routeFilter1;
        st.filterType[0] = type;
        st.filterCutoff[0] = 5.0f;
        st.lfoOut[0] = lfo.data();
        st.lfoDest[0] = Vorn::destFilter1Cutoff;
        SoloVoice v;
        v.start (60, st);
        return render (v, st, n);
    };
    EXPECT_EQ (output (1, -10.0f), output (1, -20.0f));
    EXPECT_EQ (output (0, 10.0f), output (0, 20.0f));
    EXPECT_EQ (output (2, 10.0f), output (2, 20.0f));
}

TEST (VoiceFilter, HighResonanceStaysFiniteAndLadderOutputIsRaised)
{
    // At resonance 9.8 the ladder oscillates by itself; its input saturation keeps it bounded.
    Settings st = plainSine (sr);
    st.osc[0].wave = 1;
    st.osc[0].route = Vorn::routeBothFilters;
    st.filterType[0] = 0;
    st.filterType[1] = 1;
    st.filterResonance[0] = st.filterResonance[1] = 9.8f;
    SoloVoice v;
    v.start (48, st);
    const auto out = render (v, st, 48000);
    EXPECT_TRUE (allFinite (out));
    EXPECT_LT (peakOf (out), 500.0f);
    EXPECT_NEAR (v.state().ladder[0].feedback, 4.018f, 1.0e-5f);
}

TEST (VoiceRoutes, DirectBypassesBothFiltersAndBothFiltersAdd)
{
    auto output = [] (int route, int type2)
    {
        Settings st = plainSine (sr);
        st.osc[0].route = route;
        st.filterType[1] = type2;
        st.filterCutoff[0] = st.filterCutoff[1] = 2.0f; // 55 Hz, three octaves below the note
        SoloVoice v;
        v.start (69, st);
        return render (v, st, 9600);
    };

    const auto direct = output (Vorn::routeDirect, 0);
    EXPECT_NEAR (amplitudeAt (segment (direct, sr, 0.01, 0.2), sr, 440.0), 5.0, 0.001);
    EXPECT_LT (amplitudeAt (segment (output (Vorn::routeFilter1, 0), sr, 0.1, 0.2), sr, 440.0), 0.01);

    // Route 2 with two identical filters gives exactly twice one filter's output.
    const auto one = output (Vorn::routeFilter1, 0);
    const auto both = output (Vorn::routeBothFilters, 0);
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ (both[i], 2.0f * one[i]);

    // Type codes 3 and 7 are the same high pass; a source routed nowhere is silent.
    EXPECT_EQ (output (Vorn::routeFilter2, 3), output (Vorn::routeFilter2, 7));
    EXPECT_EQ (peakOf (output (Vorn::routeOff, 0)), 0.0f);
    EXPECT_EQ (peakOf (output (17, 0)), 0.0f);
}

TEST (VoiceRoutes, ChangingOneFiltersTypeClearsOnlyThatFilter)
{
    Settings st = plainSine (sr);
    st.osc[0].route = Vorn::routeBothFilters;
    SoloVoice v;
    v.start (69, st);
    render (v, st, 1000);
    const float ringing = v.state().ladder[1].state[3];
    ASSERT_NE (v.state().ladder[0].state[3], 0.0f);
    ASSERT_NE (ringing, 0.0f);

    st.filterType[0] = Vorn::filterBandPass;
    v.render (nullptr, 0, 0, st, Vorn::Wavetables::tryGet()); // the change is seen per call
    for (float s : v.state().ladder[0].state)
        EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (v.state().ladder[1].state[3], ringing);
}
