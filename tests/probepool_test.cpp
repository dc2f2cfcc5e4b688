// The process's probe workers: how a limit sizes them, the order they take jobs in, how
// many they are, and when a probe out of descriptors may wait for one.
#include "discovery/cores.h"
#include "discovery/probepool.h"
#include "discovery/scanner.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

using discovery::budgetFor;
using discovery::kDescriptorMargin;
using discovery::kMaxWorkers;
using discovery::PoolBudget;
using discovery::ProbePool;

using namespace std::chrono_literals;

namespace {

constexpr long kNoLimit = LONG_MAX;

// A gate that jobs wait at until the test opens it.
class Gate {
public:
    // Under the lock: a waiter may end the gate as soon as it sees it open.
    void open() {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

// Counts jobs done and lets the test wait for a number of them.
class Done {
public:
    // Under the lock: the waiter may end this object as soon as it sees the count.
    void one() {
        const std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    void waitFor(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count >= n; });
    }
    // False when the deadline passed first.
    bool waitFor(int n, std::chrono::steady_clock::duration deadline) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return count >= n; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

int cores() {
    return discovery::usableCores();
}

// A pool of n workers, whatever this machine's limits.
PoolBudget workers(int n) {
    return PoolBudget{kNoLimit, 0, kNoLimit, n, n};
}

} // namespace

TEST(ProbePool, ProbesComeFromWhatIsFreeBeyondTheMargin) {
    const struct {
        const char* what;
        long limit;
        int open;
        long threads;
        int probes;
        int workers;
    } table[] = {
        {"a low limit, idle window", 120, 30, kNoLimit, 120 - 30 - kDescriptorMargin,
         120 - 30 - kDescriptorMargin},
        {"no more than the margin is free", 30 + kDescriptorMargin, 30, kNoLimit, 0, 1},
        {"the limit is what the window holds", 30, 30, kNoLimit, 0, 1},
        {"a limit below what is open", 20, 30, kNoLimit, 0, 1},
        {"no limit to speak of", kNoLimit, 30, kNoLimit, kMaxWorkers, kMaxWorkers},
        {"open descriptors could not be counted", 256, -1, kNoLimit, 0, 1},
    };
    for (const auto& row : table) {
        const PoolBudget budget = budgetFor(row.limit, row.open, row.threads);
        EXPECT_EQ(budget.probes, row.probes) << row.what;
        EXPECT_EQ(budget.workers, row.workers) << row.what;
    }
}

TEST(ProbePool, ReadingTheMachineAgainKeepsItsDescriptors) {
    const PoolBudget first = budgetFor(256, 40, kNoLimit);
    const struct {
        const char* what;
        PoolBudget now;
        int probes;
        int workers;
    } table[] = {
        {"descriptors freed: more probes", budgetFor(600, 40, kNoLimit),
         600 - 40 - kDescriptorMargin, 600 - 40 - kDescriptorMargin},
        {"descriptors taken: the probes find out for themselves", budgetFor(256, 250, kNoLimit),
         first.probes, first.workers},
        {"descriptors could not be counted: nothing changes", budgetFor(256, -1, kNoLimit),
         first.probes, first.workers},
    };
    for (const auto& row : table) {
        const PoolBudget after = discovery::budgetAfterReading(first, row.now);
        EXPECT_EQ(after.probes, row.probes) << row.what;
        EXPECT_EQ(after.workers, row.workers) << row.what;
    }
}

TEST(ProbePool, TheNewestLaneGoesFirstAndEachLaneInOrder) {
    ProbePool pool(workers(1));
    Gate gate;
    Done done;
    std::mutex mutex;
    std::vector<std::string> ran;
    const auto job = [&](std::string name) {
        return [&, name] {
            {
                const std::lock_guard lock(mutex);
                ran.push_back(name);
            }
            done.one();
        };
    };
    const std::uint64_t blocked = pool.newLane();
    const std::uint64_t older = pool.newLane();
    const std::uint64_t newer = pool.newLane();
    Done holding;
    ASSERT_FALSE(pool.submit(blocked, [&] {
        holding.one();
        gate.pass();
        done.one();
    }));
    // All queued while the one worker is held: a worker that started late would otherwise
    // find the older lane newest and run it first.
    holding.waitFor(1);
    for (const char* name : {"older 1", "older 2"}) {
        ASSERT_FALSE(pool.submit(older, job(name)));
    }
    for (const char* name : {"newer 1", "newer 2"}) {
        ASSERT_FALSE(pool.submit(newer, job(name)));
    }
    gate.open();
    done.waitFor(5);
    const std::vector<std::string> expected{"newer 1", "newer 2", "older 1", "older 2"};
    EXPECT_EQ(ran, expected);
}

TEST(ProbePool, StartsWorkersOnlyWhenNeededAndNeverMoreThanItsBudget) {
    // More than the cores, so that only jobs waiting can have started the last ones.
    const int kBudget = cores() + 2;
    const int kJobs = kBudget * 3;
    ProbePool pool(workers(kBudget));
    EXPECT_EQ(pool.workersStarted(), 0);
    const std::uint64_t lane = pool.newLane();
    // One job: one worker.
    {
        Done done;
        ASSERT_FALSE(pool.submit(lane, [&] { done.one(); }));
        done.waitFor(1);
    }
    EXPECT_EQ(pool.workersStarted(), 1);
    // Many at once, each waiting (as on the network) until kBudget of them run side by side:
    // that many workers, no more, each named.
    Done arrived;
    Done done;
    std::mutex mutex;
    std::set<std::string> names;
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_FALSE(pool.submit(lane, [&] {
            arrived.one();
            {
                const discovery::BlockingWait waiting;
                arrived.waitFor(kBudget);
            }
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            {
                const std::lock_guard lock(mutex);
                names.insert(name);
            }
            done.one();
        }));
    }
    done.waitFor(kJobs);
    EXPECT_EQ(pool.workersStarted(), kBudget);
    std::set<std::string> expected;
    for (int i = 0; i < kBudget; ++i) {
        expected.insert("probe-" + std::to_string(i));
    }
    EXPECT_EQ(names, expected);
}

TEST(ProbePool, TheNewestLaneRunsWhileOlderLanesHoldTheirWorkersInWaits) {
    // Two sweeps' probes, all waiting on the network: what two quick presses leave behind.
    constexpr int kOlderLanes = 2;
    constexpr int kHeld = kOlderLanes * discovery::kSweepWorkers;
    ProbePool pool(workers(kMaxWorkers));
    Gate gate;
    Done waiting;
    Done done;
    for (int lane = 0; lane < kOlderLanes; ++lane) {
        const std::uint64_t id = pool.newLane();
        for (int i = 0; i < discovery::kSweepWorkers; ++i) {
            ASSERT_FALSE(pool.submit(id, [&] {
                {
                    const discovery::BlockingWait network;
                    waiting.one();
                    gate.pass();
                }
                done.one();
            }));
        }
        // Each lane was the newest while its jobs came in, so each got its 50.
        ASSERT_TRUE(waiting.waitFor((lane + 1) * discovery::kSweepWorkers, 30s));
    }
    // The newest press: its job runs while the older ones still wait.
    Done newest;
    ASSERT_FALSE(pool.submit(pool.newLane(), [&] { newest.one(); }));
    EXPECT_TRUE(newest.waitFor(1, 30s)) << "the newest lane got no worker";
    gate.open();
    done.waitFor(kHeld);
    newest.waitFor(1);
}

TEST(ProbePool, JobsThatNeverWaitRunOnAWorkerPerCoreAtMost) {
    // Refused connections on a nearby network: a thread more costs more than the jobs it
    // would take, so however many are queued, no more workers start than there are cores.
    constexpr int kJobs = 2000;
    ProbePool pool(workers(kMaxWorkers));
    const std::uint64_t lane = pool.newLane();
    Done done;
    const auto job = [&] { done.one(); };
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_FALSE(pool.submit(lane, job));
    }
    done.waitFor(kJobs);
    EXPECT_GE(pool.workersStarted(), 1);
    EXPECT_LE(pool.workersStarted(), cores());
}

