// A pool of named probe workers shared by every sweep: one per core while jobs keep running
// and more while they wait on the network, the newest sweep's 50 always among them, each
// running probe jobs one after another, the newest sweep's first.
#pragma once

#include "discovery/blockingwait.h"
#include "discovery/opensockets.h"
#include "discovery/poolgrowth.h"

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

// Descriptors kept back, beyond what the program holds when the pool is sized, for what it
// may still open later: a page being opened (the launcher's process takes up to four pipes,
// eight descriptors, while it starts), a second one overlapping it, and the accessibility
// bus connecting after the first sweep.
inline constexpr int kDescriptorMargin = 16;
// Threads kept back from workers for what the window may still start once it is up: the
// accessibility bus's thread when a screen reader comes on later, a page opener's process
// and its helper, and one to spare. What runs by then is counted as in use: the event
// reader, the presenter, and the toolkit's drawing pool, which the window starts in full
// before it shows and keeps (a large fill waits on it).
inline constexpr int kToolkitThreads = 4;

// What the machine gave the pool when it was last read: the open-file limit and the
// descriptors the rest of the program held then, the threads the system would still start
// beside the rest of the program's, and what follows.
struct PoolBudget {
    long openFileLimit = 0;
    int descriptorsInUse = 0; // -1 when they could not be counted
    long threadsFree = 0;
    int probes = 0; // probes that may run at once: 0 when no descriptor is left for them
    // Workers the pool may have in all: 0 when the threads the system still allows are the
    // toolkit's own (a worker taking the last of them can leave the window waiting forever
    // for a drawing thread); otherwise at least 1, so that sweeps can end.
    int workers = 0;
};

PoolBudget budgetFor(long openFileLimit, int descriptorsInUse, long threadsFree);

// The budget once the machine has been read again: the threads as they are now (more when a
// shortage passed or a limit was raised, fewer when another program took them), the
// descriptors never fewer than before (a shortage of them is met by each probe, which waits
// while another holds a socket and otherwise says why in the system's words; and a count
// that failed says nothing of the descriptors free).
PoolBudget budgetAfterReading(const PoolBudget& was, const PoolBudget& now);

// Reads the machine again, counting what the pool itself holds (its workers, its probes'
// sockets) as free for it: the budget the pool would get if it started now.
PoolBudget budgetNow(int ownWorkers, int ownSockets);

// What submit gives when the pool was sized with no worker at all.
std::error_code noThreadToSpare();

class ProbePool {
public:
    using Job = std::function<void()>;
    // Reads the machine for the pool, given its workers and its probes' open sockets.
    using MachineReader = std::function<PoolBudget(int ownWorkers, int ownSockets)>;

    // With a reader, the pool reads the machine again as each sweep starts while its budget
    // is short of kMaxWorkers or a thread was refused, so a shortage that passed is
    // forgotten; without one it keeps budget.
    explicit ProbePool(const PoolBudget& budget, MachineReader reader = {});
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;
    // Runs every queued job, then ends and joins the workers.
    ~ProbePool();

    // The process's pool, sized when first used from what is free then (in a forked child,
    // when the child first uses it), and read again as sweeps start (see MachineReader).
    static ProbePool& process();

    PoolBudget budget();

    // A lane for a new sweep's jobs, made as the sweep starts (the machine is read again
    // then, if the pool is short). A free worker takes the next job of the newest lane that
    // still has jobs queued or running; older lanes' jobs only while fewer than
    // kOlderLanesShare workers run older lanes' jobs. Jobs of one lane run in the order
    // queued.
    std::uint64_t newLane();
    // Queues job on lane, and starts the workers workersWanted() asks for. When no worker
    // exists and none can be started, nothing is queued and the reason is returned:
    // noThreadToSpare() or the system's.
    std::error_code submit(std::uint64_t lane, Job job);

    // Worker threads started so far, all of them alive until the pool ends.
    int workersStarted() const { return started.load(); }
    OpenSockets& sockets() { return openSockets; }

private:
    friend class BlockingWait;

    struct Lane {
        std::deque<Job> jobs;
        int running = 0;
        std::atomic<int> blocked{0}; // of those running, in a wait on the network
    };
    using Lanes = std::map<std::uint64_t, Lane>;

    void work(int index);
    // A worker begins or ends a wait on the network (under no lock; begins takes it only
    // when a queued job is ready for a worker).
    void waitBegins();
    void waitEnds();
    // The lane whose next job a free worker takes, or lanes.end(); under the lock.
    Lanes::iterator nextLane();
    PoolCounts counts() const;
    // Publishes jobsReady() for waits that begin; under the lock, before grow().
    void noteReady();
    // The one place that starts workers: as many as workersWanted() asks for, under the
    // lock. Returns the system's reason when a start failed.
    std::error_code grow();

    PoolBudget sized;
    const MachineReader reader;
    const int cores;
    OpenSockets openSockets;
    std::mutex mutex;
    std::condition_variable jobQueued;
    Lanes lanes; // only lanes with jobs queued or running
    std::uint64_t lanesMade = 0;
    int queued = 0;
    std::atomic<int> ready{0}; // jobsReady() as of the last change, read by waits without the lock
    int busy = 0;
    std::atomic<int> blocked{0}; // busy workers in a BlockingWait (counted without the lock)
    int endingSoon = 0;          // busy workers whose job has queued another
    int refusedAt = -1;          // workers when the system last refused one, until a re-read
    bool stopping = false;
    std::vector<std::thread> workers;
    std::atomic<int> started{0};
};

} // namespace discovery
