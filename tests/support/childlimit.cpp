// Lowers its soft open-file limit to SOFT, raises it as the program does at start-up, then
// starts `sh -c 'ulimit -Sn'` with fork and exec and with posix_spawn, and prints the soft
// limit this process ended up with and the one each child read:
//
//   childlimit SOFT   ->   raised=N fork=F spawn=S
#include "discovery/filelimit.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

char kShell[] = "/bin/sh";
char kDashC[] = "-c";
char kReadLimit[] = "ulimit -Sn";

// The soft limit a child reports on the pipe it writes to; -1 when it failed.
long readChild(int fromChild, pid_t child) {
    char text[64] = {};
    const ssize_t got = ::read(fromChild, text, sizeof text - 1);
    ::close(fromChild);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atol(text) : -1;
}

long forkedChild() {
    int out[2];
    if (::pipe(out) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        char* argv[] = {kShell, kDashC, kReadLimit, nullptr};
        ::execv(kShell, argv);
        ::_exit(127);
    }
    ::close(out[1]);
    return readChild(out[0], child);
}

long spawnedChild() {
    int out[2];
    if (::pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {kShell, kDashC, kReadLimit, nullptr};
    pid_t child = -1;
    const int failed = ::posix_spawn(&child, kShell, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        return -1;
    }
    return readChild(out[0], child);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: childlimit SOFT\n");
        return 2;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(std::atol(argv[1]));
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::perror("setrlimit");
        return 1;
    }
    const long raised = discovery::raiseOpenFileLimit();
    std::printf("raised=%ld fork=%ld spawn=%ld\n", raised, forkedChild(), spawnedChild());
    return 0;
}
