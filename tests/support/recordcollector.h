// Takes a sweep's records off the results stream, as the window's presenter does, and
// hands them to a test thread that waits for them.
#pragma once

#include "discovery/engine.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace fake {

using Clock = std::chrono::steady_clock;

struct Arrival {
    ScanResult record;
    Clock::time_point at;
};

class RecordCollector {
public:
    enum class Start { Now, Later };
    // A results stream on engine's loop, and its receiver (at once, or from receive()).
    explicit RecordCollector(discovery::Engine& engine, Start start = Start::Now);
    RecordCollector(const RecordCollector&) = delete;
    RecordCollector& operator=(const RecordCollector&) = delete;
    // Stops the engine first: nothing on its loop may use the stream any more.
    ~RecordCollector();

    ResultsChannel& channel() { return stream; }

    // Starts taking records, if it has not yet.
    void receive();
    // Waits until `completions` completion records have arrived in all, or until the wait
    // has gone on for `atMost`, and returns every record so far, in arrival order.
    std::vector<Arrival> untilComplete(int completions = 1,
                                       std::chrono::seconds atMost = std::chrono::seconds(120));

private:
    discovery::Engine& engine;
    ResultsChannel stream;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
    int completions = 0;
    bool receiving = false;
};

} // namespace fake
