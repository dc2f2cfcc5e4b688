// Sweeps, probes, host turns and sockets, kept on the engine's thread: no lock anywhere.
#include "sweepbook.h"

namespace discovery {

void SweepBook::sizeBudget(long openFileLimit, int descriptorsInUse) {
    sockets = std::make_unique<SocketBudget>(openFileLimit, descriptorsInUse);
}

std::string SweepBook::hostsKey(const SweepState& sweep) {
    return sweep.subnet + ":" + std::to_string(sweep.port);
}

std::uint64_t SweepBook::hostKey(const ProbeRun& run) {
    return std::uint64_t{run.owner->port} << 32 | run.address;
}

void SweepBook::begin(const std::shared_ptr<SweepState>& sweep) {
    sweep->order = ++sweepsBegun;
    std::shared_ptr<SweepState>& current = probing[hostsKey(*sweep)];
    if (current) {
        takeOver(*current, sweep);
    }
    current = sweep;
}

void SweepBook::end(const std::shared_ptr<SweepState>& sweep) {
    const auto at = probing.find(hostsKey(*sweep));
    if (at != probing.end() && at->second == sweep) {
        probing.erase(at);
    }
}

// The older sweep starts nothing more and its waiting acquire ends; each of its probes
// becomes the newer sweep's, ends, or finishes as its own, by what it holds.
void SweepBook::takeOver(SweepState& older, const std::shared_ptr<SweepState>& newer) {
    older.superseded = true;
    older.sem.cancel();
    const std::set<ProbeRun*> runs = older.runs;
    for (ProbeRun* run : runs) {
        switch (onTakeover(run->stage)) {
        case OnTakeover::Adopt:
            older.runs.erase(run);
            newer->runs.insert(run);
            newer->covered[static_cast<std::size_t>(run->host)] = true;
            newer->wg.add(1);
            run->owner = newer;
            older.wg.done();
            // The slot moves too, so the newer sweep keeps to its 50 connections.
            if (newer->sem.tryAcquire()) {
                run->slotOf->sem.release();
                run->slotOf = newer;
            }
            break;
        case OnTakeover::End:
            wakeToEnd(*run);
            break;
        case OnTakeover::Keep:
            break;
        }
    }
}

void SweepBook::wakeToEnd(ProbeRun& run) {
    run.toEnd = true;
    if (run.wake) {
        run.wake->set();
    }
}

std::shared_ptr<ProbeRun> SweepBook::startProbe(const std::shared_ptr<SweepState>& sweep,
                                                int host) {
    auto run = std::make_shared<ProbeRun>(sweep, host);
    sweep->wg.add(1);
    sweep->runs.insert(run.get());
    return run;
}

asio::awaitable<bool> SweepBook::claimHost(std::shared_ptr<ProbeRun> run) {
    const std::uint64_t key = hostKey(*run);
    for (;;) {
        if (run->toEnd) {
            co_return false;
        }
        HostTurn& turn = hosts[key];
        if (turn.holder == nullptr) {
            turn.holder = run.get();
            co_return true;
        }
        auto wake = std::make_shared<Event>(co_await asio::this_coro::executor);
        run->wake = wake;
        turn.waiting.insert(wake);
        co_await wake->wait();
        hosts[key].waiting.erase(wake);
        run->wake.reset();
    }
}

void SweepBook::releaseHost(const ProbeRun& run) {
    if (stopped) {
        return;
    }
    const auto at = hosts.find(hostKey(run));
    if (at == hosts.end() || at->second.holder != &run) {
        return;
    }
    at->second.holder = nullptr;
    if (at->second.waiting.empty()) {
        hosts.erase(at);
        return;
    }
    // Every waiter looks again; the first to run takes the host, the others wait on.
    for (const auto& wake : at->second.waiting) {
        wake->set();
    }
}

asio::awaitable<bool> SweepBook::leaseSocket(std::shared_ptr<ProbeRun> run, bool afterRelease) {
    if (run->toEnd) {
        co_return false;
    }
    if (!afterRelease && sockets->tryAcquire()) {
        run->stage = ProbeStage::Exchanging;
        co_return true;
    }
    run->stage = ProbeStage::WaitingForSocket;
    auto wake = std::make_shared<Event>(co_await asio::this_coro::executor);
    run->wake = wake;
    const std::uint64_t order = run->owner->order;
    const bool granted = afterRelease ? co_await sockets->acquireAfterRelease(order, wake)
                                      : co_await sockets->acquire(order, wake);
    run->wake.reset();
    if (granted && run->toEnd) {
        releaseSocket();
        co_return false;
    }
    if (granted) {
        run->stage = ProbeStage::Exchanging;
    }
    co_return granted;
}

void SweepBook::releaseSocket() {
    if (!stopped) {
        sockets->release();
    }
}

void SweepBook::releaseSlot(ProbeRun& run) {
    if (!stopped && run.slotOf) {
        run.slotOf->sem.release();
        run.slotOf.reset();
    }
}

void SweepBook::probeEnded(ProbeRun& run) {
    if (stopped) {
        return;
    }
    SweepState& sweep = *run.owner;
    sweep.triedNetwork = sweep.triedNetwork || run.triedNetwork;
    sweep.reachedNetwork = sweep.reachedNetwork || run.reachedNetwork;
    if (run.notProbedErrno != 0) {
        ++sweep.notProbed;
        sweep.notProbedErrno = run.notProbedErrno;
    }
    if (sweep.progress) {
        sweep.progress->hostsProbed.fetch_add(1, std::memory_order_relaxed);
    }
    sweep.runs.erase(&run);
    sweep.wg.done();
}

void SweepBook::stop() {
    stopped = true;
    // What is kept here holds timers and channels of the loop: gone before the loop is.
    probing.clear();
    hosts.clear();
    if (sockets) {
        sockets->forgetWaiting();
    }
}

} // namespace discovery
