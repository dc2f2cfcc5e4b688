// The engine's thread runs its event loop until the engine is stopped.
#include "engine.h"

#include "discovery/filelimit.h"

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

} // namespace discovery
