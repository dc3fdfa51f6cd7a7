// The voice's sources measured in its rendered sound: pitch, band limiting, warp and morph,
// sync and FM, the noise and sub source with its sample-and-hold, and the ring modulator.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace VoiceTest;
using Vorn::Settings;

namespace
{
SoloVoice startedVoice (int note, const Settings& st)
{
    SoloVoice v;
    v.start (note, st);
    return v;
}

// Renders `seconds` of a held note and measures its frequency after the first 50 ms.
double frequencyOf (const Settings& st, int note, double seconds = 0.5)
{
    SoloVoice v = startedVoice (note, st);
    const auto out = render (v, st, (int)(seconds * st.sampleRate));
    return measureFrequency (segment (out, st.sampleRate, 0.05, seconds), st.sampleRate);
}
} // namespace

struct PitchCase
{
    double sampleRate;
    int note;
    float oscPitch; // volts
    float bend;     // volts
    double expectedHz;
};

class VoicePitch : public testing::TestWithParam<PitchCase>
{
};

TEST_P (VoicePitch, PlaysTheNotesFrequency)
{
    const auto& c = GetParam();
    Settings st = plainSine (c.sampleRate);
    st.osc[0].pitch = c.oscPitch;
    st.bend = c.bend;
    EXPECT_NEAR (frequencyOf (st, c.note), c.expectedHz, c.expectedHz * 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (
    Notes, VoicePitch,
    testing::Values (PitchCase{44100.0, 69, 0.0f, 0.0f, 440.0}, PitchCase{48000.0, 69, 0.0f, 0.0f, 440.0},
                     PitchCase{96000.0, 69, 0.0f, 0.0f, 440.0}, PitchCase{44100.0, 60, 0.0f, 0.0f, 261.6256},
                     PitchCase{48000.0, 60, 0.0f, 0.0f, 261.6256}, PitchCase{96000.0, 60, 0.0f, 0.0f, 261.6256},
                     PitchCase{48000.0, 81, 0.0f, 0.0f, 880.0}, PitchCase{48000.0, 57, 0.0f, 0.0f, 220.0},
                     PitchCase{48000.0, 69, 1.0f, 0.0f, 880.0}, PitchCase{48000.0, 69, 0.0f, 1.0f, 880.0},
                     PitchCase{44100.0, 69, 0.0f, -1.0f, 220.0}));

TEST (VoicePitchModulation, EnvelopeAndLfoMoveThePitch)
{
    const double sr = 48000.0;

    // Envelope 2 at sustain 10 with amount 1 adds 1 volt to oscillator 1: an octave up.
    Settings st = plainSine (sr);
    st.env[1] = {0.0f, 0.0f, 10.0f, 0.0f};
    st.envMod[1] = {Vorn::destOsc1Pitch, 1.0f};
    EXPECT_NEAR (frequencyOf (st, 69), 880.0, 0.1);

    // An LFO holding 1 volt on the pitch of all oscillators, reaching the voice after 0.2 s.
    const int n = (int)(0.5 * sr);
    std::vector<float> lfo ((size_t)n, 1.0f);
    Settings lst = plainSine (sr);
    lst.lfoOut[2] = lfo.data();
    lst.lfoDest[2] = Vorn::destAllPitch;
    lst.lfoDelay[2] = 0.2f;
    SoloVoice v = startedVoice (69, lst);
    const auto out = render (v, lst, n);
    EXPECT_NEAR (measureFrequency (segment (out, sr, 0.01, 0.19), sr), 440.0, 0.1);
    EXPECT_NEAR (measureFrequency (segment (out, sr, 0.21, 0.5), sr), 880.0, 0.1);
}

TEST (VoicePitchModulation, IncrementStopsJustBelowHalfTheSampleRate)
{
    Settings st = plainSine (48000.0);
    st.osc[0].pitch = 3.0f;
    st.bend = 20.0f; // far above the Nyquist frequency
    EXPECT_NEAR (frequencyOf (st, 100), 0.49 * 48000.0, 5.0);
}

TEST (VoiceSub, PlaysAnOctaveBelowTheVoiceAndFollowsOnlyOscillatorOnesModulation)
{
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].level = 0.0f;
    st.noiseIsSub = true;
    st.noiseLevel = 10.0f;
    st.noiseRoute = Vorn::routeDirect;
    EXPECT_NEAR (frequencyOf (st, 69), 220.0, 0.05);

    st.osc[0].pitch = 1.0f; // the oscillator's own offset does not move the sub
    EXPECT_NEAR (frequencyOf (st, 69), 220.0, 0.05);

    st.osc[0].pitch = 0.0f;
    st.env[1] = {0.0f, 0.0f, 10.0f, 0.0f};
    st.envMod[1] = {Vorn::destOsc1Pitch, 1.0f}; // its pitch modulation does
    EXPECT_NEAR (frequencyOf (st, 69), 440.0, 0.1);
}

struct BandLimitCase
{
    double sampleRate;
    int note;
    int wave;
    int harmonicLimit; // highest harmonic of the level that the pitch selects
};

class VoiceBandLimit : public testing::TestWithParam<BandLimitCase>
{
};

TEST_P (VoiceBandLimit, NothingAboveTheLevelsHarmonicsReachesMinus80Decibels)
{
    const auto& c = GetParam();
    Settings st = plainSine (c.sampleRate);
    st.osc[0].wave = c.wave;
    SoloVoice v = startedVoice (c.note, st);
    const int order = 15;
    const int skip = (int)(0.05 * c.sampleRate);
    auto out = render (v, st, skip + (1 << order));
    out.erase (out.begin(), out.begin() + skip);

    const auto mag = spectrum (out, order);
    const double f0 = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
    const double binHz = c.sampleRate / (1 << order);
    const double fundamental = mag[(size_t)std::lround (f0 / binHz)];
    ASSERT_GT (fundamental, 1.0);

    double worst = 0.0;
    for (size_t k = (size_t)((c.harmonicLimit + 0.5) * f0 / binHz); k < mag.size(); ++k)
        worst = std::max (worst, mag[k]);

    EXPECT_LT (decibels (worst / fundamental), -80.0);

    // The level is no duller than it must be: its top harmonic is there.
    EXPECT_GT (amplitudeAt (out, c.sampleRate, c.harmonicLimit * f0), fundamental / c.harmonicLimit * 0.5);
}

INSTANTIATE_TEST_SUITE_P (Saw, VoiceBandLimit,
                          testing::Values (BandLimitCase{48000.0, 69, 1, 31}, BandLimitCase{48000.0, 93, 1, 7},
                                           BandLimitCase{44100.0, 69, 1, 31}, BandLimitCase{96000.0, 69, 1, 63}));

TEST (VoiceWarp, AWarpedSineStaysCentredOnZero)
{
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].pitch = offsetFor (69, 480.0); // 100 samples per cycle
    st.osc[0].shape = 8.0f;                  // the first half cycle squeezed into 10 %
    SoloVoice v = startedVoice (69, st);
    auto out = render (v, st, 4800 + 480 * 100);
    out.erase (out.begin(), out.begin() + 4800);

    double sum = 0.0;
    for (float s : out)
        sum += s;
    const double mean = sum / (double)out.size();

    // Uncorrected, the warp would shift the mean by -0.8 * 2/pi * 5 = -2.5 volts.
    EXPECT_NEAR (mean, 0.0, 0.01);
    EXPECT_GT (peakOf (out), 4.5f);

    // The warp reshapes the wave: harmonics appear that the plain sine lacks.
    EXPECT_GT (amplitudeAt (out, sr, 960.0), 0.5);
}

