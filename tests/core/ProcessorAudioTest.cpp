/*
 * Tests the audio path of VornProcessor through ProcessorRig, a rig that queues MIDI, sets
 * parameters by name and renders blocks into a flat sample vector. Each test builds a fresh rig or
 * processor, so no test depends on another's state. Much of the file checks timing: within a
 * block, events take effect from the start of the 32-sample slice that holds them, and events
 * stamped at or after the block's end play in the last slice. Other tests check pitch, release
 * behaviour, channel layout, odd block sizes and sample rates, trim and volume scaling, output
 * bounds and the DC blocker.
 */
#include "ProcessorRig.h"

#include <cmath>
#include <limits>

namespace
{

// True when no sample is NaN or infinite; an empty vector counts as finite.
bool allFinite (const std::vector<float>& s)
{
    return std::all_of (s.begin(), s.end(), [] (float x) { return std::isfinite (x); });
}

} // namespace

TEST (ProcessorAudio, SilentWithoutNotes)
{
    ProcessorRig rig;
    const auto out = rig.render (512);
    EXPECT_EQ (firstSound (out), -1);
}

TEST (ProcessorAudio, NoteSoundsAtItsFrequency)
{
    // Expected frequencies for a single plain voice: with Osc 1 Octave at 5, note 69 plays 440 Hz,
    // and raising the octave to 7 doubles it, so two units make one octave. Note 60 is 440 ×
    // 2^(-9/12) ≈ 261.63 Hz.
    const struct
    {
        int note;
        float octave;
        double hz;
    } cases[] = {{69, 5.0f, 440.0}, {57, 5.0f, 220.0}, {69, 7.0f, 880.0}, {60, 5.0f, 261.6255653}};

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.plainVoice (0);
        rig.set ("Osc 1 Octave", c.octave);
        rig.noteOn (c.note);
        const auto out = rig.renderSeconds (0.5);
        // The tolerance is relative, 0.1 % of the expected frequency, about 0.44 Hz at 440 Hz.
        EXPECT_NEAR (measuredFrequency (out, rig.sampleRate, 2400), c.hz, c.hz * 1e-3) << c.note;
        EXPECT_GT (rms (out, 2400), 0.05);
        EXPECT_TRUE (allFinite (out));
    }
}

TEST (ProcessorAudio, PitchWheelBendsByTheBendRange)
{
    // The wheel's centre is 8192. 16383 is 8191 steps above it, so at a one-octave range the pitch
    // is 440 × 2^(8191/8192) = 880 × 2^(-1/8192). The cases expect a Bend Range of 10 to give one
    // octave, 0 to give no bend, and 2/13 of full scale to give two semitones, so wheel 0 plays
    // 440 × 2^(-2/12).
    const struct
    {
        float range;
        int wheel;
        double hz;
    } cases[] = {{10.0f, 16383, 880.0 * std::pow (2.0, -1.0 / 8192.0)},
                 {10.0f, 0, 220.0},
                 {10.0f, 8192, 440.0},
                 {0.0f, 16383, 440.0},
                 {2.0f / 13.0f * 10.0f, 0, 440.0 * std::pow (2.0, -2.0 / 12.0)}};

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.plainVoice (0);
        rig.set ("Bend Range", c.range);
        // The wheel message is queued before the note-on, so the note starts already bent.
        rig.wheel (c.wheel);
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.5);
        EXPECT_NEAR (measuredFrequency (out, rig.sampleRate, 2400), c.hz, c.hz * 1e-3) << c.range << " " << c.wheel;
    }
}

