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
    : limit(openFileLimit), others(descriptorsInUse),
      fromLimit(socketsAllowed(openFileLimit, descriptorsInUse)) {}

void SocketBudget::size(long openFileLimit, int descriptorsOpen) {
    limit = openFileLimit;
    others = descriptorsOpen < 0 ? -1 : std::max(descriptorsOpen - open, 0);
    fromLimit = socketsAllowed(limit, others);
    cap = INT_MAX;
    refusalError = 0;
    grantNext();
}

void SocketBudget::refused(long openFileLimit, int error) {
    --open;
    limit = openFileLimit;
    fromLimit = socketsAllowed(limit, others);
    cap = open;
    refusalError = error;
    grantNext();
}

bool SocketBudget::tryAcquire() {
    if (open < allowed() && queue.empty()) {
        ++open;
        return true;
    }
    return false;
}

asio::awaitable<bool> SocketBudget::acquire(const std::uint64_t& sweepOrder) {
    if (tryAcquire()) {
        co_return true;
    }
    if (noneToCome()) {
        co_return false;
    }
    Event wake(co_await asio::this_coro::executor);
    Waiting waiting{&sweepOrder, ++waits, &wake};
    queue.push_back(&waiting);
    co_await wake.wait();
    co_return waiting.granted;
}

void SocketBudget::release() {
    --open;
    grantNext();
}

void SocketBudget::grantNext() {
    while (!queue.empty()) {
        if (open >= allowed()) {
            if (open > 0) {
                return;
            }
            // Nothing is lent, so nothing will be given back: nobody waits for nothing.
            for (Waiting* waiting : queue) {
                waiting->wake->set();
            }
            queue.clear();
            return;
        }
        orders.clear();
        for (const Waiting* waiting : queue) {
            orders.push_back({*waiting->sweepOrder, waiting->waitOrder});
        }
        const auto at = queue.begin() + static_cast<std::ptrdiff_t>(*nextToGetSocket(orders));
        ++open;
        (*at)->granted = true;
        (*at)->wake->set();
        queue.erase(at);
    }
}

SweepNote SocketBudget::whyNone(const std::string& subnet) const {
    if (cap <= fromLimit && refusalError != 0) {
        SweepNote note{NoteKind::NotProbedSystem, subnet};
        note.error = refusalError;
        return note;
    }
    SweepNote note{NoteKind::NotProbedBudget, subnet};
    note.openFileLimit = limit;
    note.descriptorsInUse = others;
    note.descriptorsKept = kDescriptorMargin;
    return note;
}

} // namespace discovery
