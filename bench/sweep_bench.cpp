// Times whole sweeps against fake LANs on loopback and prints wall time, CPU time and
// peak memory for each against the floor the probe limits set.
//
//   sweep_bench            run every case (the quick ones five times: median run shown)
//   sweep_bench CASE...    run the named cases (refuse drop silent answer flood limit burst
//                          newest quick)
//
// Each sweep runs in a child process of its own (this program with --sweep), so its CPU
// time and peak memory are the engine's alone and not the fake LAN's.
#include "discovery/filelimit.h"
#include "discovery/probepool.h"
#include "discovery/scanner.h"
#include "discovery/waitgroup.h"
#include "tests/support/fakelan.h"
#include "tests/support/threadcount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kLan = "127.0.0";
// The newest-first case's own network, and its first device there.
constexpr const char* kNewestLan = "127.0.1";
constexpr int kNewestFirstDevice = 250;

const std::string kNorvalePage = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                 "<html><title>Norvale Basic</title></html>\r\n";

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The child: one sweep, timed from its start until the completion record was taken.
int runSweep(const char* port) {
    const long baseline = residentKilobytes();
    ResultsChannel channel;
    int devices = 0;
    const auto start = Clock::now();
    std::thread sweeper([&] {
        discovery::scanNetwork(kLan, channel,
                               {static_cast<std::uint16_t>(std::atoi(port)), nullptr});
    });
    for (;;) {
        const auto record = channel.receive();
        if (!record || record->Msg == discovery::kScanComplete) {
            break;
        }
        ++devices;
    }
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    sweeper.join();
    std::printf("%.1f %ld %d\n", wall, baseline, devices);
    return 0;
}

// The child of the burst case: as many sweeps as presses in a burst, started 10 ms apart,
// their records taken by one receiver as the program's presenter takes them, except the
// last sweep's, which has a receiver of its own so that its devices can be counted.
// Prints the most threads the process had, the time from the first start until the last
// completion record, and the devices the last sweep found.
int runBurst(const char* portText, int sweeps) {
    const auto port = static_cast<std::uint16_t>(std::atoi(portText));
    fake::PeakThreads threads;
    ResultsChannel shared;
    ResultsChannel last;
    std::atomic<int> completions{0};
    std::thread presenter([&] {
        while (completions.load() < sweeps - 1) {
            const auto record = shared.receive();
            if (record && record->Msg == discovery::kScanComplete) {
                completions.fetch_add(1);
            }
        }
    });
    int lastDevices = 0;
    std::thread lastReceiver([&] {
        for (;;) {
            const auto record = last.receive();
            if (!record || record->Msg == discovery::kScanComplete) {
                break;
            }
            lastDevices += record->IP.empty() ? 0 : 1;
        }
    });
    const auto start = Clock::now();
    // Started as the window starts them: on the probe workers, with no thread of their own.
    // A sweep's last send may still be returning when its completion has been taken: the
    // channels stay until every sweep has said it ended.
    WaitGroup ended;
    const auto sweepEnded = [&ended] { ended.done(); };
    int notStarted = 0;
    for (int i = 0; i < sweeps; ++i) {
        ResultsChannel& channel = i == sweeps - 1 ? last : shared;
        ended.add(1);
        if (discovery::startSweep(kLan, channel, {port, nullptr}, sweepEnded)) {
            ++notStarted;
            ended.done();
        }
        std::this_thread::sleep_for(10ms);
    }
    presenter.join();
    lastReceiver.join();
    ended.wait();
    const double settleMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int peakThreads = threads.stop();
    std::printf("%d %.1f %d %d %d\n", peakThreads, settleMs, lastDevices,
                discovery::ProbePool::process().workersStarted(), notStarted);
    return 0;
}

