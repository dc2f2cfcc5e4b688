// An unbuffered channel: every send waits until a receiver has taken its value.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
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
        if (closed) {
            return false;
        }
        // The value waits on this sender's own stack, in line behind the senders that came
        // before: a receiver takes it from there, so a busy receiver goes from one value to
        // the next without waiting for any sender to be scheduled.
        Waiting waiting(std::move(value));
        senders.push_back(&waiting);
        filled.notify_one();
        waiting.taken.wait(lock, [&] { return waiting.delivered || closed; });
        return waiting.delivered;
    }

    // Waits for the next value, from the sender that has waited longest; empty once the
    // channel is closed.
    std::optional<T> receive() {
        std::unique_lock lock(mutex);
        filled.wait(lock, [&] { return closed || !senders.empty(); });
        if (closed) {
            return std::nullopt;
        }
        Waiting* first = senders.front();
        senders.pop_front();
        std::optional<T> value(std::move(first->value));
        first->delivered = true;
        // Under the lock: the sender cannot return, and its record go, before this is done.
        first->taken.notify_one();
        return value;
    }

    // Wakes every waiter; pending and later sends fail, receives return empty.
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
        for (Waiting* sender : senders) {
            sender->taken.notify_one();
        }
        senders.clear();
        filled.notify_all();
    }

    // Sends waiting for a receiver now.
    std::size_t sendersWaiting() {
        std::lock_guard lock(mutex);
        return senders.size();
    }

private:
    // One waiting send: its value and its own wake-up, so taking a value wakes its sender
    // alone.
    struct Waiting {
        explicit Waiting(T sent) : value(std::move(sent)) {}
        T value;
        bool delivered = false; // a receiver has the value
        std::condition_variable taken;
    };

    std::mutex mutex;
    std::condition_variable filled; // a sender waits for a receiver
    std::deque<Waiting*> senders;   // in the order they began to wait
    bool closed = false;
};
