// The engine's thread runs its event loop until the engine is stopped.
#include "engine.h"

#include "discovery/filelimit.h"

#include <new>

namespace discovery {

Engine::Engine() : work(loop.get_executor()) {
    // A timer makes the loop open its own descriptors (the reactor's) before they are
    // counted as the program's.
    asio::steady_timer opensTheReactor(loop);
    opensTheReactor.expires_after(std::chrono::seconds(0));
    book.sizeBudget(openFileLimit(), openDescriptorCount());
    thread = std::thread([this] { loop.run(); });
}

Engine::~Engine() {
    stop();
}

void Engine::stop() {
    if (!thread.joinable()) {
        return;
    }
    work.reset();
    loop.stop();
    thread.join();
    book.stop();
}

void Engine::startSweep(std::string subnet, ResultsChannel& resultsChan, SweepOptions options,
                        std::function<void()> onEnd) {
    asio::post(loop, [this, subnet = std::move(subnet), &resultsChan, options = std::move(options),
                      onEnd = std::move(onEnd)]() mutable {
        Press newest{&resultsChan, options.sweep, std::move(options.progress), std::move(onEnd)};
        book.press(loop.get_executor(), subnet, options.port, std::move(newest));
    });
}

StartedEngine startEngine() {
    // The one place an engine is made for the program: Asio reports a loop it cannot open
    // (epoll, its eventfd) and the standard library a thread it cannot start by throwing.
    try {
        return {std::make_unique<Engine>(), {}};
    } catch (const std::system_error& refused) {
        return {nullptr, refused.code()};
    } catch (const std::bad_alloc&) {
        return {nullptr, std::make_error_code(std::errc::not_enough_memory)};
    }
}

} // namespace discovery
