// Open files as a resource: the process's limit, and the share of it probes may hold.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace discovery {

// Descriptors kept back from probes for everything else the process opens: the window
// toolkit, its threads and pipes, the signal pipe.
inline constexpr int kReservedDescriptors = 64;
// Probes may always hold at least this many sockets, however low the limit.
inline constexpr int kMinimumSocketBudget = 8;

// Raises the soft limit on open files to the hard limit (or to the most the platform allows
// a process) and returns the soft limit now in force.
long raiseOpenFileLimit();

// Counts the sockets probes hold, process-wide, so that sweeps side by side never run the
// process out of descriptors: a probe takes a socket from the budget before it opens one,
// waiting while none is left, exactly as it waits for a probe slot.
class SocketBudget {
public:
    explicit SocketBudget(int size);
    SocketBudget(const SocketBudget&) = delete;
    SocketBudget& operator=(const SocketBudget&) = delete;

    // The process's budget, sized from the soft limit in force when it is first used.
    static SocketBudget& process();

    void acquire();
    void release();

    // For a probe that holds a socket of the budget and still could not open one because
    // the process or system is out of descriptors: waits until another probe has released
    // a socket since `releasesSeen` (a value of releases()). Returns false at once when no
    // other probe holds a socket, since then none will be released.
    bool waitForAnotherRelease(std::uint64_t releasesSeen);
    std::uint64_t releases();

    int size() const { return total; }

private:
    std::mutex mutex;
    std::condition_variable changed;
    const int total;
    int held = 0;
    std::uint64_t released = 0;
};

// A socket of the process's budget, given back when it goes out of scope.
class SocketTicket {
public:
    explicit SocketTicket(SocketBudget& budget) : budget(budget) { budget.acquire(); }
    SocketTicket(const SocketTicket&) = delete;
    SocketTicket& operator=(const SocketTicket&) = delete;
    ~SocketTicket() { budget.release(); }

private:
    SocketBudget& budget;
};

} // namespace discovery
