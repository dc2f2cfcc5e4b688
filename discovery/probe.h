// One host's probe: wait for the host's turn and a socket, connect, ask, read, report.
#pragma once

#include "discovery/sweepbook.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace discovery {

inline constexpr std::uint16_t kDevicePort = 80;
inline constexpr std::chrono::milliseconds kConnectLimit{800};
// One deadline for the request and every read of the reply.
inline constexpr std::chrono::milliseconds kExchangeLimit{1000};

// Runs run's probe to its end: a device record into its sweep's channel when the host is a
// device. Every way out gives back, in this order, the connection, its share of the socket
// budget, the host's turn, the sweep's slot and the sweep's count of running probes.
asio::awaitable<void> probeHost(SweepBook& book, std::shared_ptr<ProbeRun> run);

} // namespace discovery
