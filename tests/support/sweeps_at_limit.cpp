// Runs several sweeps of 127.0.0 under a given open-file limit and prints what they found,
// so that tests and the benchmark can watch the engine at a low limit, or in a burst of
// sweeps, without changing their own process.
//
//   sweeps_at_limit PORT SWEEPS LIMIT [FREE]
//
// LIMIT 0 keeps the limit as it is; otherwise soft and hard limit are both set to it, before
// the engine starts. A negative LIMIT lowers them to -LIMIT once the engine has started
// instead, as `prlimit --nofile` does to a program already running, and the window's share
// is then tried while the sweeps run: a thread keeps opening kWindowShare descriptors at
// once, as the toolkit does for its pipes, and counts the times it could not.
// FREE, if given, fills every descriptor but that many once the presses have been counted,
// so that the process runs out of descriptors before the budget is used up.
// The sweeps start one after another, each re-stamping the one before, as quick presses
// of Scan Subnet do. Prints one line:
//   devices=N last=L notes=M ms=T before=B threads=P window=W
// (N: device records of every sweep, L: those of the last sweep, B: the threads the process
// had once the engine had started, P: the most it had at once while the sweeps ran; both
// -1 where they cannot be counted or FREE is given; W: the times the window's share could
// not be opened, -1 unless LIMIT is negative), then each note on a line of its own:
// "note KIND HOSTS ERRNO LIMIT IN_USE".
#include "discovery/engine.h"
#include "discovery/filelimit.h"
#include "discovery/socket.h"
#include "tests/support/recordcollector.h"
#include "tests/support/threadcount.h"

#include <algorithm>
#include <atomic>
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
    const long limitArg = std::atol(argv[3]);
    const auto limit = static_cast<rlim_t>(limitArg < 0 ? -limitArg : limitArg);
    if (limitArg > 0) {
        const rlimit both{limit, limit};
        if (::setrlimit(RLIMIT_NOFILE, &both) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }
    discovery::raiseOpenFileLimit();
    // Threads are counted through a file, so not where descriptors are scarce on purpose.
    std::optional<fake::PeakThreads> threads;
    if (argc <= 4) {
        threads.emplace();
    }
    // Sized now, as the program sizes it at start-up, from what is free.
    discovery::Engine engine;
    fake::RecordCollector records(engine);
    std::vector<discovery::Fd> filler;
    const auto fill = [&] {
        for (;;) {
            discovery::Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!fd) {
                break;
            }
            filler.push_back(std::move(fd));
        }
        const auto keepFree = static_cast<std::size_t>(std::atoi(argv[4]));
        filler.resize(filler.size() - std::min(filler.size(), keepFree));
    };
    // An idle window holds a dozen descriptors: a limit lowered under a running program is
    // measured against as many, whatever this process was given by what started it (a
    // loopback-only runner passes fewer than CTest), so that a row's outcome is the same
    // wherever it runs.
    constexpr int kIdleWindowDescriptors = 12;
    std::vector<discovery::Fd> idleWindow;
    while (limitArg < 0 && discovery::openDescriptorCount() < kIdleWindowDescriptors) {
        idleWindow.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (limitArg < 0) {
        const rlimit both{limit, limit};
        if (::setrlimit(RLIMIT_NOFILE, &both) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }
    std::atomic<bool> sweeping{limitArg < 0};
    std::atomic<int> windowRefused{limitArg < 0 ? 0 : -1};
    std::thread window;
    if (limitArg < 0) {
        window = std::thread([&] {
            constexpr int kWindowShare = 8;
            while (sweeping.load()) {
                std::vector<discovery::Fd> share;
                for (int i = 0; i < kWindowShare; ++i) {
                    share.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                }
                if (!std::all_of(share.begin(), share.end(), [](const auto& fd) { return !!fd; })) {
                    windowRefused.fetch_add(1);
                }
                std::this_thread::yield();
            }
        });
    }

    const int before = threads ? fake::threadCount() : -1;
    const auto start = std::chrono::steady_clock::now();
    const auto press = [&] {
        for (int i = 1; i <= sweeps; ++i) {
            engine.startSweep("127.0.0", records.channel(),
                              {port, nullptr, static_cast<std::uint64_t>(i)});
        }
    };
    if (argc > 4) {
        // On the engine's thread, so that every press is counted before the descriptors
        // are filled and the first probe runs after.
        asio::post(engine.executor(), [&] {
            press();
            asio::post(engine.executor(), fill);
        });
    } else {
        press();
    }
    const auto arrivals = records.untilComplete(sweeps, std::chrono::seconds(600));
    const auto took = std::chrono::steady_clock::now() - start;
    sweeping = false;
    if (window.joinable()) {
        window.join();
    }
    filler.clear();
    int devices = 0;
    int last = 0;
    std::vector<SweepNote> notes;
    for (const auto& arrival : arrivals) {
        const ScanResult& record = arrival.record;
        if (kindOf(record) == RecordKind::Device) {
            ++devices;
            last += record.Sweep == static_cast<std::uint64_t>(sweeps) ? 1 : 0;
        } else if (record.Note.kind != NoteKind::None) {
            notes.push_back(record.Note);
        }
    }
    const int peakThreads = threads ? threads->stop() : -1;
    std::printf(
        "devices=%d last=%d notes=%zu ms=%lld before=%d threads=%d window=%d\n", devices, last,
        notes.size(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
        before, peakThreads, windowRefused.load());
    for (const SweepNote& note : notes) {
        std::printf("note %d %d %d %ld %d\n", static_cast<int>(note.kind), note.hosts, note.error,
                    note.openFileLimit, note.descriptorsInUse);
    }
    return 0;
}
