// Times whole sweeps against fake LANs on loopback and prints, as Markdown tables, wall
// time against the floor the probe limits set, CPU time, threads and peak memory, next to
// nmap and to one-thread loops doing the same job, and counts the instructions the engine
// executes for the whole job against a bare epoll loop's.
//
//   sweep_bench [CASE...]
//       CASE: refuse drop silent answer flood cost prefixes limit burst oneatatime
//             droppresses quick newest (every case when none is named)
//
// Each sweep runs in a child process of its own (this program with --sweep, see
// sweepchildren.h), so its CPU time and memory are the engine's alone and not the fake
// LAN's.
#include "bench/benchlan.h"
#include "bench/childrun.h"
#include "bench/sweepchildren.h"
#include "main/scanresult.h"
#include "tests/support/fakelan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using bench::ChildRun;
using bench::kLan;
using bench::kNorvalePage;
using Args = std::vector<std::string>;

constexpr int kQuickRounds = 5; // cases that take well under a second
constexpr int kSlowRounds = 3;  // cases that wait out the limits
constexpr int kNewestRuns = 5;
constexpr int kBurstPresses = 200;
constexpr int kOneAtATimePresses = 5;
constexpr int kOneAtATimeGapMs = 100;
constexpr std::chrono::milliseconds kOneAtATimeHold{300};
constexpr int kOrdinaryDevices = 30;
constexpr double kKilobytesPerMegabyte = 1024.0;

struct Builds {
    std::string after = bench::selfPath();
};

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string text(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// ---- single sweeps -------------------------------------------------------------------------

// A program that sweeps the LAN once. Ours print "WALL_MS RSS_KB DEVICES", timing the
// sweep alone; others are timed as a whole process.
struct Sweeper {
    std::string label;
    Args argv;
    bool reportsSweep = true;
};

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
    double rssMb = 0;
    int threads = 0;
    int devices = -1;
    double sweepCpuMs = -1; // reported by the sweep itself; -1 when it reports none
};

Sample sample(const Sweeper& sweeper) {
    const ChildRun run = bench::runChild(sweeper.argv);
    Sample s{run.wallMs, run.cpuMs, static_cast<double>(run.peakRssKb) / kKilobytesPerMegabyte,
             run.peakThreads, -1};
    if (sweeper.reportsSweep) {
        long baseline = 0;
        if (std::sscanf(run.output.c_str(), "%lf %ld %d %lf", &s.wallMs, &baseline, &s.devices,
                        &s.sweepCpuMs) < 3) {
            std::fprintf(stderr, "%s: the child failed\n", sweeper.label.c_str());
        }
    }
    return s;
}

struct Case {
    const char* name;
    const char* hosts;
    double floorMs; // 0: no floor, only reported
    std::function<void(fake::FakeLan&)> build;
    bool withTitles = false; // nmap also reads each page's title
    bool boundNmap = false;  // nmap tries each host once, for at most 800 ms
};

std::vector<Case> cases() {
    const auto every = [](fake::Host host) {
        return [host](fake::FakeLan& lan) {
            for (int h = kFirstHost; h <= kLastHost; ++h) {
                lan.add(h, host);
            }
        };
    };
    fake::Host flooding = fake::serve("HTTP/1.0 200 OK\r\n");
    flooding.floodLines = 100;
    flooding.floodLineBytes = 65'535;
    return {
        {"refuse", "254 hosts refuse", 0, [](fake::FakeLan&) {}},
        {"drop", "254 hosts drop every SYN", 6 * 800.0, every(fake::dropping()), false, true},
        {"silent", "254 hosts accept, then stay silent", 6 * 1000.0, every(fake::silent())},
        {"answer", "254 Norvale devices answer at once", 0, every(fake::serve(kNorvalePage)), true},
        {"flood", "50 hosts stream 100 lines of 65,535 bytes", 0,
         [flooding](fake::FakeLan& lan) {
             for (int h = 1; h <= 50; ++h) {
                 lan.add(h, flooding);
             }
         }},
    };
}

