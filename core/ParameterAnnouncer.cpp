#include "ParameterAnnouncer.h"

namespace Vorn
{

ParameterAnnouncer::ParameterAnnouncer (juce::AudioProcessor& processorToAnnounce) : processor (processorToAnnounce)
{
    link->owner = this;
    markAllHeard();
    processor.addListener (this);
}

ParameterAnnouncer::~ParameterAnnouncer()
{
    processor.removeListener (this);

    // Waits for an announcement that is running on the message thread right now.
    const std::lock_guard<std::mutex> guard (link->lock);
    link->owner = nullptr;
}

void ParameterAnnouncer::markAllHeard() noexcept
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < numParams && i < parameters.size(); ++i)
        heard[(size_t)i].store (parameters[i]->getValue());
}

void ParameterAnnouncer::announce()
{
    if (posted.exchange (true))
        return;

    const auto posting = juce::MessageManager::callAsync (
        [weakLink = std::weak_ptr<Link> (link)]
        {
            if (const auto strongLink = weakLink.lock())
            {
                const std::lock_guard<std::mutex> guard (strongLink->lock);
                if (strongLink->owner != nullptr)
                    strongLink->owner->announceNow();
            }
        });

    if (!posting)
        posted = false;
}

void ParameterAnnouncer::announceNow()
{
    posted = false;

    // Each notification reaches audioProcessorParameterChanged below, which marks it heard.
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < numParams && i < parameters.size(); ++i)
        if (const float value = parameters[i]->getValue(); value != heard[(size_t)i].load())
            parameters[i]->sendValueChangedMessageToListeners (value);
}

// Any thread, the audio thread included (host automation): one atomic store.
void ParameterAnnouncer::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (index >= 0 && index < numParams)
        heard[(size_t)index].store (newValue);
}

} // namespace Vorn
