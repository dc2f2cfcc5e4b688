// A sweep and its probes: each probe is a job on the process's probe workers, at most 50
// of one sweep queued or running at a time; the probe that ends a sweep's last host sends
// its closing records.
#include "scanner.h"

#include "discovery/probepool.h"
#include "discovery/replyscanner.h"
#include "discovery/semaphore.h"
#include "discovery/socket.h"
#include "discovery/waitgroup.h"

#include <array>
#include <atomic>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace discovery {
namespace {

constexpr std::size_t kReadChunkBytes = 16 * 1024;
static_assert(kSweepWorkers == kMaxParallelProbes, "the pool keeps a sweep's 50 for the newest");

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

// What one sweep shares with its probes. Each queued or running probe holds it, so it
// lives until the last probe has ended.
struct Sweep {
    Sweep(std::string subnet, ResultsChannel& resultsChan, const SweepOptions& options,
          std::function<void()> onEnd, ProbePool& pool)
        : subnet(std::move(subnet)), resultsChan(resultsChan), port(options.port),
          progress(options.progress), serial(options.sweep), onEnd(std::move(onEnd)), pool(pool),
          lane(pool.newLane()) {
        wg.add(kHostsPerSweep); // every host counts until its probe has ended
    }

    WaitGroup wg;
    CountingSemaphore sem{kMaxParallelProbes};
    const std::string subnet;
    ResultsChannel& resultsChan;
    const std::uint16_t port;
    const std::shared_ptr<SweepProgress> progress;
    const std::uint64_t serial; // names the sweep in every record it sends
    const std::function<void()> onEnd;
    ProbePool& pool;
    const std::uint64_t lane;
    // The next host to hand to the pool, under its own lock: probes of this sweep that end
    // at once each hand on the next host.
    std::mutex feeding;
    int nextHost = kFirstHost;
    // Set by the first probe whose connection attempt got an answer from the network, or
    // ran out of time waiting for one.
    std::atomic<bool> reachedNetwork{false};
    // Set by the first probe whose connection attempt was really made.
    std::atomic<bool> triedNetwork{false};
    // Hosts not probed because the system had no descriptor to give, and its reason.
    std::atomic<int> notProbed{0};
    std::atomic<int> notProbedErrno{0};
    // Set when the program's share of the open-file limit left nothing for probes.
    bool overBudget = false;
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

// Connects to ip and exchanges the request and reply; the socket is counted while it may be
// open. Running out of descriptors says nothing about the host: the probe then tries again
// while another probe holds a socket it will free, and gives up at once when none does.
void connectAndAsk(Sweep& sweep, const std::string& ip) {
    OpenSockets& sockets = sweep.pool.sockets();
    std::optional<CountedSocket> counted;
    Connection connection; // declared after its count: closes before the count ends
    for (;;) {
        counted.emplace(sockets);
        connection = connectTcp(ip, sweep.port, kConnectLimit);
        if (!outOfDescriptors(connection.error)) {
            break;
        }
        counted->neverOpened();
        const std::uint64_t closesSeen = counted->closesBefore();
        counted.reset();
        if (!sockets.descriptorMayBeFreed(closesSeen)) {
            countNotProbed(sweep, connection.error);
            return;
        }
    }
    sweep.triedNetwork.store(true, std::memory_order_relaxed);
    if (connection.error) {
        if (!failedLocally(connection.error)) {
            sweep.reachedNetwork.store(true, std::memory_order_relaxed);
        }
        return;
    }
    sweep.reachedNetwork.store(true, std::memory_order_relaxed);
    const Deadline deadline = Clock::now() + kExchangeLimit;
    const std::string request = "GET / HTTP/1.0\r\nHost: " + ip + "\r\n\r\n";
    if (errorSendingAll(connection.fd.get(), request, deadline)) {
        return;
    }
    std::string deviceName = readDeviceName(connection.fd, deadline);
    if (!deviceName.empty()) {
        sweep.resultsChan.send(ScanResult{ip, std::move(deviceName), {}, sweep.serial});
    }
}

void probeHost(int lastOctet, const std::shared_ptr<Sweep>& sweep);

// Hands the sweep's next hosts to the pool while slots of its semaphore are free. Fails
// only when the pool has no worker and can start none.
std::error_code feed(const std::shared_ptr<Sweep>& sweep) {
    const std::lock_guard lock(sweep->feeding);
    while (sweep->nextHost <= kLastHost && sweep->sem.tryAcquire()) {
        const int host = sweep->nextHost;
        if (auto error =
                sweep->pool.submit(sweep->lane, [host, sweep] { probeHost(host, sweep); })) {
            sweep->sem.release();
            return error;
        }
        ++sweep->nextHost;
    }
    return {};
}

void sendMessage(Sweep& sweep, std::string line) {
    sweep.resultsChan.send(ScanResult{{}, {}, std::move(line), sweep.serial});
}

// After the last host: why hosts were not probed, whether nothing was reached, then the
// completion record, and the caller is told.
void finish(Sweep& sweep) {
    if (sweep.overBudget) {
        sendMessage(sweep, notProbedMessage(sweep.subnet, kHostsPerSweep, sweep.pool.budget()));
    } else if (const int hosts = sweep.notProbed.load(); hosts > 0) {
        const std::error_code why(sweep.notProbedErrno.load(), std::generic_category());
        sendMessage(sweep, notProbedMessage(sweep.subnet, hosts, why));
    }
    if (sweep.triedNetwork.load() && !sweep.reachedNetwork.load()) {
        for (std::string& line : unreachableMessages(sweep.subnet)) {
            sendMessage(sweep, std::move(line));
        }
    }
    sendMessage(sweep, kScanComplete);
    if (sweep.onEnd) {
        sweep.onEnd();
    }
}

void hostDone(const std::shared_ptr<Sweep>& sweep) {
    if (sweep->progress) {
        sweep->progress->hostsProbed.fetch_add(1, std::memory_order_relaxed);
    }
    if (sweep->wg.done()) {
        finish(*sweep);
    }
}

// Runs on a pool worker holding a slot of its sweep, taken for it before it was queued.
void probeHost(int lastOctet, const std::shared_ptr<Sweep>& sweep) {
    // Releases run last-set-up first: the connection closes (inside connectAndAsk), the slot is
    // freed and the next host handed on, then the wait group learns that this probe ended.
    const ScopeExit wgRelease([&] { hostDone(sweep); });
    const ScopeExit slotRelease([&] {
        sweep->sem.release();
        feed(sweep); // cannot fail: this probe's own worker exists
    });
    connectAndAsk(*sweep, sweep->subnet + "." + std::to_string(lastOctet));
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

namespace {
std::string hostsNotProbed(const std::string& subnet, int hosts) {
    return std::to_string(hosts) + (hosts == 1 ? " host" : " hosts") + " of " + subnet +
           ".0/24 could not be probed.";
}
} // namespace

std::string notProbedMessage(const std::string& subnet, int hosts, const std::error_code& why) {
    return why.message() + ": " + hostsNotProbed(subnet, hosts);
}

std::string notProbedMessage(const std::string& subnet, int hosts, const PoolBudget& budget) {
    if (budget.descriptorsInUse < 0) {
        return "Norvale Finder could not count its own open files, so it opens none for "
               "probes: " +
               hostsNotProbed(subnet, hosts);
    }
    return "Norvale Finder's open-file limit of " + std::to_string(budget.openFileLimit) +
           " leaves no file for probes (" + std::to_string(budget.descriptorsInUse) + " open, " +
           std::to_string(kDescriptorMargin) +
           " kept for the window): " + hostsNotProbed(subnet, hosts);
}

std::string notStartedMessage(const std::string& subnet, const std::error_code& why) {
    return why.message() + ": the scan of " + subnet + ".0/24 could not start.";
}

std::error_code startSweep(const std::string& subnet, ResultsChannel& resultsChan,
                           const SweepOptions& options, std::function<void()> onEnd) {
    ProbePool& pool = ProbePool::process();
    auto sweep = std::make_shared<Sweep>(subnet, resultsChan, options, std::move(onEnd), pool);
    if (pool.budget().probes > 0) {
        return feed(sweep);
    }
    // Nothing is free beyond what the program itself needs: no probe can run, and a worker
    // only sends the sweep's closing records.
    sweep->overBudget = true;
    return pool.submit(sweep->lane, [sweep] {
        for (int host = kFirstHost; host <= kLastHost; ++host) {
            hostDone(sweep);
        }
    });
}

void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan,
                 const SweepOptions& options) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> sweepOver = ended->get_future();
    if (const std::error_code error =
            startSweep(subnet, resultsChan, options, [ended] { ended->set_value(); })) {
        resultsChan.send(ScanResult{{}, {}, notStartedMessage(subnet, error), options.sweep});
        resultsChan.send(ScanResult{{}, {}, kScanComplete, options.sweep});
        return;
    }
    sweepOver.wait();
}

void scanNetwork(const std::string& subnet, ResultsChannel& resultsChan) {
    scanNetwork(subnet, resultsChan, SweepOptions{});
}

} // namespace discovery
