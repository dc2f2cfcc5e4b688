// A wait group for coroutines: counts a sweep's running probes; the sweep waits for zero.
#pragma once

#include "discovery/event.h"

#include <cassert>

namespace discovery {

// Used on the engine's thread only. Once the count has come back to zero after the wait
// began, the group is spent: a sweep waits once, after it has added every probe.
class WaitGroup {
public:
    explicit WaitGroup(const asio::any_io_executor& executor) : zero(executor) {}

    void add(int n) { count += n; }

    void done() {
        assert(count > 0);
        if (--count == 0 && waiting) {
            zero.set();
        }
    }

    int running() const { return count; }

    asio::awaitable<void> wait() {
        waiting = true;
        if (count > 0) {
            co_await zero.wait();
        }
    }

private:
    Event zero;
    int count = 0;
    bool waiting = false;
};

} // namespace discovery
