#include "ProcessorRig.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Silence costs (almost) nothing: with no voice sounding the LFOs only move on, effects whose
// remainder is within the quiet floor sleep, and the settled output stage passes silence without
// per-sample work. A phrase with long gaps, played with these shortcuts and without them, must
// come out the same to within the floor, -140 dBFS, on every sample of the gaps; and where the
// only shortcut is the LFOs', bit for bit. Once sound comes back after an effect slept, the
// remainder it dropped also shows as rounding of the sound that follows, which may then differ in
// its last bits: at most 2e-6 of the sound's recent peak (-114 dB).

namespace
{

constexpr double rate = 48000.0;
constexpr float outputFloor = 1.0e-7f; // -140 dBFS
constexpr double roundingShare = 2.0e-6; // of the sound's recent peak

struct Note
{
    double at;
    int note;
    bool on;
};

// A chord held for a second, a long silence, a short note, a longer silence, a last chord.
const Note phrase[] = {
    {0.0, 48, true},  {0.0, 55, true},   {0.0, 64, true},   {1.0, 48, false}, {1.0, 55, false}, {1.0, 64, false},
    {9.0, 67, true},  {9.4, 67, false},  {22.0, 60, true},  {22.0, 72, true}, {22.6, 60, false}, {22.6, 72, false},
};
constexpr double phraseSeconds = 24.0;

// Renders the phrase in blocks of the given sizes (cycled), notes at their sample positions.
std::vector<float> play (ProcessorRig& rig, std::initializer_list<int> blockSizes)
{
    const std::vector<int> sizes (blockSizes);
    const auto total = (long)(phraseSeconds * rate);
    std::vector<float> out;
    size_t next = 0;
    for (int b = 0; (long)out.size() < total; ++b)
    {
        const long start = (long)out.size();
        const int n = (int)std::min<long> (sizes[(size_t)b % sizes.size()], total - start);
        for (; next < std::size (phrase) && (long)(phrase[next].at * rate) < start + n; ++next)
        {
            const int at = (int)((long)(phrase[next].at * rate) - start);
            phrase[next].on ? rig.noteOn (phrase[next].note, at) : rig.noteOff (phrase[next].note, at);
        }
        const auto block = rig.render (n);
        out.insert (out.end(), block.begin(), block.end());
    }
    return out;
}

struct Patch
{
    const char* name;
    std::function<void (ProcessorRig&)> set;
};

// Largest difference between two renders.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, (double)std::abs (a[i] - b[i]));
    return largest;
}

// The largest amount by which a render differs from the reference beyond the floor and the
// rounding share of the reference's peak over the last quarter second or so (negative: within).
double largestExcess (const std::vector<float>& a, const std::vector<float>& reference)
{
    const size_t reach = (size_t)(0.25 * rate);
    std::vector<double> peaks (reference.size() / reach + 1, 0.0); // per quarter second
    for (size_t i = 0; i < reference.size(); ++i)
        peaks[i / reach] = std::max (peaks[i / reach], (double)std::abs (reference[i]));

    double excess = -outputFloor;
    for (size_t i = 0; i < std::min (a.size(), reference.size()); ++i)
    {
        const size_t q = i / reach;
        const double nearby = std::max (peaks[q], q > 0 ? peaks[q - 1] : 0.0); // the sound so far
        excess = std::max (excess, (double)std::abs (a[i] - reference[i]) - outputFloor - roundingShare * nearby);
    }
    return excess;
}

void expectSoundAfterEachSilence (const std::vector<float>& out)
{
    for (const double at : {9.0, 22.0})
        EXPECT_GT (rms (out, (size_t)(at * rate), (size_t)((at + 0.4) * rate)), 1e-4) << "at " << at << " s";
}

