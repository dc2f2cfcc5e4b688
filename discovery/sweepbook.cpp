// Sweeps and their hosts, kept on the engine's thread: no lock anywhere.
#include "sweepbook.h"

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
}

std::pair<std::shared_ptr<Sweep>, Press> SweepBook::press(const std::string& subnet,
                                                          std::uint16_t port, Press newest) {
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
