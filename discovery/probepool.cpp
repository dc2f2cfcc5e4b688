// The pool's workers: started where the growth rule asks, each taking the newest lane's next job.
#include "probepool.h"

#include "discovery/cores.h"
#include "discovery/filelimit.h"
#include "discovery/threadlimit.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace discovery {
namespace {

// Names the calling thread, as debuggers and `top -H` show it. macOS names only the
// calling thread; Linux takes the thread to name (at most 15 characters).
void nameThisThread(const std::string& name) {
#ifdef __APPLE__
    ::pthread_setname_np(name.c_str());
#else
    ::pthread_setname_np(::pthread_self(), name.c_str());
#endif
}

// The pool whose worker the calling thread is, if any, and whether its running job has
// queued another (it is then counted among the workers about to be free).
thread_local ProbePool* workerOf = nullptr;
thread_local bool handedOn = false;
// The lane of the job the calling worker runs (a map node: it stays where it is while its
// job runs, whatever other lanes come and go).
thread_local void* laneOfJob = nullptr;

} // namespace

PoolBudget budgetFor(long openFileLimit, int descriptorsInUse, long threadsFree) {
    PoolBudget budget{openFileLimit, descriptorsInUse, threadsFree, 0, 1};
    if (descriptorsInUse >= 0) { // not even a directory could be opened: nothing is free
        const long spare = openFileLimit - descriptorsInUse - kDescriptorMargin;
        budget.probes = static_cast<int>(std::clamp<long>(spare, 0, kMaxWorkers));
    }
    const long threads = threadsFree - kToolkitThreads;
    budget.workers = static_cast<int>(std::clamp<long>(threads, 0, std::max(budget.probes, 1)));
    return budget;
}

PoolBudget budgetAfterReading(const PoolBudget& was, const PoolBudget& now) {
    if (now.probes >= was.probes) {
        return now;
    }
    return budgetFor(was.openFileLimit, was.descriptorsInUse, now.threadsFree);
}

PoolBudget budgetNow(int ownWorkers, int ownSockets) {
    const int open = openDescriptorCount();
    const long threads = threadsFree();
    return budgetFor(openFileLimit(), open < 0 ? -1 : std::max(0, open - ownSockets),
                     threads > LONG_MAX - ownWorkers ? LONG_MAX : threads + ownWorkers);
}

namespace {
class PoolCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "probe pool"; }
    std::string message(int) const override {
        return "The system's thread limit leaves Norvale Finder no thread to probe with "
               "beside its window's own";
    }
};
} // namespace

std::error_code noThreadToSpare() {
    static const PoolCategory category;
    return {1, category};
}

BlockingWait::BlockingWait() : pool(workerOf) {
    if (pool != nullptr) {
        pool->waitBegins();
    }
}

BlockingWait::~BlockingWait() {
    if (pool != nullptr) {
        pool->waitEnds();
    }
}

ProbePool::ProbePool(const PoolBudget& budget, MachineReader reader)
    : sized(budget), reader(std::move(reader)), cores(usableCores()) {}

ProbePool::~ProbePool() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    jobQueued.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

ProbePool& ProbePool::process() {
    static std::mutex making;
    static std::unique_ptr<ProbePool> pool;
    static pid_t owner = 0;
    const std::lock_guard lock(making);
    if (!pool || owner != ::getpid()) {
        // A child forked from a process with workers inherits none of their threads: it
        // gets a pool of its own, and the inherited one, whose threads are gone, is left
        // untouched (neither run nor joined).
        static_cast<void>(pool.release());
        pool = std::make_unique<ProbePool>(budgetNow(0, 0), budgetNow);
        owner = ::getpid();
    }
    return *pool;
}

PoolBudget ProbePool::budget() {
    const std::lock_guard lock(mutex);
    return sized;
}

std::uint64_t ProbePool::newLane() {
    if (reader) {
        int own = 0;
        bool shortOfCap = false;
        {
            const std::lock_guard lock(mutex);
            own = static_cast<int>(workers.size());
            shortOfCap = sized.workers < kMaxWorkers || refusedAt >= 0;
        }
        if (shortOfCap) {
            // Read outside the lock: it lists files, and under a user's process limit walks
            // every process.
            const PoolBudget read = reader(own, openSockets.held());
            const std::lock_guard lock(mutex);
            sized = budgetAfterReading(sized, read);
            if (sized.workers > static_cast<int>(workers.size())) {
                refusedAt = -1; // there is room again since the refusal
            }
        }
    }
    const std::lock_guard lock(mutex);
    return ++lanesMade;
}

