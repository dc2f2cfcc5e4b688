// The probe pool's growth rule, one pure function of the pool's counts.
#include "poolgrowth.h"

#include <algorithm>

namespace discovery {

bool olderLaneMayRun(int olderRunning) {
    return olderRunning < kOlderLanesShare;
}

int workersWanted(const PoolCounts& counts) {
    if (counts.ending) {
        return counts.workers; // its workers run what is queued; none is added
    }
    const int olderMayStart = std::max(0, kOlderLanesShare - counts.olderRunning);
    const int ready = counts.newestQueued + std::min(counts.olderQueued, olderMayStart);
    const int free = counts.workers - counts.busy + counts.endingSoon;
    const int unserved = ready - free;
    if (unserved <= 0) {
        return counts.workers;
    }
    if (counts.workers == 0) {
        return counts.budget > 0 ? 1 : 0;
    }
    int ceiling =
        std::min(counts.budget, std::max(kOlderLanesShare, counts.olderRunning) + kSweepWorkers);
    if (counts.refusedAt >= 0) {
        ceiling = std::min(ceiling, counts.refusedAt);
    }
    const int running = counts.busy - counts.blocked;
    const int target = counts.blocked + std::min(counts.cores, running + unserved);
    return std::max(counts.workers, std::min(target, ceiling));
}

} // namespace discovery
