// The probe pool's growth rule: from what its workers and lanes are doing, how many workers
// it wants, and whether an older sweep's job may take a free worker.
#pragma once

namespace discovery {

// Workers a sweep may keep busy at once: its 50 probes.
inline constexpr int kSweepWorkers = 50;
// Workers the jobs of older sweeps together may take while a newer sweep runs: one sweep's
// worth. With the newest sweep's 50 this keeps two sweeps side by side at 50 each, and a
// burst of presses at 100 workers once the sweeps it left behind have drained.
inline constexpr int kOlderLanesShare = kSweepWorkers;
// Probe workers the pool may ever have: the newest sweep may grow the pool to 50 beyond
// what older sweeps' jobs waiting on the network hold, so presses that come faster than
// their probes end can need one sweep's worth each. Twelve sweeps' worth covers ten stale
// presses and the newest; more threads than that only slow a long burst down.
inline constexpr int kMaxWorkers = 12 * kSweepWorkers;

// What the pool is doing, counted under its lock.
struct PoolCounts {
    int workers = 0;       // started, all alive
    int busy = 0;          // running a job
    int blocked = 0;       // busy, in a wait on the network
    int endingSoon = 0;    // busy, their job has queued another, which they take next
    int newestQueued = 0;  // jobs queued on the newest lane (the newest sweep still running)
    int newestBlocked = 0; // busy on the newest lane's jobs, in a wait on the network
    int olderQueued = 0;   // jobs queued on older lanes
    int olderRunning = 0;  // busy on jobs of older lanes
    int cores = 1;
    int budget = 0;     // workers the machine's free threads and descriptors allow
    int refusedAt = -1; // workers there were when the system last refused a thread; -1: none
                        // since the machine was last read
    bool ending = false;
};

// Whether a free worker may take the next job of an older lane, with olderRunning workers
// already running older lanes' jobs. The newest lane's jobs may always be taken.
bool olderLaneMayRun(int olderRunning);

// Queued jobs a free worker may take now: the newest lane's, and older lanes' as far as
// their share lets them run.
int jobsReady(const PoolCounts& counts);

// The workers the pool wants now (never fewer than it has: workers do not end). Queued jobs
// that no free worker takes are started a worker each while fewer workers than cores are
// outside a network wait, so jobs that end at once run on a worker per core, and each job
// that waits on the network frees its core for another worker. Older lanes' jobs count only
// as far as their share lets them run. For the newest lane's jobs, workers running older
// lanes' jobs count as held, waiting or not: it gets its cores beside them, and its 50
// beyond those of them waiting on the network (at least beyond the older lanes' share), all
// within the machine's budget and below where a thread was refused. A pool
// with no worker tries one for a queued job even after a refusal, since without one nothing
// would ever run; an ending pool starts none.
int workersWanted(const PoolCounts& counts);

} // namespace discovery
