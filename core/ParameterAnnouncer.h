#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Vorn
{

// Tells a processor's listeners (the host through the plug-in wrapper, the panel's controls) about
// parameter values that a program switch wrote without telling them.
//
// It tells them from the message thread's queue, never from within the switch, and with the values
// as they are at that moment. A host may select a program and then at once restore a project's
// state (one DAW reopens projects in this order), and it passes the plug-in's edits on to the
// processor with its next block; the VST3 wrapper, for its part, handles a notification made off
// the message thread by queuing the value for the next block. Either way the older program's
// values would be played over the restored ones. Told later, they cannot outlive the restore: a
// host that restores on the message thread does so before the queue is served, and a restore marks
// every value as heard, since the host takes the restored values from the processor.
//
// Only values that differ from what the listeners last heard are told; every notification the
// processor sends counts as heard.
//
// Telling is not only telling. The VST3 wrapper answers a value it hears on the message thread by
// writing that value into the parameter if the parameter holds another one, and a host (on Linux,
// where the wrapper runs its own message thread) may write the parameter from its thread between
// the moment the value is read here and that answer. Such a newer write would be lost under the
// older value. So every write made by anyone else is recorded with its value as it is reported
// (`noteQuietWrite` for writes that tell nobody), an answer written back is recognised by the
// second notification it makes on this thread, and whichever side comes second, the teller or the
// writer's report, puts the newer value back and has it told.
class ParameterAnnouncer : private juce::AudioProcessorListener
{
public:
    explicit ParameterAnnouncer (juce::AudioProcessor& processorToAnnounce);
    ~ParameterAnnouncer() override;

    // Takes every parameter's current value as known to the listeners.
    void markAllHeard() noexcept;

    // Announces the unheard values as soon as the message thread gets to it, from any thread,
    // that one included; the values are read then, and several requests before then make one
    // announcement.
    void announce();

    // Records a write to parameter `index` that told no listener; called after the write.
    void noteQuietWrite (int index);

    // Waits, at most a moment, while an announcement runs on another thread, so that what the
    // caller reads next (a state to save) or writes (a state to restore) does not cross it. A host
    // may wait on its own thread inside a callback that the announcement makes, so the wait is
    // bounded rather than endless.
    void waitForAnnouncement() const noexcept;

    // The audio thread marks itself on each block: a write reported there may not post a message.
    void markAudioThread() noexcept;

private:
    void announceNow();
    void tell (int index);
    void noteWrite (int index, float value);
    void putBack (int index, float value);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Lets a posted announcement find out whether its announcer still exists, and keeps the
    // announcer from going away while one runs.
    struct Link
    {
        std::mutex lock;
        ParameterAnnouncer* owner = nullptr;
    };

    juce::AudioProcessor& processor;
    std::array<std::atomic<float>, numParams> heard{};

    // The last value each parameter was given by anyone but the announcer, and how many such
    // writes were reported.
    std::array<std::atomic<float>, numParams> latest{};
    std::array<std::atomic<unsigned>, numParams> writes{};

    // Set when the announcer wrote an older value over a newer one whose writer has not yet been
    // seen to report; that writer puts its value back.
    std::array<std::atomic<bool>, numParams> overwritten{};

    // Values to tell again even where they equal what was heard last.
    std::array<std::atomic<bool>, numParams> retell{};

    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::atomic<bool> posted{false};

    // The thread running an announcement (none when idle), the parameter it is telling, and how
    // many notifications of that parameter it has made or caused since.
    std::atomic<std::thread::id> announcingThread{};
    int tellingIndex = -1;
    int tellingNotifications = 0;

    std::atomic<std::thread::id> audioThread{};

    JUCE_DECLARE_NON_COPYABLE (ParameterAnnouncer)
};

} // namespace Vorn