PoolCounts ProbePool::counts() const {
    PoolCounts now;
    now.workers = static_cast<int>(workers.size());
    now.busy = busy;
    now.blocked = blocked.load();
    now.endingSoon = endingSoon;
    if (!lanes.empty()) {
        const Lane& newest = std::prev(lanes.end())->second;
        now.newestQueued = static_cast<int>(newest.jobs.size());
        now.newestBlocked = newest.blocked.load();
        now.olderRunning = busy - newest.running;
    }
    now.olderQueued = queued - now.newestQueued;
    now.cores = cores;
    now.budget = sized.workers;
    now.refusedAt = refusedAt;
    now.ending = stopping;
    return now;
}

void ProbePool::noteReady() {
    ready.store(jobsReady(counts()));
}

std::error_code ProbePool::grow() {
    const int wanted = workersWanted(counts());
    while (static_cast<int>(workers.size()) < wanted) {
        const int index = static_cast<int>(workers.size());
        try {
            // The worker starts by taking the lock, so it finds what is queued.
            workers.emplace_back([this, index] { work(index); });
        } catch (const std::system_error& error) {
            // The system's thread limit is reached: go on with the workers there are, and
            // start no more until the machine, read again, has room.
            refusedAt = index;
            return error.code();
        }
        started.fetch_add(1);
    }
    return {};
}

ProbePool::Lanes::iterator ProbePool::nextLane() {
    if (lanes.empty()) {
        return lanes.end();
    }
    auto lane = std::prev(lanes.end());
    if (!lane->second.jobs.empty()) {
        return lane;
    }
    if (!olderLaneMayRun(busy - lane->second.running)) {
        return lanes.end();
    }
    while (lane != lanes.begin()) {
        --lane;
        if (!lane->second.jobs.empty()) {
            return lane;
        }
    }
    return lanes.end();
}

std::error_code ProbePool::submit(std::uint64_t lane, Job job) {
    std::unique_lock lock(mutex);
    std::deque<Job>& jobs = lanes[lane].jobs;
    jobs.push_back(std::move(job));
    ++queued;
    if (workerOf == this && !handedOn) {
        handedOn = true;
        ++endingSoon;
    }
    noteReady();
    const std::error_code refused = grow();
    if (workers.empty()) {
        // Nothing queued would ever run.
        jobs.pop_back();
        --queued;
        if (jobs.empty() && lanes[lane].running == 0) {
            lanes.erase(lane);
        }
        noteReady();
        return refused ? refused : noThreadToSpare();
    }
    lock.unlock();
    jobQueued.notify_one();
    return {};
}

void ProbePool::waitBegins() {
    // Counted without the lock: a worker waits for every byte of a trickling reply.
    blocked.fetch_add(1);
    static_cast<Lane*>(laneOfJob)->blocked.fetch_add(1);
    if (ready.load() == 0) {
        return; // nothing for another worker to take (a job queued later grows the pool)
    }
    const std::lock_guard lock(mutex);
    static_cast<void>(grow()); // when a start fails, the workers there are go on
}

void ProbePool::waitEnds() {
    static_cast<Lane*>(laneOfJob)->blocked.fetch_sub(1);
    blocked.fetch_sub(1);
}

void ProbePool::work(int index) {
    nameThisThread("probe-" + std::to_string(index));
    workerOf = this;
    std::unique_lock lock(mutex);
    for (;;) {
        Lanes::iterator lane;
        jobQueued.wait(lock, [&] {
            lane = nextLane();
            return lane != lanes.end() || (stopping && queued == 0);
        });
        if (lane == lanes.end()) {
            return; // stopping, and nothing is left to run
        }
        const std::uint64_t laneId = lane->first;
        laneOfJob = &lane->second;
        Job job = std::move(lane->second.jobs.front());
        lane->second.jobs.pop_front();
        ++lane->second.running;
        --queued;
        ++busy;
        noteReady();
        lock.unlock();
        job();
        job = nullptr; // what the job holds goes before the worker counts as free
        lock.lock();
        --busy;
        if (handedOn) {
            handedOn = false;
            --endingSoon;
        }
        const auto ran = lanes.find(laneId);
        const bool laneEnded = --ran->second.running == 0 && ran->second.jobs.empty();
        if (laneEnded) {
            lanes.erase(ran);
        }
        noteReady();
        if (laneEnded) {
            // A sweep has ended: an older one may now be the newest, its queued jobs free
            // to run beyond the older lanes' share. Wake a worker for each such job (this
            // one takes one itself), not every idle worker: after a burst they are hundreds.
            const int idle = static_cast<int>(workers.size()) - busy - 1;
            for (int wake = std::min(ready.load() - 1, idle); wake > 0; --wake) {
                jobQueued.notify_one();
            }
            static_cast<void>(grow());
        }
    }
}

} // namespace discovery
