// Sweeps run detached and are counted, so the session can outlive none of them.
#include "scansession.h"

#include "ui/results/resultspresenter.h"

#include <system_error>

ScanSession::ScanSession(std::uint16_t port) : port(port) {}

ScanSession::~ScanSession() {
    sweeps.wait();
    resultsChan.close();
    if (presenter.joinable()) {
        presenter.join();
    }
}

void ScanSession::startPresenter(ResultsFeed* feed) {
    presenter = std::thread(runResultsPresenter, std::ref(resultsChan), feed);
}

bool ScanSession::startSweep(const std::string& subnet) {
    sweeps.add(1);
    try {
        std::thread([this, subnet] {
            discovery::sweepSubnet(subnet, resultsChan, port);
            sweeps.done();
        }).detach();
    } catch (const std::system_error&) {
        sweeps.done();
        return false;
    }
    started.fetch_add(1);
    return true;
}
