// The pool's workers: grow on demand up to the budget, take the newest lane's next job.
#include "probepool.h"

#include "discovery/filelimit.h"
#include "discovery/threadlimit.h"

#include <algorithm>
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

long toolkitThreads() {
    return kToolkitThreads + static_cast<long>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

PoolBudget budgetFor(long openFileLimit, int descriptorsInUse, long threadsFree) {
    PoolBudget budget{openFileLimit, descriptorsInUse, threadsFree, 0, 1};
    if (descriptorsInUse >= 0) { // not even a directory could be opened: nothing is free
        const long spare = openFileLimit - descriptorsInUse - kDescriptorMargin;
        budget.probes = static_cast<int>(std::clamp<long>(spare, 0, kMaxRunningProbes));
    }
    const long threads = threadsFree - toolkitThreads();
    budget.workers = static_cast<int>(std::clamp<long>(threads, 0, std::max(budget.probes, 1)));
    return budget;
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

ProbePool::ProbePool(const PoolBudget& budget)
    : sized(budget), cores(std::max(1u, std::thread::hardware_concurrency())),
      growthCap(static_cast<std::size_t>(std::max(budget.workers, 0))) {}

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
        pool = std::make_unique<ProbePool>(
            budgetFor(openFileLimit(), openDescriptorCount(), threadsFree()));
        owner = ::getpid();
    }
    return *pool;
}

std::uint64_t ProbePool::newLane() {
    const std::lock_guard lock(mutex);
    return ++lanesMade;
}

std::error_code ProbePool::startWorker() {
    if (stopping) {
        // The pool is ending and joining its workers: they run what is queued, and none is
        // added (a job ending then may still wait on the network).
        return std::make_error_code(std::errc::operation_canceled);
    }
    const int index = static_cast<int>(workers.size());
    try {
        // The worker starts by taking the lock, so it finds what is queued.
        workers.emplace_back([this, index] { work(index); });
    } catch (const std::system_error& error) {
        // The system's thread limit is reached: go on with the workers there are, and start
        // no more, so that what is left stays for the rest of the program.
        growthCap = workers.size();
        return error.code();
    }
    started.fetch_add(1);
    return {};
}

void ProbePool::grow() {
    // Workers waiting for a job, and those whose job has queued another and that take it
    // a moment later.
    const std::size_t free = workers.size() - busy + endingSoon;
    if (queued > free && workers.size() < growthCap) {
        static_cast<void>(startWorker()); // when it fails, the workers there are go on
    }
}

std::error_code ProbePool::submit(std::uint64_t lane, Job job) {
    std::unique_lock lock(mutex);
    std::deque<Job>& jobs = lanes[lane];
    jobs.push_back(std::move(job));
    ++queued;
    if (workerOf == this && !handedOn) {
        handedOn = true;
        ++endingSoon;
    }
    if (workers.empty()) {
        // However a start failed before: without a worker, nothing queued would ever run.
        const std::error_code error = sized.workers > 0 ? startWorker() : noThreadToSpare();
        if (error) {
            jobs.pop_back();
            --queued;
            if (jobs.empty()) {
                lanes.erase(lane);
            }
            return error;
        }
    } else if (workers.size() - blocked < cores) {
        grow(); // a core may be left for it: every worker not waiting may be running
    }
    lock.unlock();
    jobQueued.notify_one();
    return {};
}

void ProbePool::waitBegins() {
    const std::lock_guard lock(mutex);
    ++blocked;
    grow();
}

void ProbePool::waitEnds() {
    const std::lock_guard lock(mutex);
    --blocked;
}

void ProbePool::work(int index) {
    nameThisThread("probe-" + std::to_string(index));
    workerOf = this;
    std::unique_lock lock(mutex);
    for (;;) {
        jobQueued.wait(lock, [&] { return stopping || queued > 0; });
        if (queued == 0) {
            return; // stopping, and nothing is left to run
        }
        const auto newest = std::prev(lanes.end());
        Job job = std::move(newest->second.front());
        newest->second.pop_front();
        if (newest->second.empty()) {
            lanes.erase(newest);
        }
        --queued;
        ++busy;
        lock.unlock();
        job();
        job = nullptr; // what the job holds goes before the worker counts as free
        lock.lock();
        --busy;
        if (handedOn) {
            handedOn = false;
            --endingSoon;
        }
    }
}

} // namespace discovery
