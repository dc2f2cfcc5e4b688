// Owned descriptors, strict IPv4 literals, and sockets opened as every probe needs them.
#pragma once

#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace discovery {

// Owns one file descriptor and closes it when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int descriptor) : fd(descriptor) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd; }
    // Hands the descriptor to a new owner, which closes it from then on.
    int release() { return std::exchange(fd, -1); }
    explicit operator bool() const { return fd >= 0; }

private:
    int fd = -1;
};

// Parses a strict dotted-decimal IPv4 address: four parts of 0-255, no leading zeros,
// nothing before or after. Anything else is not an address literal.
std::optional<in_addr> parseIPv4Literal(std::string_view text);

// A new socket that is non-blocking, close-on-exec and never raises SIGPIPE.
Fd openSocket(int type, std::error_code& error);

} // namespace discovery
