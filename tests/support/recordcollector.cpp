// The collector's receiver is a coroutine on the engine's loop, like the window's presenter.
#include "recordcollector.h"

namespace fake {

RecordCollector::RecordCollector(discovery::Engine& engine, Start start)
    : engine(engine), stream(engine.executor(), 0) {
    if (start == Start::Now) {
        receive();
    }
}

RecordCollector::~RecordCollector() {
    engine.stop();
}

void RecordCollector::receive() {
    {
        const std::lock_guard held(lock);
        if (receiving) {
            return;
        }
        receiving = true;
    }
    auto receiver = [this]() -> asio::awaitable<void> {
        for (;;) {
            auto [error, record] = co_await stream.async_receive(discovery::kNoThrow);
            if (error) {
                co_return;
            }
            const std::lock_guard held(lock);
            completions += kindOf(*record) == RecordKind::Completion ? 1 : 0;
            arrivals.push_back({std::move(*record), Clock::now()});
            arrived.notify_all();
        }
    };
    asio::co_spawn(engine.executor(), receiver, asio::detached);
}

std::vector<Arrival> RecordCollector::untilComplete(int wanted, std::chrono::seconds atMost) {
    std::unique_lock held(lock);
    arrived.wait_for(held, atMost, [&] { return completions >= wanted; });
    return arrivals;
}

} // namespace fake
