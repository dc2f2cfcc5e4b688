// Sweeps the 254 hosts of a /24 prefix and reports every recognised device.
#pragma once

#include "discovery/probe.h"
#include "discovery/sweepbook.h"
#include "main/scanresult.h"

#include <cstdint>
#include <memory>
#include <string>

namespace discovery {

using ::kFirstHost;
using ::kLastHost;
using ::kScanComplete;

struct SweepOptions {
    std::uint16_t port = kDevicePort;        // tests and benchmarks put fake devices on a free port
    std::shared_ptr<SweepProgress> progress; // may be null
    std::uint64_t sweep = kNoSweep;          // the Sweep every record of this sweep carries
};

// Probes prefix.1 to prefix.254 on the port, at most 50 at a time, sends a device record
// into resultsChan for each device found and, last, the completion record; ends when that
// has been taken. The prefix is used as given: hosts that are not address literals are
// never looked up. Before the completion record come notes: hosts not probed for want of
// descriptors, and no host reached when every connection was refused by this computer
// itself. A later sweep of the same prefix and port takes this one over: it then probes no
// more hosts, its probes that hold a connection become the later sweep's, and it sends
// only its completion record.
asio::awaitable<void> scanNetwork(SweepBook& book, std::string subnet, ResultsChannel& resultsChan,
                                  SweepOptions options);

} // namespace discovery
