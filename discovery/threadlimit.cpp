// Linux counts every thread against the pids control group and against RLIMIT_NPROC of its
// real user; macOS has neither as a thread limit (its per-process thread cap is thousands),
// so there nothing is known to limit.
#include "threadlimit.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#ifdef __linux__
#include <dirent.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace discovery {
namespace {

constexpr long kUnlimited = LONG_MAX;

#ifdef __linux__
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The least free of the pids groups this process is in and their parents (cgroup v2, and
// v1's pids hierarchy).
long pidsGroupFree() {
    std::ifstream groups("/proc/self/cgroup");
    long least = kUnlimited;
    for (std::string line; std::getline(groups, line);) {
        std::string root;
        if (line.rfind("0::", 0) == 0) {
            root = "/sys/fs/cgroup";
        } else if (line.find(":pids:") != std::string::npos) {
            root = "/sys/fs/cgroup/pids";
        } else {
            continue;
        }
        std::string path = line.substr(line.find(':', line.find(':') + 1) + 1);
        for (;;) {
            const std::string dir = root + (path == "/" ? "" : path);
            least = std::min(
                least, pidsFree(firstLine(dir + "/pids.max"), firstLine(dir + "/pids.current")));
            if (path.empty() || path == "/") {
                break;
            }
            path.erase(path.rfind('/'));
        }
    }
    return least;
}

// Threads of every process of this real user, as RLIMIT_NPROC counts them.
long threadsOfUser(uid_t user) {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return 0;
    }
    long threads = 0;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        long uid = -1;
        long count = 0;
        for (std::string key; status >> key;) {
            if (key == "Uid:") {
                status >> uid;
            } else if (key == "Threads:") {
                status >> count;
                break;
            }
        }
        threads += uid == static_cast<long>(user) ? count : 0;
    }
    return threads;
}

long userLimitFree() {
    rlimit limit{};
    // Not enforced for root; nothing to count when there is no limit.
    if (::geteuid() == 0 || ::getrlimit(RLIMIT_NPROC, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
        return kUnlimited;
    }
    return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX)) -
           threadsOfUser(::getuid());
}
#endif

} // namespace

long pidsFree(const std::string& max, const std::string& current) {
    long limit = 0;
    long used = 0;
    if (!(std::istringstream(max) >> limit) || !(std::istringstream(current) >> used)) {
        return kUnlimited;
    }
    return limit - used;
}

long threadsFree() {
#ifdef __linux__
    return std::min(pidsGroupFree(), userLimitFree());
#else
    return kUnlimited;
#endif
}

} // namespace discovery
