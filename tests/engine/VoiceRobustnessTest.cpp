// The voice under stress: missing tables, extreme and nonsensical settings, the lane render
// against the plain one, and the absence of heap allocation on the audio path.

#include "FxAllocationCounter.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace VoiceTest;
using Vorn::Settings;
using Vorn::Synth;

// With no wave tables passed, a started voice must stay active yet emit exact zeros, so a missing
// table set mutes the voice without ending it.
TEST (VoiceRobustness, WithoutWaveTablesAVoiceRendersSilence)
{
    const Settings st = plainSine (48000.0);
    SoloVoice v;
    v.start (60, st);
    std::vector<float> out (256, 0.0f);
    v.render (out.data(), 0, 256, st, nullptr);
    EXPECT_EQ (peakOf (out), 0.0f);
    EXPECT_TRUE (v.active());
}

TEST (VoiceRobustness, SilenceWithoutNotes)
{
    // Both the polyphonic synth with no notes held and a voice that was never started must output
    // exact zeros under a heavy patch.
    HeavyPatch patch (48000.0, 4800);
    Synth synth;
    const auto out = render (synth, patch.st, 4800);
    EXPECT_EQ (peakOf (out), 0.0f);

    SoloVoice idle;
    std::vector<float> buffer (64, 0.0f);
    idle.render (buffer.data(), 0, 64, patch.st);
    EXPECT_EQ (peakOf (buffer), 0.0f);
}

TEST (VoiceRobustness, ExtremeSettingsStayFiniteAndBounded)
{
    const double sr = 44100.0;
    const int n = (int)sr;

    for (int variant = 0; variant < 4; ++variant)
    {
        // Variants 0 and 2 take the high extremes and 1 and 3 the low ones; variants 0 and 1 use
        // the ladder filter, 2 and 3 the band pass, so each filter meets both extremes.
        const bool high = variant % 2 == 0;
        HeavyPatch patch (sr, n, variant < 2 ? Vorn::filterLadder : Vorn::filterBandPass);
        Settings& st = patch.st;

        for (auto& o : st.osc)
            o = {high ? 3.0f : -2.0f, high ? 46 : 0, high ? 10.0f : 0.0f, 10.0f, Vorn::routeBothFilters, true, 10.0f};
        st.ringLevel = 30.0f;
        st.ringRoute = Vorn::routeBothFilters;
        st.noiseLevel = 10.0f;
        st.noiseIsSub = !high;
        st.noiseHold = high ? 256 : 1;
        st.noiseRoute = Vorn::routeBothFilters;
        st.filterCutoff[0] = st.filterCutoff[1] = high ? 10.0f : 0.0f;
        st.filterResonance[0] = st.filterResonance[1] = 9.8f;
        for (int k = 0; k < 3; ++k)
        {
            st.env[k] = {0.0f, 10.0f, 10.0f, 10.0f};
            // Envelope 1 drives the pitch of all oscillators; envelopes 2 and 3 drive the
            // destinations one and two steps after oscillator 1's level.
            st.envMod[k] = {k == 0 ? Vorn::destAllPitch : Vorn::destOsc1Level + k, 10.0f};
            for (auto& s : patch.lfo[k])
                s *= 275.0f / 4.0f; // the widest LFO output: 0.5 * 10 * 55
        }
        st.bend = high ? 1.0f : -1.0f;
        st.glide = -10.0f;

        Synth synth;
        // Five notes spanning MIDI 0 to 127 sound together, so the extremes reach the lowest and
        // highest pitches at once.
        for (int note : {0, 24, 60, 96, 127})
            synth.noteOn (note, st);
        const auto out = render (synth, st, n);
        EXPECT_TRUE (allFinite (out)) << "variant " << variant;
        // The 1e6 bound is loose on purpose: it only catches runaway growth, not level.
        EXPECT_LT (peakOf (out), 1.0e6f) << "variant " << variant;
    }
}