TEST(ProbePool, AProbeOutOfDescriptorsWaitsOnlyWhileAnotherHoldsASocket) {
    discovery::OpenSockets sockets;
    using discovery::CountedSocket;
    std::uint64_t seen = 0;
    {
        // Alone: nobody will free a descriptor, so waiting would never end.
        CountedSocket attempt(sockets);
        attempt.neverOpened();
        seen = attempt.closesBefore();
    }
    EXPECT_FALSE(sockets.descriptorMayBeFreed(seen));
    {
        // Another probe holds a socket: try again (after its close, or the retry interval).
        CountedSocket other(sockets);
        {
            CountedSocket attempt(sockets);
            attempt.neverOpened();
            seen = attempt.closesBefore();
        }
        EXPECT_TRUE(sockets.descriptorMayBeFreed(seen));
    }
    // It closed since the attempt began: try again at once; and then nobody holds one.
    EXPECT_TRUE(sockets.descriptorMayBeFreed(seen));
    {
        CountedSocket attempt(sockets);
        attempt.neverOpened();
        seen = attempt.closesBefore();
    }
    EXPECT_FALSE(sockets.descriptorMayBeFreed(seen));
}

TEST(ProbePool, TheReasonLineSaysWhoseLimitItWas) {
    const std::error_code emfile = std::make_error_code(std::errc::too_many_files_open);
    const struct {
        const char* what;
        std::string line;
        std::string expected;
    } table[] = {
        {"the system refused a descriptor", discovery::notProbedMessage("10.0.0", 3, emfile),
         emfile.message() + ": 3 hosts of 10.0.0.0/24 could not be probed."},
        {"the program's own budget",
         discovery::notProbedMessage("10.0.0", 254, PoolBudget{40, 30, kNoLimit, 0, 1}),
         "Norvale Finder's open-file limit of 40 leaves no file for probes (30 open, " +
             std::to_string(kDescriptorMargin) +
             " kept for the window): 254 hosts of 10.0.0.0/24 could not be probed."},
        {"one host", discovery::notProbedMessage("10.0.0", 1, emfile),
         emfile.message() + ": 1 host of 10.0.0.0/24 could not be probed."},
        {"no thread for the sweep",
         discovery::notStartedMessage(
             "10.0.0", std::make_error_code(std::errc::resource_unavailable_try_again)),
         std::make_error_code(std::errc::resource_unavailable_try_again).message() +
             ": the scan of 10.0.0.0/24 could not start."},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.line, row.expected) << row.what;
    }
}
