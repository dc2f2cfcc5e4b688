// The self-pipe pattern: the signal handler only writes a byte to a socket pair, and a
// notifier on the GUI thread reads it and quits the application; a watchdog thread, woken
// by a byte of its own, ends the process when the GUI thread does not quit in time.
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Write end first: the GUI thread's notifier reads the second, the watchdog the fourth.
int signalFds[4] = {-1, -1, -1, -1};
constexpr int kToGuiThread = 0;
constexpr int kFromHandler = 1;
constexpr int kToWatchdog = 2;
constexpr int kWatchdogReads = 3;

extern "C" void onQuitSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto toGui = ::write(signalFds[kToGuiThread], &byte, 1);
    [[maybe_unused]] const auto toWatchdog = ::write(signalFds[kToWatchdog], &byte, 1);
    errno = savedErrno;
}

// Waits for the first quit signal, then gives the GUI thread kStuckQuitDeadline to end the
// process before ending it itself, with the status every way of quitting gives. Nothing
// here needs the GUI thread, a lock it may hold or a thread not started yet.
void watchForStuckQuit(int fromHandler) {
    pollfd wake{fromHandler, POLLIN, 0};
    while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
    }
    if ((wake.revents & POLLIN) == 0) {
        // The write end was closed: the program no longer catches the signals.
        ::close(fromHandler);
        return;
    }
    std::this_thread::sleep_for(kStuckQuitDeadline);
    ::_exit(0);
}

// Closes the descriptors; the watchdog's read end only when no watchdog reads it (once it
// runs, closing the write end ends it, and it closes its own).
void closeAll(bool watchdogRuns) {
    for (int& fd : signalFds) {
        if (watchdogRuns && &fd == &signalFds[kWatchdogReads]) {
            fd = -1;
        } else if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace

std::error_code catchQuitSignals() {
    if (signalFds[0] >= 0) {
        return {};
    }
    int pipeFds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalFds) != 0 || ::pipe(pipeFds) != 0) {
        const std::error_code error(errno, std::generic_category());
        closeAll(false);
        return error;
    }
    signalFds[kToWatchdog] = pipeFds[1];
    signalFds[kWatchdogReads] = pipeFds[0];
    for (const int fd : signalFds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // Started now, while threads can be had: at a signal, none may be left to start.
    try {
        std::thread(watchForStuckQuit, signalFds[kWatchdogReads]).detach();
    } catch (const std::system_error& error) {
        closeAll(false);
        return error.code();
    }
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return {};
}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
    catchQuitSignals();
    if (signalFds[kFromHandler] < 0) {
        return;
    }
    // A byte already waiting (a signal that came during start-up) makes the notifier fire
    // as soon as the event loop runs.
    notifier = new QSocketNotifier(signalFds[kFromHandler], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        while (::read(signalFds[kFromHandler], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
}

QuitOnSignals::~QuitOnSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    closeAll(true);
}

void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
