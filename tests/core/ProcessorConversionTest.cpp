/*
 * Checks how readSettings turns raw live parameter values into a Settings record, and how
 * readEffectSettings builds the effect records. Each test writes named values into a LiveValues
 * fixture, converts them, and compares the resulting fields. The cases pin down where continuous
 * values become switches, steps and routes, the clamps on delays and routes, and which oscillators
 * and envelopes lack a parameter and so read a fixed value. The last test converts an all-zero
 * parameter set and reads indices just outside the parameter range.
 */
#include "LiveValues.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{

// Fixture holding one set of live values that each test fills with named parameters before
// converting them.
struct Conversion : ::testing::Test
{
    // Converts the current live values at a fixed 48 kHz into a fresh Settings; pitchBend is the
    // wheel position, and the tests use -1 and just under 1 as its extremes.
    Settings read (float pitchBend = 0.0f)
    {
        Settings s;
        readSettings (s, live.raw, pitchBend, 48000.0);
        return s;
    }

    LiveValues live;
};

} // namespace

TEST_F (Conversion, SampleRateAndLfoPointersPassOrStay)
{
    // readSettings copies the sample rate it is given but leaves lfoOut as it finds it: a null
    // pointer stays null and a pointer set beforehand survives.
    Settings s;
    float lfo[4]{};
    s.lfoOut[1] = lfo;
    readSettings (s, live.raw, 0.0f, 96000.0);
    EXPECT_EQ (s.sampleRate, 96000.0);
    EXPECT_EQ (s.lfoOut[0], nullptr);
    EXPECT_EQ (s.lfoOut[1], lfo) << "the LFO pointers belong to the LFO rendering";
}

TEST_F (Conversion, OscillatorPitchFromOctaveTuneAndSemitones)
{
    const struct
    {
        float octave, tune, semitones, volts;
    } cases[] = {
        {5.0f, 0.54f, 0.0f, 0.54f},               // tune passes unchanged
        {5.0f, 0.54f, 5.0f, 6.0f / 12.0f},        // 6.48 semitones snap to 6
        {5.0f, 0.55f, 5.0f, 7.0f / 12.0f},        // 6.6 snap to 7
        {5.0f, 0.5f / 12.0f, 5.0f, 1.0f / 12.0f}, // half a semitone rounds away from zero
        {0.0f, 0.0f, 0.0f, -2.0f},
        {1.9997f, 0.0f, 0.0f, -2.0f},
        {1.9998f, 0.0f, 0.0f, -1.0f},
        {2.0f, 0.0f, 0.0f, -1.0f},
        {10.0f, 0.0f, 0.0f, 2.0f},
        {10.0f, 1.0f, 5.0f, 3.0f},
    };

    // The same table runs through all three oscillators, so each must read its own Octave, Tune
    // and Semitones; the octave rows show five steps from -2 to 2, with the edge between -2 and -1
    // lying between 1.9997 and 1.9998.
    for (int k = 1; k <= 3; ++k)
    {
        const juce::String osc = "Osc " + juce::String (k) + " ";
        for (const auto& c : cases)
        {
            live.set ((osc + "Octave").toRawUTF8(), c.octave);
            live.set ((osc + "Tune").toRawUTF8(), c.tune);
            live.set ((osc + "Semitones").toRawUTF8(), c.semitones);
            EXPECT_FLOAT_EQ (read().osc[k - 1].pitch, c.volts)
                << osc << c.octave << " " << c.tune << " " << c.semitones;
        }
    }
}

