// Sweeps run on the engine's probe workers and are counted, so the session can outlive
// none of them.
#include "scansession.h"

#include "ui/results/resultspresenter.h"

#include <memory>

ScanSession::ScanSession(std::uint16_t port) : port(port) {}

ScanSession::~ScanSession() {
    // The sweeps use the channel and their callback uses this object, so they finish first;
    // closing the channel then lets the presenter end before it is joined.
    sweeps.wait();
    resultsChan.close();
    if (presenter.joinable()) {
        presenter.join();
    }
}

void ScanSession::startPresenter(ResultsFeed* feed) {
    presenter = std::thread(runResultsPresenter, std::ref(resultsChan), feed);
}

SweepStart ScanSession::startSweep(const std::string& subnet) {
    auto progress = std::make_shared<discovery::SweepProgress>();
    const std::uint64_t sweep = ++lastSweep;
    // Counted before the start, as a quick sweep may call done at once.
    sweeps.add(1);
    const std::error_code error = discovery::startSweep(
        subnet, resultsChan, {port, progress, sweep}, [this] { sweeps.done(); });
    if (error) {
        // A failed start gives its count back here, or the destructor would wait for ever.
        sweeps.done();
        return {false, discovery::notStartedMessage(subnet, error), nullptr};
    }
    started.fetch_add(1);
    return {true, {}, std::move(progress), sweep};
}
