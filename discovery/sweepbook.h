// What the engine knows of every running sweep: one per prefix and port, each host's state
// in it, and the sockets the process may hold.
#pragma once

#include "discovery/restamp.h"
#include "discovery/socketbudget.h"
#include "discovery/sweepprogress.h"
#include "main/scanresult.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace discovery {

inline constexpr int kMaxParallelProbes = 50;

// The press a sweep now answers: the stream its records go to and the Sweep they carry,
// its progress, and what runs once its completion record has been taken.
struct Press {
    ResultsChannel* resultsChan = nullptr;
    std::uint64_t serial = kNoSweep;
    std::shared_ptr<SweepProgress> progress; // may be null
    std::function<void()> onEnd;             // may be empty
};

// One sweep of a prefix's hosts on a port, shared by the probes that work through them.
struct Sweep {
    Sweep(std::string subnet, std::uint16_t port);

    const std::string subnet;
    const std::uint16_t port;
    // The address of host 0 in host byte order, when subnet.N is a strict address literal:
    // parsed once, here. Any other text would have to be looked up, and never is.
    const std::optional<std::uint32_t> network;

    Press press;             // the newest press of these hosts
    std::uint64_t order = 0; // pressed order-th in the engine: the descriptor rule's age
    std::array<HostState, kLastHost + 1> hosts{};
    int probes = 0; // probe coroutines working through its hosts, at most 50

    // What the probes for the newest press learnt.
    bool triedNetwork = false;   // a connection attempt was really made
    bool reachedNetwork = false; // one got an answer from the network, or ran out of time
    int notProbed = 0;           // hosts that got no socket ...
    SweepNote whyNotProbed;      // ... and why, as the last of them was told

    // The lowest host to do, now in flight; 0 when none is left.
    int takeHost();
    // Every host to do again for a newer press, the ones in flight going on (onRestamp).
    void restamp(Press newer, std::uint64_t newOrder);
    // host's probe has closed its connection; counted for the newest press when done.
    void closed(int host);
    int hostsToDo() const;

private:
    int lowestToDo = kFirstHost;
};

// Lives as long as the engine's event loop and is used on its thread only.
class SweepBook {
public:
    void sizeBudget(long openFileLimit, int descriptorsInUse);
    SocketBudget& budget() { return *sockets; }

    // On the engine's thread: a press of subnet on port. Probes subnet.1 to subnet.254, at
    // most 50 at a time, sends a device record into the press's stream for each device found
    // and, last, its notes and the completion record; onEnd runs once that has been taken.
    // The prefix is used as given: hosts that are not address literals are never looked up.
    //
    // A press of a prefix and port whose sweep still runs re-stamps that sweep instead
    // (onRestamp): every host is probed again for the newest press, none while a probe of it
    // runs, and the older press gets its completion record at once, behind any record
    // already sent under its serial.
    void press(const asio::any_io_executor& executor, const std::string& subnet, std::uint16_t port,
               Press newest);
    // The sweep has probed every host: the next press of them starts a new one.
    void end(const Sweep& sweep);

    // The engine's loop has stopped: frames destroyed from now on give nothing back, and
    // the book lets go of every sweep and wait it holds, while the loop still exists.
    void stop();
    bool stopped() const { return isStopped; }

private:
    // Starts count probe coroutines of sweep, one a turn of the loop.
    void startProbes(const asio::any_io_executor& executor, std::shared_ptr<Sweep> sweep,
                     int count);
    // The sweep of subnet on port already running, re-stamped, and the press it answered
    // until now; or a new sweep, and no press.
    std::pair<std::shared_ptr<Sweep>, Press> restampOrBegin(const std::string& subnet,
                                                            std::uint16_t port, Press newest);

    std::unique_ptr<SocketBudget> sockets;
    std::uint64_t presses = 0;
    bool isStopped = false;
    std::map<std::pair<std::string, std::uint16_t>, std::shared_ptr<Sweep>> sweeps;
};

} // namespace discovery
