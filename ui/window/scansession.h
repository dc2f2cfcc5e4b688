// Owns the scan machinery: the engine, the results stream on its loop, and the presenter.
#pragma once

#include "discovery/engine.h"
#include "main/scanresult.h"
#include "ui/window/sweepstart.h"

#include <atomic>
#include <cstdint>
#include <string>

class ResultsFeed;

class ScanSession {
public:
    // port: where devices listen; tests and benchmarks put fake devices on a free port.
    explicit ScanSession(std::uint16_t port = discovery::kDevicePort);
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;
    // Stops the engine at once: sweeps still running end with it, their sockets closed.
    ~ScanSession();

    // Starts the presenter on the engine's loop; it posts every record to feed.
    void startPresenter(ResultsFeed* feed);

    // Starts one sweep of subnet on the engine and returns at once. No thread is started:
    // the engine's one thread runs every sweep.
    SweepStart startSweep(const std::string& subnet);

    int sweepsStarted() const { return started.load(); }

private:
    discovery::Engine engine; // declared first: outlives the stream made on its loop
    ResultsChannel resultsChan;
    const std::uint16_t port;
    std::atomic<int> started{0};
    std::uint64_t lastSweep = kNoSweep; // the name the newest sweep's records carry
};