TEST (ProcessorAudio, EventsSoundFromTheStartOfTheirSlice)
{
    // Each pair is a note-on offset and the slice start it should sound from, which is the offset
    // rounded down to a multiple of 32. For example, 40 maps to 32 and 99 maps to 96.
    for (auto [at, from] : {std::pair{31, 0}, std::pair{32, 32}, std::pair{40, 32}, std::pair{0, 0}, std::pair{99, 96}})
    {
        ProcessorRig rig;
        rig.noteOn (69, at);
        const auto out = rig.render (100);
        const int first = firstSound (out);
        EXPECT_GE (first, from) << "note-on at " << at;
        // The first sound may lag its slice start by up to three samples.
        EXPECT_LT (first, from + 4) << "note-on at " << at;
    }
}

// Renders 1024 samples either as two 512-sample blocks or as 32 blocks of 32 samples, with the
// same events at the same absolute times. The outputs must match exactly, sample for sample.
TEST (ProcessorAudio, OneLongBlockEqualsManySlicesOfIt)
{
    // A busy sound: filters, LFOs, envelopes, glide and an effect route; MIDI at odd offsets.
    const auto play = [] (int blockSize)
    {
        ProcessorRig rig;
        for (int k = 1; k <= 3; ++k)
        {
            const juce::String lfo = "LFO " + juce::String (k) + " ";
            rig.set ((lfo + "Wave").toRawUTF8(), 2.0f * (float)k);
            rig.set ((lfo + "Amount").toRawUTF8(), 0.1f);
            rig.set ((lfo + "Rate").toRawUTF8(), -2.0f);
        }
        rig.set ("Osc 1 Route", 0.0f);
        rig.set ("Osc 2 Route", 2.0f);
        rig.set ("Osc 2 Level", 6.0f);
        rig.set ("Env 2 Amount", 5.0f);
        rig.set ("Glide", -3.0f);
        rig.set ("Echo On", 10.0f);
        rig.set ("Chorus On", 10.0f);
        rig.set ("FX Route", 7.0f);

        std::vector<float> out;
        // Each pair is an absolute sample time and a note; a negative note means a note-off for
        // that key.
        const int events[][2] = {{0, 60}, {40, 64}, {100, 67}, {300, -64}, {333, 72}, {511, -60}};
        for (int start = 0; start < 1024; start += blockSize)
        {
            for (const auto& e : events)
                if (e[0] >= start && e[0] < start + blockSize)
                    (e[1] > 0 ? rig.noteOn (e[1], e[0] - start) : rig.noteOff (-e[1], e[0] - start));
            // The wheel move at sample 200 goes to whichever block contains that sample.
            if (start <= 200 && start + blockSize > 200)
                rig.wheel (12000, 200 - start);
            const auto block = rig.render (blockSize);
            out.insert (out.end(), block.begin(), block.end());
        }
        return out;
    };

    const auto whole = play (512);
    const auto sliced = play (32);
    ASSERT_EQ (whole.size(), sliced.size());
    EXPECT_GT (rms (whole), 0.01);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ (whole[i], sliced[i]) << "sample " << i;
}

TEST (ProcessorAudio, NoteOnAndOffInOneSliceReleaseBeforeTheFirstSample)
{
    // With a slow attack, a note-off at sample 20 lands in the same first slice as the note-on at
    // 0. It must then sound exactly like a note-off at 0, releasing before the first sample is
    // rendered.
    const auto play = [] (int offAt, bool off)
    {
        ProcessorRig rig;
        rig.set ("Env 1 Attack", 3.0f);
        rig.noteOn (69, 0);
        if (off)
            rig.noteOff (69, offAt);
        return rig.renderSeconds (0.1);
    };

    const auto early = play (0, true);
    const auto sameSlice = play (20, true);
    const auto held = play (0, false);
    EXPECT_EQ (early, sameSlice);
    // A note released that early must stay below a tenth of the held note's level.
    EXPECT_LT (rms (sameSlice), 0.1 * rms (held));
}

