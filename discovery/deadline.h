// A deadline for a socket's operations: when it passes, whatever the socket is doing is
// cancelled and completes with operation_aborted. One timer per probe, set again for each
// stage, instead of racing every operation against a timer of its own.
#pragma once

#include "discovery/asio.h"

#include <chrono>
#include <memory>

namespace discovery {

class SocketDeadline {
public:
    explicit SocketDeadline(asio::ip::tcp::socket& socket)
        : timer(socket.get_executor()), state(std::make_shared<State>(State{&socket, 0})) {}
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;
    // A wait still queued finds the deadline gone and does nothing.
    ~SocketDeadline() {
        state->socket = nullptr;
        timer.cancel();
    }

    // From now, the socket's operations are cancelled once `limit` has passed. A deadline
    // set before no longer counts, even if its timer has already fired.
    void expiresAfter(std::chrono::steady_clock::duration limit) {
        const unsigned setting = ++state->setting;
        timer.expires_after(limit);
        timer.async_wait([state = state, setting](const asio::error_code& error) {
            if (!error && state->socket != nullptr && state->setting == setting) {
                asio::error_code ignored;
                state->socket->cancel(ignored);
            }
        });
    }

private:
    struct State {
        asio::ip::tcp::socket* socket;
        unsigned setting;
    };
    asio::steady_timer timer;
    std::shared_ptr<State> state;
};

} // namespace discovery
