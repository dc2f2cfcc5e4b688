// Runs several sweeps of 127.0.0 side by side under a given open-file limit and prints what
// they found, so that tests and the benchmark can watch the engine at a low limit, or in a
// burst of sweeps, without changing their own process.
//
//   sweeps_at_limit PORT SWEEPS LIMIT [FREE]
//
// LIMIT 0 keeps the limit as it is; otherwise soft and hard limit are both set to it.
// FREE, if given, fills every descriptor but that many once the probes' share of the limit
// has been sized, so that the process runs out of descriptors before that share is used up.
// Prints one line: devices=N messages=M ms=T threads=P (P: the most threads the process had
// at once, -1 where they cannot be counted or FREE is given), then each message other than the
// completion record on a line of its own.
#include "discovery/filelimit.h"
#include "discovery/probepool.h"
#include "discovery/scanner.h"
#include "discovery/socket.h"
#include "tests/support/threadcount.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sweeps_at_limit PORT SWEEPS LIMIT [FREE]\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int sweeps = std::atoi(argv[2]);
    const auto limit = static_cast<rlim_t>(std::atol(argv[3]));
    if (limit > 0) {
        const rlimit both{limit, limit};
        if (::setrlimit(RLIMIT_NOFILE, &both) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }
    discovery::raiseOpenFileLimit();
    // Sized now, as the program sizes it on its first sweep, from what is free.
    discovery::ProbePool::process();
    std::vector<discovery::Fd> filler;
    if (argc > 4) {
        for (;;) {
            discovery::Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!fd) {
                break;
            }
            filler.push_back(std::move(fd));
        }
        const auto keepFree = static_cast<std::size_t>(std::atoi(argv[4]));
        filler.resize(filler.size() - std::min(filler.size(), keepFree));
    }

    // Threads are counted through a file, so not where descriptors are scarce on purpose.
    std::optional<fake::PeakThreads> threads;
    if (filler.empty()) {
        threads.emplace();
    }

    ResultsChannel channel;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int i = 0; i < sweeps; ++i) {
        running.emplace_back([&] { discovery::scanNetwork("127.0.0", channel, {port, nullptr}); });
    }
    int devices = 0;
    std::vector<std::string> messages;
    for (int complete = 0; complete < sweeps;) {
        const auto record = channel.receive();
        if (record->Msg == discovery::kScanComplete) {
            ++complete;
        } else if (record->IP.empty()) {
            messages.push_back(record->Msg);
        } else {
            ++devices;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    for (auto& sweep : running) {
        sweep.join();
    }
    const int peakThreads = threads ? threads->stop() : -1;
    std::printf(
        "devices=%d messages=%zu ms=%lld threads=%d\n", devices, messages.size(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
        peakThreads);
    for (const auto& message : messages) {
        std::printf("%s\n", message.c_str());
    }
    return 0;
}
