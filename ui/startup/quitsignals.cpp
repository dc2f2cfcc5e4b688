// The self-pipe pattern: the signal handler writes a byte to a socket pair, and a notifier
// on the GUI thread reads it and quits the application. The handler also arms a one-shot
// timer whose signal ends the process, for a GUI thread that cannot run (one waiting for a
// thread or a reply the system will never give).
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How long the GUI loop has to quit on its own after SIGINT or SIGTERM before the process
// ends itself: a running loop takes a few milliseconds, and a quit is to take under a second.
constexpr std::chrono::microseconds kQuitGrace = std::chrono::milliseconds(500);

// Write end first: the handler writes the first, the GUI thread's notifier reads the second.
int signalFds[2] = {-1, -1};
constexpr int kToGuiThread = 0;
constexpr int kFromHandler = 1;
volatile std::sig_atomic_t graceArmed = 0;

// Only async-signal-safe calls in the handlers: _exit, setitimer, write.
extern "C" void onGraceOver(int) {
    ::_exit(0); // the loop did not quit in time: end as the ordinary quit would
}

extern "C" void onQuitSignal(int) {
    if (signalFds[kToGuiThread] < 0) {
        ::_exit(0); // no socket pair: end here, as the ordinary quit would
    }
    const int savedErrno = errno;
    if (graceArmed == 0) {
        graceArmed = 1;
        itimerval grace{};
        grace.it_value.tv_sec = static_cast<time_t>(kQuitGrace.count() / 1'000'000);
        grace.it_value.tv_usec = static_cast<suseconds_t>(kQuitGrace.count() % 1'000'000);
        ::setitimer(ITIMER_REAL, &grace, nullptr);
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalFds[kToGuiThread], &byte, 1);
    errno = savedErrno;
}

void closeAll() {
    for (int& fd : signalFds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace

void catchQuitSignals() {
    if (signalFds[kToGuiThread] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalFds) == 0) {
        for (const int fd : signalFds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: the second signal of a pair sees the timer armed.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction graceOver = {};
    graceOver.sa_handler = onGraceOver;
    sigemptyset(&graceOver.sa_mask);
    graceOver.sa_flags = SA_RESTART;
    ::sigaction(SIGALRM, &graceOver, nullptr);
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
    const itimerval disarmed{};
    ::setitimer(ITIMER_REAL, &disarmed, nullptr);
    graceArmed = 0;
    std::signal(SIGALRM, SIG_DFL);
    closeAll();
}

void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
