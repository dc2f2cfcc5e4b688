// A sweep's slots: a channel of empty items with a buffer of 50, used as a counting
// semaphore. Sending an item takes a slot and waits while all are taken; receiving one
// gives a slot back and lets the longest-waiting sender in.
#pragma once

#include "discovery/asio.h"

#include <cassert>
#include <cstddef>
#include <system_error>

namespace discovery {

class SlotSemaphore {
public:
    SlotSemaphore(const asio::any_io_executor& executor, std::size_t size)
        : items(executor, size) {}

    // Takes a slot, waiting while none is free. False when cancel() ended the wait.
    asio::awaitable<bool> acquire() {
        const asio::error_code none;
        const Item item;
        auto [error] = co_await items.async_send(none, item, kNoThrow);
        co_return !error;
    }

    // Takes a slot if one is free now.
    bool tryAcquire() {
        const asio::error_code none;
        const Item item;
        return items.try_send(none, item);
    }

    // Gives a slot back; a waiting acquire() takes it.
    void release() {
        [[maybe_unused]] const bool had = items.try_receive([](asio::error_code, Item) {});
        assert(had);
    }

    // Ends a waiting acquire() with false; slots already taken stay taken.
    void cancel() { items.cancel(); }

private:
    struct Item {};
    asio::experimental::channel<void(asio::error_code, Item)> items;
};

} // namespace discovery