TEST_F (Conversion, OscillatorFieldsFollowTheirOwnParameters)
{
    live.set ("Osc 2 Wave", 42.7173f);
    live.set ("Osc 2 Shape", 3.25f);
    live.set ("Osc 2 Level", 6.5f);
    live.set ("Osc 2 FM", 7.75f);
    live.set ("Osc 3 Wave", 0.0f);
    live.set ("Osc 1 Wave", 10.0f);

    // Oscillator 1 reads neither FM nor sync, so its fields keep 0 and false; Wave 42.7173 reading
    // as 46 shows the wave value is not merely truncated.
    const auto s = read();
    EXPECT_EQ (s.osc[1].wave, 46);
    EXPECT_EQ (s.osc[2].wave, 0);
    EXPECT_EQ (s.osc[0].wave, 10);
    EXPECT_EQ (s.osc[1].shape, 3.25f);
    EXPECT_EQ (s.osc[1].level, 6.5f);
    EXPECT_EQ (s.osc[1].fm, 7.75f);
    EXPECT_EQ (s.osc[0].fm, 0.0f) << "oscillator 1 has no FM";
    EXPECT_FALSE (s.osc[0].sync) << "oscillator 1 has no sync";
}

// One threshold serves every switch checked here: 4.9995 turns it on and 4.9994 leaves it off;
// envelope 1 has no invert parameter and stays false.
TEST_F (Conversion, SwitchesTurnOnFrom4_9995)
{
    for (auto [value, on] :
         {std::pair{4.9995f, true}, std::pair{4.9994f, false}, std::pair{10.0f, true}, std::pair{0.0f, false}})
    {
        live.set ("Osc 2 Sync", value);
        live.set ("Osc 3 Semitones", value);
        live.set ("Noise/Sub", value);
        live.set ("Env 3 Invert", value);
        const auto s = read();
        EXPECT_EQ (s.osc[1].sync, on) << value;
        EXPECT_EQ (s.noiseIsSub, on) << value;
        EXPECT_EQ (s.envInvert[2], on) << value;
        EXPECT_FALSE (s.envInvert[0]) << "envelope 1 is never inverted";
    }
}

// Routes round to the nearest integer with halves going to the even neighbour (2.5 to 2, 3.5 to
// 4), and values outside the range land on its ends: 4.6 reads as 4 and -1 as 0.
TEST_F (Conversion, RoutesRoundHalvesToEven)
{
    for (auto [value, route] :
         {std::pair{2.5f, 2}, std::pair{3.5f, 4}, std::pair{4.6f, 4}, std::pair{-1.0f, 0}, std::pair{1.4f, 1}})
    {
        live.set ("Osc 1 Route", value);
        live.set ("Ring Mod Route", value);
        live.set ("Noise Route", value);
        const auto s = read();
        EXPECT_EQ (s.osc[0].route, route) << value;
        EXPECT_EQ (s.ringRoute, route) << value;
        EXPECT_EQ (s.noiseRoute, route) << value;
    }
}

TEST_F (Conversion, RingAndNoise)
{
    live.set ("Ring Mod Input 1", 3.0f);
    live.set ("Ring Mod Input 2", 1.0f);
    live.set ("Ring Mod Level", 27.5f);
    live.set ("Noise Level", 4.25f);

    // Noise Degrade sets the noise hold length: 0 gives 1, 0.04 already gives 2, and 5 gives 129;
    // the ring inputs and both levels pass through unchanged on every pass.
    for (auto [degrade, hold] : {std::pair{0.0f, 1}, std::pair{5.0f, 129}, std::pair{0.04f, 2}})
    {
        live.set ("Noise Degrade", degrade);
        const auto s = read();
        EXPECT_EQ (s.noiseHold, hold) << degrade;
        EXPECT_EQ (s.ringInput1, 3);
        EXPECT_EQ (s.ringInput2, 1);
        EXPECT_EQ (s.ringLevel, 27.5f);
        EXPECT_EQ (s.noiseLevel, 4.25f);
    }
}

