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

    void done() {
        std::lock_guard lock(mutex);
        if (--count == 0) {
            zero.notify_all();
        }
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
