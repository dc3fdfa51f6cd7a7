#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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

private:
    void announceNow();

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
    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::atomic<bool> posted{false};

    JUCE_DECLARE_NON_COPYABLE (ParameterAnnouncer)
};

} // namespace Vorn
