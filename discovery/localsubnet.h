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
    bool up = false;           // IFF_UP: switched on
    bool loopback = false;
    bool running = false;  // IFF_RUNNING: it has a carrier (a cable, an association)
    int prefixLength = 24; // the netmask's length: 24 for 255.255.255.0
};

// A /24 prefix of the machine's own, with every interface it is on.
struct LocalPrefix {
    std::string prefix; // "192.168.1"
    std::vector<std::string> interfaces;
    // Every one of those interfaces holds only part of the /24 (netmask /25 to /32): most
    // of its addresses are elsewhere, reached through the default route.
    bool partial = false;
    bool operator==(const LocalPrefix&) const = default;
};

// The IPv4 addresses of the machine's interfaces (getifaddrs; nothing is sent).
std::vector<InterfaceAddress> listInterfaceAddresses();

// The /24 prefix of each address whose interface is up and running, not loopback and not
// link-local (169.254/16): one entry per prefix, in the order first listed, naming each
// interface that has it once; marked partial when none of them holds the whole /24.
std::vector<LocalPrefix> localPrefixes(const std::vector<InterfaceAddress>& addresses);

} // namespace discovery
