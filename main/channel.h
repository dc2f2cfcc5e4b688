// An unbuffered channel: every send waits until a receiver has taken its value.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

template <typename T> class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Hands value to a receiver and returns true once one has taken it.
    // Returns false if the channel is (or becomes) closed before that happens.
    bool send(T value) {
        std::unique_lock lock(mutex);
        slotFree.wait(lock, [&] { return closed || !slot; });
        if (closed) {
            return false;
        }
        slot.emplace(std::move(value));
        const std::uint64_t ticket = ++offered;
        filled.notify_one();
        taken.wait(lock, [&] { return takenCount >= ticket || closed; });
        return takenCount >= ticket;
    }

    // Waits for the next value; empty once the channel is closed.
    std::optional<T> receive() {
        std::unique_lock lock(mutex);
        filled.wait(lock, [&] { return closed || slot; });
        if (!slot) {
            return std::nullopt;
        }
        std::optional<T> value = std::move(slot);
        slot.reset();
        ++takenCount;
        taken.notify_all();
        slotFree.notify_one();
        return value;
    }

    // Wakes every waiter; pending and later sends fail, receives return empty.
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
        slot.reset();
        slotFree.notify_all();
        filled.notify_all();
        taken.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable slotFree; // a sender may place its value
    std::condition_variable filled;   // a value waits for the receiver
    std::condition_variable taken;    // the receiver took a value
    std::optional<T> slot;
    std::uint64_t offered = 0;
    std::uint64_t takenCount = 0;
    bool closed = false;
};
