// Runs three sweeps of 127.0.0 under a thread limit that changes while the process runs, and
// prints the probe workers the process's pool had after each and the budget it read:
//
//   threads_at_limit PORT   ->   workers=W1,W2,W3 budget=B1,B2,B3 devices=D1,D2,D3
//
// The first sweep starts while other threads of this user (standing in for another
// program) hold most of the limit; they end before the second; the limit is raised before
// the third. Linux only, and only as root: the process moves to a user of its own, so that
// the user's process limit counts its threads alone. Otherwise it prints "skip REASON".
#include "discovery/probepool.h"
#include "discovery/scanner.h"
#include "tests/support/threadcount.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __linux__
namespace {

// Threads the limit leaves for the pool at the first sweep, those the stand-in program
// holds then, and how far the limit is raised before the third.
constexpr int kRoomAtFirst = 20;
constexpr int kHeldByOthers = 15;
constexpr int kRaise = 100;

struct Swept {
    int workers = 0;
    int budget = 0;
    int devices = 0;
};

Swept sweep(std::uint16_t port) {
    ResultsChannel channel;
    auto ended = std::make_shared<std::promise<void>>();
    Swept result;
    if (discovery::startSweep("127.0.0", channel, {port, nullptr},
                              [ended] { ended->set_value(); })) {
        return result;
    }
    for (;;) {
        const auto record = channel.receive();
        if (!record || record->Msg == discovery::kScanComplete) {
            break;
        }
        result.devices += record->IP.empty() ? 0 : 1;
    }
    ended->get_future().wait();
    discovery::ProbePool& pool = discovery::ProbePool::process();
    result.workers = pool.workersStarted();
    result.budget = pool.budget().workers;
    return result;
}

} // namespace
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: threads_at_limit PORT\n");
        return 2;
    }
#ifndef __linux__
    static_cast<void>(argv);
    std::printf("skip only Linux counts threads against the user's process limit\n");
    return 0;
#else
    if (::geteuid() != 0) {
        std::printf("skip needs root, to run under a user of its own whose process limit "
                    "counts this process's threads alone\n");
        return 0;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int toolkit = discovery::kToolkitThreads;
    const int base = fake::threadCount();
    const auto soft = static_cast<rlim_t>(base + toolkit + kRoomAtFirst);
    const rlimit limit{soft, soft + kRaise};
    const uid_t user = 61000 + static_cast<uid_t>(::getpid() % 4000);
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
        std::perror("threads_at_limit");
        return 1;
    }

    // Another program's threads, held through the first sweep.
    std::mutex mutex;
    std::condition_variable released;
    bool leave = false;
    std::vector<std::thread> others;
    for (int i = 0; i < kHeldByOthers; ++i) {
        others.emplace_back([&] {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return leave; });
        });
    }
    const Swept first = sweep(port);
    {
        const std::lock_guard lock(mutex);
        leave = true;
    }
    released.notify_all();
    for (std::thread& other : others) {
        other.join();
    }
    const Swept second = sweep(port);
    const rlimit raised{limit.rlim_max, limit.rlim_max};
    if (::setrlimit(RLIMIT_NPROC, &raised) != 0) {
        std::perror("threads_at_limit: raise");
        return 1;
    }
    const Swept third = sweep(port);
    std::printf("workers=%d,%d,%d budget=%d,%d,%d devices=%d,%d,%d\n", first.workers,
                second.workers, third.workers, first.budget, second.budget, third.budget,
                first.devices, second.devices, third.devices);
    return 0;
#endif
}
