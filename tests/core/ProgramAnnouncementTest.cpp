#include "MessageLoop.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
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

namespace
{

// Answers what it hears on the message thread as the VST3 wrapper does: where the parameter no
// longer holds the value told, it writes that value into it (telling everyone again). Before it
// answers the first telling of `row`, it starts `interfere` on another thread and waits until that
// has written the parameter: a host writing from its own thread in the moment between the telling
// and the answer. (Its report, if it makes one there, waits for the telling to end: the processor
// tells its listeners one at a time.) `view` is the host's view: the last value it heard or set.
struct AnsweringWrapper : juce::AudioProcessorListener
{
    AnsweringWrapper (VornProcessor& p, int rowToInterfere, std::function<void (AnsweringWrapper&)> interference)
        : processor (p), row (rowToInterfere), interfere (std::move (interference))
    {
        for (int k = 0; k < Vorn::numParams; ++k)
            view[(size_t)k] = StateTest::param (p, k).getValue();
        processor.addListener (this);
    }

    ~AnsweringWrapper() override
    {
        finishInterfering();
        processor.removeListener (this);
    }

    void finishInterfering()
    {
        if (other.joinable())
            other.join();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        view[(size_t)index] = value;
        if (answering || !juce::MessageManager::existsAndIsCurrentThread())
            return;

        if (index == row && interfere)
        {
            other = std::thread (std::exchange (interfere, nullptr), std::ref (*this));
            while (!written)
                std::this_thread::yield();
        }

        auto& parameter = StateTest::param (processor, index);
        if (parameter.getValue() != value)
        {
            answering = true;
            parameter.setValueNotifyingHost (value);
            answering = false;
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    VornProcessor& processor;
    const int row;
    std::function<void (AnsweringWrapper&)> interfere;
    std::thread other;
    std::atomic<bool> written{false};
    bool answering = false;
    std::array<std::atomic<float>, Vorn::numParams> view{};
};

// A row that moves smoothly (no steps) and that differs between programs 0, 3 and 5 in turn.
int smoothRowThatDiffers (VornProcessor& p)
{
    const auto toFive = rowsThatDiffer (p, 3, 5);
    for (int k : rowsThatDiffer (p, 0, 3))
        if (Vorn::paramDefs[k].choices[0] == 0 && std::find (toFive.begin(), toFive.end(), k) != toFive.end())
            return k;
    return -1;
}

enum class Interference
{
    hostEdit,          // the host writes the value and reports it at once
    lateReport,        // the value is written at once, its report comes after the announcement
    programSwitch,     // another program is selected
};

} // namespace

// Whatever another thread writes while an announcement is being answered survives it, and every
// listener ends up with the value the parameter holds.
TEST (ProgramAnnouncement, AWriteMadeWhileTheAnnouncementIsAnsweredIsKept)
{
    for (auto kind : {Interference::hostEdit, Interference::lateReport, Interference::programSwitch})
    {
        SCOPED_TRACE ((int)kind);
        VornProcessor p;
        const int row = smoothRowThatDiffers (p);
        ASSERT_GE (row, 0);
        auto& parameter = StateTest::param (p, row);
        float written = -1.0f;

        AnsweringWrapper wrapper (p, row,
                                  [&] (AnsweringWrapper& w)
                                  {
                                      if (kind == Interference::programSwitch)
                                          p.setCurrentProgram (5);
                                      else
                                          parameter.setValue (0.37f);
                                      written = parameter.getValue();
                                      w.written = true;
                                      if (kind == Interference::hostEdit)
                                          parameter.sendValueChangedMessageToListeners (written);
                                  });

        p.setCurrentProgram (3);
        MessageLoop::runPendingMessages();
        wrapper.finishInterfering();
        if (kind == Interference::lateReport)
            std::thread ([&] { parameter.sendValueChangedMessageToListeners (written); }).join();
        MessageLoop::runPendingMessages();

        ASSERT_EQ (wrapper.interfere, nullptr) << "the announcement told the row";
        EXPECT_EQ (parameter.getValue(), written);
        for (int k = 0; k < Vorn::numParams; ++k)
        {
            if (kind == Interference::programSwitch)
                EXPECT_EQ (StateTest::value (p, k), snapped (p, k, factoryPatch (5).values[(size_t)k]))
                    << Vorn::paramDefs[k].name;
            EXPECT_EQ (wrapper.view[(size_t)k].load(), StateTest::param (p, k).getValue()) << Vorn::paramDefs[k].name;
        }
    }
}
