// Counting the probes' sockets, and handing a freed one to the newest sweep first.
#include "socketbudget.h"

#include <algorithm>
#include <limits>

namespace discovery {

int socketsAllowed(long openFileLimit, int descriptorsInUse) {
    if (descriptorsInUse < 0) {
        return 0;
    }
    const long left = openFileLimit - descriptorsInUse - kDescriptorMargin;
    return static_cast<int>(std::clamp<long>(left, 0, std::numeric_limits<int>::max()));
}

std::optional<std::size_t> nextToGetSocket(const std::vector<SocketWaiter>& waiting) {
    const auto first = std::min_element(waiting.begin(), waiting.end(),
                                        [](const SocketWaiter& a, const SocketWaiter& b) {
                                            if (a.sweepOrder != b.sweepOrder) {
                                                return a.sweepOrder > b.sweepOrder;
                                            }
                                            return a.waitOrder < b.waitOrder;
                                        });
    if (first == waiting.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(first - waiting.begin());
}

SocketBudget::SocketBudget(long openFileLimit, int descriptorsInUse)
    : limit(openFileLimit), inUse(descriptorsInUse),
      sockets(socketsAllowed(openFileLimit, descriptorsInUse)) {}

bool SocketBudget::tryAcquire() {
    if (open < sockets && queue.empty()) {
        ++open;
        return true;
    }
    return false;
}

asio::awaitable<bool> SocketBudget::acquire(std::uint64_t sweepOrder, std::shared_ptr<Event> wake) {
    if (tryAcquire()) {
        co_return true;
    }
    co_return co_await waitInLine(sweepOrder, std::move(wake));
}

asio::awaitable<bool> SocketBudget::acquireAfterRelease(std::uint64_t sweepOrder,
                                                        std::shared_ptr<Event> wake) {
    co_return co_await waitInLine(sweepOrder, std::move(wake));
}

asio::awaitable<bool> SocketBudget::waitInLine(std::uint64_t sweepOrder,
                                               std::shared_ptr<Event> wake) {
    auto waiting = std::make_shared<Waiting>(Waiting{{sweepOrder, ++waits}, wake});
    queue.push_back(waiting);
    co_await wake->wait();
    if (!waiting->granted) {
        std::erase(queue, waiting);
    }
    co_return waiting->granted;
}

void SocketBudget::release() {
    --open;
    grantNext();
}

void SocketBudget::grantNext() {
    while (open < sockets && !queue.empty()) {
        std::vector<SocketWaiter> orders;
        orders.reserve(queue.size());
        for (const auto& w : queue) {
            orders.push_back(w->order);
        }
        const auto at = queue.begin() + static_cast<std::ptrdiff_t>(*nextToGetSocket(orders));
        ++open;
        (*at)->granted = true;
        (*at)->wake->set();
        queue.erase(at);
    }
}

} // namespace discovery