TEST_F (Conversion, EnvelopesAndTheirDelays)
{
    live.set ("Env 2 Attack", 1.0f);
    live.set ("Env 2 Decay", 2.0f);
    live.set ("Env 2 Sustain", 3.0f);
    live.set ("Env 2 Release", 4.0f);
    live.set ("Env 2 Amount", 5.5f);
    live.set ("Env 3 Delay", -1.0f);

    // Envelope 2's delay passes through up to a cap of 4 (7.3 reads as 4), and envelope 3's
    // negative delay reads as 0; envelope 1 has no delay parameter.
    for (auto [delay, seconds] : {std::pair{7.3f, 4.0f}, std::pair{2.5f, 2.5f}, std::pair{0.0f, 0.0f}})
    {
        live.set ("Env 2 Delay", delay);
        const auto s = read();
        EXPECT_EQ (s.envDelay[1], seconds) << delay;
        EXPECT_EQ (s.envDelay[2], 0.0f);
        EXPECT_EQ (s.envDelay[0], 0.0f) << "envelope 1 has no delay";
        EXPECT_EQ (s.env[1].attack, 1.0f);
        EXPECT_EQ (s.env[1].decay, 2.0f);
        EXPECT_EQ (s.env[1].sustain, 3.0f);
        EXPECT_EQ (s.env[1].release, 4.0f);
        EXPECT_EQ (s.envMod[1].amount, 5.5f);
    }
}

TEST_F (Conversion, DestinationsUseEachListsOwnOrder)
{
    // Position 11 is "Osc 1 Level" in the envelope lists but "RM Level" in the LFO lists.
    live.set ("Env 2 Destination", 11.0f);
    live.set ("LFO 2 Destination", 11.0f);
    live.set ("Env 1 Destination", 15.0f);
    live.set ("LFO 3 Destination", 2.0f);
    // LFO delays read as a tenth of the parameter value: 30 becomes 3 and 2.5 becomes 0.25.
    live.set ("LFO 1 Delay", 30.0f);
    live.set ("LFO 3 Delay", 2.5f);

    const auto s = read();
    EXPECT_EQ (s.envMod[1].dest, destOsc1Level);
    EXPECT_EQ (s.lfoDest[1], destRingLevel);
    EXPECT_EQ (s.envMod[0].dest, destNoiseLevel);
    EXPECT_EQ (s.lfoDest[2], destBothCutoffs);
    EXPECT_FLOAT_EQ (s.lfoDelay[0], 3.0f);
    EXPECT_FLOAT_EQ (s.lfoDelay[2], 0.25f);
}

// Filter type is a four-step choice over 0..10: the first edge lies between 2.4997 and 2.4998, 5
// reads as step 2 and 10 as step 3, while cutoff and resonance pass through.
TEST_F (Conversion, FilterTypesInFourSteps)
{
    live.set ("Filter 1 Cutoff", 6.5f);
    live.set ("Filter 2 Resonance", 9.8f);

    for (auto [value, type] :
         {std::pair{0.0f, 0}, std::pair{2.4997f, 0}, std::pair{2.4998f, 1}, std::pair{5.0f, 2}, std::pair{10.0f, 3}})
    {
        live.set ("Filter 1 Type", value);
        live.set ("Filter 2 Type", value);
        const auto s = read();
        EXPECT_EQ (s.filterType[0], type) << value;
        EXPECT_EQ (s.filterType[1], type) << value;
        EXPECT_EQ (s.filterCutoff[0], 6.5f);
        EXPECT_EQ (s.filterResonance[1], 9.8f);
    }
}

// Bend is the wheel position scaled by Bend Range: at range 10 the wheel's extremes give just
// under 1 and exactly -1, range 0 gives no bend, and range 2/13 of full scale with the wheel at
// half gives 1/12.
TEST_F (Conversion, BendGlideAndMono)
{
    live.set ("Bend Range", 10.0f);
    EXPECT_LT (read (8191.0f / 8192.0f).bend, 1.0f);
    EXPECT_GT (read (8191.0f / 8192.0f).bend, 0.999f);
    EXPECT_FLOAT_EQ (read (-1.0f).bend, -1.0f);

    live.set ("Bend Range", 0.0f);
    EXPECT_EQ (read (-1.0f).bend, 0.0f) << "Bend Range 0 makes the wheel ineffective";

    live.set ("Bend Range", 2.0f / 13.0f * 10.0f);
    EXPECT_FLOAT_EQ (read (0.5f).bend, 1.0f / 12.0f);

    live.set ("Glide", -3.5f);
    EXPECT_EQ (read().glide, -3.5f);

    // Mono/Poly below 5 selects mono; 5 itself is poly.
    live.set ("Mono/Poly", 4.9f);
    EXPECT_TRUE (read().mono);
    live.set ("Mono/Poly", 5.0f);
    EXPECT_FALSE (read().mono);
}

