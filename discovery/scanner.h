// A press of a /24 prefix: its sweep of the 254 hosts, and every device found reported.
#pragma once

#include "discovery/probe.h"
#include "discovery/sweepbook.h"
#include "main/scanresult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace discovery {

using ::kFirstHost;
using ::kLastHost;
using ::kScanComplete;

struct SweepOptions {
    std::uint16_t port = kDevicePort;        // tests and benchmarks put fake devices on a free port
    std::shared_ptr<SweepProgress> progress; // may be null
    std::uint64_t sweep = kNoSweep;          // the Sweep every record of this press carries
};

// On the engine's thread: a press of subnet on the port. Probes prefix.1 to prefix.254, at
// most 50 at a time, sends a device record into resultsChan for each device found and,
// last, the completion record; onEnd runs once that has been taken. The prefix is used as
// given: hosts that are not address literals are never looked up. Before the completion
// record come notes: hosts not probed for want of descriptors, and no host reached when
// every connection was refused by this computer itself.
//
// A press of a prefix and port whose sweep still runs re-stamps that sweep instead
// (onRestamp): every host is probed again for the newest press, none while a probe of it
// runs, and the older press gets its completion record at once, behind any record already
// sent under its serial.
void pressSweep(SweepBook& book, const asio::any_io_executor& executor, const std::string& subnet,
                ResultsChannel& resultsChan, SweepOptions options, std::function<void()> onEnd);

} // namespace discovery
