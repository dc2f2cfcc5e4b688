// Reads the thread count from the kernel: /proc/self/status on Linux, the task's info
// (proc_pidinfo) on macOS.
#include "threadcount.h"

#include <algorithm>
#include <chrono>

#ifdef __APPLE__
#include <libproc.h>
#include <unistd.h>
#else
#include <fstream>
#include <string>
#endif

namespace fake {

#ifdef __APPLE__
int threadCount() {
    proc_taskinfo info{};
    constexpr int kSize = static_cast<int>(sizeof info);
    // The call returns the number of bytes it filled in; anything but the whole struct counts as
    // failure.
    if (::proc_pidinfo(::getpid(), PROC_PIDTASKINFO, 0, &info, kSize) != kSize) {
        return -1;
    }
    return info.pti_threadnum;
}
#else
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string key;
    int threads = -1;
    while (status >> key && key != "Threads:") {
    }
    // If the key was not found, the stream has already failed and this read leaves threads at -1.
    status >> threads;
    return threads;
}
#endif

PeakThreads::PeakThreads() : peak(threadCount()) {
    sampler = std::thread([this] {
        while (sampling.load()) {
            // Once the sampler runs, it alone writes peak, so the separate load and store lose no
            // update.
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
    // False on a second call, so the destructor may follow an explicit stop(). Joining before peak
    // is read lets the last sample count.
    if (sampler.joinable()) {
        sampler.join();
    }
    return peak.load();
}

} // namespace fake
