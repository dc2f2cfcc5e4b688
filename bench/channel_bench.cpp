// Times the results channel's hand-over: many probes sending device records to the one
// presenter, on an idle machine and beside processes that keep every core busy.
//
//   channel_bench          50 and 500 senders, 12,700 records in all (fifty sweeps' worth
//                          of 254), idle and beside two CPU-bound processes
//
// Run it under `taskset -c 0,1` to see a 2-core machine: the busy processes inherit the mask.
#include "main/scanresult.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 50 * 254;
constexpr int kRuns = 5;

// Processes that spin until killed, as `yes >/dev/null` does.
std::vector<pid_t> startBusy(int count) {
    std::vector<pid_t> busy;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::atomic<unsigned long> spin{0};
            for (;;) {
                spin.fetch_add(1, std::memory_order_relaxed);
            }
        }
        busy.push_back(child);
    }
    return busy;
}

void stopBusy(const std::vector<pid_t>& busy) {
    for (const pid_t child : busy) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

// Milliseconds until the receiver has taken every record of `senders` senders.
double handOver(int senders) {
    ResultsChannel channel;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        const int share = kRecords / senders + (s < kRecords % senders ? 1 : 0);
        threads.emplace_back([&channel, s, share] {
            for (int i = 0; i < share; ++i) {
                channel.send(
                    ScanResult{"192.168.1." + std::to_string(s % 254 + 1), "Norvale Basic", {}, 1});
            }
        });
    }
    std::size_t taken = 0;
    for (int n = 0; n < kRecords; ++n) {
        taken += channel.receive()->IP.size();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (auto& thread : threads) {
        thread.join();
    }
    return taken > 0 ? ms : 0;
}

} // namespace

int main() {
    std::printf("%-9s %-24s %12s %14s\n", "senders", "machine", "median ms", "us per record");
    for (const int busyCount : {0, 2}) {
        for (const int senders : {50, 500}) {
            const auto busy = startBusy(busyCount);
            std::vector<double> runs;
            for (int run = 0; run < kRuns; ++run) {
                runs.push_back(handOver(senders));
            }
            stopBusy(busy);
            std::sort(runs.begin(), runs.end());
            const double median = runs[runs.size() / 2];
            std::printf("%-9d %-24s %12.1f %14.2f\n", senders,
                        busyCount == 0 ? "idle" : "two busy processes", median,
                        median * 1000.0 / kRecords);
            std::fflush(stdout);
        }
    }
}
