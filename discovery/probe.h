// A sweep's probe coroutine: host after host, a socket, connect, ask, read, report.
#pragma once

#include "discovery/sweepbook.h"

#include <chrono>
#include <cstdint>

namespace discovery {

inline constexpr std::uint16_t kDevicePort = 80;
inline constexpr std::chrono::milliseconds kConnectLimit{800};
// One deadline for the request and every read of the reply.
inline constexpr std::chrono::milliseconds kExchangeLimit{1000};

// Probes sweep's hosts to do, one after another, until none is left: a device record into
// the newest press's stream for each device, stamped with its serial when it is sent. A
// host's connection closes, and its socket goes back to the budget, before the next host
// is taken. sweep lives as long as the coroutine.
asio::awaitable<void> probeHosts(SweepBook& book, Sweep& sweep);

} // namespace discovery
