// The sweep task and its probes: one thread per probe, at most 50 per sweep.
#include "scanner.h"

#include "discovery/filelimit.h"
#include "discovery/replyscanner.h"
#include "discovery/socket.h"
#include "discovery/waitgroup.h"

#include <array>
#include <atomic>
#include <memory>
#include <semaphore>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace discovery {
namespace {

constexpr std::size_t kReadChunkBytes = 16 * 1024;

// Runs a release when the scope it guards is left, whichever way.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : release(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { release(); }

private:
    F release;
};

// What one sweep shares with its probes. Each probe holds a reference to it, so it lives
// until the last probe has released its slot and left the wait group.
struct Sweep {
    Sweep(std::string subnet, ResultsChannel& resultsChan, std::uint16_t port)
        : subnet(std::move(subnet)), resultsChan(resultsChan), port(port) {}

    WaitGroup wg;
    std::counting_semaphore<kMaxParallelProbes> sem{kMaxParallelProbes};
    const std::string subnet;
    ResultsChannel& resultsChan;
    const std::uint16_t port;
    // Set by the first probe whose connection attempt got an answer from the network, or
    // ran out of time waiting for one.
    std::atomic<bool> reachedNetwork{false};
    std::atomic<int> connections{0};
    std::atomic<int> peakConnections{0};
};

bool outOfDescriptors(const std::error_code& error) {
    return error == std::errc::too_many_files_open ||
           error == std::errc::too_many_files_open_in_system;
}

// Errors this computer gives at once, before anything is sent: no route, a firewall or
// privacy setting that forbids the connection, no local address to send from.
bool failedLocally(const std::error_code& error) {
    return error == std::errc::network_unreachable || error == std::errc::host_unreachable ||
           error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::address_not_available || error == std::errc::invalid_argument;
}

// Connects to ip within the connect limit. Running out of descriptors says nothing about
// the host: the probe then waits until another probe gives a socket back and tries again.
Connection connectProbe(const std::string& ip, std::uint16_t port, SocketBudget& budget) {
    for (;;) {
        const std::uint64_t releasesSeen = budget.releases();
        Connection connection = connectTcp(ip, port, kConnectLimit);
        if (!outOfDescriptors(connection.error) || !budget.waitForAnotherRelease(releasesSeen)) {
            return connection;
        }
    }
}

// Reads the reply until the device is known or nothing more may count, and names it.
std::string readDeviceName(const Fd& connection, Deadline deadline) {
    ReplyScanner scanner;
    std::array<char, kReadChunkBytes> chunk;
    while (!scanner.done()) {
        const Received got = receiveSome(connection.get(), chunk, deadline);
        if (got.error || got.size == 0) {
            break;
        }
        scanner.feed({chunk.data(), got.size});
    }
    scanner.finish();
    return std::string(scanner.deviceName());
}

void probeHost(int lastOctet, std::shared_ptr<Sweep> sweep) {
    // Releases run last-set-up first: the connection closes, its socket goes back to the
    // budget, then the slot is freed, then the wait group learns that this probe has ended.
    const ScopeExit wgRelease([&] { sweep->wg.done(); });
    const ScopeExit slotRelease([&] { sweep->sem.release(); });
    const SocketTicket socket(SocketBudget::process());

    const std::string ip = sweep->subnet + "." + std::to_string(lastOctet);
    Connection connection = connectProbe(ip, sweep->port, SocketBudget::process());
    if (connection.error) {
        if (!failedLocally(connection.error) && !outOfDescriptors(connection.error)) {
            sweep->reachedNetwork.store(true, std::memory_order_relaxed);
        }
        return;
    }
    sweep->reachedNetwork.store(true, std::memory_order_relaxed);
    // Counted while open; set up after the connection, so it runs before the close.
    const int open = ++sweep->connections;
    for (int peak = sweep->peakConnections.load();
         open > peak && !sweep->peakConnections.compare_exchange_weak(peak, open);) {
    }
    const ScopeExit uncount([&] { --sweep->connections; });
    const Deadline deadline = Clock::now() + kExchangeLimit;
    const std::string request = "GET / HTTP/1.0\r\nHost: " + ip + "\r\n\r\n";
    if (sendAll(connection.fd.get(), request, deadline)) {
        return;
    }
    std::string deviceName = readDeviceName(connection.fd, deadline);
    if (!deviceName.empty()) {
        sweep->resultsChan.send(ScanResult{ip, std::move(deviceName), {}});
    }
}

} // namespace

std::string unreachableMessage(const std::string& subnet) {
    std::string message = "No host of " + subnet + ".0/24 could be reached from this computer.";
#ifdef __APPLE__
    message += " Allow Local Network access for Norvale Finder in System Settings \u203a "
               "Privacy & Security \u203a Local Network.";
#endif
    return message;
}

SweepStats sweepSubnet(const std::string& subnet, ResultsChannel& resultsChan, std::uint16_t port) {
    auto sweep = std::make_shared<Sweep>(subnet, resultsChan, port);
    for (int i = kFirstHost; i <= kLastHost; ++i) {
        sweep->wg.add(1);
        sweep->sem.acquire();
        try {
            std::thread(probeHost, i, sweep).detach();
        } catch (const std::system_error&) {
            // No thread to be had: probe this host on the sweep's own thread instead.
            probeHost(i, sweep);
        }
    }
    sweep->wg.wait();
    if (!sweep->reachedNetwork.load()) {
        resultsChan.send(ScanResult{{}, {}, unreachableMessage(subnet)});
    }
    resultsChan.send(ScanResult{{}, {}, kScanComplete});
    return {sweep->peakConnections.load()};
}

void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan) {
    sweepSubnet(subnet, resultsChan, kDevicePort);
}

} // namespace discovery
