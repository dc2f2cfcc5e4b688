// Reads the thread count from /proc/self/status.
#include "threadcount.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace fake {

int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string key;
    int threads = -1;
    while (status >> key && key != "Threads:") {
    }
    status >> threads;
    return threads;
}

PeakThreads::PeakThreads() : peak(threadCount()) {
    sampler = std::thread([this] {
        while (sampling.load()) {
            peak.store(std::max(peak.load(), threadCount()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

PeakThreads::~PeakThreads() {
    stop();
}

int PeakThreads::stop() {
    sampling.store(false);
    if (sampler.joinable()) {
        sampler.join();
    }
    return peak.load();
}

} // namespace fake
