// Forks a child into a new network namespace and collects what it reports through a pipe.
#include "netns.h"

#include "discovery/filelimit.h"
#include "discovery/socket.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fake {

namespace {

// Whether the interface reports its carrier now.
bool hasCarrier(int socketFd, const std::string& name) {
    ifreq request{};
    // The zeroed request and the limit of IFNAMSIZ - 1 keep the name terminated; a longer name is
    // cut.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // A failed ioctl, as for an interface that does not exist yet, counts as no carrier, so
    // waitForCarrier keeps asking.
    return ::ioctl(socketFd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
}

} // namespace

std::string waitForCarrier(const std::vector<std::string>& interfaces,
                           std::chrono::milliseconds limit) {
    constexpr std::chrono::milliseconds kRecheck{5};
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    // SOCK_CLOEXEC is Linux's; this is built for macOS too.
    const discovery::Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    while (true) {
        // Rebuilt on each pass, so the answer reflects one look at all the interfaces: one that
        // loses its carrier is listed again.
        std::string without;
        for (const std::string& name : interfaces) {
            if (!hasCarrier(fd.get(), name)) {
                without += (without.empty() ? "" : " ") + name;
            }
        }
        // Tested after a full pass, so even a limit of 0 checks each interface once.
        if (without.empty() || std::chrono::steady_clock::now() >= giveUp) {
            return without;
        }
        std::this_thread::sleep_for(kRecheck);
    }
}

#ifndef __linux__

NamespaceRun runInNetworkNamespace(const std::vector<std::string>&,
                                   const std::function<std::string()>&) {
    return {false, true, "network namespaces are Linux's alone", {}};
}

#else

namespace {

// Exit statuses that carry the child's outcome to the parent; they must differ from each other and
// from 0, which means that body returned.
constexpr int kNoNamespace = 77;
constexpr int kSetupFailed = 78;

bool bringLoopbackUp() {
    const discovery::Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0) {
        return false;
    }
    // SIOCSIFFLAGS replaces the whole flag word, so IFF_UP is added to the flags just read.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    return ::ioctl(fd.get(), SIOCSIFFLAGS, &request) == 0;
}

} // namespace

NamespaceRun runInNetworkNamespace(const std::vector<std::string>& setup,
                                   const std::function<std::string()>& body) {
    int fds[2];
    // Close-on-exec keeps the write end out of the setup commands: one left running in the
    // background would otherwise hold the pipe open and the parent's read would never end.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {false, false, "pipe failed", {}};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // A forked child gets the limit the process started with back (for the programs it
        // may start); the body runs a fake LAN and sweeps as the test process itself does.
        discovery::raiseOpenFileLimit();
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
            ::_exit(kNoNamespace);
        }
        if (!bringLoopbackUp()) {
            constexpr char message[] = "bringing loopback up";
            [[maybe_unused]] const auto n = ::write(fds[1], message, sizeof message - 1);
            ::_exit(kSetupFailed);
        }
        std::string output;
        for (const std::string& command : setup) {
            // The first command that fails ends the setup, and its text becomes the output the
            // parent reports.
            if (std::system(command.c_str()) != 0) {
                output = command;
                break;
            }
        }
        // Kept apart from output, which body overwrites: a body that returns an empty string has
        // still succeeded.
        const bool setUp = output.empty();
        if (setUp) {
            output = body();
        }
        std::size_t done = 0;
        // A write may take only part: if 4096 of 5000 bytes go, the next starts at 4096 with 904
        // left.
        while (done < output.size()) {
            const ssize_t n = ::write(fds[1], output.data() + done, output.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(setUp ? 0 : kSetupFailed);
    }
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    // Drained to end of file before waitpid: a child with more output than the pipe holds blocks
    // in write and could not exit.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
        return {false, true, "cannot create a network namespace here (needs root)", {}};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSetupFailed) {
        return {false, true, "setting up the namespace failed at: " + output, {}};
    }
    // A signal or any other exit status lands here, with unavailable false, so a crash in body is
    // not mistaken for a system without namespaces.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {false, false, "the child in the namespace did not finish", {}};
    }
    return {true, false, {}, output};
}

#endif

} // namespace fake
