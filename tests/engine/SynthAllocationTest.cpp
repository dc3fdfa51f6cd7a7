// Which voice plays which note: poly allocation with retrigger and at most six held voices,
// mono mode with its note stack and legato, all notes off and reset, as one table of scenarios.
// After each event the state of the nine voices is written as "<note>h" (held), "<note>r"
// (released, still sounding) or "-" (idle).

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace VoiceTest;
using Vorn::Settings;
using Vorn::Synth;

namespace
{
// Each event a scenario can apply; the poly and mono variants set st.mono before the call, so one
// scenario can switch mode between steps, as the "mono releases the voices poly left held" case
// does.
enum class Op
{
    polyOn,
    monoOn,
    polyOff,
    monoOff,
    allOff,
    reset,
    render // long enough for released voices to end
};

// One event, the note it takes (written as 0 and ignored for allOff, reset and render), and the
// voice states expected right after it.
struct Step
{
    Op op;
    int note;
    const char* expected;
};

// The name is printed with every failing step, so it says what the scenario shows.
struct Scenario
{
    const char* name;
    std::vector<Step> steps;
};

// Walks the voices in index order, one space apart, so an expected string must have exactly
// numVoices entries: voice 0 holding 60 with the rest idle reads "60h - - - - - - - -".
std::string voiceStates (Synth& synth)
{
    std::ostringstream s;
    for (int i = 0; i < Vorn::numVoices; ++i)
    {
        const auto v = synth.voice (i);
        if (i > 0)
            s << ' ';
        if (v.active())
            s << v.note() << (v.held() ? 'h' : 'r');
        else
            s << '-';
    }
    return s.str();
}

// noteOn and noteOff take the settings, so the mode is written into them on every call rather than
// kept from the previous step; render runs 24000 samples, half a second at the 48 kHz the tests
// use.
void apply (Synth& synth, Settings& st, const Step& step)
{
    switch (step.op)
    {
    case Op::polyOn:
        st.mono = false;
        synth.noteOn (step.note, st);
        break;
    case Op::monoOn:
        st.mono = true;
        synth.noteOn (step.note, st);
        break;
    case Op::polyOff:
        st.mono = false;
        synth.noteOff (step.note, st);
        break;
    case Op::monoOff:
        st.mono = true;
        synth.noteOff (step.note, st);
        break;
    case Op::allOff:
        synth.allOff();
        break;
    case Op::reset:
        synth.reset();
        break;
    case Op::render:
        render (synth, st, 24000);
        break;
    }
}

// Only names a step in failure messages; the final return keeps every path returning.
const char* opName (Op op)
{
    switch (op)
    {
    case Op::polyOn:
        return "poly on";
    case Op::monoOn:
        return "mono on";
    case Op::polyOff:
        return "poly off";
    case Op::monoOff:
        return "mono off";
    case Op::allOff:
        return "all off";
    case Op::reset:
        return "reset";
    case Op::render:
        return "render";
    }
    return "";
}

// The table is built once, on the first call, and returned by reference.
const std::vector<Scenario>& scenarios()
{
    // In the first scenario six keys are held, so key 71 releases the oldest held voice (60),
    // which keeps sounding while 71 takes an idle voice. In the fourth, with all nine voices
    // sounding, 70 takes over the oldest released voice (0, playing 60) and also releases 63, the
    // oldest held, so six are held again. Mono steps always use voice 0.
    static const std::vector<Scenario> table{
        {"seven held keys: the seventh releases the oldest held and takes an idle voice",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOn, 62, "60h 62h - - - - - - -"},
          {Op::polyOn, 64, "60h 62h 64h - - - - - -"},
          {Op::polyOn, 65, "60h 62h 64h 65h - - - - -"},
          {Op::polyOn, 67, "60h 62h 64h 65h 67h - - - -"},
          {Op::polyOn, 69, "60h 62h 64h 65h 67h 69h - - -"},
          {Op::polyOn, 71, "60r 62h 64h 65h 67h 69h 71h - -"},
          {Op::polyOn, 72, "60r 62r 64h 65h 67h 69h 71h 72h -"}}},
        {"the same key twice retriggers its voice",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOff, 60, "60r - - - - - - - -"},
          {Op::polyOn, 60, "60r 60h - - - - - - -"}}},
        {"an idle voice comes before a released one",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOff, 60, "60r - - - - - - - -"},
          {Op::polyOn, 62, "60r 62h - - - - - - -"},
          {Op::render, 0, "- 62h - - - - - - -"},
          {Op::polyOn, 64, "64h 62h - - - - - - -"}}},
        {"nine voices sounding, six held: the oldest released voice is taken over",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOn, 61, "60h 61h - - - - - - -"},
          {Op::polyOn, 62, "60h 61h 62h - - - - - -"},
          {Op::polyOff, 60, "60r 61h 62h - - - - - -"},
          {Op::polyOff, 62, "60r 61h 62r - - - - - -"},
          {Op::polyOff, 61, "60r 61r 62r - - - - - -"},
          {Op::polyOn, 63, "60r 61r 62r 63h - - - - -"},
          {Op::polyOn, 64, "60r 61r 62r 63h 64h - - - -"},
          {Op::polyOn, 65, "60r 61r 62r 63h 64h 65h - - -"},
          {Op::polyOn, 66, "60r 61r 62r 63h 64h 65h 66h - -"},
          {Op::polyOn, 67, "60r 61r 62r 63h 64h 65h 66h 67h -"},
          {Op::polyOn, 68, "60r 61r 62r 63h 64h 65h 66h 67h 68h"},
          {Op::polyOn, 70, "70h 61r 62r 63r 64h 65h 66h 67h 68h"},
          {Op::polyOn, 71, "70h 71h 62r 63r 64r 65h 66h 67h 68h"},
          {Op::polyOff, 66, "70h 71h 62r 63r 64r 65h 66r 67h 68h"},
          {Op::polyOn, 72, "70h 71h 72h 63r 64r 65h 66r 67h 68h"}}},
        {"mono 60 64 67, released from the top: legato back down the stack",
         {{Op::monoOn, 60, "60h - - - - - - - -"},
          {Op::monoOn, 64, "64h - - - - - - - -"},
          {Op::monoOn, 67, "67h - - - - - - - -"},
          {Op::monoOff, 67, "64h - - - - - - - -"},
          {Op::monoOff, 60, "64h - - - - - - - -"},
          {Op::monoOff, 64, "64r - - - - - - - -"},
          {Op::render, 0, "- - - - - - - - -"}}},
        {"mono 60 64 67, released from the bottom: the top note sounds on",
         {{Op::monoOn, 60, "60h - - - - - - - -"},
          {Op::monoOn, 64, "64h - - - - - - - -"},
          {Op::monoOn, 67, "67h - - - - - - - -"},
          {Op::monoOff, 60, "67h - - - - - - - -"},
          {Op::monoOff, 64, "67h - - - - - - - -"},
          {Op::monoOff, 67, "67r - - - - - - - -"}}},
        {"mono, a key pressed twice is held once, at the top",
         {{Op::monoOn, 60, "60h - - - - - - - -"},
          {Op::monoOn, 64, "64h - - - - - - - -"},
          {Op::monoOn, 60, "60h - - - - - - - -"},
          {Op::monoOff, 60, "64h - - - - - - - -"},
          {Op::monoOff, 64, "64r - - - - - - - -"}}},
        {"mono releases the voices poly left held",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOn, 62, "60h 62h - - - - - - -"},
          {Op::monoOn, 64, "64h 62r - - - - - - -"}}},
        {"all notes off releases, reset silences",
         {{Op::polyOn, 60, "60h - - - - - - - -"},
          {Op::polyOn, 62, "60h 62h - - - - - - -"},
          {Op::allOff, 0, "60r 62r - - - - - - -"},
          {Op::polyOn, 64, "60r 62r 64h - - - - - -"},
          {Op::reset, 0, "- - - - - - - - -"},
          {Op::polyOn, 65, "65h - - - - - - - -"}}},
        {"all notes off empties the mono stack",
         {{Op::monoOn, 60, "60h - - - - - - - -"},
          {Op::monoOn, 64, "64h - - - - - - - -"},
          {Op::allOff, 0, "64r - - - - - - - -"},
          {Op::monoOff, 60, "64r - - - - - - - -"},
          {Op::monoOn, 67, "67h - - - - - - - -"},
          {Op::monoOff, 67, "67r - - - - - - - -"}}},
    };
    return table;
}
} // namespace

