#include "ParameterAnnouncer.h"

#include <chrono>

namespace Vorn
{

namespace
{

// How many times one announcement puts back a value it overwrote before it leaves the rest to the
// value's writer: only writers that keep writing during the announcement get that far.
constexpr int maxPutBacks = 4;

// The longest a state is held back for an announcement running on another thread.
constexpr auto longestWait = std::chrono::milliseconds (250);

} // namespace

ParameterAnnouncer::ParameterAnnouncer (juce::AudioProcessor& processorToAnnounce) : processor (processorToAnnounce)
{
    link->owner = this;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < numParams && i < parameters.size(); ++i)
        latest[(size_t)i].store (parameters[i]->getValue());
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

void ParameterAnnouncer::noteQuietWrite (int index)
{
    const auto& parameters = processor.getParameters();
    if (index >= 0 && index < numParams && index < parameters.size())
        noteWrite (index, parameters[index]->getValue());
}

void ParameterAnnouncer::waitForAnnouncement() const noexcept
{
    const auto here = std::this_thread::get_id();
    const auto until = std::chrono::steady_clock::now() + longestWait;
    for (auto thread = announcingThread.load(); thread != std::thread::id() && thread != here;
         thread = announcingThread.load())
    {
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::yield();
    }
}

void ParameterAnnouncer::markAudioThread() noexcept
{
    audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
}

void ParameterAnnouncer::announceNow()
{
    posted = false;
    announcingThread = std::this_thread::get_id();

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < numParams && i < parameters.size(); ++i)
        tell (i);

    announcingThread = std::thread::id();
}

// Each notification reaches audioProcessorParameterChanged below, which marks it heard and counts
// it while this parameter is being told.
void ParameterAnnouncer::tell (int index)
{
    auto& parameter = *processor.getParameters()[index];
    const auto k = (size_t)index;
    bool mustTell = retell[k].exchange (false);

    for (int attempt = 0; attempt <= maxPutBacks; ++attempt)
    {
        const unsigned writesBefore = writes[k].load();
        const float value = parameter.getValue();
        if (!mustTell && value == heard[k].load())
            return;

        tellingIndex = index;
        tellingNotifications = 0;
        parameter.sendValueChangedMessageToListeners (value);
        tellingIndex = -1;

        // Only a listener that wrote `value` back makes a second notification, and it writes only
        // where the parameter no longer held `value`: a newer write came in and was overwritten.
        if (tellingNotifications < 2)
            return;

        overwritten[k].store (true);
        if (writes[k].load() == writesBefore)
            return; // its writer has not reported yet; it puts its value back when it does
        if (!overwritten[k].exchange (false))
            return; // its writer saw the mark and puts its value back itself

        parameter.setValue (latest[k].load());
        mustTell = true;
    }
}

void ParameterAnnouncer::noteWrite (int index, float value)
{
    const auto k = (size_t)index;
    latest[k].store (value);
    writes[k].fetch_add (1);
    if (overwritten[k].exchange (false))
        putBack (index, value);
}

// Puts back a value that an announcement overwrote and has it told. On the audio thread nothing is
// posted; the next announcement tells it.
void ParameterAnnouncer::putBack (int index, float value)
{
    processor.getParameters()[index]->setValue (value);
    retell[(size_t)index].store (true);
    if (audioThread.load (std::memory_order_relaxed) != std::this_thread::get_id())
        announce();
}

// Any thread, the audio thread included (host automation): atomic stores only, but for putting back
// an overwritten value.
void ParameterAnnouncer::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (index < 0 || index >= numParams)
        return;

    heard[(size_t)index].store (newValue);
    if (announcingThread.load() == std::this_thread::get_id() && index == tellingIndex)
    {
        ++tellingNotifications;
        return;
    }
    noteWrite (index, newValue);
}

} // namespace Vorn