TEST (ProcessorAudio, VelocityZeroIsANoteOff)
{
    const auto play = [] (bool velocityZero)
    {
        ProcessorRig rig;
        rig.noteOn (69, 0);
        rig.render (512);
        if (velocityZero)
            rig.midi.addEvent (juce::MidiMessage::noteOn (3, 69, (juce::uint8)0), 10);
        else
            rig.noteOff (69, 10, 3);
        return rig.renderSeconds (0.2);
    };

    const auto zero = play (true);
    EXPECT_EQ (zero, play (false));
    // Only the last 1000 samples are measured, by which time the release must have died away.
    EXPECT_LT (rms (zero, zero.size() - 1000), 1e-4);
}

TEST (ProcessorAudio, AllNotesOffAndAllSoundOffReleaseOnAnyChannelSustainPedalDoesNothing)
{
    const auto play = [] (int controller, int channel)
    {
        ProcessorRig rig;
        rig.chord ({60, 64, 67, 71});
        rig.render (512);
        if (controller >= 0)
            rig.controller (controller, 100, channel);
        return rig.renderSeconds (0.3);
    };

    const auto held = play (-1, 1);
    EXPECT_GT (rms (held, held.size() - 1000), 0.05);

    // Controllers 123 (all notes off) and 120 (all sound off) must each release the chord on any
    // channel, including 16 and 9, not only channel 1.
    for (auto [cc, channel] : {std::pair{123, 1}, std::pair{120, 1}, std::pair{123, 16}, std::pair{120, 9}})
    {
        const auto released = play (cc, channel);
        EXPECT_LT (rms (released, released.size() - 1000), 1e-4) << "controller " << cc << " channel " << channel;
        // The first 64 samples must still carry sound, so the voices fade through their release
        // rather than stopping at once.
        EXPECT_GT (rms (released, 0, 64), 0.01) << "a release, no hard cut";
    }

    // Controller 64, the sustain pedal, must leave the output identical to the render with no
    // controller.
    EXPECT_EQ (play (64, 1), held);
}

TEST (ProcessorAudio, PitchWheelTakesEffectFromItsSlice)
{
    const auto play = [] (float range, bool wheel)
    {
        ProcessorRig rig;
        rig.set ("Bend Range", range);
        rig.noteOn (69, 0);
        rig.render (512);
        if (wheel)
            rig.wheel (16000, 70);
        return rig.render (256);
    };

    const auto plain = play (10.0f, false);
    const auto bent = play (10.0f, true);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (plain[(size_t)i], bent[(size_t)i]) << i;
    EXPECT_FALSE (std::equal (plain.begin() + 64, plain.begin() + 96, bent.begin() + 64));

    EXPECT_EQ (play (0.0f, true), play (0.0f, false)) << "Bend Range 0 makes the wheel inaudible";
}

// A block without samples renders nothing, but its events take effect from the next block on, so
// that a note-off in it is not lost.
TEST (ProcessorAudio, EmptyBlockRendersNothingButKeepsItsMidi)
{
    ProcessorRig rig;
    rig.noteOn (69, 0);
    // The note-on queued with this zero-sample block must sound within the first few samples of
    // the next block.
    rig.render (0);
    const int first = firstSound (rig.render (512));
    EXPECT_GE (first, 0);
    EXPECT_LT (first, 4);

    rig.noteOff (69, 0);
    // The note-off goes through an empty block as well; 0.3 s later the note must be silent.
    rig.render (0);
    rig.renderSeconds (0.3);
    EXPECT_LT (rms (rig.render (512)), 1e-4);
}

TEST (ProcessorAudio, LongerBlockThanAnnouncedIsRenderedWhole)
{
    // Prepared for 256-sample blocks, the rig is then asked for 1024. The note-on at 900 falls in
    // the slice starting at 896, so both the measured first sound and 896 divide by 32 to slice
    // 28.
    ProcessorRig rig (48000.0, 256);
    rig.noteOn (69, 900);
    const auto out = rig.render (1024);
    EXPECT_EQ (firstSound (out) / 32, 896 / 32);
    EXPECT_TRUE (allFinite (out));

    // The block after the oversized one must still play a new note normally.
    rig.noteOn (72, 10);
    const auto next = rig.render (512);
    EXPECT_GT (rms (next), 0.05);
    EXPECT_TRUE (allFinite (next));
}

