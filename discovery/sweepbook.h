// What the engine knows of every running sweep: the sweeps and their probes, who holds a
// connection to which host, and the sockets the process may hold.
#pragma once

#include "discovery/event.h"
#include "discovery/semaphore.h"
#include "discovery/socketbudget.h"
#include "discovery/takeover.h"
#include "discovery/waitgroup.h"
#include "main/scanresult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace discovery {

inline constexpr int kMaxParallelProbes = 50;

// How far a sweep has got: hosts whose probe has ended, counting those that could not be
// probed; 254 once every host is done. Read by the window, written on the engine's thread.
struct SweepProgress {
    std::atomic<int> hostsProbed{0};
};

struct ProbeRun;

// One sweep, shared by its coroutine and its probes'.
struct SweepState {
    SweepState(const asio::any_io_executor& executor, std::string subnet, std::uint16_t port,
               ResultsChannel& resultsChan, std::shared_ptr<SweepProgress> progress,
               std::uint64_t serial)
        : subnet(std::move(subnet)), port(port), resultsChan(resultsChan),
          progress(std::move(progress)), serial(serial), sem(executor, kMaxParallelProbes),
          wg(executor) {}

    const std::string subnet;
    const std::uint16_t port;
    ResultsChannel& resultsChan;
    const std::shared_ptr<SweepProgress> progress; // may be null
    const std::uint64_t serial;                    // the Sweep its records carry
    std::uint64_t order = 0;                       // started order-th in the engine
    SlotSemaphore sem;
    WaitGroup wg;
    // A newer sweep of the same hosts has taken over: this one starts no probe any more.
    bool superseded = false;
    // Hosts whose probe this sweep adopted from an older one: it does not probe them again.
    std::array<bool, kLastHost + 1> covered{};
    std::set<ProbeRun*> runs; // its probes still running
    // What its ended probes learnt.
    bool triedNetwork = false;   // a connection attempt was really made
    bool reachedNetwork = false; // one got an answer from the network, or ran out of time
    int notProbed = 0;           // hosts the system had no descriptor for ...
    int notProbedErrno = 0;      // ... and why
};

// One probe: its host, the sweep it now belongs to, and where it is in its work.
struct ProbeRun {
    ProbeRun(std::shared_ptr<SweepState> sweep, int host)
        : host(host), owner(sweep), slotOf(std::move(sweep)) {}

    const int host;
    std::uint32_t address = 0;          // the host's IPv4 address, once known to be one
    std::shared_ptr<SweepState> owner;  // its record's sweep, whose wait group counts it
    std::shared_ptr<SweepState> slotOf; // the sweep whose slot it holds
    ProbeStage stage = ProbeStage::WaitingForHost;
    std::shared_ptr<Event> wake; // what it waits on now, when it waits
    bool toEnd = false;          // a newer sweep took over while it held no connection
    bool triedNetwork = false;
    bool reachedNetwork = false;
    int notProbedErrno = 0; // the system had no descriptor for it
};

// Lives as long as the engine's event loop and is used on its thread only.
class SweepBook {
public:
    // The budget is sized once, when the engine's own descriptors are open.
    void sizeBudget(long openFileLimit, int descriptorsInUse);
    SocketBudget& budget() { return *sockets; }

    // A new sweep: numbered, and made the one that probes its hosts. Takes over the sweep
    // of the same hosts still running, if any (see onTakeover).
    void begin(const std::shared_ptr<SweepState>& sweep);
    // The sweep has ended: its hosts are nobody's until the next sweep of them.
    void end(const std::shared_ptr<SweepState>& sweep);

    // A probe of sweep's host, counted in its wait group, holding a slot it has taken.
    std::shared_ptr<ProbeRun> startProbe(const std::shared_ptr<SweepState>& sweep, int host);
    // Waits until no other probe holds a connection to run's host, then claims it. False
    // when a newer sweep took over meanwhile.
    asio::awaitable<bool> claimHost(std::shared_ptr<ProbeRun> run);
    void releaseHost(const ProbeRun& run);
    // Takes a socket from the budget, waiting while none is left; false when a newer sweep
    // took over meanwhile. afterRelease: wait for a probe to give one back first.
    asio::awaitable<bool> leaseSocket(std::shared_ptr<ProbeRun> run, bool afterRelease);
    void releaseSocket();
    void releaseSlot(ProbeRun& run);
    // The probe has ended: its sweep learns what it found out and counts it done.
    void probeEnded(ProbeRun& run);

    // The engine's loop has stopped: frames destroyed from now on give nothing back, and
    // the book lets go of every sweep and wait it holds, while the loop still exists.
    void stop();

private:
    static std::string hostsKey(const SweepState& sweep);
    static std::uint64_t hostKey(const ProbeRun& run);
    void takeOver(SweepState& older, const std::shared_ptr<SweepState>& newer);
    void wakeToEnd(ProbeRun& run);

    std::unique_ptr<SocketBudget> sockets;
    std::uint64_t sweepsBegun = 0;
    bool stopped = false;
    // The sweep that probes a prefix's hosts on a port now, by "prefix:port".
    std::map<std::string, std::shared_ptr<SweepState>> probing;
    // Who holds a connection to a host (its address and port, hostKey), and who waits.
    struct HostTurn {
        const ProbeRun* holder = nullptr;
        std::set<std::shared_ptr<Event>> waiting;
    };
    std::map<std::uint64_t, HostTurn> hosts;
};

} // namespace discovery
