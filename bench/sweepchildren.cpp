// The child processes drive the engine as the window does: each press a sweep on the one
// engine thread, its records taken by a receiver coroutine on that thread.
#include "sweepchildren.h"

#include "bench/benchlan.h"
#include "bench/selfmeasure.h"
#include "discovery/engine.h"
#include "discovery/filelimit.h"
#include "tests/support/recordcollector.h"
#include "tests/support/threadcount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBurstGap{10};
// Serials: the newest-press cases' own presses, and the first of their stale ones.
constexpr std::uint64_t kAloneSerial = 1;
constexpr std::uint64_t kBehindSerial = 2;
constexpr std::uint64_t kFirstStaleSerial = 100;

// Takes every record off a results stream on the engine's loop, as the window's presenter
// does, and keeps only how many it has taken: what a benchmark measures is then the
// engine's memory, not the records'.
class CountingReceiver {
public:
    explicit CountingReceiver(discovery::Engine& engine) : stream(engine.executor(), 0) {
        auto receiver = [this]() -> asio::awaitable<void> {
            for (;;) {
                auto [error, record] = co_await stream.async_receive(discovery::kNoThrow);
                if (error) {
                    co_return;
                }
                taken.fetch_add(1, std::memory_order_relaxed);
            }
        };
        asio::co_spawn(engine.executor(), receiver, asio::detached);
    }
    ResultsChannel& channel() { return stream; }
    int records() const { return taken.load(std::memory_order_relaxed); }

private:
    ResultsChannel stream;
    std::atomic<int> taken{0};
};

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::uint16_t portFrom(const char* text) {
    return static_cast<std::uint16_t>(std::atoi(text));
}

int lastOctet(const std::string& ip) {
    return std::atoi(ip.c_str() + ip.rfind('.') + 1);
}

// One sweep, timed from its start until its completion record has been taken. Its records
// are taken by a receiver coroutine that only counts them and wakes this thread once, at
// the end, so that the figures are the engine's own.
int runSweep(std::uint16_t port, const std::string& prefix) {
    const long baseline = residentKilobytes();
    discovery::Engine engine;
    ResultsChannel records(engine.executor(), 0);
    std::promise<int> found;
    auto counter = [&records, &found]() -> asio::awaitable<void> {
        int devices = 0;
        for (;;) {
            auto [error, record] = co_await records.async_receive(discovery::kNoThrow);
            if (error || kindOf(*record) == RecordKind::Completion) {
                found.set_value(devices);
                co_return;
            }
            devices += kindOf(*record) == RecordKind::Device ? 1 : 0;
        }
    };
    asio::co_spawn(engine.executor(), counter, asio::detached);
    const double cpuAtStart = processCpuMs();
    const auto start = Clock::now();
    engine.startSweep(prefix, records, {port, nullptr, kAloneSerial});
    const int devices = found.get_future().get();
    const double wall = msSince(start);
    const double cpu = processCpuMs() - cpuAtStart;
    engine.stop(); // nothing on its loop uses the channel any more
    std::printf("%.1f %ld %d %.2f\n", wall, baseline, devices, cpu);
    return 0;
}

// Sweeps of 127.0.0 `gap` apart: the records of all but the last taken by one receiver, as
// the program's presenter takes them, the last sweep's by one of its own so that they can
// be counted. The time runs from the first press until every sweep has ended.
int runPresses(std::uint16_t port, int sweeps, std::chrono::milliseconds gap) {
    fake::PeakThreads threads;
    discovery::Engine engine;
    CountingReceiver shared(engine);
    fake::RecordCollector last(engine); // destroyed first: stops the engine
    const int atStart = fake::threadCount();
    std::latch ended(sweeps);
    const auto start = Clock::now();
    for (int i = 1; i <= sweeps; ++i) {
        ResultsChannel& channel = i == sweeps ? last.channel() : shared.channel();
        engine.startSweep(kLan, channel, {port, nullptr, static_cast<std::uint64_t>(i)},
                          [&ended] { ended.count_down(); });
        std::this_thread::sleep_for(gap);
    }
    ended.wait();
    const double settleMs = msSince(start);
    int lastDevices = 0;
    int oneAtATime = 0;
    for (const auto& arrival : last.untilComplete(1)) {
        if (kindOf(arrival.record) == RecordKind::Device) {
            ++lastDevices;
            oneAtATime += lastOctet(arrival.record.IP) <= kOneAtATimeDevices ? 1 : 0;
        }
    }
    std::printf("%d %.1f %d %d %d\n", threads.stop(), settleMs, lastDevices, atStart, oneAtATime);
    return 0;
}

