// A sweep: a slot of its 50 for each host in turn, a probe coroutine per host, the wait for
// the last, then its notes and its completion record.
#include "scanner.h"

#include <vector>

namespace discovery {
namespace {

// The notes a sweep that probed its hosts itself sends before its completion record.
std::vector<SweepNote> notesOf(const SweepState& sweep, const SocketBudget& budget) {
    std::vector<SweepNote> notes;
    if (budget.allowed() == 0) {
        SweepNote note{NoteKind::NotProbedBudget, sweep.subnet, kHostsPerSweep};
        note.openFileLimit = budget.openFileLimit();
        note.descriptorsInUse = budget.descriptorsInUse();
        note.descriptorsKept = kDescriptorMargin;
        notes.push_back(note);
    } else if (sweep.notProbed > 0) {
        SweepNote note{NoteKind::NotProbedSystem, sweep.subnet, sweep.notProbed};
        note.error = sweep.notProbedErrno;
        notes.push_back(note);
    }
    if (sweep.triedNetwork && !sweep.reachedNetwork) {
        notes.push_back(SweepNote{NoteKind::NoHostReached, sweep.subnet});
    }
    return notes;
}

asio::awaitable<void> send(ResultsChannel& resultsChan, ScanResult record) {
    const std::error_code none;
    co_await resultsChan.async_send(none, std::move(record), kNoThrow);
}

} // namespace

asio::awaitable<void> scanNetwork(SweepBook& book, std::string subnet, ResultsChannel& resultsChan,
                                  SweepOptions options) {
    const auto executor = co_await asio::this_coro::executor;
    auto sweep = std::make_shared<SweepState>(executor, std::move(subnet), options.port,
                                              resultsChan, options.progress, options.sweep);
    book.begin(sweep);
    // With no socket to be had for any probe, no host is probed.
    for (int host = kFirstHost; host <= kLastHost && book.budget().allowed() > 0; ++host) {
        if (sweep->superseded) {
            break;
        }
        if (sweep->covered[static_cast<std::size_t>(host)]) {
            continue;
        }
        if (!co_await sweep->sem.acquire()) {
            break;
        }
        if (sweep->superseded) {
            sweep->sem.release();
            break;
        }
        auto run = book.startProbe(sweep, host);
        asio::co_spawn(executor, probeHost(book, std::move(run)), asio::detached);
    }
    co_await sweep->wg.wait();
    book.end(sweep);
    if (!sweep->superseded) {
        for (const SweepNote& note : notesOf(*sweep, book.budget())) {
            ScanResult record{{}, {}, {}, sweep->serial, note};
            co_await send(resultsChan, std::move(record));
        }
    }
    if (sweep->progress) {
        sweep->progress->hostsProbed.store(kHostsPerSweep, std::memory_order_relaxed);
    }
    ScanResult complete{{}, {}, kScanComplete, sweep->serial, {}};
    co_await send(resultsChan, std::move(complete));
}

} // namespace discovery
