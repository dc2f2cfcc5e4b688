// Proposes the /24 prefix of the machine's own IPv4 address, and lists the prefixes of all
// of its IPv4 networks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace discovery {

inline constexpr const char* kDefaultSubnet = "192.168.1";

// The first three octets of the local address that routes towards 8.8.8.8, found with a
// connected UDP socket (which sends nothing); "192.168.1" when there is no such route.
std::string getDefaultSubnet();

// One IPv4 address of one of the machine's interfaces, as the system lists it.
struct InterfaceAddress {
    std::string interface;     // its name: "en0", "wlan0", "utun3"
    std::uint32_t address = 0; // in host byte order
    bool up = false;
    bool loopback = false;
};

// A /24 prefix of the machine's own, with the interface it is on.
struct LocalPrefix {
    std::string prefix; // "192.168.1"
    std::string interface;
    bool operator==(const LocalPrefix&) const = default;
};

// The IPv4 addresses of the machine's interfaces (getifaddrs; nothing is sent).
std::vector<InterfaceAddress> listInterfaceAddresses();

// The /24 prefix of each address that is up, not loopback and not link-local
// (169.254/16), in the order listed, each prefix of an interface once.
std::vector<LocalPrefix> localPrefixes(const std::vector<InterfaceAddress>& addresses);

} // namespace discovery