// Each scenario starts from a fresh synth and plain sine settings at 48 kHz, so no state carries
// over between scenarios; steps are numbered from 0 in the messages.
TEST (SynthAllocation, ScenarioTable)
{
    for (const auto& scenario : scenarios())
    {
        Synth synth;
        Settings st = plainSine (48000.0);
        int index = 0;

        for (const auto& step : scenario.steps)
        {
            apply (synth, st, step);
            EXPECT_EQ (voiceStates (synth), step.expected)
                << scenario.name << ", step " << index << ": " << opName (step.op) << ' ' << step.note;

            // Counts only active voices that are held (the bool adds as 0 or 1); released voices
            // still sounding are not counted, so the limit applies to held voices alone.
            int held = 0;
            for (int i = 0; i < Vorn::numVoices; ++i)
                held += synth.voice (i).active() && synth.voice (i).held();
            EXPECT_LE (held, Vorn::maxHeldVoices) << scenario.name;
            ++index;
        }
    }
}

// The counter rises on every allocation: pressing 60 twice stamps voice 0 with 1 and then 2, and
// mono 64 and 67 take it to 4. Releasing 67 returns voice 0 to 64 without a new stamp, and reset
// neither rewinds the counter nor leaves anything on the note stack.
TEST (SynthAllocation, StampsCountEveryAllocationButNotALegatoReturn)
{
    Synth synth;
    Settings st = plainSine (48000.0);
    synth.noteOn (60, st);
    synth.noteOn (60, st);
    EXPECT_EQ (synth.voice (0).stamp(), 2u);
    EXPECT_EQ (synth.stampCounter, 2u);

    st.mono = true;
    synth.noteOn (64, st);
    synth.noteOn (67, st);
    EXPECT_EQ (synth.voice (0).stamp(), 4u);
    synth.noteOff (67, st);
    EXPECT_EQ (synth.voice (0).note(), 64);
    EXPECT_EQ (synth.voice (0).stamp(), 4u);

    synth.reset();
    EXPECT_EQ (synth.stampCounter, 4u);
    EXPECT_EQ (synth.noteStackSize(), 0);
}

