// Finds the local address through a connected UDP socket and turns it into a prefix.
#include "localsubnet.h"

#include "discovery/socket.h"

#include <arpa/inet.h>
#include <array>
#include <sys/socket.h>
#include <vector>

namespace discovery {
namespace {

constexpr const char* kRouteProbeAddress = "8.8.8.8";
constexpr std::uint16_t kRouteProbePort = 80;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

std::string getDefaultSubnet() {
    std::error_code error;
    const Fd socket = openSocket(SOCK_DGRAM, error);
    if (!socket) {
        return kDefaultSubnet;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(kRouteProbePort);
    ::inet_pton(AF_INET, kRouteProbeAddress, &remote.sin_addr);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        return kDefaultSubnet;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        ::inet_ntop(AF_INET, &local.sin_addr, text.data(), text.size()) == nullptr) {
        return kDefaultSubnet;
    }
    const std::vector<std::string> ipParts = split(text.data(), '.');
    if (ipParts.size() != 4) {
        return kDefaultSubnet;
    }
    return ipParts[0] + "." + ipParts[1] + "." + ipParts[2];
}

} // namespace discovery
