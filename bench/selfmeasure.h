// What a benchmark child reports of itself: its resident memory and the CPU time its
// threads have used, as every sweep child prints them.
#pragma once

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

inline long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The CPU time of every thread of this process so far.
inline double processCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace bench