TEST (VoiceMorph, ShapeCrossfadesFromTheBaseTableToTheLastFrame)
{
    // "All flat 16": harmonics 1..16 in the base table; its last frame reaches harmonic 128.
    const double sr = 48000.0;
    const double f0 = 55.0;
    auto harmonicRatio = [&] (float shape, int harmonic)
    {
        Settings st = plainSine (sr);
        st.osc[0].wave = 21;
        st.osc[0].pitch = offsetFor (69, f0);
        st.osc[0].shape = shape;
        SoloVoice v = startedVoice (69, st);
        const auto out = segment (render (v, st, (int)(0.4 * sr)), sr, 0.05, 0.4);
        return windowedAmplitude (out, sr, harmonic * f0) / windowedAmplitude (out, sr, f0);
    };

    EXPECT_LT (decibels (harmonicRatio (0.0f, 40)), -80.0);
    EXPECT_GT (decibels (harmonicRatio (10.0f, 40)), -20.0);
    EXPECT_GT (decibels (harmonicRatio (0.0f, 16)), -3.0);
}

TEST (VoiceSync, SlaveRestartsWithTheMaster)
{
    // Oscillator 1 at 220 Hz, unheard; oscillator 2 a sine at 550 Hz. Synced, the output repeats
    // with the master's period, so a partial appears at 220 Hz.
    const double sr = 48000.0;
    auto partials = [&] (bool sync)
    {
        Settings st = plainSine (sr);
        st.osc[0].pitch = offsetFor (69, 220.0);
        st.osc[0].route = Vorn::routeOff;
        st.osc[1].pitch = offsetFor (69, 550.0);
        st.osc[1].level = 10.0f;
        st.osc[1].route = Vorn::routeDirect;
        st.osc[1].sync = sync;
        SoloVoice v = startedVoice (69, st);
        const auto out = segment (render (v, st, (int)(0.5 * sr)), sr, 0.05, 0.5);
        return std::make_pair (windowedAmplitude (out, sr, 220.0), windowedAmplitude (out, sr, 550.0));
    };

    const auto free = partials (false);
    const auto synced = partials (true);
    EXPECT_LT (free.first, 0.01);
    EXPECT_NEAR (free.second, 5.0, 0.01);
    EXPECT_GT (synced.first, 0.5);
}

