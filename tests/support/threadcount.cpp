// Reads the thread count from /proc/self/status.
#include "threadcount.h"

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

} // namespace fake