// How long a press on 127.0.1 takes to list its devices at .250-.254, alone and then
// behind `stale` presses on 127.0.0 `gap` apart. Ends without waiting for the stale sweeps.
int runNewest(std::uint16_t port, int stale, std::chrono::milliseconds gap) {
    fake::PeakThreads threads;
    discovery::Engine engine;
    CountingReceiver staleRecords(engine);
    fake::RecordCollector own(engine); // destroyed first: stops the engine
    int pressed = 0;
    const auto press = [&](std::uint64_t serial) {
        std::set<std::string> wanted;
        for (int host = kNewestFirstDevice; host <= kLastHost; ++host) {
            wanted.insert(std::string(kNewestLan) + "." + std::to_string(host));
        }
        const auto start = Clock::now();
        engine.startSweep(kNewestLan, own.channel(), {port, nullptr, serial});
        double listed = -1;
        for (const auto& arrival : own.untilComplete(++pressed)) {
            if (arrival.record.Sweep == serial && wanted.erase(arrival.record.IP) > 0 &&
                wanted.empty()) {
                listed = msSince(start, arrival.at);
            }
        }
        return listed;
    };
    const double alone = press(kAloneSerial);
    for (int i = 0; i < stale; ++i) {
        engine.startSweep(kLan, staleRecords.channel(),
                          {port, nullptr, kFirstStaleSerial + static_cast<std::uint64_t>(i)});
        std::this_thread::sleep_for(gap);
    }
    const double behind = press(kBehindSerial);
    std::printf("%.1f %.1f %d\n", alone, behind, threads.stop());
    std::fflush(stdout);
    std::_Exit(0); // the stale sweeps are of no more interest
}

// Sweeps of `prefixes` prefixes at once, 127.0.0 and on, each with a receiver of its own:
// each sweep's time from the presses to its completion record, in milliseconds.
int runPrefixes(std::uint16_t port, int prefixes) {
    discovery::Engine engine;
    std::vector<std::unique_ptr<fake::RecordCollector>> records;
    for (int i = 0; i < prefixes; ++i) {
        records.push_back(std::make_unique<fake::RecordCollector>(engine));
    }
    const auto start = Clock::now();
    for (int i = 0; i < prefixes; ++i) {
        engine.startSweep("127.0." + std::to_string(i),
                          records[static_cast<std::size_t>(i)]->channel(),
                          {port, nullptr, static_cast<std::uint64_t>(i + 1)});
    }
    for (auto& sweep : records) {
        const auto arrivals = sweep->untilComplete(1, std::chrono::seconds(600));
        std::printf("%.1f ", arrivals.empty() ? -1.0 : msSince(start, arrivals.back().at));
    }
    std::printf("\n");
    std::fflush(stdout);
    engine.stop();
    return 0;
}

} // namespace

int runChildMode(int argc, char** argv) {
    if (argc < 3) {
        return -1;
    }
    const std::string mode = argv[1];
    const std::uint16_t port = portFrom(argv[2]);
    discovery::raiseOpenFileLimit(); // as the program does at start-up
    if (mode == "--sweep" && argc <= 4) {
        return runSweep(port, argc == 4 ? argv[3] : kLan);
    }
    if (mode == "--burst" && argc == 4) {
        return runPresses(port, std::atoi(argv[3]), kBurstGap);
    }
    if (mode == "--presses" && argc == 5) {
        return runPresses(port, std::atoi(argv[3]), std::chrono::milliseconds(std::atoi(argv[4])));
    }
    if (mode == "--prefixes" && argc == 4) {
        return runPrefixes(port, std::atoi(argv[3]));
    }
    if (mode == "--newest" && argc == 5) {
        return runNewest(port, std::atoi(argv[3]), std::chrono::milliseconds(std::atoi(argv[4])));
    }
    return -1;
}

} // namespace bench