std::vector<Sweeper> sweepers(const Case& c, const Builds& builds, std::uint16_t port) {
    const std::string portText = std::to_string(port);
    std::vector<Sweeper> all{{"after", {builds.after, "--sweep", portText}}};
    if (c.floorMs == 0) {
        all.push_back({"one-thread epoll loop", {REFERENCE_LOOP, portText}});
        all.push_back({"one-thread Asio loop", {REFERENCE_ASIO, portText}});
    }
    if (std::system("command -v nmap >/dev/null") == 0) {
        Args nmap{"nmap", "-sT", "-Pn", "-n", "-p" + portText};
        std::string label = "nmap -sT";
        if (c.boundNmap) {
            // Unbounded, nmap retries every dropped SYN for minutes.
            nmap.insert(nmap.end(), {"--max-retries", "0", "--max-rtt-timeout", "800ms"});
            label += " --max-retries 0 --max-rtt-timeout 800ms";
        }
        Args scan = nmap;
        scan.push_back(std::string(kLan) + ".1-254");
        all.push_back({label, scan, false});
        if (c.withTitles) {
            Args titles = nmap;
            titles.insert(titles.end(), {"--script", "http-title", std::string(kLan) + ".1-254"});
            all.push_back({"nmap -sT --script http-title", titles, false});
        }
    }
    return all;
}

void singleSweepCase(const Case& c, const Builds& builds) {
    fake::FakeLan lan;
    c.build(lan);
    const std::vector<Sweeper> all = sweepers(c, builds, lan.port());
    std::vector<std::vector<Sample>> samples(all.size());
    const int rounds = c.floorMs > 0 ? kSlowRounds : kQuickRounds;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            lan.waitUntilIdle();
            samples[i].push_back(sample(all[i]));
        }
    }
    std::vector<double> cpu(all.size());
    std::vector<double> sweepCpu(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto column = [&](auto field) {
            std::vector<double> values;
            for (const Sample& s : samples[i]) {
                values.push_back(static_cast<double>(field(s)));
            }
            return values;
        };
        const double wall = median(column([](const Sample& s) { return s.wallMs; }));
        cpu[i] = median(column([](const Sample& s) { return s.cpuMs; }));
        sweepCpu[i] = median(column([](const Sample& s) { return s.sweepCpuMs; }));
        const auto threads = column([](const Sample& s) { return s.threads; });
        const auto devices = column([](const Sample& s) { return s.devices; });
        const bool floored = c.floorMs > 0 && all[i].reportsSweep;
        const std::string cpuText =
            text("%.1f", cpu[i]) + (sweepCpu[i] >= 0 ? text(" (%.1f)", sweepCpu[i]) : "");
        std::printf("| %s | %s | %.1f | %s | %s | %s | %.0f | %.1f | %s |\n", c.name,
                    all[i].label.c_str(), wall, floored ? text("%.0f", c.floorMs).c_str() : "-",
                    floored ? text("%+.2f %%", (wall / c.floorMs - 1) * 100).c_str() : "-",
                    cpuText.c_str(), *std::max_element(threads.begin(), threads.end()),
                    median(column([](const Sample& s) { return s.rssMb; })),
                    all[i].reportsSweep ? text("%.0f", median(devices)).c_str() : "-");
    }
    // CPU ratios, the engine against the loops and nmap: the whole processes', and the sweep's
    // own against the loop's sweep or nmap's whole process.
    const auto isBuild = [&](std::size_t i) { return all[i].label == "after"; };
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = 0; j < all.size() && isBuild(i); ++j) {
            if (isBuild(j)) {
                continue;
            }
            const double against = sweepCpu[j] >= 0 ? sweepCpu[j] : cpu[j];
            std::printf("| %s | %s / %s | CPU %.3f × | | | %s | | | |\n", c.name,
                        all[i].label.c_str(), all[j].label.c_str(), cpu[i] / cpu[j],
                        sweepCpu[i] >= 0 ? text("sweep's own %.3f ×", sweepCpu[i] / against).c_str()
                                         : "");
        }
    }
    std::fflush(stdout);
}

// ---- instructions of the whole job ---------------------------------------------------------

