// Owned descriptors, address literals and the options every probe socket is opened with.
#include "socket.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace discovery {
namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

#ifndef SOCK_CLOEXEC
bool setNonBlockingCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    const int fdFlags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && fdFlags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0;
}
#endif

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

} // namespace discovery