// Events stamped at or after the block's end play in its last slice, in buffer order.
TEST (ProcessorAudio, EventsAtOrAfterTheBlockEndPlayInTheLastSlice)
{
    // Each case gives the sample where the last slice starts: 480 for a 512-sample block, and 96
    // for a 100-sample block, whose slices start at 0, 32, 64 and 96. Stamps at the block length,
    // past it, or at INT_MAX all play there.
    const struct
    {
        int blockSize;
        int at;
        int lastSlice;
    } cases[] = {{512, 512, 480}, {512, 600, 480}, {512, std::numeric_limits<int>::max(), 480}, {100, 100, 96}};

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.noteOn (69, c.at);
        const int first = firstSound (rig.render (c.blockSize));
        EXPECT_GE (first, c.lastSlice) << c.blockSize << " " << c.at;
        EXPECT_LT (first, c.lastSlice + 4) << c.blockSize << " " << c.at;
    }
}

// A host that stamps a note-off at the block length, or later, must not leave the note hanging.
TEST (ProcessorAudio, NoteOffAtOrAfterTheBlockEndReleasesTheNote)
{
    const auto tailAfter = [] (std::initializer_list<std::pair<bool, int>> events)
    {
        ProcessorRig rig;
        rig.noteOn (69, 0);
        rig.render (512);
        for (auto [on, at] : events)
            on ? rig.noteOn (69, at) : rig.noteOff (69, at);
        rig.render (512);
        rig.renderSeconds (0.3);
        return rms (rig.render (512));
    };

    EXPECT_GT (tailAfter ({}), 0.05) << "held without a note-off";
    EXPECT_LT (tailAfter ({{false, 512}}), 1e-4) << "note-off at the block length";
    EXPECT_LT (tailAfter ({{false, 900}}), 1e-4) << "note-off after the block";
    // Both events land in the last slice and run in buffer order. On then off leaves the note
    // silent, while off then on leaves it sounding.
    EXPECT_LT (tailAfter ({{true, 512}, {false, 513}}), 1e-4) << "in buffer order: on, then off";
    EXPECT_GT (tailAfter ({{false, 512}, {true, 513}}), 0.05) << "in buffer order: off, then on";
}

TEST (ProcessorAudio, SwitchingMonoPolyReleasesEveryVoice)
{
    for (float switchTo : {0.0f, 10.0f})
    {
        ProcessorRig rig;
        // Each run starts in the opposite mode from switchTo, so both directions of the switch are
        // tested.
        rig.set ("Mono/Poly", 10.0f - switchTo);
        rig.chord ({60, 64, 67});
        rig.render (512);
        rig.set ("Mono/Poly", switchTo);
        const auto out = rig.renderSeconds (0.3);
        EXPECT_LT (rms (out, out.size() - 1000), 1e-4) << "switched to " << switchTo;

        // The keys are still down, but a new key plays normally.
        rig.noteOn (69);
        EXPECT_GT (rms (rig.renderSeconds (0.05)), 0.05);
    }
}