// The instructions a child executes in user space inside loopFunction, the function that
// runs its event loop (callgrind's --toggle-collect): from the first press to the last
// record, the same on every run, unlike CPU time. Empty when it could not be counted.
std::optional<double> loopInstructions(const Args& child, const char* loopFunction, int& devices) {
    const std::string out =
        (std::filesystem::temp_directory_path() / ("nf-callgrind." + std::to_string(::getpid())))
            .string();
    Args argv{"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
              std::string("--toggle-collect=") + loopFunction};
    argv.insert(argv.end(), child.begin(), child.end());
    const ChildRun run = bench::runChild(argv);
    double wall = 0;
    long baseline = 0;
    devices = -1;
    std::sscanf(run.output.c_str(), "%lf %ld %d", &wall, &baseline, &devices);
    std::ifstream file(out);
    std::string line;
    double total = -1;
    while (std::getline(file, line)) {
        if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0) {
            total = std::atof(line.c_str() + line.find(' ') + 1);
        }
    }
    std::filesystem::remove(out);
    if (!run.ok || total < 0) {
        return std::nullopt;
    }
    return total;
}

// The whole job, 254 devices answering at once, in instructions: the engine against a bare
// one-thread epoll loop and the same job on Asio coroutines alone. Each counted once (the
// count repeats), beside its CPU time in a run of its own.
void costCase(const Builds& builds) {
    if (std::system("command -v valgrind >/dev/null") != 0) {
        std::printf("| cost | valgrind is not installed: nothing counted | | |\n");
        return;
    }
    fake::FakeLan lan;
    for (int h = kFirstHost; h <= kLastHost; ++h) {
        lan.add(h, fake::serve(kNorvalePage));
    }
    const std::string port = std::to_string(lan.port());
    const struct {
        const char* label;
        Args argv;
        const char* loop;
    } programs[] = {
        {"engine", {builds.after, "--sweep", port}, "asio::detail::scheduler::run*"},
        {"one-thread epoll loop", {REFERENCE_LOOP, port}, "*Loop::run*"},
        {"one-thread Asio loop", {REFERENCE_ASIO, port}, "asio::detail::scheduler::run*"},
    };
    std::vector<double> counts;
    std::vector<int> devices(std::size(programs));
    for (std::size_t i = 0; i < std::size(programs); ++i) {
        lan.waitUntilIdle();
        counts.push_back(
            loopInstructions(programs[i].argv, programs[i].loop, devices[i]).value_or(-1));
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::printf("| cost | %s | %.2f M instructions, %d devices | %.3f × the epoll loop |\n",
                    programs[i].label, counts[i] / 1e6, devices[i], counts[i] / counts[1]);
    }
    std::fflush(stdout);
}

// ---- ten prefixes at once -------------------------------------------------------------------

// Ten prefixes swept at once, every host of each silent, against the floor of one sweep
// (six rounds of 50 probes, 1 s each), next to one prefix alone. Three children each.
void prefixesCase(const Builds& builds) {
    constexpr int kPrefixes = 10;
    constexpr double kSilentFloorMs = 6 * 1000.0;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files); // a listener on every host of ten prefixes
    fake::FakeLan lan;
    for (int prefix = 0; prefix < kPrefixes; ++prefix) {
        for (int h = kFirstHost; h <= kLastHost; ++h) {
            lan.add(bench::kSecondLanOffset * prefix + h, fake::silent());
        }
    }
    for (const int prefixes : {1, kPrefixes}) {
        std::vector<double> worst;
        for (int round = 0; round < kSlowRounds; ++round) {
            lan.waitUntilIdle();
            const ChildRun child = bench::runChild(
                {builds.after, "--prefixes", std::to_string(lan.port()), std::to_string(prefixes)});
            std::istringstream times(child.output);
            double most = 0;
            for (double ms = 0; times >> ms;) {
                most = std::max(most, ms);
            }
            worst.push_back(most);
        }
        std::printf("| prefixes | %d at once, 254 silent hosts each | slowest sweep %.1f ms "
                    "(median of %d) | %.4f × the floor (%+.3f %%) |\n",
                    prefixes, median(worst), kSlowRounds, median(worst) / kSilentFloorMs,
                    (median(worst) / kSilentFloorMs - 1) * 100);
    }
    std::fflush(stdout);
}

// ---- five sweeps at a low open-file limit ---------------------------------------------------

int field(const std::string& line, const char* name) {
    const auto at = line.find(name);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(name));
}

