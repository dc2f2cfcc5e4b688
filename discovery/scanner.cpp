// The sweep task and its probes: one thread per probe, at most 50 per sweep.
#include "scanner.h"

#include "discovery/probegate.h"
#include "discovery/replyscanner.h"
#include "discovery/socket.h"
#include "discovery/waitgroup.h"

#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <semaphore>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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
    // Set by the first probe whose connection attempt was really made.
    std::atomic<bool> triedNetwork{false};
    // Hosts not probed because no descriptor could be had, and the system's reason.
    std::atomic<int> notProbed{0};
    std::atomic<int> notProbedErrno{0};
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

// Connects to ip within the connect limit, counting the socket with the gate while it is
// open. Running out of descriptors says nothing about the host: the probe then tries again
// while another probe holds a socket it will free, and gives up at once when none does.
Connection connectProbe(const std::string& ip, std::uint16_t port, ProbeGate& gate) {
    for (;;) {
        const std::uint64_t closesSeen = gate.socketOpening();
        Connection connection = connectTcp(ip, port, kConnectLimit);
        if (!connection.error) {
            return connection;
        }
        if (!outOfDescriptors(connection.error)) {
            gate.socketClosed();
            return connection;
        }
        gate.socketNotOpened();
        if (!gate.descriptorMayBeFreed(closesSeen)) {
            return connection;
        }
    }
}

void countNotProbed(Sweep& sweep, const std::error_code& why) {
    sweep.notProbedErrno.store(why.value(), std::memory_order_relaxed);
    sweep.notProbed.fetch_add(1, std::memory_order_relaxed);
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

// Runs holding a slot of its sweep and a place of the process's gate, both taken for it by
// the sweep before its thread started.
void probeHost(int lastOctet, const std::shared_ptr<Sweep>& sweep, ProbeGate& gate, int place) {
    // Releases run last-set-up first: the connection closes, the process's place is given
    // back, then the slot is freed, then the wait group learns that this probe has ended.
    const ScopeExit wgRelease([&] { sweep->wg.done(); });
    const ScopeExit slotRelease([&] { sweep->sem.release(); });
    const ProbePlace placeRelease(gate, place);

    const std::string ip = sweep->subnet + "." + std::to_string(lastOctet);
    Connection connection = connectProbe(ip, sweep->port, gate);
    if (connection.error) {
        if (outOfDescriptors(connection.error)) {
            countNotProbed(*sweep, connection.error);
            return;
        }
        sweep->triedNetwork.store(true, std::memory_order_relaxed);
        if (!failedLocally(connection.error)) {
            sweep->reachedNetwork.store(true, std::memory_order_relaxed);
        }
        return;
    }
    const ScopeExit closeSocket([&] {
        connection.fd = Fd();
        gate.socketClosed();
    });
    sweep->triedNetwork.store(true, std::memory_order_relaxed);
    sweep->reachedNetwork.store(true, std::memory_order_relaxed);
    // Counted while open; set up after the close, so it runs first.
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

std::vector<std::string> unreachableMessages(const std::string& subnet) {
    std::vector<std::string> lines{"No host of " + subnet +
                                   ".0/24 could be reached from this computer."};
#ifdef __APPLE__
    lines.insert(lines.end(), std::begin(kLocalNetworkAdvice), std::end(kLocalNetworkAdvice));
#endif
    return lines;
}

std::string notProbedMessage(const std::string& subnet, int hosts, const std::error_code& why) {
    return why.message() + ": " + std::to_string(hosts) + (hosts == 1 ? " host" : " hosts") +
           " of " + subnet + ".0/24 could not be probed.";
}

SweepStats sweepSubnet(const std::string& subnet, ResultsChannel& resultsChan, std::uint16_t port) {
    auto sweep = std::make_shared<Sweep>(subnet, resultsChan, port);
    ProbeGate& gate = ProbeGate::process();
    for (int i = kFirstHost; i <= kLastHost; ++i) {
        sweep->wg.add(1);
        sweep->sem.acquire();
        // The process's place is taken before the thread exists, so a probe waiting for one
        // costs no thread.
        const std::optional<int> place = gate.acquire();
        if (!place) {
            // Nothing is free beyond what the program itself needs: no probe can run.
            countNotProbed(*sweep, std::make_error_code(std::errc::too_many_files_open));
            sweep->sem.release();
            sweep->wg.done();
            continue;
        }
        if (!gate.run(*place, [i, sweep, &gate, place] { probeHost(i, sweep, gate, *place); })) {
            // No thread to be had: probe this host on the sweep's own thread instead.
            probeHost(i, sweep, gate, *place);
        }
    }
    sweep->wg.wait();
    gate.joinIdle();
    if (const int hosts = sweep->notProbed.load(); hosts > 0) {
        const std::error_code why(sweep->notProbedErrno.load(), std::generic_category());
        resultsChan.send(ScanResult{{}, {}, notProbedMessage(subnet, hosts, why)});
    }
    if (sweep->triedNetwork.load() && !sweep->reachedNetwork.load()) {
        for (std::string& line : unreachableMessages(subnet)) {
            resultsChan.send(ScanResult{{}, {}, std::move(line)});
        }
    }
    resultsChan.send(ScanResult{{}, {}, kScanComplete});
    return {sweep->peakConnections.load()};
}

void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan) {
    sweepSubnet(subnet, resultsChan, kDevicePort);
}

} // namespace discovery
