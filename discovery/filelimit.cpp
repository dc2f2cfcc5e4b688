// The soft open-file limit is raised once at start-up; macOS gives apps opened from the
// Finder only 256 descriptors, too few for several sweeps of 50 probes side by side.
#include "filelimit.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <memory>
#include <sys/resource.h>

namespace discovery {
namespace {

long softLimit(const rlimit& limit) {
    return limit.rlim_cur == RLIM_INFINITY
               ? LONG_MAX
               : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
}

} // namespace

long raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    rlim_t wanted = limit.rlim_max;
#ifdef __APPLE__
    // The kernel refuses a soft limit above OPEN_MAX, even when the hard one is unlimited.
    wanted = std::min<rlim_t>(wanted, OPEN_MAX);
#endif
    if (wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return softLimit(limit);
}

long openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return LONG_MAX;
    }
    return softLimit(limit);
}

int openDescriptorCount() {
#ifdef __linux__
    constexpr const char* kOwnDescriptors = "/proc/self/fd";
#else
    constexpr const char* kOwnDescriptors = "/dev/fd";
#endif
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(kOwnDescriptors), ::closedir);
    if (!dir) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    return count - 1; // the directory's own descriptor
}

} // namespace discovery
