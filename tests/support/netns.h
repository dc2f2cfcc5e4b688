// Runs a piece of a test in a private network namespace of its own, in a child process.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fake {

struct NamespaceRun {
    bool ran = false;         // body ran to its end
    bool unavailable = false; // no namespace could be made or set up here (not root, ...)
    std::string why;          // why it did not run
    std::string output;       // what body returned
};

// Forks, moves the child into new network and mount namespaces with loopback up, runs each
// shell command of setup there, then body, and hands body's text back to the parent.
NamespaceRun runInNetworkNamespace(const std::vector<std::string>& setup,
                                   const std::function<std::string()>& body);

// How long an interface set up may take to report its carrier: the kernel raises a veth's
// carrier (IFF_RUNNING) after `ip link set ... up` returns, with link events batched up to
// a second apart.
inline constexpr std::chrono::seconds kCarrierLimit{10};

// Waits, at most until limit has passed, until each named interface reports its carrier;
// returns the names of those that still do not, separated by spaces (empty when all do).
std::string waitForCarrier(const std::vector<std::string>& interfaces,
                           std::chrono::milliseconds limit = kCarrierLimit);

} // namespace fake
