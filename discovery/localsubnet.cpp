// Finds the local address through a connected UDP socket and turns it into a prefix, and
// lists the prefixes of the machine's interfaces.
#include "localsubnet.h"

#include "discovery/socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <bit>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <sys/socket.h>
#include <vector>

namespace discovery {
namespace {

constexpr const char* kRouteProbeAddress = "8.8.8.8";
constexpr std::uint16_t kRouteProbePort = 80;
// Compared, like the mask below, with addresses already in host byte order; a network-order value
// would not match on a little-endian machine.
constexpr std::uint32_t kLinkLocalNetwork = 0xA9FE0000; // 169.254.0.0
constexpr std::uint32_t kSixteenBitMask = 0xFFFF0000;
constexpr int kPrefixBits = 24;       // what the program scans: a /24
constexpr int kWholeAddressBits = 32; // an address listed without a netmask: itself alone

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // For the last part end is npos; npos - start still exceeds what is left, and substr cuts
        // it to the end of the text.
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
    // Connecting makes the kernel choose a route and, with it, the socket's local address, which
    // getsockname reads below. It must therefore come first: an unconnected, unbound socket would
    // report 0.0.0.0.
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

std::vector<InterfaceAddress> listInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return {};
    }
    // Frees the whole list on every way out, even if push_back throws; the results stay valid
    // because the name is copied into a string.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the null test comes before the family
        // is read, and the family test before the cast.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        InterfaceAddress found;
        found.interface = entry->ifa_name != nullptr ? entry->ifa_name : "";
        found.address = ntohl(ipv4->sin_addr.s_addr);
        found.up = (entry->ifa_flags & IFF_UP) != 0;
        found.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        found.running = (entry->ifa_flags & IFF_RUNNING) != 0;
        found.prefixLength = mask != nullptr && mask->sin_family == AF_INET
                                 ? std::popcount(ntohl(mask->sin_addr.s_addr))
                                 : kWholeAddressBits;
        addresses.push_back(std::move(found));
    }
    return addresses;
}

std::vector<LocalPrefix> localPrefixes(const std::vector<InterfaceAddress>& addresses) {
    std::vector<LocalPrefix> prefixes;
    for (const InterfaceAddress& entry : addresses) {
        if (!entry.up || !entry.running || entry.loopback ||
            (entry.address & kSixteenBitMask) == kLinkLocalNetwork) {
            continue;
        }
        const std::string prefix = std::to_string(entry.address >> 24) + "." +
                                   std::to_string((entry.address >> 16) & 0xFF) + "." +
                                   std::to_string((entry.address >> 8) & 0xFF);
        // A /25 is partial, a /24 or a wider /16 is not; a /16 still yields just the one /24
        // around its address.
        const bool partial = entry.prefixLength > kPrefixBits;
        auto same = std::find_if(prefixes.begin(), prefixes.end(),
                                 [&prefix](const LocalPrefix& p) { return p.prefix == prefix; });
        if (same == prefixes.end()) {
            prefixes.push_back({prefix, {entry.interface}, partial});
            continue;
        }
        // One address that covers the whole /24 clears the mark for good, whatever order the
        // entries come in.
        same->partial = same->partial && partial;
        // An interface with two addresses in the same /24 gets here twice.
        if (std::find(same->interfaces.begin(), same->interfaces.end(), entry.interface) ==
            same->interfaces.end()) {
            same->interfaces.push_back(entry.interface);
        }
    }
    return prefixes;
}

} // namespace discovery
