// A fixed pool of named probe workers shared by every sweep: at most as many threads as
// probes may run at once, one per core while jobs keep running and more while they wait on
// the network, each running probe jobs one after another, the newest sweep's first.
#pragma once

#include "discovery/blockingwait.h"
#include "discovery/opensockets.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace discovery {

// Probes of all sweeps together that may run at once: two sweeps side by side still run
// their 50 each, and a burst of presses never needs more threads than this. On two cores
// a burst settles no sooner with more (the sweep benchmark's burst case).
inline constexpr int kMaxRunningProbes = 100;
// Descriptors kept back, beyond what the program holds when the pool is sized, for what it
// may still open later: a page being opened (the launcher's process takes up to four pipes,
// eight descriptors, while it starts), a second one overlapping it, and the accessibility
// bus connecting after the first sweep.
inline constexpr int kDescriptorMargin = 16;
// Threads kept back from workers for what the window may still start once it is up (its
// event reader and the presenter run by then, and are counted as in use): the accessibility
// bus's thread when a screen reader comes on later, a page opener's process and its helper,
// one to spare, and the toolkit's drawing pool (one per core, added to this), which a large
// fill waits on.
inline constexpr int kToolkitThreads = 4;

// What the pool was given when it was sized: the open-file limit and the descriptors the
// program held then, the threads the system would still start, and what follows.
struct PoolBudget {
    long openFileLimit = 0;
    int descriptorsInUse = 0; // -1 when they could not be counted
    long threadsFree = 0;
    int probes = 0; // probes that may run at once: 0 when no descriptor is left for them
    // Threads the pool may start: 0 when the threads the system still allows are the
    // toolkit's own (a worker taking the last of them can leave the window waiting forever
    // for a drawing thread); otherwise at least 1, so that sweeps can end.
    int workers = 0;
};

PoolBudget budgetFor(long openFileLimit, int descriptorsInUse, long threadsFree);

// What submit gives when the pool was sized with no worker at all.
std::error_code noThreadToSpare();

class ProbePool {
public:
    using Job = std::function<void()>;

    explicit ProbePool(const PoolBudget& budget);
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;
    // Runs every queued job, then ends and joins the workers.
    ~ProbePool();

    // The process's pool, sized when first used from what is free then (in a forked child,
    // when the child first uses it).
    static ProbePool& process();

    const PoolBudget& budget() const { return sized; }

    // A lane for a new sweep's jobs: when a worker is free, the job at the head of the
    // newest lane that has one runs next; jobs of one lane run in the order queued.
    std::uint64_t newLane();
    // Queues job on lane. Workers are started, up to the budget, only when queued jobs
    // outnumber the workers free: as a job comes in while fewer workers than cores are
    // outside a BlockingWait, and whenever a worker begins one. (A refused connection costs
    // less than a thread: probes that end at once are run by a worker per core; probes that
    // wait on the network get a worker each.) When no worker exists and none can be
    // started, nothing is queued and the reason is returned: noThreadToSpare() or the
    // system's.
    std::error_code submit(std::uint64_t lane, Job job);

    // Worker threads started so far, all of them alive until the pool ends.
    int workersStarted() const { return started.load(); }
    OpenSockets& sockets() { return openSockets; }

private:
    friend class BlockingWait;

    void work(int index);
    // A worker begins or ends a wait on the network (under no lock).
    void waitBegins();
    void waitEnds();
    // Starts a worker when a queued job would find none free; under the lock.
    void grow();
    // Starts one more worker, under the lock; when the system starts no thread, says why
    // and lets the pool grow no further.
    std::error_code startWorker();

    const PoolBudget sized;
    const std::size_t cores;
    OpenSockets openSockets;
    std::mutex mutex;
    std::condition_variable jobQueued;
    std::map<std::uint64_t, std::deque<Job>> lanes; // only lanes with jobs
    std::uint64_t lanesMade = 0;
    std::size_t queued = 0;
    std::size_t busy = 0;
    std::size_t blocked = 0;    // busy workers in a BlockingWait
    std::size_t endingSoon = 0; // busy workers whose job has queued another
    std::size_t growthCap;      // lowered when the system starts no more threads
    bool stopping = false;
    std::vector<std::thread> workers;
    std::atomic<int> started{0};
};

} // namespace discovery
