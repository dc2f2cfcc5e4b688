// POSIX socket calls behind the thin socket layer, with deadlines that EINTR never extends.
#include "socket.h"

#include "discovery/blockingwait.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace discovery {
namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code timedOut() {
    return std::make_error_code(std::errc::timed_out);
}

// Milliseconds left until the deadline, rounded up so poll never wakes early.
int millisecondsLeft(Deadline deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 1'000'000));
}

// Waits until fd is ready for events or the deadline passes; an interrupted wait resumes
// with the time that is left, never with a fresh timeout.
std::error_code waitFor(int fd, short events, Deadline deadline) {
    pollfd pfd{fd, events, 0};
    // A nearby host has often answered by now (a refusal on the same machine always has):
    // only a wait that really begins lets a probe worker's pool run another probe meanwhile.
    if (::poll(&pfd, 1, 0) > 0) {
        return {};
    }
    const BlockingWait waiting;
    for (;;) {
        const int ready = ::poll(&pfd, 1, millisecondsLeft(deadline));
        if (ready > 0) {
            return {};
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) {
                return timedOut();
            }
            continue;
        }
        if (errno != EINTR) {
            return lastError();
        }
    }
}

#ifndef SOCK_CLOEXEC
bool setNonBlockingCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    const int fdFlags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && fdFlags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0;
}
#endif

std::error_code connectAddress(const Fd& fd, in_addr address, std::uint16_t port,
                               Deadline deadline) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        return {};
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return lastError();
    }
    if (auto error = waitFor(fd.get(), POLLOUT, deadline)) {
        return error;
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0) {
        return lastError();
    }
    return {soError, std::generic_category()};
}

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Fd old(std::exchange(fd, std::exchange(other.fd, -1)));
    }
    return *this;
}

Fd::~Fd() {
    if (fd >= 0) {
        ::close(fd);
    }
}

std::optional<in_addr> parseIPv4Literal(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
        const auto digits = std::min(text.size(), text.find_first_not_of("0123456789"));
        if (digits == 0 || digits > 3 || (digits > 1 && text.front() == '0')) {
            return std::nullopt;
        }
        unsigned octet = 0;
        std::from_chars(text.data(), text.data() + digits, octet);
        if (octet > 255) {
            return std::nullopt;
        }
        value = (value << 8) | octet;
        text.remove_prefix(digits);
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    in_addr address{};
    address.s_addr = htonl(value);
    return address;
}

Fd openSocket(int type, std::error_code& error) {
#ifdef SOCK_CLOEXEC
    Fd fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
#else
    Fd fd(::socket(AF_INET, type, 0));
    if (fd && !setNonBlockingCloseOnExec(fd.get())) {
        error = lastError();
        return {};
    }
#endif
    if (!fd) {
        error = lastError();
        return {};
    }
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    error.clear();
    return fd;
}

Connection connectTcp(const std::string& host, std::uint16_t port,
                      std::chrono::milliseconds limit) {
    const auto address = parseIPv4Literal(host);
    if (!address) {
        // Only strict literals are connected to: any other text would have to go to the
        // network's name server, and no lookup is ever made.
        return {Fd(), std::make_error_code(std::errc::invalid_argument)};
    }
    const Deadline deadline = Clock::now() + limit;
    std::error_code error;
    Fd fd = openSocket(SOCK_STREAM, error);
    if (!fd) {
        return {Fd(), error};
    }
    error = connectAddress(fd, *address, port, deadline);
    if (error) {
        return {Fd(), error};
    }
    return {std::move(fd), {}};
}

std::error_code errorSendingAll(int fd, std::string_view data, Deadline deadline) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), kSendFlags);
        if (sent >= 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return lastError();
        }
        if (auto error = waitFor(fd, POLLOUT, deadline)) {
            return error;
        }
    }
    return {};
}

Received receiveSome(int fd, std::span<char> buffer, Deadline deadline) {
    for (;;) {
        if (Clock::now() >= deadline) {
            return {0, timedOut()};
        }
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got >= 0) {
            return {static_cast<std::size_t>(got), {}};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return {0, lastError()};
        }
        if (auto error = waitFor(fd, POLLIN, deadline)) {
            return {0, error};
        }
    }
}

} // namespace discovery