// Five sweeps side by side, 254 devices answering each, in a child process whose soft and
// hard open-file limits are both 256 (as for an app opened from the macOS Finder), next to
// the same five sweeps with no limit lowered. Median of five runs.
void lowLimitCase() {
    constexpr int kSweeps = 5;
    fake::FakeLan lan;
    for (int h = kFirstHost; h <= kLastHost; ++h) {
        lan.add(h, fake::serve(kNorvalePage));
    }
    const std::vector<std::pair<std::string, std::string>> tools{{"after", SWEEPS_AT_LIMIT}};
    for (const int limit : {256, 0}) {
        std::vector<std::vector<double>> ms(tools.size());
        std::vector<std::string> devices(tools.size());
        for (int run = 0; run < kQuickRounds; ++run) {
            for (std::size_t t = 0; t < tools.size(); ++t) {
                lan.waitUntilIdle();
                const ChildRun child =
                    bench::runChild({tools[t].second, std::to_string(lan.port()),
                                     std::to_string(kSweeps), std::to_string(limit)});
                ms[t].push_back(field(child.output, "ms="));
                if (!devices[t].empty()) {
                    devices[t].push_back(',');
                }
                devices[t].append(std::to_string(field(child.output, "devices=")));
                // Presses re-stamped send fewer records: the last one's count, where known.
                if (const int last = field(child.output, "last="); last >= 0) {
                    devices[t].append(" (last " + std::to_string(last) + ")");
                }
            }
        }
        for (std::size_t t = 0; t < tools.size(); ++t) {
            std::printf("| limit | %s | 5 sweeps x 254 devices, %s | %.1f ms | device records %s "
                        "|\n",
                        tools[t].first.c_str(), limit > 0 ? "256 files at most" : "limit as it is",
                        median(ms[t]), devices[t].c_str());
        }
    }
    std::fflush(stdout);
}

// ---- presses of the same prefix ------------------------------------------------------------

// A child that presses Scan several times: --burst PORT N (10 ms apart) or --presses PORT N
// GAP. Prints "PEAK_THREADS SETTLE_MS LAST_DEVICES THREADS_AT_START ONE_AT_A_TIME".
struct Presses {
    std::string label;
    Args argv;
};

struct PressRun {
    int threads = 0;
    double settleMs = 0;
    int lastDevices = 0;
    int atStart = 0; // threads once the engine had started
    int oneAtATime = 0;
    double cpuMs = 0;
    double rssMb = 0;
};

std::optional<PressRun> press(const Presses& p) {
    const ChildRun child = bench::runChild(p.argv);
    PressRun run;
    run.cpuMs = child.cpuMs;
    run.rssMb = static_cast<double>(child.peakRssKb) / kKilobytesPerMegabyte;
    if (std::sscanf(child.output.c_str(), "%d %lf %d %d %d", &run.threads, &run.settleMs,
                    &run.lastDevices, &run.atStart, &run.oneAtATime) != 5) {
        std::fprintf(stderr, "%s: the child failed\n", p.label.c_str());
        return std::nullopt;
    }
    return run;
}

template <typename Field> std::string range(const std::vector<PressRun>& runs, Field field) {
    if (runs.empty()) {
        return "-";
    }
    double low = field(runs.front());
    double high = low;
    for (const PressRun& run : runs) {
        low = std::min(low, static_cast<double>(field(run)));
        high = std::max(high, static_cast<double>(field(run)));
    }
    return low == high ? text("%.0f", low) : text("%.0f", low) + "–" + text("%.0f", high);
}

void pressRows(const char* name, fake::FakeLan& lan, const std::vector<Presses>& all,
               bool countsOneAtATime) {
    std::vector<std::vector<PressRun>> runs(all.size());
    for (int round = 0; round < kSlowRounds; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            lan.waitUntilIdle();
            if (const auto run = press(all[i])) {
                runs[i].push_back(*run);
            }
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& r = runs[i];
        std::printf("| %s | %s | %s | %s | %s ms | %s | %s | %s ms | %s MB |\n", name,
                    all[i].label.c_str(), range(r, [](auto& x) { return x.threads; }).c_str(),
                    range(r, [](auto& x) { return x.atStart; }).c_str(),
                    range(r, [](auto& x) { return x.settleMs; }).c_str(),
                    range(r, [](auto& x) { return x.lastDevices; }).c_str(),
                    countsOneAtATime ? range(r, [](auto& x) { return x.oneAtATime; }).c_str() : "-",
                    range(r, [](auto& x) { return x.cpuMs; }).c_str(),
                    range(r, [](auto& x) { return x.rssMb; }).c_str());
    }
    std::fflush(stdout);
}

