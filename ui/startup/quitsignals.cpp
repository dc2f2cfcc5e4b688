// The self-pipe pattern: the signal handler only writes a byte to a socket pair, and a
// notifier on the GUI thread reads it and quits the application.
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Write end first: the handler writes the first, the GUI thread's notifier reads the second.
int signalFds[2] = {-1, -1};
constexpr int kToGuiThread = 0;
constexpr int kFromHandler = 1;

extern "C" void onQuitSignal(int) {
    if (signalFds[kToGuiThread] < 0) {
        ::_exit(0); // no socket pair: end here, as the ordinary quit would
    }
    const int savedErrno = errno;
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
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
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
    closeAll();
}

void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}