TEST (VoiceFm, ExponentialDepthSwingsThePitch)
{
    // FM 2 swings oscillator 2 by +-1 octave (5 * sin * 2 * 0.1 volts) at oscillator 1's rate.
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].pitch = offsetFor (69, 50.0);
    st.osc[0].route = Vorn::routeOff;
    st.osc[1].pitch = offsetFor (69, 4000.0);
    st.osc[1].level = 10.0f;
    st.osc[1].route = Vorn::routeDirect;
    st.osc[1].fm = 2.0f;
    SoloVoice v = startedVoice (69, st);
    const auto out = segment (render (v, st, (int)(0.5 * sr)), sr, 0.05, 0.5);

    double lowest = 1.0e9, highest = 0.0, previous = -1.0;
    for (size_t i = 1; i < out.size(); ++i)
    {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
        {
            const double t = (double)(i - 1) - out[i - 1] / (out[i] - out[i - 1]);
            if (previous >= 0.0)
            {
                lowest = std::min (lowest, sr / (t - previous));
                highest = std::max (highest, sr / (t - previous));
            }
            previous = t;
        }
    }

    EXPECT_NEAR (highest, 8000.0, 8000.0 * 0.03);
    EXPECT_NEAR (lowest, 2000.0, 2000.0 * 0.03);

    // Oscillator 1 itself takes no FM and no sync.
    Settings plain = plainSine (sr);
    Settings odd = plain;
    odd.osc[0].fm = 10.0f;
    odd.osc[0].sync = true;
    SoloVoice a = startedVoice (60, plain), b = startedVoice (60, odd);
    EXPECT_EQ (render (a, plain, 4800), render (b, odd, 4800));
}

TEST (VoiceNoise, PinkNoiseFallsThreeDecibelsPerOctave)
{
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].level = 0.0f;
    st.noiseLevel = 10.0f;
    st.noiseRoute = Vorn::routeDirect;
    SoloVoice v = startedVoice (60, st);
    const int order = 13;
    auto out = render (v, st, 4800 + (1 << 20));
    out.erase (out.begin(), out.begin() + 4800);
    const auto psd = powerSpectrum (out, order);
    const double binHz = sr / (1 << order);

    // Power per octave is constant for a 1/f spectrum: compare the density times frequency,
    // averaged over bands of half an octave from 100 Hz to 10 kHz.
    std::vector<double> levels;
    for (double lo = 100.0; lo * 1.41 <= 10000.0 * 1.0001; lo *= std::sqrt (2.0))
    {
        double sum = 0.0;
        int bins = 0;
        for (size_t k = (size_t)std::ceil (lo / binHz); k * binHz < lo * std::sqrt (2.0); ++k, ++bins)
            sum += psd[k] * (double)k * binHz;
        levels.push_back (10.0 * std::log10 (sum / bins));
    }

    ASSERT_GE (levels.size(), 13u);
    const auto [lo, hi] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*hi - *lo, 0.5) << "spread of density x frequency across 100 Hz .. 10 kHz, dB";
}

TEST (VoiceNoise, SampleAndHoldKeepsEachValueForTheHoldTime)
{
    for (bool sub : {false, true})
    {
        for (int hold : {1, 4, 37})
        {
            Settings st = plainSine (48000.0);
            st.osc[0].level = 0.0f;
            st.noiseIsSub = sub;
            st.noiseHold = hold;
            st.noiseLevel = 10.0f;
            st.noiseRoute = Vorn::routeDirect;
            st.osc[0].pitch = 2.0f; // a higher sub, so that its steps are frequent
            SoloVoice v = startedVoice (60, st);
            const auto out = render (v, st, 4800);

            // Envelope 1 is at full level from 2 ms on; from there the output is the held value.
            int changes = 0, misplaced = 0;
            for (int i = 200; i < 4800; ++i)
            {
                if (out[(size_t)i] != out[(size_t)i - 1])
                {
                    ++changes;
                    misplaced += (i % hold) != 0;
                }
            }

            EXPECT_EQ (misplaced, 0) << "sub " << sub << " hold " << hold;
            if (!sub)
                EXPECT_GT (changes, (4600 / hold) * 9 / 10) << "hold " << hold;
        }
    }
}

