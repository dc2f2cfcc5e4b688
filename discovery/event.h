// A one-shot event coroutines on the engine's thread can wait for: set once, it stays set.
#pragma once

#include "discovery/asio.h"

#include <chrono>

namespace discovery {

// A timer that never expires by itself stands in for the wait: set() cancels it, which
// completes the wait at once. Used from the engine's thread only, so it needs no lock.
class Event {
public:
    explicit Event(const asio::any_io_executor& executor)
        : timer(executor, asio::steady_timer::time_point::max()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() {
        isSet = true;
        timer.cancel();
    }

    // Completes once set() has been called, at once if it already was.
    asio::awaitable<void> wait() {
        while (!isSet) {
            co_await timer.async_wait(kNoThrow);
        }
    }

private:
    asio::steady_timer timer;
    bool isSet = false;
};

} // namespace discovery
