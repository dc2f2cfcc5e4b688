// Puts this process at a limit the system enforces: no descriptor free, or no thread more.
#pragma once

#include "discovery/filelimit.h"
#include "discovery/socket.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fake {

// Lowers the soft open-file limit to the descriptors open now and takes every number still
// free below it (the limit bounds numbers, not their count), so that the next descriptor
// anything asks for is refused with EMFILE. Gives them back and restores the limit when it
// ends.
class NoDescriptorFree {
public:
    NoDescriptorFree() {
        ::getrlimit(RLIMIT_NOFILE, &before);
        rlimit lowered = before;
        lowered.rlim_cur = static_cast<rlim_t>(discovery::openDescriptorCount());
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        while (holes.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC))) {
        }
    }
    NoDescriptorFree(const NoDescriptorFree&) = delete;
    NoDescriptorFree& operator=(const NoDescriptorFree&) = delete;
    ~NoDescriptorFree() {
        holes.clear();
        ::setrlimit(RLIMIT_NOFILE, &before);
    }

private:
    rlimit before{};
    std::vector<discovery::Fd> holes;
};

// A user no process of this machine runs as, so that its process count is this process's
// threads alone.
inline uid_t unusedUser() {
    constexpr uid_t kFirstUnused = 61'000;
    constexpr uid_t kUsers = 4'000;
    return kFirstUnused + static_cast<uid_t>(::getpid()) % kUsers;
}

// Lets this process have `threads` threads at most from now on, for good: as root it
// becomes an unused user (a user's threads are what RLIMIT_NPROC bounds, and root's are not
// bounded) whose limit is `threads`. Every thread of the process changes user with it.
// False where that cannot be done (not root).
inline bool limitThreadsTo(int threads) {
    const uid_t user = unusedUser();
    const rlimit limit{static_cast<rlim_t>(threads), static_cast<rlim_t>(threads)};
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
           ::setrlimit(RLIMIT_NPROC, &limit) == 0 && ::setresuid(user, user, user) == 0;
}

} // namespace fake
