#include "MessageLoop.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A program switch or a state restore is final once it returns: its values are told to the
// listeners (the plug-in wrapper that tells the host, the panel's controls) before it returns, on
// the thread that made it, and nothing of an earlier switch reaches a listener afterwards, nor
// anything a host would write back over it.

namespace
{

using StateTest::snapped;

const Vorn::Patch& factoryPatch (int index)
{
    return Vorn::factoryBanks().front().patches[(size_t)index];
}

bool holdsProgram (VornProcessor& p, int program)
{
    for (int k = 0; k < Vorn::numParams; ++k)
        if (StateTest::value (p, k) != snapped (p, k, factoryPatch (program).values[(size_t)k]))
            return false;
    return true;
}

// Records every notification: its row, value and thread, and whether the processor held the
// whole of `expectedProgram` at that moment.
struct Hearing : juce::AudioProcessorListener
{
    explicit Hearing (VornProcessor& p) : processor (p) { processor.addListener (this); }
    ~Hearing() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        heard.push_back ({index, value, std::this_thread::get_id(),
                          expectedProgram < 0 || holdsProgram (processor, expectedProgram)});
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Heard
    {
        int index;
        float value;
        std::thread::id thread;
        bool programWhole;
    };

    VornProcessor& processor;
    int expectedProgram = -1;
    std::mutex lock;
    std::vector<Heard> heard;
};

// A saved project: program 2 with Filter 1 Cutoff turned to 6.2.
juce::MemoryBlock projectWithAnEdit()
{
    VornProcessor edited;
    edited.setCurrentProgram (2);
    StateTest::setValue (edited, StateTest::row ("Filter 1 Cutoff"), 6.2f);
    return StateTest::save (edited);
}

} // namespace

TEST (ProgramFinality, ASwitchTellsEveryValueBeforeItReturnsOnItsOwnThreadOnceTheProgramIsWhole)
{
    for (bool onHostThread : {false, true})
    {
        SCOPED_TRACE (onHostThread ? "on a host thread" : "on the message thread");
        VornProcessor p;
        Hearing hearing (p);
        hearing.expectedProgram = 3;

        std::thread::id switching;
        const auto select = [&]
        {
            switching = std::this_thread::get_id();
            p.setCurrentProgram (3);
        };
        if (onHostThread)
            std::thread (select).join();
        else
            select();

        ASSERT_EQ (hearing.heard.size(), (size_t)Vorn::numParams) << "every value, before the switch returns";
        for (int k = 0; k < Vorn::numParams; ++k)
        {
            const auto& h = hearing.heard[(size_t)k];
            EXPECT_EQ (h.index, k);
            EXPECT_EQ (h.value, StateTest::param (p, k).getValue());
            EXPECT_TRUE (h.programWhole) << Vorn::paramDefs[k].name;
            EXPECT_EQ (h.thread, switching);
        }

        MessageLoop::runPendingMessages();
        EXPECT_EQ (hearing.heard.size(), (size_t)Vorn::numParams) << "nothing more afterwards";
    }
}

namespace
{

// A host as DAWs are built: what the plug-in tells it, it keeps, and writes into the parameter
// again later (later tellings of a row replace earlier ones): a DAW with its next block, as an
// automation value; a host of the framework's own, told on a thread not its own, at the start of
// its next state call. Where the plug-in tells on a thread other than the message thread, the VST3
// wrapper keeps the value instead and reports it with the next block, after the processor's own
// work: either way the value comes back later.
struct EchoingHost : juce::AudioProcessorListener
{
    explicit EchoingHost (VornProcessor& p) : processor (p) { processor.addListener (this); }
    ~EchoingHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (writingBack || restoring)
            return;
        const std::lock_guard<std::mutex> guard (lock);
        pending[index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // One block: the processor's own work, then what was told comes back as the host's writes.
    void playBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        writeBack();
    }

    // The host writes back what it was told since it last did (a host of the framework's own does
    // so at the start of its next state call, and from a timer).
    void writeBack()
    {
        std::map<int, float> values;
        {
            const std::lock_guard<std::mutex> guard (lock);
            values.swap (pending);
        }
        writingBack = true;
        for (const auto& [index, value] : values)
            processor.getParameters()[index]->setValueNotifyingHost (value);
        writingBack = false;
    }

