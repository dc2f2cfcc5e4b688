// Proposes the /24 prefix of the machine's own IPv4 address.
#pragma once

#include <string>

namespace discovery {

inline constexpr const char* kDefaultSubnet = "192.168.1";

// The first three octets of the local address that routes towards 8.8.8.8, found with a
// connected UDP socket (which sends nothing); "192.168.1" when there is no such route.
std::string getDefaultSubnet();

} // namespace discovery
