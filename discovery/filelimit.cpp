// The soft open-file limit is raised once at start-up; macOS gives apps opened from the
// Finder only 256 descriptors, too few for several sweeps of 50 probes side by side.
#include "filelimit.h"

#include <algorithm>
#include <climits>
#include <sys/resource.h>

namespace discovery {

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
    return limit.rlim_cur == RLIM_INFINITY
               ? LONG_MAX
               : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
}

SocketBudget::SocketBudget(int size) : total(std::max(size, 1)) {}

SocketBudget& SocketBudget::process() {
    static SocketBudget budget([] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return INT_MAX;
        }
        const long soft = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
        return static_cast<int>(std::max<long>(soft - kReservedDescriptors, kMinimumSocketBudget));
    }());
    return budget;
}

void SocketBudget::acquire() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return held < total; });
    ++held;
}

void SocketBudget::release() {
    {
        std::lock_guard lock(mutex);
        --held;
        ++released;
    }
    changed.notify_all();
}

bool SocketBudget::waitForAnotherRelease(std::uint64_t releasesSeen) {
    std::unique_lock lock(mutex);
    if (released == releasesSeen && held <= 1) {
        return false;
    }
    changed.wait(lock, [&] { return released != releasesSeen; });
    return true;
}

std::uint64_t SocketBudget::releases() {
    std::lock_guard lock(mutex);
    return released;
}

} // namespace discovery
