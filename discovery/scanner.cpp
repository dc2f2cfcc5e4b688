// The sweep task and its probes: one thread per probe, at most 50 per sweep.
#include "scanner.h"

#include "replyscanner.h"
#include "socket.h"
#include "waitgroup.h"

#include <array>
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
};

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
    // Releases run last-set-up first: the connection closes, then the slot is freed,
    // then the wait group learns that this probe has ended.
    const ScopeExit wgRelease([&] { sweep->wg.done(); });
    const ScopeExit slotRelease([&] { sweep->sem.release(); });

    const std::string ip = sweep->subnet + "." + std::to_string(lastOctet);
    Connection connection = connectTcp(ip, sweep->port, kConnectLimit);
    if (connection.error) {
        return;
    }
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

void sweepSubnet(const std::string& subnet, ResultsChannel& resultsChan, std::uint16_t port) {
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
    resultsChan.send(ScanResult{{}, {}, kScanComplete});
}

void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan) {
    sweepSubnet(subnet, resultsChan, kDevicePort);
}

} // namespace discovery
