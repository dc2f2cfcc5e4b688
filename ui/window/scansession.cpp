// Sweeps and the presenter run on the engine's loop; the session only starts them.
#include "scansession.h"

#include "ui/results/resultsfeed.h"
#include "ui/results/resultspresenter.h"

#include <QMetaObject>
#include <memory>
#include <utility>

ScanSession::ScanSession(std::uint16_t port, EngineStart when) : port(port) {
    if (when == EngineStart::Now) {
        startEngine();
    }
}

void ScanSession::startEngine() {
    if (std::exchange(engineMade, true)) {
        return;
    }
    engine = discovery::startEngine();
    if (!engine.engine) {
        return;
    }
    resultsChan.emplace(engine.engine->executor(), 0);
    if (feed != nullptr) {
        asio::co_spawn(engine.engine->executor(), runResultsPresenter(*resultsChan, feed),
                       asio::detached);
    }
}

ScanSession::~ScanSession() {
    if (engine.engine) {
        engine.engine->stop();
    }
}

void ScanSession::startPresenter(ResultsFeed* resultsFeed) {
    feed = resultsFeed;
    if (engineMade && engine.engine) {
        asio::co_spawn(engine.engine->executor(), runResultsPresenter(*resultsChan, feed),
                       asio::detached);
    }
}

SweepStart ScanSession::startSweep(const std::string& subnet) {
    startEngine();
    const std::uint64_t sweep = ++lastSweep;
    if (!engine.engine) {
        sayWhyNothingIsScanned(subnet, sweep);
        return {nullptr, sweep};
    }
    auto progress = std::make_shared<discovery::SweepProgress>();
    engine.engine->startSweep(subnet, *resultsChan, {port, progress, sweep});
    started.fetch_add(1);
    return {std::move(progress), sweep};
}

// Posted as the presenter posts a sweep's records, so both rows come after "Scanning...".
void ScanSession::sayWhyNothingIsScanned(const std::string& subnet, std::uint64_t sweep) const {
    if (feed == nullptr) {
        return;
    }
    SweepNote why{NoteKind::NoEngine, subnet};
    why.error = engine.error.value();
    const ScanResult note{{}, {}, {}, sweep, why};
    const ScanResult complete{{}, {}, kScanComplete, sweep, {}};
    for (const ScanResult& record : {note, complete}) {
        QMetaObject::invokeMethod(
            feed, [record, to = feed] { presentResult(record, to); }, Qt::QueuedConnection);
    }
}
