// A deadline for a socket's operations: when it passes, whatever the socket is doing is
// cancelled and completes with operation_aborted. One timer for each probe coroutine, set
// again for each stage of each host, instead of racing every operation against a timer.
#pragma once

#include "discovery/asio.h"

#include <chrono>
#include <memory>

namespace discovery {

class SocketDeadline {
public:
    explicit SocketDeadline(const asio::any_io_executor& executor)
        : timer(executor), state(std::make_shared<State>()) {}
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;
    // A wait still queued finds the deadline gone and does nothing.
    ~SocketDeadline() { clear(); }

    // From now, socket's operations are cancelled once `limit` has passed. A deadline set
    // before no longer counts, even if its timer has already fired.
    void expiresAfter(asio::ip::tcp::socket& socket, std::chrono::steady_clock::duration limit) {
        state->socket = &socket;
        const unsigned setting = ++state->setting;
        timer.expires_after(limit);
        // The state is shared with the wait because a timer that has fired runs its wait
        // later, possibly once this deadline is gone; one allocation per probe coroutine.
        timer.async_wait([state = state, setting](const asio::error_code& error) {
            if (!error && state->socket != nullptr && state->setting == setting) {
                asio::error_code ignored;
                state->socket->cancel(ignored);
            }
        });
    }

    // No deadline counts any more: the socket is about to close.
    void clear() {
        state->socket = nullptr;
        ++state->setting;
        timer.cancel();
    }

private:
    struct State {
        asio::ip::tcp::socket* socket = nullptr;
        unsigned setting = 0;
    };
    asio::steady_timer timer;
    std::shared_ptr<State> state;
};

} // namespace discovery