    // A restore through the VST3 wrapper, which passes none of its notifications on: the host takes
    // the restored values from the plug-in afterwards.
    void restore (const juce::MemoryBlock& state)
    {
        restoring = true;
        StateTest::restore (processor, state);
        restoring = false;
    }

    VornProcessor& processor;
    std::mutex lock;
    std::map<int, float> pending;
    bool writingBack = false;
    std::atomic<bool> restoring{false};
};

// A processor as the VST3 wrapper makes it.
std::unique_ptr<VornProcessor> vst3Processor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto p = std::make_unique<VornProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (48000.0, 64);
    return p;
}

} // namespace

// A host selects a program on its thread (a host of the framework's own does, when a test of it
// sets the program-change parameter) and then restores a state. Whatever the plug-in tells it in
// between, on the plug-in's message thread, it writes back at its next state call, after the
// restore: nothing of the program may be told after the switch returned.
TEST (ProgramFinality, ARestoreAfterASwitchStaysThoughTheHostEchoesWhatItWasToldInBetween)
{
    const auto project = projectWithAnEdit();
    auto p = vst3Processor();
    EchoingHost host (*p);
    const auto onHostThread = [] (auto&& action) { std::thread (action).join(); };

    onHostThread ([&] { p->setCurrentProgram (2); });
    MessageLoop::runPendingMessages();
    onHostThread ([&] { host.restore (project); });
    onHostThread ([&] { host.writeBack(); });

    EXPECT_FLOAT_EQ (StateTest::value (*p, StateTest::row ("Filter 1 Cutoff")), 6.2f);
    EXPECT_EQ (StateTest::save (*p), project);
}

// Two switches in quick succession, the host's echo of the first arriving after the second: the
// second program stays, whole.
TEST (ProgramFinality, TwoSwitchesLeaveTheSecondProgramThoughTheHostEchoesTheFirst)
{
    auto p = vst3Processor();
    EchoingHost host (*p);

    std::thread ([&] { p->setCurrentProgram (22); }).join();
    MessageLoop::runPendingMessages(); // whatever the plug-in tells late, the host hears now
    std::thread ([&] { p->setCurrentProgram (23); }).join();
    host.playBlock();
    MessageLoop::runPendingMessages();
    host.playBlock();

    EXPECT_EQ (p->getCurrentProgram(), 23);
    EXPECT_TRUE (holdsProgram (*p, 23));
}

// The DAW's reopening order with a block after it: the program the host selected, then the
// restored project. The wrapper heard the program's values (on the host's thread) and would report
// them with the next block, after the restore.
TEST (ProgramFinality, ARestoreAfterASwitchStaysThroughTheNextBlocks)
{
    const auto project = projectWithAnEdit();
    auto p = vst3Processor();
    EchoingHost host (*p);

    std::thread (
        [&]
        {
            p->setCurrentProgram (2);
            host.restore (project);
        })
        .join();
    MessageLoop::runPendingMessages();
    host.playBlock();
    host.playBlock();

    EXPECT_FLOAT_EQ (StateTest::value (*p, StateTest::row ("Filter 1 Cutoff")), 6.2f);
    EXPECT_EQ (StateTest::save (*p), project);
}

// Where the VST3 wrapper would only keep the values for its next block (a switch on a host's
// thread), the switch tells nothing and the next block tells every value as it is then.
TEST (ProgramFinality, AVst3SwitchOffTheMessageThreadIsToldByTheNextBlock)
{
    auto p = vst3Processor();
    Hearing hearing (*p);

    std::thread ([&] { p->setCurrentProgram (3); }).join();
    EXPECT_TRUE (hearing.heard.empty());
    const int volume = StateTest::row ("Volume");
    StateTest::param (*p, volume).setValue (0.25f); // an edit that tells nobody, after the switch

    std::thread::id audioThread;
    std::thread (
        [&]
        {
            audioThread = std::this_thread::get_id();
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
        })
        .join();

    ASSERT_EQ (hearing.heard.size(), (size_t)Vorn::numParams);
    for (const auto& h : hearing.heard)
    {
        EXPECT_EQ (h.thread, audioThread);
        EXPECT_EQ (h.value, p->getParameters()[h.index]->getValue()) << Vorn::paramDefs[h.index].name;
    }
    EXPECT_EQ (hearing.heard[(size_t)volume].value, 0.25f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_EQ (hearing.heard.size(), (size_t)Vorn::numParams) << "once";
}
