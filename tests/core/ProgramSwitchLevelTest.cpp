#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// A program switch or a state restore writes the trim and the parameters one by one. The audio
// thread must never play one program's sound at another's trim: the shipped trims run from 0.288
// to 21.193, so the quietest program at the loudest trim would come out about 37 dB too loud.
//
// The fixture's two programs sound the same at their own trims: the factory's quietest program,
// and the same values stored with the factory's loudest trim and a volume lowered by the ratio of
// the trims. A correct switch between them leaves the level where it was, so any block that plays
// one program's values at the other's trim stands out, and held notes carry nothing across a switch
// that could change the level by itself. The pad's attack is made instant so that its level is
// steady from the start.

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 64;

const Vorn::Patch& factoryByTrim (bool loudest)
{
    const auto& patches = Vorn::factoryBanks().front().patches;
    const auto less = [] (const Vorn::Patch& a, const Vorn::Patch& b) { return a.trim < b.trim; };
    return loudest ? *std::max_element (patches.begin(), patches.end(), less)
                   : *std::min_element (patches.begin(), patches.end(), less);
}

constexpr int quiet = 0;
constexpr int loud = 1;

int envelope3Release()
{
    return Vorn::ids().env (2, Vorn::EnvRole::release);
}

Vorn::Bank samePadAtBothTrims()
{
    auto pad = factoryByTrim (false);
    pad.values[(size_t)Vorn::ids().env (0, Vorn::EnvRole::attack)] = 0.0f;

    auto louder = pad;
    louder.trim = factoryByTrim (true).trim;
    louder.values[(size_t)Vorn::ids()[Vorn::Role::volume]] *= pad.trim / louder.trim;

    // Envelope 3 has no amount in this patch, so its release is inaudible: the programs differ in
    // it only so that a listener sees a change early in the table, before the volume.
    louder.values[(size_t)envelope3Release()] += 1.0f;

    Vorn::Bank bank;
    bank.name = "One pad at two trims";
    bank.patches = {pad, louder};
    return bank;
}

// A processor on that bank that holds a chord and keeps the peak of everything it plays.
struct Player
{
    explicit Player (int program)
    {
        processor.installBank (samePadAtBothTrims());
        processor.setCurrentProgram (program);
        processor.prepareToPlay (rate, blockSize);
        for (int note : {48, 55, 60, 64})
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    }

    void play (int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
        {
            processor.processBlock (buffer, midi);
            const auto range = buffer.findMinMax (0, 0, blockSize);
            peak = std::max ({peak, -range.getStart(), range.getEnd()});
        }
    }

    VornProcessor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    float peak = 0.0f;
};

constexpr int warmUpBlocks = (int)(0.5 * rate) / blockSize;

// The higher of the two programs' peaks over `blocks` blocks after the warm-up, each played alone.
float peakOfEitherAlone (int blocks)
{
    float peak = 0.0f;
    for (int program : {quiet, loud})
    {
        Player alone (program);
        alone.play (warmUpBlocks);
        alone.peak = 0.0f;
        alone.play (blocks);
        peak = std::max (peak, alone.peak);
    }
    return peak;
}

juce::MemoryBlock stateOf (int program)
{
    Player p (program);
    return StateTest::save (p.processor);
}

// Renders one block from inside a switch or restore, when the parameter it listens to changes.
struct RenderInsideChange : juce::AudioProcessorValueTreeState::Listener
{
    explicit RenderInsideChange (Player& p) : player (p) {}

    void parameterChanged (const juce::String&, float) override
    {
        player.peak = 0.0f;
        player.play();
        insidePeak = player.peak;
        ++renders;
    }

    Player& player;
    float insidePeak = 0.0f;
    int renders = 0;
};

constexpr float margin = 1.12f; // 1 dB

} // namespace

TEST (ProgramSwitchLevel, ShippedTrimsSpanMoreThan30Decibels)
{
    EXPECT_GT (20.0 * std::log10 (factoryByTrim (true).trim / factoryByTrim (false).trim), 30.0);
}

TEST (ProgramSwitchLevel, TheTwoProgramsPlayAtTheSameLevelAlone)
{
    float peaks[2] = {};
    for (int program : {quiet, loud})
    {
        Player alone (program);
        alone.play (warmUpBlocks);
        peaks[program] = alone.peak;
    }
    EXPECT_GT (peaks[quiet], 0.01f);
    EXPECT_LT (peaks[quiet], 0.5f) << "far from the saturation";
    EXPECT_NEAR (peaks[loud] / peaks[quiet], 1.0f, 0.05f);
}

// A block rendered while the change is half done (the trim and envelope 3's release are written,
// the volume not yet) plays the previous block's values and trim: one program at its own trim.
TEST (ProgramSwitchLevel, ABlockInsideASwitchOrRestorePlaysOneProgramAtItsOwnTrim)
{
    const float ceiling = peakOfEitherAlone (8);
    const int volumeRow = Vorn::ids()[Vorn::Role::volume];
    ASSERT_LT (envelope3Release(), volumeRow) << "a switch writes the table in order";
    ASSERT_LT (juce::String (Vorn::paramDefs[envelope3Release()].id), juce::String (Vorn::paramDefs[volumeRow].id))
        << "a restore writes the saved state's order, which is by id";
    const auto& earlyId = Vorn::paramDefs[envelope3Release()].id;

    const struct
    {
        const char* what;
        int from;
        int to;
        bool restore;
    } cases[] = {{"select the loud trim", quiet, loud, false},
                 {"select the quiet trim", loud, quiet, false},
                 {"restore the loud trim", quiet, loud, true},
                 {"restore the quiet trim", loud, quiet, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = stateOf (c.to);
        Player player (c.from);
        player.play (warmUpBlocks);

        RenderInsideChange inside (player);
        player.processor.parameters.addParameterListener (earlyId, &inside);
        if (c.restore)
            StateTest::restore (player.processor, state);
        else
            player.processor.setCurrentProgram (c.to);
        player.processor.parameters.removeParameterListener (earlyId, &inside);

        ASSERT_EQ (inside.renders, 1);
        EXPECT_LE (inside.insidePeak, ceiling * margin);
        EXPECT_GE (inside.insidePeak, ceiling / margin / margin) << "not the other way round either";
    }
}

// The audio thread plays on while another thread switches and restores between the two programs.
// Run under ThreadSanitizer in CI.
TEST (ProgramSwitchLevel, SwitchesDuringPlaybackAreNoLouderThanEitherProgram)
{
    const juce::MemoryBlock states[] = {stateOf (quiet), stateOf (loud)};

    Player player (quiet);
    player.play (warmUpBlocks);
    player.peak = 0.0f;

    std::atomic<bool> done{false};
    std::thread host (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                const int program = i % 2 == 0 ? loud : quiet;
                if (i % 4 < 2)
                    player.processor.setCurrentProgram (program);
                else
                    StateTest::restore (player.processor, states[program]);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            done = true;
        });

    int blocks = 0;
    while (!done)
    {
        player.play();
        ++blocks;
    }
    host.join();

    EXPECT_GT (blocks, 0);
    EXPECT_LE (player.peak, peakOfEitherAlone (blocks) * margin);
}
