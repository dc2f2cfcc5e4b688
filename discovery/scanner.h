// Sweeps the 254 hosts of a /24 prefix and reports every recognised device.
#pragma once

#include "main/scanresult.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace discovery {

inline constexpr int kFirstHost = 1;
inline constexpr int kLastHost = 254;
inline constexpr int kMaxParallelProbes = 50;
inline constexpr std::uint16_t kDevicePort = 80;
inline constexpr std::chrono::milliseconds kConnectLimit{800};
inline constexpr std::chrono::milliseconds kExchangeLimit{1000};
using ::kScanComplete;

// Probes prefix.1 to prefix.254 on port 80, at most 50 at a time, sends a device record
// into resultsChan for each device found and, last, the completion record. Returns when
// the completion record has been taken. The prefix is used as given. When no probe reached
// the network at all (every connection attempt was refused by this computer itself, e.g.
// for want of a route or of permission), the message records of unreachableMessages come
// just before the completion record; when hosts could not be probed for want of
// descriptors, the record of notProbedMessage comes before those.
void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan);

// The same sweep on another port, so that tests and benchmarks can use fake devices
// on a free port without privileges.
// Returns what the sweep can say of itself once it is over.
struct SweepStats {
    int peakConnections = 0; // connections of this sweep's probes open at once, at most
};
SweepStats sweepSubnet(const std::string& subnet, ResultsChannel& resultsChan, std::uint16_t port);

// The line that says how many hosts of subnet could not be probed because the process or
// the system had no descriptor to give, and why, in the system's own words.
std::string notProbedMessage(const std::string& subnet, int hosts, const std::error_code& why);

// Where a Mac user allows Local Network access, in lines short enough for the window.
inline constexpr const char* kLocalNetworkAdvice[] = {
    "On a Mac, allow Local Network access for Norvale Finder in",
    "System Settings \u203a Privacy & Security \u203a Local Network.",
};

// The lines that say no host of subnet could be reached from this computer and, on macOS,
// where to allow Local Network access: each short enough for the window as it opens.
std::vector<std::string> unreachableMessages(const std::string& subnet);

} // namespace discovery
