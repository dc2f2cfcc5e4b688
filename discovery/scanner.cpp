// A press: a sweep begun or re-stamped, its probe coroutines started, and, once the last
// of them has ended, the sweep's notes and its completion record.
#include "scanner.h"

#include "discovery/filelimit.h"

#include <algorithm>
#include <vector>

namespace discovery {
namespace {

// The notes a sweep sends before its completion record.
std::vector<SweepNote> notesOf(const Sweep& sweep) {
    std::vector<SweepNote> notes;
    if (sweep.notProbed > 0) {
        SweepNote note = sweep.whyNotProbed;
        note.hosts = sweep.notProbed;
        notes.push_back(std::move(note));
    }
    if (sweep.triedNetwork && !sweep.reachedNetwork) {
        notes.push_back(SweepNote{NoteKind::NoHostReached, sweep.subnet});
    }
    return notes;
}

asio::awaitable<void> send(ResultsChannel& resultsChan, ScanResult record) {
    const std::error_code none;
    auto sent = std::make_unique<ScanResult>(std::move(record));
    co_await resultsChan.async_send(none, std::move(sent), kNoThrow);
}

// The press has been answered: every host counted, its completion record, then its onEnd.
asio::awaitable<void> complete(Press press) {
    if (press.progress) {
        press.progress->hostsProbed.store(kHostsPerSweep, std::memory_order_relaxed);
    }
    ScanResult record{{}, {}, kScanComplete, press.serial, {}};
    co_await send(*press.resultsChan, std::move(record));
    if (press.onEnd) {
        press.onEnd();
    }
}

// Every host is done: the next press of them begins a new sweep, and the newest press
// hears what the sweep learnt.
asio::awaitable<void> finish(SweepBook& book, std::shared_ptr<Sweep> sweep) {
    book.end(*sweep);
    for (SweepNote& note : notesOf(*sweep)) {
        ScanResult record{{}, {}, {}, sweep->press.serial, std::move(note)};
        co_await send(*sweep->press.resultsChan, std::move(record));
    }
    co_await complete(std::move(sweep->press));
}

// One of the sweep's probe coroutines; the last to end finishes the sweep.
asio::awaitable<void> probeThenFinish(SweepBook& book, std::shared_ptr<Sweep> sweep) {
    co_await probeHosts(book, *sweep);
    if (--sweep->probes == 0) {
        co_await finish(book, std::move(sweep));
    }
}

} // namespace

void pressSweep(SweepBook& book, const asio::any_io_executor& executor, const std::string& subnet,
                ResultsChannel& resultsChan, SweepOptions options, std::function<void()> onEnd) {
    // The limit may have changed since the last press, and so may what the window holds.
    book.budget().size(openFileLimit(), openDescriptorCount());
    Press newest{&resultsChan, options.sweep, std::move(options.progress), std::move(onEnd)};
    auto [sweep, older] = book.press(subnet, options.port, std::move(newest));
    if (older.resultsChan != nullptr) {
        asio::co_spawn(executor, complete(std::move(older)), asio::detached);
    }
    if (!sweep->network) {
        // Only strict literals are connected to: any other text would have to go to the
        // network's name server, and no lookup is ever made. Nothing is reached.
        sweep->triedNetwork = true;
        book.end(*sweep);
        asio::co_spawn(executor, finish(book, std::move(sweep)), asio::detached);
        return;
    }
    // Counted now, started once the presses already queued have been made: a burst of
    // presses re-stamps one sweep before its probes take their first hosts.
    const int more = std::min(kMaxParallelProbes - sweep->probes, sweep->hostsToDo());
    if (more == 0) {
        return;
    }
    sweep->probes += more;
    asio::post(executor, [&book, executor, sweep = std::move(sweep), more] {
        for (int i = 0; i < more; ++i) {
            asio::co_spawn(executor, probeThenFinish(book, sweep), asio::detached);
        }
    });
}

} // namespace discovery
