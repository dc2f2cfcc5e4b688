// The one limit sweeps share: the sockets the process may hold, and who gets the next one.
#pragma once

#include "discovery/event.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace discovery {

// Descriptors kept back, beyond what the program holds when the engine starts, for what it
// may still open later: a page being opened (the launcher's process takes up to four pipes,
// eight descriptors, while it starts), a second one overlapping it, and the accessibility
// bus connecting late.
inline constexpr int kDescriptorMargin = 16;

// Sockets probes may hold at once: the open-file limit less what the rest of the program
// holds less the margin; none when that cannot be counted (inUse < 0) or nothing is left.
int socketsAllowed(long openFileLimit, int descriptorsInUse);

// A probe waiting for a socket: the order its sweep started in (larger is newer), and the
// order it began to wait in.
struct SocketWaiter {
    std::uint64_t sweepOrder = 0;
    std::uint64_t waitOrder = 0;
};

// Who gets a socket that has come free: the newest sweep's probe that has waited longest,
// by index into waiting; none when nobody waits.
std::optional<std::size_t> nextToGetSocket(const std::vector<SocketWaiter>& waiting);

// The sockets of every sweep, counted on the engine's thread.
class SocketBudget {
public:
    SocketBudget(long openFileLimit, int descriptorsInUse);

    long openFileLimit() const { return limit; }
    int descriptorsInUse() const { return inUse; }
    int allowed() const { return sockets; }
    int held() const { return open; }

    // Takes a socket if one is free now and nobody waits for one.
    bool tryAcquire();
    // Takes a socket for a probe of the sweep started sweepOrder-th; waits on wake while the
    // budget is spent, newest sweeps served first. False when something else set wake (the
    // probe is to end): it then holds no socket and waits no more.
    asio::awaitable<bool> acquire(std::uint64_t sweepOrder, std::shared_ptr<Event> wake);
    // For a probe the system refused a descriptor while other probes hold sockets: waits on
    // wake until one of them gives its socket back, then holds that one (true), or ends
    // early like acquire (false).
    asio::awaitable<bool> acquireAfterRelease(std::uint64_t sweepOrder,
                                              std::shared_ptr<Event> wake);
    // Gives a socket back, to the next in line.
    void release();
    // Lets go of every waiting probe's event, without waking it: the loop has stopped.
    void forgetWaiting() { queue.clear(); }

private:
    struct Waiting {
        SocketWaiter order;
        std::shared_ptr<Event> wake;
        bool granted = false;
    };
    void grantNext();
    asio::awaitable<bool> waitInLine(std::uint64_t sweepOrder, std::shared_ptr<Event> wake);

    long limit;
    int inUse;
    int sockets;
    int open = 0;
    std::uint64_t waits = 0;
    std::deque<std::shared_ptr<Waiting>> queue;
};

} // namespace discovery