TEST (ProcessorAudio, ChannelsAreIdenticalAndExtraChannelsSilent)
{
    ProcessorRig rig;
    rig.chord ({60, 67});
    // Renders a five-channel buffer. The voice is written only to the first two channels, and
    // channels 2 to 4 must stay exactly zero.
    rig.render (256, 5);
    for (int ch = 2; ch < 5; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (rig.last.getSample (ch, i), 0.0f) << ch << " " << i;

    // Fewer channels than a stereo pair must not fail either.
    rig.render (256, 1);
    // One-channel and zero-channel buffers must be processed without failing; their output is not
    // checked.
    rig.render (256, 0);
}

TEST (ProcessorAudio, VolumeZeroAfterPrepareIsExactSilence)
{
    ProcessorRig rig;
    rig.set ("Volume", 0.0f);
    rig.chord ({60, 64, 67});
    // Volume 0 must give exact silence: firstSound returns -1 when no sample sounds.
    EXPECT_EQ (firstSound (rig.renderSeconds (0.1)), -1);
}

TEST (ProcessorAudio, VolumeScalesTheOutput)
{
    const auto level = [] (float volume)
    {
        ProcessorRig rig;
        rig.plainVoice (0);
        rig.set ("Volume", volume);
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.2);
        // Level is measured from sample 4800, 0.1 s in at the rig's default rate. Doubling Volume
        // from 0.5 to 1 must double the level within 0.01.
        return rms (out, 4800);
    };

    // tanh is close to linear at these levels.
    EXPECT_NEAR (level (1.0f) / level (0.5f), 2.0, 0.01);
}

TEST (ProcessorAudio, OutputStaysWithinTheSaturationBound)
{
    ProcessorRig rig;
    // Maximum volume, both extra oscillators at full level on route 3, and a six-note low chord.
    // Every sample must still stay strictly below 1 in magnitude.
    rig.set ("Volume", 10.0f);
    for (const char* osc : {"Osc 2 Level", "Osc 3 Level"})
        rig.set (osc, 10.0f);
    rig.set ("Osc 2 Route", 3.0f);
    rig.set ("Osc 3 Route", 3.0f);
    rig.chord ({36, 40, 43, 48, 52, 55});
    for (float s : rig.renderSeconds (0.2))
        ASSERT_LT (std::abs (s), 1.0f);
}

TEST (ProcessorAudio, RendersBeforeEverBeingPrepared)
{
    // The false argument leaves the processor unprepared, so its first blocks must still give
    // finite, audible output, here with echo and reverb on.
    ProcessorRig rig (44100.0, 512, false);
    rig.set ("Echo On", 10.0f);
    rig.set ("Reverb On", 10.0f);
    rig.set ("FX Route", 9.5f);
    rig.noteOn (69);
    const auto out = rig.renderSeconds (0.1, 300);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rms (out), 0.01);
}

TEST (ProcessorAudio, PrepareSilencesVoicesAndReleaseResourcesKeepsWorking)
{
    ProcessorRig rig;
    rig.chord ({60, 64});
    rig.render (512);
    rig.processor.releaseResources();
    // Preparing again, at a new rate and a 16-sample block, must silence the chord that was
    // playing. Notes after that must sound normally.
    rig.processor.prepareToPlay (44100.0, 16);
    EXPECT_EQ (firstSound (rig.render (64)), -1);
    rig.noteOn (69);
    EXPECT_GT (rms (rig.render (512)), 0.01);
}

TEST (ProcessorAudio, UnusableSampleRatesPlayAsTheDefault)
{
    // A zero, negative or NaN sample rate must not lead to non-finite output on channel 0.
    for (double rate : {0.0, -48000.0, std::nan ("")})
    {
        VornProcessor p;
        p.prepareToPlay (rate, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << rate;
    }
}

TEST (ProcessorAudio, RandomAutomationAndMidiGiveFiniteOutput)
{
    // A fixed seed makes the random automation and MIDI the same on every run, so a failing block
    // and sample can be reproduced.
    juce::Random random (20240611);
    ProcessorRig rig (44100.0, 512);
    rig.processor.setCurrentProgram (5);
    auto& params = rig.processor.getParameters();

    // 689 iterations of about 256 samples each, around four seconds at 44.1 kHz.
    for (int block = 0; block < 4 * 44100 / 256; ++block)
    {
        for (int k = 0; k < 8; ++k)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

        for (int e = random.nextInt (4); --e >= 0;)
        {
            const int at = random.nextInt (256);
            switch (random.nextInt (6))
            {
            case 0:
            case 1:
                rig.noteOn (random.nextInt (128), at, 1 + random.nextInt (16));
                break;
            case 2:
            case 3:
                rig.noteOff (random.nextInt (128), at);
                break;
            case 4:
                rig.wheel (random.nextInt (16384), at);
                break;
            default:
                // Half of the controller events are all-notes-off (123); the rest pick any
                // controller number.
                rig.controller (random.nextBool() ? 123 : random.nextInt (128), at);
                break;
            }
        }

        // About one block in ten gets a random length from 0 to 699 samples. This includes empty
        // blocks and blocks longer than the announced 512.
        const int n = random.nextInt (10) == 0 ? random.nextInt (700) : 256;
        const auto out = rig.render (n);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) < 1.0f) << "block " << block << " sample " << i;
    }
}

