// A thin layer over POSIX sockets: owned descriptors, deadline-bound connect, send and receive.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace discovery {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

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
    explicit operator bool() const { return fd >= 0; }

private:
    int fd = -1;
};

// Parses a strict dotted-decimal IPv4 address: four parts of 0-255, no leading zeros,
// nothing before or after. Anything else is not an address literal.
std::optional<in_addr> parseIPv4Literal(std::string_view text);

// A new socket that is non-blocking, close-on-exec and never raises SIGPIPE.
Fd openSocket(int type, std::error_code& error);

struct Connection {
    Fd fd;
    std::error_code error;
};

// Connects over TCP to host:port within limit. host must be a strict dotted IPv4 literal;
// any other text fails at once with invalid_argument, without a name lookup.
Connection connectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);

// Writes all of data before the deadline; returns the error that stopped it, or none.
std::error_code errorSendingAll(int fd, std::string_view data, Deadline deadline);

struct Received {
    std::size_t size = 0; // 0 with no error: the peer ended the stream
    std::error_code error;
};

// Reads what is available (at least one byte) into buffer, waiting until the deadline.
Received receiveSome(int fd, std::span<char> buffer, Deadline deadline);

} // namespace discovery
