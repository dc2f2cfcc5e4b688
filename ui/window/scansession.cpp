// Sweeps and the presenter run on the engine's loop; the session only starts them.
#include "scansession.h"

#include "ui/results/resultspresenter.h"

#include <memory>

ScanSession::ScanSession(std::uint16_t port) : resultsChan(engine.executor(), 0), port(port) {}

ScanSession::~ScanSession() {
    engine.stop();
}

void ScanSession::startPresenter(ResultsFeed* feed) {
    asio::co_spawn(engine.executor(), runResultsPresenter(resultsChan, feed), asio::detached);
}

SweepStart ScanSession::startSweep(const std::string& subnet) {
    auto progress = std::make_shared<discovery::SweepProgress>();
    const std::uint64_t sweep = ++lastSweep;
    engine.startSweep(subnet, resultsChan, {port, progress, sweep});
    started.fetch_add(1);
    return {std::move(progress), sweep};
}
