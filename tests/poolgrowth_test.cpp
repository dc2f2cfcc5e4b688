// The probe pool's growth rule: how many workers it wants for what its jobs are doing.
#include "discovery/poolgrowth.h"

#include <gtest/gtest.h>

using discovery::kOlderLanesShare;
using discovery::kSweepWorkers;
using discovery::PoolCounts;
using discovery::workersWanted;

namespace {

// Fixed rather than read from the machine, so the expected counts are the same wherever the test
// runs.
constexpr int kCores = 2;
// Leaves room above the pools of 100 and 150 workers below, so the ceiling decides only where a
// row fills it or sets a lower budget.
constexpr int kBudget = 300;

// A pool on two cores with room for kBudget workers; rows change what they are about.
PoolCounts pool(int workers, int busy) {
    // Fields not set here keep their PoolCounts defaults, and rows rely on that: the last row of
    // the table, for one, wants no new worker because nothing is queued by default.
    PoolCounts counts;
    counts.workers = workers;
    counts.busy = busy;
    counts.cores = kCores;
    counts.budget = kBudget;
    return counts;
}

} // namespace

TEST(PoolGrowth, WorkersWantedForWhatTheJobsDo) {
    // Takes the counts by value, so each row changes its own copy and stays a single expression.
    const auto with = [](PoolCounts counts, auto change) {
        change(counts);
        return counts;
    };
    const struct {
        const char* what;
        PoolCounts counts;
        // The total the pool should have, not the number to add: 42 for a pool of 40 means two
        // more.
        int wanted;
    } table[] = {
        // Jobs that return at once: a worker per core, however many are queued.
        {"the first job starts the first worker",
         with(pool(0, 0), [](PoolCounts& c) { c.newestQueued = 1; }), 1},
        {"a second job while the first worker runs: a second core",
         with(pool(1, 1), [](PoolCounts& c) { c.newestQueued = 1; }), 2},
        {"fifty queued behind a worker per core: no more",
         with(pool(kCores, kCores), [](PoolCounts& c) { c.newestQueued = 50; }), kCores},
        {"a queued job an idle worker will take",
         with(pool(2, 1), [](PoolCounts& c) { c.newestQueued = 1; }), 2},
        // Jobs that queue their successor as they end: that worker takes it next.
        {"a job queued by a job ending: its worker takes it",
         with(pool(1, 1),
              [](PoolCounts& c) {
                  // The same counts without endingSoon are the second row, which wants 2. Here the
                  // one ending worker covers the one queued job, so the total stays 1.
                  c.newestQueued = 1;
                  c.endingSoon = 1;
              }),
         1},
        {"every worker ending soon, one job each",
         with(pool(kCores, kCores),
              [](PoolCounts& c) {
                  c.newestQueued = kCores;
                  c.endingSoon = kCores;
              }),
         kCores},
        // Jobs that wait on the network: each frees its core for another worker.
        {"one job waits: one more worker",
         with(pool(1, 1),
              [](PoolCounts& c) {
                  // blocked counts the waits of all lanes and newestBlocked those of the newest
                  // lane among them, so a wait in the newest lane is entered in both. One wait
                  // plus a worker for each of two cores gives 3, though 40 jobs are queued.
                  c.blocked = 1;
                  c.newestBlocked = 1;
                  c.newestQueued = 40;
              }),
         1 + kCores},
        {"forty wait, ten queued: cores beyond the waits",
         with(pool(40, 40),
              [](PoolCounts& c) {
                  c.blocked = 40;
                  c.newestBlocked = 40;
                  c.newestQueued = 10;
              }),
         40 + kCores},
        {"waits beyond the budget: the budget",
         with(pool(kBudget, kBudget),
              [](PoolCounts& c) {
                  // Waits plus cores would come to 302; the budget holds it at 300.
                  c.blocked = kBudget;
                  c.newestBlocked = kBudget;
                  c.newestQueued = 10;
              }),
         kBudget},
        // The newest sweep's 50 beyond what older sweeps hold.
        {"two older sweeps hold 100 waiting: the newest still gets workers",
         with(pool(100, 100),
              [](PoolCounts& c) {
                  // newestBlocked stays at its default, as all 100 waits belong to older lanes.
                  c.blocked = 100;
                  c.olderRunning = 100;
                  c.newestQueued = 50;
              }),
         100 + kCores},
        {"older lanes' jobs awake on both cores: the newest still gets cores of its own",
         with(pool(100, 100),
              [](PoolCounts& c) {
                  // 40 of the 100 older jobs are awake, far more than two cores. Counted against
                  // the cores, they would leave the newest lane nothing; the total wanted is still
                  // 102.
                  c.blocked = 60;
                  c.olderRunning = 100;
                  c.newestQueued = 10;
              }),
         100 + kCores},
        {"older lanes' jobs wait for a receiver, not the network: 50 beyond their share",
         with(pool(100, 100),
              [](PoolCounts& c) {
                  c.olderRunning = 100;
                  c.newestQueued = 10;
              }),
         kOlderLanesShare + kSweepWorkers},
        {"the newest has its 50 beside 100 older: no more for it",
         with(pool(150, 150),
              [](PoolCounts& c) {
                  // The 150 busy workers are 100 older jobs and 50 of the newest lane, which is
                  // its full kSweepWorkers. Its ten queued jobs add nothing, although the budget
                  // has room for 150 more.
                  c.blocked = 150;
                  c.newestBlocked = 50;
                  c.olderRunning = 100;
                  c.newestQueued = 10;
              }),
         150},
        {"older lanes' jobs beyond their share wait for it",
         with(pool(kOlderLanesShare, kOlderLanesShare),
              [](PoolCounts& c) {
                  // At the share exactly, 200 queued older jobs start no worker; the next row,
                  // with 10 running, lets them.
                  c.blocked = kOlderLanesShare;
                  c.olderRunning = kOlderLanesShare;
                  c.olderQueued = 200;
              }),
         kOlderLanesShare},
        {"older lanes' jobs within their share start workers",
         with(pool(10, 10),
              [](PoolCounts& c) {
                  c.blocked = 10;
                  c.olderRunning = 10;
                  c.olderQueued = 200;
              }),
         10 + kCores},
        {"a budget below the newest's 50 is still the ceiling",
         with(pool(30, 30),
              [](PoolCounts& c) {
                  // Older jobs fill the whole budget, so the newest lane gets no extra worker even
                  // though it has none.
                  c.budget = 30;
                  c.blocked = 30;
                  c.olderRunning = 30;
                  c.newestQueued = 50;
              }),
         30},
        // An ending pool: its workers run what is queued.
        {"an ending pool starts none",
         with(pool(1, 1),
              [](PoolCounts& c) {
                  // A running pool with one wait and a long queue would want 3; ending keeps it at
                  // the worker it has.
                  c.ending = true;
                  c.blocked = 1;
                  c.newestBlocked = 1;
                  c.newestQueued = 50;
              }),
         1},
        {"an ending pool with no worker starts none",
         with(pool(0, 0),
              [](PoolCounts& c) {
                  c.ending = true;
                  c.newestQueued = 1;
              }),
         0},
        // A start refused: no more than there were then, until the machine is read again.
        {"refused at 10: no eleventh",
         with(pool(10, 10),
              [](PoolCounts& c) {
                  c.blocked = 10;
                  c.newestBlocked = 10;
                  c.newestQueued = 40;
                  // The worker count when a start was refused. Without it, ten waits and two cores
                  // would give 12.
                  c.refusedAt = 10;
              }),
         10},
        {"refused with no worker: one is tried, or nothing would ever run",
         with(pool(0, 0),
              [](PoolCounts& c) {
                  c.newestQueued = 1;
                  // A refusal at zero does not hold the pool at zero, unlike the budget of 0 in
                  // the next row.
                  c.refusedAt = 0;
              }),
         1},
        {"no thread to spare: none",
         with(pool(0, 0),
              [](PoolCounts& c) {
                  c.budget = 0;
                  c.newestQueued = 1;
              }),
         0},
        {"a budget lowered below the workers there are: none more, none ended",
         with(pool(20, 20),
              [](PoolCounts& c) {
                  // The result does not drop below the workers that exist: 20 stay wanted under a
                  // budget of 5.
                  c.budget = 5;
                  c.blocked = 20;
                  c.newestBlocked = 20;
                  c.newestQueued = 30;
              }),
         20},
        {"nothing queued: nothing started",
         with(pool(3, 3),
              [](PoolCounts& c) {
                  c.blocked = 3;
                  c.newestBlocked = 3;
              }),
         3},
    };
    for (const auto& row : table) {
        EXPECT_EQ(workersWanted(row.counts), row.wanted) << row.what;
    }
}

// The share is an exclusive bound on the older jobs already running: at one below it another may
// start and fill it, and at the share itself none may.
TEST(PoolGrowth, OlderLanesTakeWorkersOnlyWithinTheirShare) {
    const struct {
        int olderRunning;
        bool mayRun;
    } table[] = {
        {0, true},
        {kOlderLanesShare - 1, true},
        {kOlderLanesShare, false},
        {kOlderLanesShare + kSweepWorkers, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::olderLaneMayRun(row.olderRunning), row.mayRun) << row.olderRunning;
    }
}