TEST (VoiceRobustness, NonsensicalSettingsNeverCrashOrProduceNonFiniteOutput)
{
    // A fixed seed makes every round reproducible, so a failing round number identifies the exact
    // settings.
    std::mt19937 random (1234);
    auto uniform = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    auto integer = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    const int n = 1024;
    std::vector<float> lfo ((size_t)n);

    for (int round = 0; round < 150; ++round)
    {
        Settings st;
        // Every seventh round runs at 8000 Hz; the others at 44100, 88200, 132300 or 176400 Hz.
        st.sampleRate = round % 7 == 0 ? 8000.0 : 44100.0 * integer (1, 4);
        for (auto& o : st.osc)
            o = {uniform (-40, 40), integer (-5, 60),    uniform (-30, 30), uniform (-30, 30),
                 integer (-2, 9),   integer (0, 1) == 1, uniform (-30, 30)};
        st.ringInput1 = integer (-3, 7);
        st.ringInput2 = integer (-3, 7);
        st.ringLevel = uniform (-50, 50);
        st.ringRoute = integer (-2, 9);
        st.noiseIsSub = integer (0, 1) == 1;
        st.noiseHold = integer (-10, 1000);
        st.noiseLevel = uniform (-30, 30);
        st.noiseRoute = integer (-2, 9);
        for (int l = 0; l < 2; ++l)
        {
            st.filterType[l] = integer (-3, 9);
            st.filterCutoff[l] = uniform (-30, 30);
            st.filterResonance[l] = uniform (-20, 20);
        }
        for (int k = 0; k < 3; ++k)
        {
            st.env[k] = {uniform (-10, 20), uniform (-10, 20), uniform (-10, 20), uniform (-10, 20)};
            st.envDelay[k] = uniform (-1, 0.02f);
            st.envInvert[k] = integer (0, 1) == 1;
            st.envMod[k] = {integer (-3, 20), uniform (-30, 30)};
            st.lfoDest[k] = integer (-3, 20);
            st.lfoDelay[k] = uniform (-1, 0.01f);
            // The LFO pointer is shared and its contents are filled in below, before rendering, so
            // only the values at render time matter.
            st.lfoOut[k] = integer (0, 1) == 1 ? lfo.data() : nullptr;
        }
        for (auto& s : lfo)
            s = uniform (-300, 300);
        st.bend = uniform (-5, 5);
        st.glide = uniform (-20, 5);
        st.mono = integer (0, 1) == 1;

        Synth synth;
        for (int e = 0; e < 12; ++e)
        {
            // Notes run from -20 to 200, outside the MIDI range, and about one event in three is a
            // note-off, often for a note that is not held.
            const int note = integer (-20, 200);
            if (integer (0, 2) == 0)
                synth.noteOff (note, st);
            else
                synth.noteOn (note, st);
        }

        const auto out = render (synth, st, n);
        // ASSERT stops at the first bad round, so later rounds do not repeat the same report.
        ASSERT_TRUE (allFinite (out)) << "round " << round;
    }
}

TEST (VoiceArithmetic, RenderMatchesTheCLibraryReference)
{
    // A second of everything at once through each filter type: the lane render on every
    // instruction set stays 80 dB below the plain render with the C library's functions.
    const double sr = 48000.0;
    const int n = (int)sr;

    for (auto path : voicePaths())
    {
        const ScopedVoicePath scoped (path);
        // Instruction sets this machine lacks are skipped rather than failed.
        if (!scoped.isAvailable())
            continue;

        for (int type2 : {Vorn::filterLadder, Vorn::filterLowPass, Vorn::filterBandPass})
        {
            HeavyPatch patch (sr, n, type2);
            SoloVoice fast, reference;
            for (SoloVoice* v : {&fast, &reference})
                v->start (45, patch.st);
            const auto a = render (fast, patch.st, n);
            // The final true argument selects the plain render with the C library's functions,
            // which serves as the reference.
            const auto b = render (reference, patch.st, n, true);

            double difference = 0.0, level = 0.0;
            for (size_t i = 0; i < a.size(); ++i)
            {
                // Summing the squared difference and the reference energy gives a relative RMS
                // error; 1e-4 is 20 * log10(1e-4) = -80 dB.
                difference += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
                level += (double)b[i] * b[i];
            }
            // The reference must be clearly audible, otherwise a near-zero level would make the
            // error ratio meaningless.
            EXPECT_GT (peakOf (b), 0.1f);
            EXPECT_LE (std::sqrt (difference / level), 1.0e-4) << "filter 2 type " << type2 << " on " << nameOf (path);
        }
    }
}