// Glide -2 is set so a legato return is audible as a slide. After 0.1 s of 60 and 0.1 s of 72,
// releasing 72 must put the same voice back on 60 with its oscillator phase and current pitch
// untouched, restarting the envelope's attack from near full level.
TEST (SynthAllocation, MonoLegatoKeepsPhasesAndGlidesBetweenHeldNotes)
{
    const double sr = 48000.0;
    Synth synth;
    Settings st = plainSine (sr);
    st.mono = true;
    st.glide = -2.0f;
    synth.noteOn (60, st);
    render (synth, st, 4800);
    synth.noteOn (72, st);
    render (synth, st, 4800);

    const auto v = synth.voice (0);
    const double phase = v.state().phase[0];
    const float pitch = v.state().pitch;
    synth.noteOff (72, st);
    EXPECT_EQ (v.note(), 60);
    EXPECT_EQ (v.state().phase[0], phase);
    EXPECT_EQ (v.state().pitch, pitch);
    EXPECT_EQ (v.state().env[0].stage, Vorn::EnvState::attack); // re-attacks from its current level
    EXPECT_GT (v.state().env[0].level, 0.99f);

    // The pitch glides back down to middle C.
    const auto out = render (synth, st, 48000);
    // Over 0.8 to 1.0 s the pitch has reached middle C (261.6256 Hz) within 0.3 Hz, while the
    // first 20 ms still measure above 300 Hz, which a jump straight to 60 would not give.
    EXPECT_NEAR (measureFrequency (segment (out, sr, 0.8, 1.0), sr), 261.6256, 0.3);
    EXPECT_GT (measureFrequency (segment (out, sr, 0.0, 0.02), sr), 300.0);
}

// Notes 57 and 69 are measured at 220 and 440 Hz, an octave apart, each with amplitude 5.0 over
// 0.01 to 0.2 s, so both voices reach the mix at full level rather than one replacing or scaling
// the other.
TEST (SynthRender, AddsEveryVoiceIntoTheMix)
{
    const double sr = 48000.0;
    Settings st = plainSine (sr);
    Synth synth;
    synth.noteOn (57, st);
    synth.noteOn (69, st);
    const auto out = segment (render (synth, st, 9600), sr, 0.01, 0.2);
    EXPECT_NEAR (windowedAmplitude (out, sr, 220.0), 5.0, 0.001);
    EXPECT_NEAR (windowedAmplitude (out, sr, 440.0), 5.0, 0.001);
}