// Effect switches turn on at 5 and stay off at 4.9, while every other effect field passes
// unchanged, echo time included.
TEST_F (Conversion, EffectRecordsPassValuesAndQuantiseSwitchesAndRoute)
{
    live.set ("Chorus On", 5.0f);
    live.set ("Chorus Rate 1", -9.0f);
    live.set ("Chorus Rate 2", -5.0f);
    live.set ("Chorus Depth", 12.5f);
    live.set ("Chorus Intensity", 3.0f);
    live.set ("Chorus Mix", 8.0f);
    live.set ("Flanger On", 4.9f);
    live.set ("Flanger Speed", -3.0f);
    live.set ("Flanger Intensity", 2.0f);
    live.set ("Flanger Mix", 1.0f);
    live.set ("Echo On", 10.0f);
    live.set ("Echo Time", 7.0f);
    live.set ("Echo Repeat", 6.0f);
    live.set ("Echo Mix", 5.0f);
    live.set ("Reverb On", 0.0f);
    live.set ("Reverb Size", 9.0f);
    live.set ("Reverb Damp", 4.0f);
    live.set ("Reverb Mix", 3.0f);

    const auto e = readEffectSettings (live.raw);
    EXPECT_TRUE (e.chorus.on);
    EXPECT_EQ (e.chorus.rate1, -9.0f);
    EXPECT_EQ (e.chorus.rate2, -5.0f);
    EXPECT_EQ (e.chorus.depth, 12.5f);
    EXPECT_EQ (e.chorus.intensity, 3.0f);
    EXPECT_EQ (e.chorus.mix, 8.0f);
    EXPECT_FALSE (e.flanger.on);
    EXPECT_EQ (e.flanger.speed, -3.0f);
    EXPECT_EQ (e.flanger.intensity, 2.0f);
    EXPECT_EQ (e.flanger.mix, 1.0f);
    EXPECT_TRUE (e.echo.on);
    EXPECT_EQ (e.echo.time, 7.0f) << "the echo limits its own time";
    EXPECT_EQ (e.echo.repeat, 6.0f);
    EXPECT_EQ (e.echo.mix, 5.0f);
    EXPECT_FALSE (e.reverb.on);
    EXPECT_EQ (e.reverb.size, 9.0f);
    EXPECT_EQ (e.reverb.damp, 4.0f);
    EXPECT_EQ (e.reverb.mix, 3.0f);

    // FX Route turns 0..10 into whole steps: the edge between 0 and 1 lies between 0.9998 and
    // 0.9999, 5 reads as 5 and 10 as 9.
    for (auto [value, route] : {std::pair{0.9998f, 0}, std::pair{0.9999f, 1}, std::pair{10.0f, 9}, std::pair{5.0f, 5}})
    {
        live.set ("FX Route", value);
        EXPECT_EQ (readEffectSettings (live.raw).route, route) << value;
    }
}

// An all-zero parameter set gives the bottom of each range: octave step -2, hold 1, and mono
// because 0 is below 5; there is no bend despite the wheel at 0.5, since the bend range is 0.
TEST_F (Conversion, MissingValuesReadZero)
{
    RawParameters none{};
    Settings s;
    readSettings (s, none, 0.5f, 44100.0);
    EXPECT_EQ (s.osc[0].pitch, -2.0f);
    EXPECT_EQ (s.noiseHold, 1);
    EXPECT_TRUE (s.mono);
    EXPECT_EQ (s.bend, 0.0f);
    EXPECT_EQ (readEffectSettings (none).route, 0);
    // liveValue gives 0 for the indices just outside the parameter range on both sides.
    EXPECT_EQ (liveValue (live.raw, -1), 0.0f);
    EXPECT_EQ (liveValue (live.raw, numParams), 0.0f);
}
