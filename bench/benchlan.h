// The fake LANs' layout shared by the benchmark's cases and its child processes.
#pragma once

#include <string>

namespace bench {

inline constexpr const char* kLan = "127.0.0";
// The newest-press cases' own network, and its first device there.
inline constexpr const char* kNewestLan = "127.0.1";
inline constexpr int kNewestFirstDevice = 250;
// The fake LAN's host number of 127.0.1.N is this plus N.
inline constexpr int kSecondLanOffset = 256;
// In the one-connection-at-a-time case, hosts 1 to this serve one connection at a time.
inline constexpr int kOneAtATimeDevices = 30;

inline const std::string kNorvalePage = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                        "<html><title>Norvale Basic</title></html>\r\n";

} // namespace bench
