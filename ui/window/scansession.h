// Owns the scan machinery: the results stream, the presenter task and the running sweeps.
#pragma once

#include "discovery/scanner.h"
#include "discovery/waitgroup.h"
#include "main/scanresult.h"
#include "ui/window/sweepstart.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class ResultsFeed;

class ScanSession {
public:
    // port: where devices listen; tests and benchmarks put fake devices on a free port.
    explicit ScanSession(std::uint16_t port = discovery::kDevicePort);
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;
    // Waits for the running sweeps, then ends the presenter. The program itself never gets
    // here: it ends its process at once on quit.
    ~ScanSession();

    // Starts the presenter task, which posts every record of the stream to feed.
    // Throws std::system_error when the system has no thread to give.
    void startPresenter(ResultsFeed* feed);

    // Starts one sweep of subnet on the engine's probe workers and returns at once, without
    // a thread of its own, so that a burst of presses cannot use up the threads the system
    // gives the program. Says why when it could not start.
    SweepStart startSweep(const std::string& subnet);

    int sweepsStarted() const { return started.load(); }

private:
    ResultsChannel resultsChan;
    const std::uint16_t port;
    WaitGroup sweeps;
    std::atomic<int> started{0};
    std::uint64_t lastSweep = kNoSweep; // the name the newest sweep's records carry
    std::thread presenter;
};
