#include "ProcessorRig.h"

#include <algorithm>
#include <cmath>
#include <complex>

// The processor's last steps on a mix whose shape is known: one voice playing the sine table at
// full level straight to the output is a 5-volt sine. From it the output stage must make
// tanh (R-blocked (mix x 0.1 x Volume x 0.025 x trim)), and the block LFOs, restarted by every
// prepare, must reach the voices.

namespace
{

constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;
constexpr double sineHz = 440.0;
constexpr size_t window = 2400; // exactly 22 cycles of 440 Hz at 48 kHz
constexpr float voiceVolts = 5.0f;

// A 440 Hz sine voice on its own, no effects and no modulation: the LFOs, at amount 0, aim at
// filter 1, which unlike the shape and level destinations adds no offset.
void sineVoice (ProcessorRig& rig)
{
    rig.plainVoice (0);
    for (const char* lfo : {"LFO 1", "LFO 2", "LFO 3"})
    {
        const juce::String name (lfo);
        rig.set ((name + " Destination").toRawUTF8(), 0.0f);
        rig.set ((name + " Delay").toRawUTF8(), 0.0f);
        rig.set ((name + " Amount Range").toRawUTF8(), 0.0f);
        rig.set ((name + " Rate Range").toRawUTF8(), 0.0f);
    }
}

// Makes the live values the current program, with this trim.
void useTrim (ProcessorRig& rig, float trim)
{
    Vorn::Bank bank;
    bank.patches.emplace_back();
    rig.processor.capturePatch (bank.patches[0]);
    bank.patches[0].trim = trim;
    rig.processor.installBank (bank);
}

// Gain of the output's DC blocker, y[n] = x[n] - x[n-1] + R y[n-1], at `hz`.
double blockerGain (double hz)
{
    const double r = (double)(1.0f + (float)(-10.0 * pi / rate));
    const auto z = std::polar (1.0, -2.0 * pi * hz / rate);
    return std::abs ((1.0 - z) / (1.0 - r * z));
}

// Amplitude of the `hz` component of the last `window` samples of s.
double amplitudeAt (const std::vector<double>& s, double hz)
{
    double c = 0.0, q = 0.0;
    const size_t from = s.size() - window;
    for (size_t i = from; i < s.size(); ++i)
    {
        const double phase = 2.0 * pi * hz * (double)i / rate;
        c += s[i] * std::cos (phase);
        q += s[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (c, q) / (double)window;
}

} // namespace

// The sine's amplitude after the gain and the blocker, A, is known; the output must be tanh of
// it: its crest is tanh (A), far below a clip's 1 at high levels and below A at low ones, and
// undoing the tanh gives back a sine of amplitude A.
TEST (ProcessorOutputStage, OutputIsTanhOfTheMixTimesVolumeAndTrim)
{
    const struct
    {
        float volume, trim;
    } cases[] = {{10.0f, 1.0f}, {3.0f, 1.0f},  {10.0f, 0.5f}, {7.5f, 3.0f},
                 {10.0f, 8.0f}, {4.0f, 20.0f}, {10.0f, 32.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "volume " << c.volume << ", trim " << c.trim);
        ProcessorRig rig (rate);
        sineVoice (rig);
        rig.set ("Volume", c.volume);
        useTrim (rig, c.trim);
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.3);

        const double gain = 0.1 * c.volume * 0.025 * c.trim;
        const double a = voiceVolts * gain * blockerGain (sineHz);
        const auto [low, high] = std::minmax_element (out.end() - (long)window, out.end());
        EXPECT_NEAR (*high, std::tanh (a), 5e-6);
        EXPECT_NEAR (*low, -std::tanh (a), 5e-6);

        std::vector<double> undone (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            undone[i] = std::atanh ((double)out[i]);
        EXPECT_NEAR (amplitudeAt (undone, sineHz), a, a * 2e-5);
    }
}

// After a prepare the LFOs start again from phase 0, exactly as in a new processor: a sound that
// all three LFOs move plays the same after a prepare as from a fresh start.
TEST (ProcessorOutputStage, PrepareRestartsTheLfos)
{
    const auto configure = [] (ProcessorRig& rig)
    {
        sineVoice (rig);
        const struct
        {
            const char* lfo;
            float destination, wave, rate, amount;
        } lfos[] = {{"LFO 1", 3.0f, 0.0f, -1.0f, 0.1f},   // osc 1 pitch, sine
                    {"LFO 2", 13.0f, 2.0f, -1.7f, 0.18f}, // osc 1 level, saw
                    {"LFO 3", 8.0f, 5.0f, -1.3f, 0.18f}}; // osc 1 shape, triangle
        for (const auto& l : lfos)
        {
            const juce::String name (l.lfo);
            rig.set ((name + " Destination").toRawUTF8(), l.destination);
            rig.set ((name + " Wave").toRawUTF8(), l.wave);
            rig.set ((name + " Rate").toRawUTF8(), l.rate);
            rig.set ((name + " Amount").toRawUTF8(), l.amount);
            rig.set ((name + " Amount Range").toRawUTF8(), 1.0f);
        }
    };

    ProcessorRig fresh (rate);
    configure (fresh);
    fresh.noteOn (60);
    const auto expected = fresh.renderSeconds (0.2);

    ProcessorRig replayed (rate);
    configure (replayed);
    replayed.noteOn (67);
    replayed.renderSeconds (0.37); // the LFOs run on to phases far from 0
    replayed.processor.prepareToPlay (rate, 512);
    replayed.noteOn (60);
    const auto after = replayed.renderSeconds (0.2);

    ASSERT_GT (rms (expected), 0.05);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (after[i], expected[i], 1e-6) << "sample " << i;
}

// Each LFO reaches the voices with its stated size: a pulse held at +1 for its first 37 seconds,
// at 0.5 x 55 x (2 / 55) = 1 volt on oscillator 1's pitch, plays the note an octave up.
TEST (ProcessorOutputStage, EachBlockLfoReachesTheVoices)
{
    for (int k = 1; k <= 3; ++k)
    {
        const juce::String lfo = "LFO " + juce::String (k) + " ";
        ProcessorRig rig (rate);
        sineVoice (rig);
        rig.set ((lfo + "Destination").toRawUTF8(), 3.0f);
        rig.set ((lfo + "Wave").toRawUTF8(), 6.0f);
        rig.set ((lfo + "Rate").toRawUTF8(), -10.0f);
        rig.set ((lfo + "Amount Range").toRawUTF8(), 1.0f);
        rig.set ((lfo + "Amount").toRawUTF8(), 2.0f / 55.0f);
        rig.noteOn (69);
        const auto out = rig.renderSeconds (0.5);
        EXPECT_NEAR (measuredFrequency (out, rate, 2400), 2.0 * sineHz, 2.0 * sineHz * 1e-3) << lfo;
    }
}
