// The one limit sweeps share: the sockets the process may hold, and who gets the next one.
#pragma once

#include "discovery/event.h"
#include "main/scanresult.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace discovery {

// Descriptors kept back, beyond what the program holds when a sweep starts, for what it
// may still open later: a page being opened (the launcher's process takes up to four pipes,
// eight descriptors, while it starts), a second one overlapping it, the toolkit's wake-up
// pipes, and the accessibility bus connecting late.
inline constexpr int kDescriptorMargin = 16;

// Sockets probes may hold at once: the open-file limit less what the rest of the program
// holds less the margin; none when that cannot be counted (inUse < 0) or nothing is left.
int socketsAllowed(long openFileLimit, int descriptorsInUse);

// A probe waiting for a socket: the order its sweep was last pressed in (larger is newer),
// and the order it began to wait in.
struct SocketWaiter {
    std::uint64_t sweepOrder = 0;
    std::uint64_t waitOrder = 0;
};

// Who gets a socket that has come free: the newest sweep's probe that has waited longest,
// by index into waiting; none when nobody waits.
std::optional<std::size_t> nextToGetSocket(const std::vector<SocketWaiter>& waiting);

// The sockets of every sweep, counted on the engine's thread. The limit is read again at
// every press (size) and whenever the system refuses a descriptor (refused), so that the
// probes never take what is kept for the window, whatever the limit has become.
class SocketBudget {
public:
    SocketBudget(long openFileLimit, int descriptorsInUse);

    // The limit in force now and every descriptor the process holds now, the probes' own
    // sockets among them (-1 when they cannot be counted).
    void size(long openFileLimit, int descriptorsOpen);
    // A probe holding a socket of the budget was refused a descriptor by the system: it
    // gives the socket back, and no more are lent than the others hold now until the next
    // size(); openFileLimit is the limit read again now.
    void refused(long openFileLimit, int error);

    int allowed() const { return std::min(fromLimit, cap); }
    int held() const { return open; }

    // Takes a socket if one is free now and nobody waits for one.
    bool tryAcquire();
    // No socket will come: none is lent and none is free. A probe then is not probed.
    bool noneToCome() const { return open == 0 && allowed() == 0; }
    // Waits in line for a socket, newest sweeps served first (sweepOrder is read whenever a
    // socket comes free, so a sweep pressed again moves up). True once one is lent; false
    // when none will come.
    asio::awaitable<bool> acquire(const std::uint64_t& sweepOrder);
    // Gives a socket back, to the next in line.
    void release();
    // Lets go of every waiting probe, without waking it: the loop has stopped.
    void forgetWaiting() { queue.clear(); }

    // Why a host got no socket, for the note its sweep sends.
    SweepNote whyNone(const std::string& subnet) const;

private:
    struct Waiting {
        const std::uint64_t* sweepOrder;
        std::uint64_t waitOrder;
        Event* wake;
        bool granted = false;
    };
    void grantNext();

    long limit;
    int others;           // descriptors the rest of the program held when counted
    int fromLimit;        // what the limit leaves for probes
    int cap = INT_MAX;    // what a refusal by the system left: the sockets then held
    int refusalError = 0; // ... and the system's reason
    int open = 0;
    std::uint64_t waits = 0;
    std::vector<Waiting*> queue;
    std::vector<SocketWaiter> orders; // reused by grantNext
};

} // namespace discovery
