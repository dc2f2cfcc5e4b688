// How many threads this process has, for tests and benchmarks that bound them.
#pragma once

#include <atomic>
#include <thread>

namespace fake {

// Threads of this process now (Linux's /proc, macOS's proc_pidinfo); -1 where they cannot
// be counted.
int threadCount();

// Samples the thread count every millisecond from construction until stop(), which
// returns the most seen (the sampler's own thread included).
class PeakThreads {
public:
    PeakThreads();
    PeakThreads(const PeakThreads&) = delete;
    PeakThreads& operator=(const PeakThreads&) = delete;
    ~PeakThreads();

    int stop();

private:
    std::atomic<bool> sampling{true};
    std::atomic<int> peak{-1};
    std::thread sampler;
};

} // namespace fake