Args burstArgs(const std::string& program, std::uint16_t port, int presses) {
    return {program, "--burst", std::to_string(port), std::to_string(presses)};
}

// 200 presses 10 ms apart against 140 devices (the rest refuse), engine alone.
void burstCase(const Builds& builds) {
    fake::FakeLan lan;
    for (int h = 1; h <= 140; ++h) {
        lan.add(h, fake::serve(kNorvalePage));
    }
    const std::vector<Presses> all{{"after", burstArgs(builds.after, lan.port(), kBurstPresses)}};
    pressRows("burst: 200 presses 10 ms apart, 140 devices", lan, all, false);
}

// Presses 100 ms apart against devices that serve one connection at a time (taking 300 ms
// over each) and as many ordinary ones, once, 100 ms apart and 10 ms apart.
void oneAtATimeCase(const Builds& builds) {
    fake::FakeLan lan;
    for (int h = 1; h <= bench::kOneAtATimeDevices; ++h) {
        lan.add(h, fake::oneAtATime(kNorvalePage, kOneAtATimeHold));
    }
    for (int h = 1; h <= kOrdinaryDevices; ++h) {
        lan.add(bench::kOneAtATimeDevices + h, fake::serve(kNorvalePage));
    }
    const std::string port = std::to_string(lan.port());
    std::vector<Presses> all{
        {"after, 1 press", {builds.after, "--presses", port, "1", "0"}},
        {"after, 5 presses 100 ms apart",
         {builds.after, "--presses", port, std::to_string(kOneAtATimePresses),
          std::to_string(kOneAtATimeGapMs)}},
        {"after, 5 presses 10 ms apart", burstArgs(builds.after, lan.port(), kOneAtATimePresses)},
    };
    pressRows("30 one at a time (300 ms) + 30 ordinary", lan, all, true);
}

// 10 presses 10 ms apart against 254 hosts that drop every SYN: the last sweep should end
// one sweep's floor after the last press, whatever the older ones do.
void dropPressesCase(const Builds& builds) {
    constexpr int kPresses = 10;
    fake::FakeLan lan;
    for (int h = kFirstHost; h <= kLastHost; ++h) {
        lan.add(h, fake::dropping());
    }
    const std::vector<Presses> all{{"after", burstArgs(builds.after, lan.port(), kPresses)}};
    pressRows("10 presses 10 ms apart, 254 drop (floor 4,800 ms after the last press, 90 ms "
              "after the first)",
              lan, all, false);
}

// ---- the newest press behind others ---------------------------------------------------------

struct NewestRuns {
    std::vector<double> alone;
    std::vector<double> behind;
    std::vector<double> over;
    int threads = 0;
};

// One newest-press row: a child presses `stale` times `gapMs` apart on 127.0.0, then once
// on 127.0.1, whose devices at .250-.254 answer. Five children: the medians of both
// presses and of their difference, and the worst one.
void newestCase(fake::FakeLan& lan, const Builds& builds, const std::string& what, int stale,
                int gapMs) {
    const std::vector<std::pair<std::string, std::string>> programs{{"after", builds.after}};
    std::vector<NewestRuns> runs(programs.size());
    for (int run = 0; run < kNewestRuns; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            // Each child's press alone starts on a LAN that serves nothing, not on one still
            // ending the last child's hundreds of trickling connections.
            lan.waitUntilIdle();
            const ChildRun child =
                bench::runChild({programs[p].second, "--newest", std::to_string(lan.port()),
                                 std::to_string(stale), std::to_string(gapMs)});
            double alone = 0;
            double behind = 0;
            int threads = 0;
            if (std::sscanf(child.output.c_str(), "%lf %lf %d", &alone, &behind, &threads) != 3) {
                std::fprintf(stderr, "newest: the child failed\n");
                continue;
            }
            runs[p].alone.push_back(alone);
            runs[p].behind.push_back(behind);
            runs[p].over.push_back(behind - alone);
            runs[p].threads = std::max({runs[p].threads, threads, child.peakThreads});
        }
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const NewestRuns& r = runs[p];
        if (r.over.empty()) {
            continue;
        }
        std::printf("| %s | %s | %.1f / %.1f ms | %+.1f ms | %+.1f ms | %d |\n", what.c_str(),
                    programs[p].first.c_str(), median(r.behind), median(r.alone), median(r.over),
                    *std::max_element(r.over.begin(), r.over.end()), r.threads);
    }
    std::fflush(stdout);
}