// Receives on channel until the sweep's completion record; returns the milliseconds from
// start until every device of wanted had been listed (-1 if one never was).
double untilListed(ResultsChannel& channel, Clock::time_point start, std::set<std::string> wanted) {
    double listedMs = -1;
    for (;;) {
        const auto record = channel.receive();
        if (!record || kindOf(*record) == RecordKind::Completion) {
            return listedMs;
        }
        if (wanted.erase(record->IP) > 0 && wanted.empty()) {
            listedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
}

// The child of the newest-first cases: how long a press on 127.0.1 takes to list its
// devices at .250-.254, alone and then behind `stale` sweeps of 127.0.0 started `gapMs`
// apart. Prints both times in milliseconds, then ends without waiting for the stale sweeps.
int runNewest(const char* portText, int stale, int gapMs) {
    discovery::raiseOpenFileLimit(); // as the program does at start-up
    const auto port = static_cast<std::uint16_t>(std::atoi(portText));
    std::set<std::string> wanted;
    for (int host = kNewestFirstDevice; host <= discovery::kLastHost; ++host) {
        wanted.insert(std::string(kNewestLan) + "." + std::to_string(host));
    }
    const auto press = [&] {
        ResultsChannel own;
        auto ended = std::make_shared<std::promise<void>>();
        const auto start = Clock::now();
        if (discovery::startSweep(kNewestLan, own, {port, nullptr},
                                  [ended] { ended->set_value(); })) {
            return -1.0;
        }
        const double listed = untilListed(own, start, wanted);
        ended->get_future().wait(); // the sweep no longer uses its channel
        return listed;
    };
    const double alone = press();
    // Stays until the process ends, as the program's presenter does.
    static ResultsChannel shared;
    std::thread([] {
        for (;;) {
            static_cast<void>(shared.receive());
        }
    }).detach();
    for (int i = 0; i < stale; ++i) {
        static_cast<void>(discovery::startSweep(kLan, shared, {port, nullptr}, nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    const double behind = press();
    std::printf("%.1f %.1f %d\n", alone, behind, discovery::ProbePool::process().workersStarted());
    std::fflush(stdout);
    std::_Exit(0); // the stale sweeps are of no more interest
}

// One newest-first row: a child presses `stale` times `gapMs` apart on lan's 127.0.0, then
// once on 127.0.1, whose devices at .250-.254 answer; engine alone. Five children: the
// medians of both presses and of their difference, and the worst difference.
void newestCase(fake::FakeLan& lan, const char* self, const std::string& what, int stale,
                int gapMs) {
    constexpr int kRuns = 5;
    const std::string command = std::filesystem::read_symlink(self).string() + " --newest " +
                                std::to_string(lan.port()) + " " + std::to_string(stale) + " " +
                                std::to_string(gapMs);
    std::vector<double> alone;
    std::vector<double> behind;
    std::vector<double> over;
    int mostWorkers = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The last child's connections end with it: each run's press alone starts on a LAN
        // that serves nothing, not on one still ending hundreds of trickling connections.
        lan.waitUntilIdle();
        FILE* child = ::popen(command.c_str(), "r");
        double a = 0;
        double b = 0;
        int workers = 0;
        if (child == nullptr || std::fscanf(child, "%lf %lf %d", &a, &b, &workers) != 3) {
            std::printf("newest: the child failed\n");
            return;
        }
        ::pclose(child);
        alone.push_back(a);
        behind.push_back(b);
        over.push_back(b - a);
        mostWorkers = std::max(mostWorkers, workers);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%-7s %-42s %10.1f %10.1f %+7.0f ms (median of %d; worst %+.0f ms; .250-.254 "
                "listed; floor: the same press alone, same run; at most %d workers)\n",
                "newest", what.c_str(), median(behind), median(alone), median(over), kRuns,
                *std::max_element(over.begin(), over.end()), mostWorkers);
    std::fflush(stdout);
}

// The newest press behind quick presses: 2 and 10 presses 10 ms apart on 127.0.0, whose
// hosts stay silent, drop every SYN or trickle a byte every 100 ms.
void quickCases(const char* self) {
    const struct {
        const char* state;
        fake::Host host;
    } states[] = {
        {"silent", fake::silent()},
        {"drop", fake::dropping()},
        {"trickle", fake::trickling(100ms)},
    };
    for (const auto& state : states) {
        fake::FakeLan lan;
        for (int h = 1; h <= discovery::kLastHost; ++h) {
            lan.add(h, state.host);
        }
        for (int h = kNewestFirstDevice; h <= discovery::kLastHost; ++h) {
            lan.add(256 + h, fake::serve(kNorvalePage));
        }
        for (const int stale : {2, 10}) {
            newestCase(lan, self,
                       "behind " + std::to_string(stale) + " " + state.state +
                           " sweeps 10 ms apart",
                       stale, 10);
        }
    }
}

// 200 presses 10 ms apart against 140 devices (the rest refuse), engine alone.
void burstCase(const fake::FakeLan& lan, const char* self) {
    constexpr int kPresses = 200;
    // Through the shell, so this program by its real path rather than /proc/self/exe.
    const std::string command = std::filesystem::read_symlink(self).string() + " --burst " +
                                std::to_string(lan.port()) + " " + std::to_string(kPresses);
    FILE* child = ::popen(command.c_str(), "r");
    int threads = 0;
    double settleMs = 0;
    int lastDevices = 0;
    int workers = 0;
    int notStarted = 0;
    if (child == nullptr || std::fscanf(child, "%d %lf %d %d %d", &threads, &settleMs, &lastDevices,
                                        &workers, &notStarted) != 5) {
        std::printf("burst: the child failed\n");
        return;
    }
    ::pclose(child);
    std::printf("%-7s %-42s %10.1f %10s %8s %9s %12s %8d\n", "burst",
                "200 sweeps 10 ms apart, 140 devices", settleMs, "-", "-", "-", "-", lastDevices);
    std::printf("%-7s %-42s peak threads %d, threads ever started by the engine %d (at most %d), "
                "presses refused %d\n",
                "", "", threads, workers, discovery::kMaxWorkers, notStarted);
    std::fflush(stdout);
}

struct Measured {
    double wallMs = 0;
    double cpuMs = 0;
    long growthKb = 0;
    int devices = 0;
};

double cpuMs(const rusage& usage) {
    const auto ms = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Measured measure(const char* self, std::uint16_t port) {
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const std::string portText = std::to_string(port);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self, self, "--sweep", portText.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[256] = {};
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buffer - 1 &&
           (n = ::read(out[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
        got += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measured m;
    long baseline = 0;
    std::sscanf(buffer, "%lf %ld %d", &m.wallMs, &baseline, &m.devices);
    m.cpuMs = cpuMs(usage);
    m.growthKb = usage.ru_maxrss - baseline;
    return m;
}

// Runs a command (no shell) with its output discarded; its wall and CPU time.
Measured measureCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measured m;
    m.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    m.cpuMs = cpuMs(usage);
    return m;
}

// nmap over the same hosts and port, with extra arguments, five times alternating with the
// sweep so that both see the same machine: the medians by CPU of each, and their ratio.
void compareWithNmap(const fake::FakeLan& lan, const std::vector<std::string>& extra,
                     const char* what) {
    if (std::system("command -v nmap >/dev/null") != 0) {
        return;
    }
    std::vector<Measured> nmaps;
    std::vector<Measured> sweeps;
    for (int run = 0; run < 5; ++run) {
        std::vector<std::string> args{"nmap", "-sT", "-Pn", "-n",
                                      "-p" + std::to_string(lan.port())};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(std::string(kLan) + ".1-254");
        nmaps.push_back(measureCommand(args));
        sweeps.push_back(measure("/proc/self/exe", lan.port()));
    }
    const auto byCpu = [](const Measured& x, const Measured& y) { return x.cpuMs < y.cpuMs; };
    std::sort(nmaps.begin(), nmaps.end(), byCpu);
    std::sort(sweeps.begin(), sweeps.end(), byCpu);
    const Measured& n = nmaps[nmaps.size() / 2];
    const Measured& e = sweeps[sweeps.size() / 2];
    std::printf("%-7s %-42s %10.1f %10s %8s %9.1f   (%s)\n", "", "nmap's whole process", n.wallMs,
                "-", "-", n.cpuMs, what);
    std::printf("%-7s %-42s %10.1f %10s %8s %9.1f   engine / nmap: CPU %.3f, wall %.3f\n", "",
                "the sweep again, alternating with nmap", e.wallMs, "-", "-", e.cpuMs,
                e.cpuMs / n.cpuMs, e.wallMs / n.wallMs);
    std::fflush(stdout);
}

struct Case {
    const char* name;
    const char* hosts;
    double floorMs; // 0: no floor, only reported
    std::function<void(fake::FakeLan&)> build;
};

std::vector<Case> cases() {
    return {
        {"refuse", "254 hosts refuse", 0, [](fake::FakeLan&) {}},
        {"drop", "254 hosts drop every SYN", 6 * 800.0,
         [](fake::FakeLan& lan) {
             for (int h = 1; h <= 254; ++h) {
                 lan.add(h, fake::dropping());
             }
         }},
        {"silent", "254 hosts accept, then stay silent", 6 * 1000.0,
         [](fake::FakeLan& lan) {
             for (int h = 1; h <= 254; ++h) {
                 lan.add(h, fake::silent());
             }
         }},
        {"answer", "254 Norvale devices answer at once", 0,
         [](fake::FakeLan& lan) {
             for (int h = 1; h <= 254; ++h) {
                 lan.add(h, fake::serve(kNorvalePage));
             }
         }},
        {"flood", "50 hosts stream 100 lines of 65,535 bytes", 0,
         [](fake::FakeLan& lan) {
             for (int h = 1; h <= 50; ++h) {
                 fake::Host host = fake::serve("HTTP/1.0 200 OK\r\n");
                 host.floodLines = 100;
                 host.floodLineBytes = 65'535;
                 lan.add(h, host);
             }
         }},
    };
}

// Five sweeps side by side, 254 devices answering each, in a child process whose soft and
// hard open-file limits are both 256 (as for an app opened from the macOS Finder), next to
// the same five sweeps with no limit lowered. Median of five runs.
void lowLimitCase(const fake::FakeLan& lan) {
    constexpr int kSweeps = 5;
    for (const int limit : {256, 0}) {
        std::vector<double> runs;
        std::string devices;
        for (int run = 0; run < 5; ++run) {
            const std::string command = std::string(SWEEPS_AT_LIMIT) + " " +
                                        std::to_string(lan.port()) + " " + std::to_string(kSweeps) +
                                        " " + std::to_string(limit);
            FILE* child = ::popen(command.c_str(), "r");
            char line[128] = {};
            if (child == nullptr || std::fgets(line, sizeof line, child) == nullptr) {
                std::printf("limit: the child failed\n");
                return;
            }
            ::pclose(child);
            int found = 0;
            double ms = 0;
            std::sscanf(line, "devices=%d messages=%*d ms=%lf", &found, &ms);
            runs.push_back(ms);
            if (!devices.empty()) {
                devices.push_back(',');
            }
            devices.append(std::to_string(found));
        }
        std::sort(runs.begin(), runs.end());
        std::printf("%-7s %-42s %10.1f %10s %8s %9s %12s %8s\n", "limit",
                    limit > 0 ? "5 sweeps x 254 devices, 256 files at most"
                              : "5 sweeps x 254 devices, limit as it is",
                    runs[runs.size() / 2], "-", "-", "-", "-", devices.c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--sweep") == 0) {
        return runSweep(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--burst") == 0) {
        return runBurst(argv[2], std::atoi(argv[3]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--newest") == 0) {
        return runNewest(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::vector<std::string> wanted(argv + 1, argv + argc);
    std::printf("%-7s %-42s %10s %10s %8s %9s %12s %8s\n", "case", "fake LAN", "wall ms",
                "floor ms", "over", "CPU ms", "RSS growth", "devices");
    for (const Case& c : cases()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) {
            continue;
        }
        fake::FakeLan lan;
        c.build(lan);
        // Quick cases run five times and report the median run; the slow ones run once.
        const int runs = c.floorMs > 0 ? 1 : 5;
        std::vector<Measured> all;
        for (int run = 0; run < runs; ++run) {
            all.push_back(measure("/proc/self/exe", lan.port()));
        }
        std::sort(all.begin(), all.end(),
                  [](const Measured& a, const Measured& b) { return a.wallMs < b.wallMs; });
        const Measured m = all[all.size() / 2];
        char over[32] = "-";
        char floorText[32] = "-";
        if (c.floorMs > 0) {
            std::snprintf(over, sizeof over, "%+.2f%%", (m.wallMs / c.floorMs - 1) * 100);
            std::snprintf(floorText, sizeof floorText, "%.0f", c.floorMs);
        }
        std::printf("%-7s %-42s %10.1f %10s %8s %9.1f %9.1f MB %8d\n", c.name, c.hosts, m.wallMs,
                    floorText, over, m.cpuMs, static_cast<double>(m.growthKb) / 1024.0, m.devices);
        std::fflush(stdout);
        if (std::strcmp(c.name, "refuse") == 0) {
            compareWithNmap(lan, {}, "nmap -sT -Pn -n, same hosts and port");
        } else if (std::strcmp(c.name, "answer") == 0) {
            // The whole job: find the web servers and read each one's page title.
            compareWithNmap(lan, {"--script", "http-title"},
                            "nmap -sT -Pn -n --script http-title, same hosts");
        }
    }
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), "limit") != wanted.end()) {
        fake::FakeLan lan;
        for (int h = 1; h <= 254; ++h) {
            lan.add(h, fake::serve(kNorvalePage));
        }
        lowLimitCase(lan);
    }
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), "burst") != wanted.end()) {
        fake::FakeLan lan;
        for (int h = 1; h <= 140; ++h) {
            lan.add(h, fake::serve(kNorvalePage));
        }
        burstCase(lan, "/proc/self/exe");
    }
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), "newest") != wanted.end()) {
        fake::FakeLan lan;
        for (int h = 1; h <= discovery::kLastHost; ++h) {
            lan.add(h, fake::silent());
        }
        // 127.0.1.N is host 256 + N of the fake LAN.
        for (int h = kNewestFirstDevice; h <= discovery::kLastHost; ++h) {
            lan.add(256 + h, fake::serve(kNorvalePage));
        }
        newestCase(lan, "/proc/self/exe", "behind 10 silent sweeps 0.3 s apart", 10, 300);
    }
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), "quick") != wanted.end()) {
        quickCases("/proc/self/exe");
    }
    return 0;
}
