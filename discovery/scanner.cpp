// The end of a press and of a sweep: once the last probe coroutine has ended, the sweep's
// notes and its completion record.
#include "scanner.h"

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

} // namespace

asio::awaitable<void> completePress(Press press) {
    if (press.progress) {
        press.progress->hostsProbed.store(kHostsPerSweep, std::memory_order_relaxed);
    }
    ScanResult record{{}, {}, kScanComplete, press.serial, {}};
    co_await send(*press.resultsChan, std::move(record));
    if (press.onEnd) {
        press.onEnd();
    }
}

asio::awaitable<void> finishSweep(SweepBook& book, std::shared_ptr<Sweep> sweep) {
    book.end(*sweep);
    for (SweepNote& note : notesOf(*sweep)) {
        ScanResult record{{}, {}, {}, sweep->press.serial, std::move(note)};
        co_await send(*sweep->press.resultsChan, std::move(record));
    }
    co_await completePress(std::move(sweep->press));
}

asio::awaitable<void> probeThenFinish(SweepBook& book, std::shared_ptr<Sweep> sweep) {
    co_await probeHosts(book, *sweep);
    if (--sweep->probes == 0) {
        co_await finishSweep(book, std::move(sweep));
    }
}

} // namespace discovery