TEST (VoiceRing, MultipliesItsInputsEvenFromUnroutedSources)
{
    // Ring of oscillator 1's sine (200 Hz) and oscillator 2 (a 300 Hz sine) whose level is 0 and
    // whose route is off: 5 sin * 5 sin * 0.2 * 10 * 0.1 gives 2.5 volts at 100 and 500 Hz.
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].pitch = offsetFor (69, 200.0);
    st.osc[0].level = 0.0f;
    st.osc[0].route = Vorn::routeOff;
    st.osc[1].pitch = offsetFor (69, 300.0);
    st.osc[1].level = 0.0f;
    st.osc[1].route = Vorn::routeOff;
    st.ringInput1 = Vorn::ringInputOsc1Sine;
    st.ringInput2 = Vorn::ringInputOsc2;
    st.ringLevel = 10.0f;
    st.ringRoute = Vorn::routeDirect;

    SoloVoice v = startedVoice (69, st);
    const auto out = segment (render (v, st, (int)(0.3 * sr)), sr, 0.05, 0.3);
    EXPECT_NEAR (amplitudeAt (out, sr, 100.0), 2.5, 0.01);
    EXPECT_NEAR (amplitudeAt (out, sr, 500.0), 2.5, 0.01);
    EXPECT_LT (amplitudeAt (out, sr, 200.0), 0.01);
    EXPECT_LT (amplitudeAt (out, sr, 300.0), 0.01);

    st.ringRoute = Vorn::routeOff;
    SoloVoice quiet = startedVoice (69, st);
    EXPECT_EQ (peakOf (render (quiet, st, 4800)), 0.0f);
}

TEST (VoiceModulation, DestinationsOutsideTheRangeChangeNothing)
{
    const double sr = 48000.0;
    const int n = 4800;
    std::vector<float> lfo ((size_t)n, 3.0f);
    const Settings plain = plainSine (sr);
    SoloVoice reference = startedVoice (64, plain);
    const auto expected = render (reference, plain, n);

    for (int code : {16, -1, 1000})
    {
        Settings st = plain;
        st.env[1] = {0.0f, 0.0f, 10.0f, 0.0f};
        st.envMod[0] = {code, 10.0f};
        st.envMod[1] = {code, 10.0f};
        st.lfoOut[0] = lfo.data();
        st.lfoDest[0] = code;
        SoloVoice v = startedVoice (64, st);
        EXPECT_EQ (render (v, st, n), expected) << "code " << code;
    }
}

TEST (VoiceModulation, AnAbsentLfoStillRaisesItsLevelTargetByFive)
{
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    st.osc[0].level = 0.0f;
    st.lfoDest[1] = Vorn::destOsc1Level; // lfoOut[1] is null
    SoloVoice v = startedVoice (69, st);
    const auto out = segment (render (v, st, (int)(0.2 * sr)), sr, 0.05, 0.2);
    EXPECT_NEAR (amplitudeAt (out, sr, 440.0), 2.5, 0.001);
}

TEST (VoiceModulation, AHeldBackLfoSitsAtTheMiddleOfTheShapeRange)
{
    // An LFO on oscillator 1's shape, held back by its delay, adds 5: the same sound as the
    // shape knob at 5.
    const int n = 4800;
    std::vector<float> lfo ((size_t)n, 4.0f);
    Settings held = plainSine (48000.0);
    held.lfoOut[0] = lfo.data();
    held.lfoDest[0] = Vorn::destOsc1Shape;
    held.lfoDelay[0] = 1.0f;
    Settings knob = plainSine (48000.0);
    knob.osc[0].shape = 5.0f;
    SoloVoice a = startedVoice (64, held), b = startedVoice (64, knob);
    EXPECT_EQ (render (a, held, n), render (b, knob, n));
}

TEST (VoiceNoise, EveryVoiceStartsFromTheSameNoise)
{
    Settings st = plainSine (48000.0);
    st.osc[0].level = 0.0f;
    st.noiseLevel = 10.0f;
    st.noiseRoute = Vorn::routeDirect;
    SoloVoice a = startedVoice (40, st), b = startedVoice (80, st);
    const auto first = render (a, st, 2000);
    EXPECT_EQ (first, render (b, st, 2000));
    EXPECT_GT (peakOf (first), 1.0f);
}
