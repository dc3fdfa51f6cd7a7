#include "MessageLoop.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// What the processor's listeners (the plug-in wrapper that tells the host, the panel's controls)
// hear of a program switch: the values that changed, once the program is whole, from the message
// thread's queue, with the values current when they are told. A state restored before the queue
// gets to the switch leaves nothing of it to tell.

namespace
{

using StateTest::snapped;

const Vorn::Patch& factoryPatch (int index)
{
    return Vorn::factoryBanks().front().patches[(size_t)index];
}

// Records every parameter notification: where it came from, its value, and whether at that moment
// every parameter already held the values of `expectedProgram` (when one is set).
struct Hearing : juce::AudioProcessorListener
{
    explicit Hearing (VornProcessor& p) : processor (p) { processor.addListener (this); }
    ~Hearing() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (deaf)
            return;
        const std::lock_guard<std::mutex> guard (lock);
        heard.push_back ({index, value, juce::MessageManager::existsAndIsCurrentThread(), programIsWhole()});
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool programIsWhole() const
    {
        if (expectedProgram < 0)
            return true;
        for (int k = 0; k < Vorn::numParams; ++k)
            if (StateTest::value (processor, k) !=
                snapped (processor, k, factoryPatch (expectedProgram).values[(size_t)k]))
                return false;
        return true;
    }

    struct Heard
    {
        int index;
        float value;
        bool onMessageThread;
        bool programWhole;
    };

    VornProcessor& processor;
    int expectedProgram = -1;
    std::atomic<bool> deaf{false}; // as the VST3 wrapper is to a state restore's notifications
    std::mutex lock;
    std::vector<Heard> heard;
};

// Rows whose value differs between two factory programs.
std::vector<int> rowsThatDiffer (VornProcessor& p, int a, int b)
{
    std::vector<int> rows;
    for (int k = 0; k < Vorn::numParams; ++k)
        if (snapped (p, k, factoryPatch (a).values[(size_t)k]) != snapped (p, k, factoryPatch (b).values[(size_t)k]))
            rows.push_back (k);
    return rows;
}

} // namespace

TEST (ProgramAnnouncement, ListenersHearEachChangedValueOnceTheProgramIsWhole)
{
    VornProcessor p;
    Hearing hearing (p);
    hearing.expectedProgram = 3;

    p.setCurrentProgram (3);
    EXPECT_TRUE (hearing.heard.empty()) << "not from within the switch";
    MessageLoop::runPendingMessages();

    const auto changed = rowsThatDiffer (p, 0, 3);
    ASSERT_FALSE (changed.empty());
    ASSERT_EQ (hearing.heard.size(), changed.size());
    for (size_t i = 0; i < changed.size(); ++i)
    {
        EXPECT_EQ (hearing.heard[i].index, changed[i]);
        EXPECT_EQ (hearing.heard[i].value, StateTest::param (p, changed[i]).getValue());
        EXPECT_TRUE (hearing.heard[i].programWhole) << Vorn::paramDefs[changed[i]].name;
        EXPECT_TRUE (hearing.heard[i].onMessageThread);
    }
}

// A listener told on another thread may only queue the value (the VST3 wrapper does, to report it
// with the next audio block, where it could outlive a restore): a switch made on a host's thread
// is told on the message thread.
TEST (ProgramAnnouncement, ASwitchOnAnotherThreadIsToldOnTheMessageThread)
{
    VornProcessor p;
    Hearing hearing (p);

    std::thread host ([&] { p.setCurrentProgram (3); });
    host.join();

    const int volume = Vorn::ids()[Vorn::Role::volume];
    EXPECT_EQ (StateTest::value (p, volume), snapped (p, volume, factoryPatch (3).values[(size_t)volume]))
        << "the values are written at once";
    EXPECT_TRUE (hearing.heard.empty()) << "and told on the message thread";

    MessageLoop::runPendingMessages();
    EXPECT_EQ (hearing.heard.size(), rowsThatDiffer (p, 0, 3).size());
    for (const auto& h : hearing.heard)
        EXPECT_TRUE (h.onMessageThread);
}

// A host that selects a program and then restores a saved state (the order in which one DAW
// reopens a project) must end with the restored values: nothing of the program may reach the host
// after the restore, whichever thread the host uses. The VST3 wrapper passes none of a restore's own
// notifications on (the listener here is deaf to them likewise); the host takes the restored values
// from the processor.
TEST (ProgramAnnouncement, NothingOfASwitchIsToldAfterARestoreThatFollowsIt)
{
    const int cutoff = Vorn::ids().filter (0, Vorn::FilterRole::cutoff);
    juce::MemoryBlock saved;
    {
        VornProcessor edited;
        edited.setCurrentProgram (2);
        StateTest::setValue (edited, cutoff, 6.2f);
        saved = StateTest::save (edited);
    }

    for (bool onHostThread : {false, true})
    {
        SCOPED_TRACE (onHostThread ? "on a host thread" : "on the message thread");
        VornProcessor p;
        Hearing hearing (p);

        const auto selectThenRestore = [&]
        {
            p.setCurrentProgram (2);
            hearing.deaf = true;
            StateTest::restore (p, saved);
            hearing.deaf = false;
        };
        if (onHostThread)
            std::thread (selectThenRestore).join();
        else
            selectThenRestore();
        MessageLoop::runPendingMessages();

        EXPECT_FLOAT_EQ (StateTest::value (p, cutoff), 6.2f);
        EXPECT_EQ (StateTest::save (p), saved);
        EXPECT_TRUE (hearing.heard.empty());
    }
}

// What the host set itself counts as heard: a program that moves a value back to what the
// listeners heard before the host's edit still tells it.
TEST (ProgramAnnouncement, ValuesTheHostSetCountAsHeard)
{
    VornProcessor p;
    const int volume = Vorn::ids()[Vorn::Role::volume];
    p.setCurrentProgram (3);
    MessageLoop::runPendingMessages();
    const float programValue = StateTest::value (p, volume);
    StateTest::setValue (p, volume, programValue + 1.0f);

    Hearing hearing (p);
    p.setCurrentProgram (3);
    MessageLoop::runPendingMessages();

    bool toldVolume = false;
    for (const auto& h : hearing.heard)
        toldVolume = toldVolume || h.index == volume;
    EXPECT_TRUE (toldVolume);
    EXPECT_FLOAT_EQ (StateTest::value (p, volume), programValue);
}