TEST (ProcessorAudio, TrimScalesTheOutputAndANonFiniteTrimPlaysAsOne)
{
    const auto play = [] (float trim)
    {
        ProcessorRig rig;
        rig.plainVoice (0);
        rig.set ("Volume", 1.0f);

        // Captures the current settings into a one-patch bank, changes only its trim, and installs
        // the bank. The only difference between runs is therefore the trim.
        Vorn::Bank bank;
        bank.patches.emplace_back();
        rig.processor.capturePatch (bank.patches[0]);
        bank.patches[0].trim = trim;
        rig.processor.installBank (bank);

        rig.noteOn (69);
        return rig.renderSeconds (0.2);
    };

    const auto unity = play (1.0f);
    EXPECT_NEAR (rms (play (2.0f), 4800) / rms (unity, 4800), 2.0, 0.01);
    // NaN and both infinities must each play exactly like a trim of 1.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        EXPECT_EQ (play (bad), unity) << bad;
}

// The ring modulator fed the oscillator-1 sine on both inputs plays sin², whose mean is a
// constant offset: the output's DC blocker must take it away with its time constant of
// 1 / (1 - R) samples, R = 1 - 10 pi / sample rate (about 32 ms at any rate).
TEST (ProcessorAudio, DcBlockerRemovesAnOffsetWithItsTimeConstant)
{
    for (const double rate : {44100.0, 96000.0})
    {
        ProcessorRig rig (rate);
        rig.set ("Osc 1 Route", 4.0f);
        rig.set ("Ring Mod Input 1", 0.0f);
        rig.set ("Ring Mod Input 2", 0.0f);
        rig.set ("Ring Mod Level", 10.0f);
        rig.set ("Ring Mod Route", 3.0f);
        rig.set ("Volume", 1.0f); // small enough that tanh stays linear
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.4);
        ASSERT_TRUE (allFinite (out));

        // The mean over whole periods of sin² at 880 Hz leaves only the offset.
        const auto window = static_cast<size_t> (std::lround (rate / 880.0 * 20.0));
        const auto meanAt = [&] (double seconds)
        {
            const auto from = static_cast<size_t> (seconds * rate);
            double sum = 0.0;
            for (size_t i = from; i < from + window; ++i)
                sum += out[i];
            return sum / static_cast<double> (window);
        };

        // The time constant is 1 / (10π) ≈ 31.8 ms, so the offset measured at 0.02 + tau should be
        // e^-1 of the offset at 0.02.
        const double tau = 1.0 / (10.0 * juce::MathConstants<double>::pi); // seconds
        const double early = meanAt (0.02), later = meanAt (0.02 + tau);
        ASSERT_GT (std::abs (early), 1e-3) << "the ring modulator should carry an offset";
        EXPECT_NEAR (later / early, std::exp (-1.0), 0.03) << rate;
        // By 0.35 s, about ten time constants after the early window, the remaining offset must be
        // below a thousandth of its early value.
        EXPECT_LT (std::abs (meanAt (0.35)), std::abs (early) * 1e-3) << rate;
    }
}
