#include "StateTestSupport.h"

#include <atomic>
#include <thread>

// A host restoring states on a thread of its own while the panel polls program names and the
// audio thread renders: run under ThreadSanitizer in CI, where any unguarded access shows.

using namespace StateTest;

namespace
{

// States of different shapes: the factory bank, edited banks of 3 and 128 programs, an empty one.
std::vector<juce::MemoryBlock> variedStates()
{
    std::vector<juce::MemoryBlock> states;

    VornProcessor p;
    p.setCurrentProgram (12);
    states.push_back (save (p));

    p.changeProgramName (5, "Renamed, with comma");
    setValue (p, row ("Osc 1 Level"), 1.5f);
    states.push_back (save (p));

    Vorn::Bank small;
    small.name = "Small";
    for (int i = 0; i < 3; ++i)
        small.patches.push_back (Vorn::factoryBanks().front().patches[(size_t)i * 7]);
    p.installBank (small);
    p.setCurrentProgram (2);
    states.push_back (save (p));

    p.installBank (Vorn::Bank{});
    states.push_back (save (p));

    // And one that is refused.
    states.push_back (chunk ("<Vorn><x>"));
    return states;
}

} // namespace

TEST (StateStress, RestoresOverlapNamePollingAndRendering)
{
    const auto states = variedStates();

    VornProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> done{false};

    std::thread host (
        [&]
        {
            for (int i = 0; i < 120; ++i)
            {
                restore (p, states[(size_t)i % states.size()]);
                if (i % 10 == 0)
                    (void)save (p);
            }
            done = true;
        });

    std::thread panel (
        [&]
        {
            while (!done)
            {
                const auto name = p.getProgramName (p.getCurrentProgram());
                EXPECT_LE (name.length(), 32);
                (void)p.getNumPrograms();
                (void)p.getBankName();
                (void)p.getBankIndex();
            }
        });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int blocks = 0;
    bool finite = true;
    while (!done)
    {
        if (blocks++ % 8 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + blocks % 24, (juce::uint8)100), 0);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }

    host.join();
    panel.join();
    EXPECT_TRUE (finite);
    EXPECT_GT (blocks, 0);
}