TEST (VoiceAudioPath, NoteEventsAndRenderingAllocateNothing)
{
    Vorn::Wavetables::get(); // the one-off build is not part of the audio path
    // Restores the path that was selected before the test, since the loop below changes the global
    // choice.
    const ScopedVoicePath restore (Vorn::voicePath());
    HeavyPatch patch (48000.0, 4096);
    Synth synth;
    std::vector<float> out (4096, 0.0f);

    // Without a working counter a zero count would pass without proving anything.
    ASSERT_TRUE (VornTest::allocationCounterWorks());
    // Every allocation from here until the count is read is counted, including note events, mode
    // changes and reset.
    VornTest::CountedAllocations counted;
    for (auto path : voicePaths())
    {
        Vorn::selectVoicePath (path); // unavailable paths leave the choice as it is
        // Switching between polyphonic and mono while notes may still be held exercises mode
        // changes on the audio path.
        for (bool mono : {false, true, false})
        {
            patch.st.mono = mono;
            // Notes 40, 43, ... 79 go on; even ones also release the note six below, which is
            // sometimes not held (34, for example).
            for (int note = 40; note < 80; note += 3)
            {
                synth.noteOn (note, patch.st);
                synth.renderVoices (out.data(), 0, 32, patch.st);
                if (note % 2 == 0)
                    synth.noteOff (note - 6, patch.st);
            }
            synth.allOff();
            // After all notes are released, this renders the second 32 samples of the buffer.
            synth.renderVoices (out.data(), 32, 32, patch.st);
        }
    }
    patch.st.mono = true;
    for (int note = 0; note < 200; ++note)
        synth.noteOn (note, patch.st); // more distinct notes than the stack holds
    synth.reset();
    // The count covers every path and mode together, so any single allocation fails the test.
    EXPECT_EQ (counted.count(), 0);
}

TEST (VoiceArithmetic, SliceLengthDoesNotChangeTheSound)
{
    // The voice works through a call in groups of samples; how the block is cut into calls must
    // not matter as long as the settings hold still.
    const int n = 4000;
    HeavyPatch patch (44100.0, n, Vorn::filterBandPass);
    // A sub source held for 3 samples carries state across call boundaries, which most slice
    // lengths cut through.
    patch.st.noiseIsSub = true;
    patch.st.noiseHold = 3;
    const auto* tables = Vorn::Wavetables::tryGet();

    for (auto path : voicePaths())
    {
        const ScopedVoicePath scoped (path);
        std::vector<float> expected;

        // The first slice length sets the expected output; lengths 7 and 32 leave a short last
        // call (4000 = 571 * 7 + 3 = 125 * 32 + 0 differ), 4000 renders in one call.
        for (int slice : {32, 1, 7, 100, 4000})
        {
            SoloVoice v;
            v.start (52, patch.st);
            std::vector<float> out ((size_t)n, 0.0f);
            for (int pos = 0; pos < n; pos += slice)
                v.render (out.data(), pos, std::min (slice, n - pos), patch.st, tables);

            // Equality is exact: any change in how a call is divided must produce identical
            // samples, not just close ones.
            if (expected.empty())
                expected = out;
            else
                EXPECT_EQ (out, expected) << "slice " << slice << " on " << nameOf (path);
        }
    }
}
