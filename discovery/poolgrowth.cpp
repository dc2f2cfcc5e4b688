// The probe pool's growth rule, one pure function of the pool's counts.
#include "poolgrowth.h"

#include <algorithm>

namespace discovery {

bool olderLaneMayRun(int olderRunning) {
    return olderRunning < kOlderLanesShare;
}

int jobsReady(const PoolCounts& counts) {
    const int olderMayStart = std::max(0, kOlderLanesShare - counts.olderRunning);
    return counts.newestQueued + std::min(counts.olderQueued, olderMayStart);
}

int workersWanted(const PoolCounts& counts) {
    if (counts.ending) {
        return counts.workers; // its workers run what is queued; none is added
    }
    const int ready = jobsReady(counts);
    const int free = counts.workers - counts.busy + counts.endingSoon;
    const int unserved = ready - free;
    if (unserved <= 0) {
        return counts.workers;
    }
    if (counts.workers == 0) {
        return counts.budget > 0 ? 1 : 0;
    }
    // Older lanes' jobs waiting on the network may hold their workers for up to 1.8 s; those
    // waiting for anything else (a receiver taking their record) are about to be free.
    const int olderBlocked = counts.blocked - counts.newestBlocked;
    int ceiling = std::min(counts.budget, std::max(kOlderLanesShare, olderBlocked) + kSweepWorkers);
    if (counts.refusedAt >= 0) {
        ceiling = std::min(ceiling, counts.refusedAt);
    }
    const int running = counts.busy - counts.blocked;
    const int forAll = counts.blocked + std::min(counts.cores, running + unserved);
    // The newest lane's jobs go first to every free worker.
    const int newestUnserved = std::max(0, counts.newestQueued - free);
    const int newestRunning = counts.busy - counts.olderRunning - counts.newestBlocked;
    const int forNewest = counts.olderRunning + counts.newestBlocked +
                          std::min(counts.cores, newestRunning + newestUnserved);
    const int target = newestUnserved > 0 ? std::max(forAll, forNewest) : forAll;
    return std::max(counts.workers, std::min(target, ceiling));
}

} // namespace discovery
