// Presses, sweeps and their hosts, kept on the engine's thread: no lock anywhere.
#include "sweepbook.h"

#include "discovery/filelimit.h"
#include "discovery/scanner.h"
#include "discovery/socket.h"

#include <algorithm>

namespace discovery {
namespace {

std::optional<std::uint32_t> networkOf(const std::string& subnet) {
    const auto first = parseIPv4Literal(subnet + ".1");
    if (!first) {
        return std::nullopt;
    }
    return ntohl(first->s_addr) - 1;
}

} // namespace

Sweep::Sweep(std::string subnet, std::uint16_t port)
    : subnet(std::move(subnet)), port(port), network(networkOf(this->subnet)) {
    hosts[0] = HostState::Done;
}

int Sweep::takeHost() {
    for (; lowestToDo <= kLastHost; ++lowestToDo) {
        if (hosts[static_cast<std::size_t>(lowestToDo)] == HostState::ToDo) {
            hosts[static_cast<std::size_t>(lowestToDo)] = HostState::InFlight;
            return lowestToDo++;
        }
    }
    return 0;
}

void Sweep::restamp(Press newer, std::uint64_t newOrder) {
    press = std::move(newer);
    order = newOrder;
    for (int host = kFirstHost; host <= kLastHost; ++host) {
        auto& state = hosts[static_cast<std::size_t>(host)];
        state = onRestamp(state);
    }
    lowestToDo = kFirstHost;
    triedNetwork = false;
    reachedNetwork = false;
    notProbed = 0;
    whyNotProbed = {};
}

void Sweep::closed(int host) {
    auto& state = hosts[static_cast<std::size_t>(host)];
    state = onProbeClosed(state);
    if (state == HostState::ToDo) {
        lowestToDo = std::min(lowestToDo, host);
    } else if (press.progress) {
        press.progress->hostsProbed.fetch_add(1, std::memory_order_relaxed);
    }
}

int Sweep::hostsToDo() const {
    return static_cast<int>(std::count(hosts.begin(), hosts.end(), HostState::ToDo));
}

void SweepBook::sizeBudget(long openFileLimit, int descriptorsInUse) {
    sockets = std::make_unique<SocketBudget>(openFileLimit, descriptorsInUse);
    reserveDescriptorTable(openFileLimit);
}

std::pair<std::shared_ptr<Sweep>, Press>
SweepBook::restampOrBegin(const std::string& subnet, std::uint16_t port, Press newest) {
    std::shared_ptr<Sweep>& sweep = sweeps[{subnet, port}];
    Press older;
    if (sweep) {
        older = std::move(sweep->press);
    } else {
        sweep = std::make_shared<Sweep>(subnet, port);
    }
    sweep->restamp(std::move(newest), ++presses);
    return {sweep, std::move(older)};
}

void SweepBook::press(const asio::any_io_executor& executor, const std::string& subnet,
                      std::uint16_t port, Press newest) {
    // The limit may have changed since the last press, and so may what the window holds.
    sockets->size(openFileLimit(), openDescriptorCount());
    auto [sweep, older] = restampOrBegin(subnet, port, std::move(newest));
    if (older.resultsChan != nullptr) {
        asio::co_spawn(executor, completePress(std::move(older)), asio::detached);
    }
    if (!sweep->network) {
        // Only strict literals are connected to: any other text would have to go to the
        // network's name server, and no lookup is ever made. Nothing is reached.
        sweep->triedNetwork = true;
        end(*sweep);
        asio::co_spawn(executor, finishSweep(*this, std::move(sweep)), asio::detached);
        return;
    }
    // Counted now, started once the presses already queued have been made: a burst of
    // presses re-stamps one sweep before its probes take their first hosts.
    const int more = std::min(kMaxParallelProbes - sweep->probes, sweep->hostsToDo());
    if (more == 0) {
        return;
    }
    sweep->probes += more;
    startProbes(executor, std::move(sweep), more);
}

void SweepBook::startProbes(const asio::any_io_executor& executor, std::shared_ptr<Sweep> sweep,
                            int count) {
    asio::post(executor, [this, executor, sweep = std::move(sweep), count]() mutable {
        asio::co_spawn(executor, probeThenFinish(*this, sweep), asio::detached);
        if (count > 1) {
            startProbes(executor, std::move(sweep), count - 1);
        }
    });
}

void SweepBook::end(const Sweep& sweep) {
    const auto at = sweeps.find({sweep.subnet, sweep.port});
    if (at != sweeps.end() && at->second.get() == &sweep) {
        sweeps.erase(at);
    }
}

void SweepBook::stop() {
    isStopped = true;
    // What is kept here is used by frames of the loop: let go before the loop is.
    sweeps.clear();
    if (sockets) {
        sockets->forgetWaiting();
    }
}

} // namespace discovery
