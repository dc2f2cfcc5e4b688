// The soft open-file limit is raised once at start-up, only as far as the probes need; the
// processes the program starts (the page opener, the browser) get the old limit back.
#include "filelimit.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace discovery {
namespace {

long softLimit(const rlimit& limit) {
    return limit.rlim_cur == RLIM_INFINITY
               ? LONG_MAX
               : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
}

// The limits as they were before the raise; written once, before the handler that reads
// them is registered.
rlimit limitBeforeRaise{};

// In a child just forked: only a system call, as fork allows.
void restoreLimitInChild() {
    ::setrlimit(RLIMIT_NOFILE, &limitBeforeRaise);
}

} // namespace

long raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kOpenFilesWanted);
    if (wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        static std::once_flag handlerRegistered;
        std::call_once(handlerRegistered, [&limit] {
            limitBeforeRaise = limit;
            ::pthread_atfork(nullptr, nullptr, restoreLimitInChild);
        });
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // The table grows now, while start-up has one thread and the growth waits for nobody;
    // the engine's own reservation, made once the toolkit's threads run, then finds it made.
    reserveDescriptorTable(softLimit(limit));
    return softLimit(limit);
}

long openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return LONG_MAX;
    }
    return softLimit(limit);
}

void reserveDescriptorTable(long descriptors) {
    const long highest = std::min(descriptors, kOpenFilesWanted) - 1;
    for (int open = 0; open <= 2 && highest > 2; ++open) {
        // A copy of a descriptor at the highest number makes the table that large.
        const int copy = ::fcntl(open, F_DUPFD_CLOEXEC, static_cast<int>(highest));
        if (copy >= 0) {
            ::close(copy);
            return;
        }
    }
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
