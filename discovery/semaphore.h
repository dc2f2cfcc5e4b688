// A counting semaphore for a sweep's slots, whose try never waits.
#pragma once

#include <atomic>

// Slots taken with tryAcquire and given back with release. std::counting_semaphore's
// try_acquire may spin and yield the processor several times before it fails (libstdc++
// yields four times), which a sweep pays at every probe's end, the moment its slots are
// all taken; under a lock, and beside busy programs, each yield can cost a time slice.
class CountingSemaphore {
public:
    explicit CountingSemaphore(int slots) : free(slots) {}
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Takes a slot if one is free; otherwise fails at once.
    bool tryAcquire() noexcept {
        int now = free.load(std::memory_order_relaxed);
        while (now > 0) {
            if (free.compare_exchange_weak(now, now - 1, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    void release() noexcept { free.fetch_add(1, std::memory_order_release); }

private:
    std::atomic<int> free;
};
