#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (defined in the events module on Linux): runs one
// pending message, or returns false at once when there is none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessageLoop
{

// Runs the message loop on this (the message) thread for `milliseconds`, timers included.
inline void runFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// Runs the messages pending now, among them a posted announcement of parameter values.
inline void runPendingMessages()
{
    runFor (20);
}

} // namespace MessageLoop
