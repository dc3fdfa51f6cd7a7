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
// parameter values that were written without telling them, as a program switch writes them.
//
// It tells them on the message thread, with the values as they are at that moment. The VST3
// wrapper handles a notification on any other thread by queuing the value and reporting it to the
// host at the next audio block as the plug-in's own edit; a state restore that came in between
// (during which the wrapper passes nothing on) would then be overwritten by the older program's
// values. Values read when the announcement is made cannot outlive a restore.
//
// Only values that differ from what the listeners last heard are announced. Every notification the
// processor sends is heard; a restore marks all values heard, since the host hands the state over
// and takes the values from the processor afterwards.
class ParameterAnnouncer : private juce::AudioProcessorListener
{
public:
    explicit ParameterAnnouncer (juce::AudioProcessor& processorToAnnounce);
    ~ParameterAnnouncer() override;

    // Takes every parameter's current value as known to the listeners.
    void markAllHeard() noexcept;

    // Announces the unheard values now when called on the message thread, otherwise as soon as the
    // message thread gets to it (several requests before then make one announcement).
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