// A LAN whose 127.0.0 hosts are all in one state, with devices at 127.0.1.250-254.
void fillNewestLan(fake::FakeLan& lan, const fake::Host& state) {
    for (int h = kFirstHost; h <= kLastHost; ++h) {
        lan.add(h, state);
    }
    for (int h = bench::kNewestFirstDevice; h <= kLastHost; ++h) {
        lan.add(bench::kSecondLanOffset + h, fake::serve(kNorvalePage));
    }
}

// The newest press behind 2, 10 and 200 presses 10 ms apart on 127.0.0, whose hosts stay
// silent, drop every SYN or trickle a byte every 100 ms.
void quickCases(const Builds& builds) {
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
        fillNewestLan(lan, state.host);
        for (const int stale : {2, 10, kBurstPresses}) {
            newestCase(lan, builds, std::to_string(stale) + " " + state.state + ", 10 ms apart",
                       stale, 10);
        }
    }
}

bool wanted(const std::vector<std::string>& names, const char* name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = bench::runChildMode(argc, argv); status >= 0) {
        return status;
    }
    Builds builds;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        names.emplace_back(argv[i]);
    }
    // A name no case has (a typo, an option such as --help) would run nothing and say nothing.
    static constexpr std::array kCaseNames{
        "refuse", "drop",  "silent",     "answer",      "flood", "cost",  "prefixes",
        "limit",  "burst", "oneatatime", "droppresses", "quick", "newest"};
    for (const std::string& name : names) {
        if (std::find(kCaseNames.begin(), kCaseNames.end(), name) == kCaseNames.end()) {
            std::fprintf(stderr, "sweep_bench: no case \"%s\"; usage: sweep_bench [CASE...], CASE:",
                         name.c_str());
            for (const char* known : kCaseNames) {
                std::fprintf(stderr, " %s", known);
            }
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    std::printf("| case | program | wall ms | floor ms | over | CPU ms (sweep's own) | threads | "
                "peak RSS MB "
                "| devices |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases()) {
        if (wanted(names, c.name)) {
            singleSweepCase(c, builds);
        }
    }
    if (wanted(names, "cost") || wanted(names, "prefixes")) {
        std::printf("\n| case | program | figure | against |\n|---|---|---|---|\n");
    }
    if (wanted(names, "cost")) {
        costCase(builds);
    }
    if (wanted(names, "prefixes")) {
        prefixesCase(builds);
    }
    if (wanted(names, "limit")) {
        std::printf("\n");
        lowLimitCase();
    }
    const bool burst = wanted(names, "burst");
    const bool oneAtATime = wanted(names, "oneatatime");
    if (burst || oneAtATime || wanted(names, "droppresses")) {
        std::printf("\n| case | program | peak threads | threads at start | first press to "
                    "last sweep's end | devices the last sweep "
                    "found | of them, one at a time | CPU | peak RSS |\n"
                    "|---|---|---|---|---|---|---|---|---|\n");
    }
    if (burst) {
        burstCase(builds);
    }
    if (oneAtATime) {
        oneAtATimeCase(builds);
    }
    if (wanted(names, "droppresses")) {
        dropPressesCase(builds);
    }
    const bool quick = wanted(names, "quick");
    const bool newest = wanted(names, "newest");
    if (quick || newest) {
        std::printf("\n| newest press behind | program | behind / alone (median) | median "
                    "difference | worst | peak threads |\n|---|---|---|---|---|---|\n");
    }
    if (quick) {
        quickCases(builds);
    }
    if (newest) {
        fake::FakeLan lan;
        fillNewestLan(lan, fake::silent());
        newestCase(lan, builds, "10 silent, 0.3 s apart", 10, 300);
    }
    return 0;
}
