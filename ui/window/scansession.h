// Owns the scan machinery: the engine, the results stream on its loop, and the presenter.
#pragma once

#include "discovery/engine.h"
#include "main/scanresult.h"
#include "ui/window/sweepstart.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

class ResultsFeed;

// When the session's engine (its thread and loop) is made.
enum class EngineStart {
    Now,      // in the constructor
    OnDemand, // by startEngine, or by the first sweep, whichever comes first
};

class ScanSession {
public:
    // port: where devices listen; tests and benchmarks put fake devices on a free port.
    // Where the system refuses the engine what it needs (a descriptor, a thread), the
    // session has none: the window still comes up, and each press says why in its rows.
    explicit ScanSession(std::uint16_t port = discovery::kDevicePort,
                         EngineStart when = EngineStart::Now);
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;
    // Stops the engine at once: sweeps still running end with it, their sockets closed.
    ~ScanSession();

    // Makes the engine now if it is not made yet, and starts the presenter on it if one was
    // asked for. Only the first call does anything.
    void startEngine();

    // Starts the presenter on the engine's loop (once the engine is made, if it is not yet);
    // it posts every record to feed.
    void startPresenter(ResultsFeed* feed);

    // Starts one sweep of subnet on the engine and returns at once, making the engine first
    // if it is not made yet. No thread is started per sweep: the engine's one thread runs
    // every sweep. Without an engine, posts the press's note
    // of why nothing is scanned and its "Scan complete." to the feed instead.
    SweepStart startSweep(const std::string& subnet);

    int sweepsStarted() const { return started.load(); }
    // Why there is no engine; no error when there is one, or before it is made.
    std::error_code engineRefused() const { return engine.error; }

private:
    void sayWhyNothingIsScanned(const std::string& subnet, std::uint64_t sweep) const;

    discovery::StartedEngine engine; // declared first: outlives the stream made on its loop
    std::optional<ResultsChannel> resultsChan; // on the engine's loop, where there is one
    ResultsFeed* feed = nullptr;
    const std::uint16_t port;
    std::atomic<int> started{0};
    std::uint64_t lastSweep = kNoSweep; // the name the newest sweep's records carry
    bool engineMade = false;
};
