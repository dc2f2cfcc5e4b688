// A wait group: counts running tasks and lets one task wait until the count is zero.
#pragma once

#include <condition_variable>
#include <mutex>

class WaitGroup {
public:
    void add(int n) {
        std::lock_guard lock(mutex);
        count += n;
    }

    // Returns true for the call that brought the count to zero.
    bool done() {
        std::lock_guard lock(mutex);
        if (--count != 0) {
            return false;
        }
        zero.notify_all();
        return true;
    }

    void wait() {
        std::unique_lock lock(mutex);
        zero.wait(lock, [&] { return count == 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable zero;
    int count = 0;
};