// Sounds with long tails and modulation: the factory's first program, every two-effect route
// at high feedback and a large room, and a loud sound at a high trim.
std::vector<Patch> patches()
{
    std::vector<Patch> list;
    list.push_back ({"factory program 0", [] (ProcessorRig& rig) { rig.processor.setCurrentProgram (0); }});
    for (const float route : {5.5f, 6.5f, 7.5f, 8.5f, 9.5f})
        list.push_back ({"route", [route] (ProcessorRig& rig)
                         {
                             rig.plainVoice (1);
                             for (const char* on : {"Chorus On", "Flanger On", "Echo On", "Reverb On"})
                                 rig.set (on, 10.0f);
                             rig.set ("FX Route", route);
                             rig.set ("Chorus Intensity", 9.0f);
                             rig.set ("Chorus Mix", 10.0f);
                             rig.set ("Flanger Intensity", 9.5f);
                             rig.set ("Flanger Mix", 10.0f);
                             rig.set ("Echo Time", 0.3f);
                             rig.set ("Echo Repeat", 6.0f);
                             rig.set ("Echo Mix", 6.0f);
                             rig.set ("Reverb Size", 8.0f);
                             rig.set ("Reverb Mix", 6.0f);
                             rig.set ("Volume", 6.0f);
                             rig.set ("Env 1 Release", 5.0f);
                         }});
    list.push_back ({"loud, trim 8", [] (ProcessorRig& rig)
                     {
                         rig.plainVoice (5);
                         rig.set ("Reverb On", 10.0f);
                         rig.set ("Reverb Size", 5.0f);
                         rig.set ("Reverb Mix", 5.0f);
                         rig.set ("FX Route", 4.5f);
                         rig.set ("Volume", 10.0f);
                         Vorn::Bank bank;
                         bank.patches.emplace_back();
                         rig.processor.capturePatch (bank.patches[0]);
                         bank.patches[0].trim = 8.0f;
                         rig.processor.installBank (bank);
                     }});
    return list;
}

} // namespace

TEST (ProcessorSilence, ShortcutsChangeThePhraseByLessThanTheFloor)
{
    for (const auto& patch : patches())
    {
        SCOPED_TRACE (patch.name);
        ProcessorRig fast (rate), full (rate);
        patch.set (fast);
        patch.set (full);
        full.processor.setSilenceShortcuts (false);

        const auto withShortcuts = play (fast, {512});
        const auto without = play (full, {512});
        expectSoundAfterEachSilence (without);
        EXPECT_LE (largestExcess (withShortcuts, without), 0.0);
    }
}

// Hosts cut the phrase into blocks as they like (here in whole slices, so that the notes start
// at the same samples): where the shortcuts start depends on it, what they change stays within
// the floor.
TEST (ProcessorSilence, BlockSizesChangeThePhraseByLessThanTheFloor)
{
    const auto patch = patches()[3]; // chorus then reverb
    ProcessorRig large (rate, 1024), small (rate, 1024), reference (rate, 1024);
    patch.set (large);
    patch.set (small);
    patch.set (reference);
    reference.processor.setSilenceShortcuts (false);

    const auto expected = play (reference, {512});
    EXPECT_LE (largestExcess (play (large, {1024, 992, 512}), expected), 0.0);
    EXPECT_LE (largestExcess (play (small, {32, 64, 96, 128}), expected), 0.0);
}

// Without effects, once the blocker's memory has run out the shortcuts skip only what nobody
// hears: every LFO, moving pitch, level and shape at LFO and HFO rates, takes up after the
// silences exactly where it would have been, and the sound after each silence is the same bit
// for bit.
TEST (ProcessorSilence, LfosTakeUpAfterSilenceBitForBit)
{
    const auto configure = [] (ProcessorRig& rig)
    {
        rig.plainVoice (1);
        const struct
        {
            const char* lfo;
            float destination, wave, rate, range, amount;
        } lfos[] = {{"LFO 1", 3.0f, 0.0f, -1.3f, 0.0f, 0.18f},  // osc 1 pitch, sine
                    {"LFO 2", 13.0f, 2.0f, -2.7f, 0.0f, 0.18f}, // osc 1 level, saw
                    {"LFO 3", 8.0f, 5.0f, -7.5f, 10.0f, 0.1f}}; // osc 1 shape, triangle at HFO rate
        for (const auto& l : lfos)
        {
            const juce::String name (l.lfo);
            rig.set ((name + " Destination").toRawUTF8(), l.destination);
            rig.set ((name + " Wave").toRawUTF8(), l.wave);
            rig.set ((name + " Rate").toRawUTF8(), l.rate);
            rig.set ((name + " Rate Range").toRawUTF8(), l.range);
            rig.set ((name + " Amount").toRawUTF8(), l.amount);
            rig.set ((name + " Amount Range").toRawUTF8(), 10.0f);
            rig.set ((name + " Delay").toRawUTF8(), 0.0f);
        }
    };

    ProcessorRig fast (rate), full (rate);
    configure (fast);
    configure (full);
    full.processor.setSilenceShortcuts (false);
    const auto withShortcuts = play (fast, {512, 100, 1024});
    const auto without = play (full, {512, 100, 1024});
    expectSoundAfterEachSilence (without);

    EXPECT_LE (largestDifference (withShortcuts, without), outputFloor);
    for (const double at : {9.0, 22.0})
        for (size_t i = (size_t)(at * rate); i < (size_t)((at + 0.5) * rate); ++i)
            ASSERT_EQ (withShortcuts[i], without[i]) << "sample " << i;
}
