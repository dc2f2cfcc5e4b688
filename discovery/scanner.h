// How a press is made and how a sweep ends: its options, its notes, its completion record.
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

// A press's answer is complete: its progress full, its completion record sent (once a
// receiver takes it), then its onEnd run.
asio::awaitable<void> completePress(Press press);
// Every host of sweep is done: the next press of them begins a new sweep, and the newest
// press gets the sweep's notes (hosts not probed for want of descriptors, and no host
// reached when every connection was refused by this computer itself), then completePress.
asio::awaitable<void> finishSweep(SweepBook& book, std::shared_ptr<Sweep> sweep);
// One of sweep's probe coroutines (probeHosts); the last of them to end finishes it.
asio::awaitable<void> probeThenFinish(SweepBook& book, std::shared_ptr<Sweep> sweep);

} // namespace discovery
