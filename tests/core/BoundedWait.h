#pragma once

// Runs work that must not block (reading a named pipe, parsing a hostile state) so that a
// regression fails the test instead of hanging it.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace BoundedWait
{

// Runs `work` on a thread of its own and waits at most `limit` for it. True when it finished in
// time. Otherwise `unblock` (when given) is called to free it, such as by opening the other end of
// a pipe, and the result is false; if it still does not finish within ten seconds, the process
// ends with a failure rather than hang.
inline bool finishesWithin (std::chrono::milliseconds limit, const std::function<void()>& work,
                            const std::function<void()>& unblock = {})
{
    const auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread worker (
        [&work, done]
        {
            work();
            done->store (true);
        });

    const auto waitUntil = [&done] (std::chrono::steady_clock::time_point deadline)
    {
        while (!done->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return done->load();
    };

    if (waitUntil (std::chrono::steady_clock::now() + limit))
    {
        worker.join();
        return true;
    }

    if (unblock)
        unblock();

    if (waitUntil (std::chrono::steady_clock::now() + std::chrono::seconds (10)))
    {
        worker.join();
        return false;
    }

    std::fprintf (stderr, "work still blocked well past its time limit; ending the test program\n");
    std::fflush (stderr);
    std::_Exit (1);
}

} // namespace BoundedWait
