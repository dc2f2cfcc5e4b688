// Owns the scan machinery: the results stream, the presenter task and the sweep tasks.
#pragma once

#include "discovery/scanner.h"
#include "discovery/waitgroup.h"
#include "main/scanresult.h"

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

    // Starts one sweep of subnet as a task of its own and returns at once; false, with
    // nothing started, when the system has no thread to give.
    bool startSweep(const std::string& subnet);

    int sweepsStarted() const { return started.load(); }

private:
    ResultsChannel resultsChan;
    const std::uint16_t port;
    WaitGroup sweeps;
    std::atomic<int> started{0};
    std::thread presenter;
};
