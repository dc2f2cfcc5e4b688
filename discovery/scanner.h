// Sweeps the 254 hosts of a /24 prefix and reports every recognised device.
#pragma once

#include "main/scanresult.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace discovery {

struct PoolBudget;

using ::kFirstHost;
using ::kLastHost;
inline constexpr int kMaxParallelProbes = 50;
inline constexpr std::uint16_t kDevicePort = 80;
inline constexpr std::chrono::milliseconds kConnectLimit{800};
inline constexpr std::chrono::milliseconds kExchangeLimit{1000};
using ::kScanComplete;

// How far a sweep has got: hosts whose probe has ended, counting those that could not be
// probed; 254 once every host is done. Read by the window, written by the sweep's probes.
struct SweepProgress {
    std::atomic<int> hostsProbed{0};
};

struct SweepOptions {
    std::uint16_t port = kDevicePort;        // tests and benchmarks put fake devices on a free port
    std::shared_ptr<SweepProgress> progress; // may be null
    std::uint64_t sweep = kNoSweep;          // the Sweep every record of this sweep carries
};

// Probes prefix.1 to prefix.254 on port 80, at most 50 at a time, sends a device record
// into resultsChan for each device found and, last, the completion record. Returns when
// the completion record has been taken. The prefix is used as given. When no probe reached
// the network at all (every connection attempt was refused by this computer itself, e.g.
// for want of a route or of permission), the message records of unreachableMessages come
// just before the completion record; when hosts could not be probed for want of
// descriptors, the record that says why comes before those. A sweep that cannot start at
// all (no thread to run its probes) sends notStartedMessage, then the completion record.
void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan);
void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan,
                 const SweepOptions& options);

// The same sweep run by the process's probe workers: returns at once, and onEnd runs once
// the completion record has been taken. When the sweep cannot start (no worker thread can
// be had), nothing is sent, onEnd never runs and the system's reason is returned.
std::error_code startSweep(const std::string& subnet, ResultsChannel& resultsChan,
                           const SweepOptions& options, std::function<void()> onEnd);

// The line that says how many hosts of subnet could not be probed because the system had
// no descriptor to give, in the system's own words.
std::string notProbedMessage(const std::string& subnet, int hosts, const std::error_code& why);
// The line that says how many hosts of subnet could not be probed because the program's
// own share of its open-file limit left nothing for probes.
std::string notProbedMessage(const std::string& subnet, int hosts, const PoolBudget& budget);
// The line that says a sweep of subnet could not start, and why: in the system's words, or
// the program's when it kept the last threads for its window.
std::string notStartedMessage(const std::string& subnet, const std::error_code& why);

// Where a Mac user allows Local Network access, in lines short enough for the window.
inline constexpr const char* kLocalNetworkAdvice[] = {
    "On a Mac, allow Local Network access for Norvale Finder in",
    "System Settings \u203a Privacy & Security \u203a Local Network.",
};

// The lines that say no host of subnet could be reached from this computer and, on macOS,
// where to allow Local Network access: each short enough for the window as it opens.
std::vector<std::string> unreachableMessages(const std::string& subnet);

} // namespace discovery
