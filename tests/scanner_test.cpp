// The sweep against fake devices on 127.0.0.N: what is found, slots, limits and clean-up.
#include "discovery/filelimit.h"
#include "discovery/probepool.h"
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/support/netns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <thread>

using namespace std::chrono_literals;
using fake::After;
using fake::FakeLan;
using fake::Host;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kLan = "127.0.0";

struct Arrival {
    ScanResult record;
    Clock::time_point at;
};

// Receives records until `sweeps` completion records have arrived.
std::vector<Arrival> receiveUntilComplete(ResultsChannel& channel, int sweeps = 1) {
    std::vector<Arrival> arrivals;
    int complete = 0;
    while (complete < sweeps) {
        auto record = channel.receive();
        if (!record) {
            break;
        }
        complete += record->Msg == discovery::kScanComplete ? 1 : 0;
        arrivals.push_back({std::move(*record), Clock::now()});
    }
    return arrivals;
}

discovery::SweepOptions on(std::uint16_t port,
                           std::shared_ptr<discovery::SweepProgress> progress = nullptr) {
    return {port, std::move(progress)};
}

// One sweep of the fake LAN, its progress counted in progress if given: its records.
std::vector<Arrival> sweep(const FakeLan& lan,
                           std::shared_ptr<discovery::SweepProgress> progress = nullptr) {
    ResultsChannel channel;
    std::thread sweeper([&] { discovery::scanNetwork(kLan, channel, on(lan.port(), progress)); });
    auto arrivals = receiveUntilComplete(channel);
    sweeper.join();
    return arrivals;
}

std::map<std::string, std::string> devices(const std::vector<Arrival>& arrivals) {
    std::map<std::string, std::string> found;
    for (const auto& a : arrivals) {
        if (!a.record.IP.empty()) {
            EXPECT_TRUE(a.record.Msg.empty());
            EXPECT_TRUE(found.emplace(a.record.IP, a.record.Name).second) << "reported twice";
        }
    }
    return found;
}

const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

// Open files a test with a listener on every host needs: 254 listeners, the connections
// they serve and the probes' own sockets.
constexpr rlim_t kWholeLanFiles = 1024;

// Raises this process's soft open-file limit to at least wanted where the hard limit
// allows; empty then, else the reason the test cannot run here.
std::string openFilesAtLeast(rlim_t wanted) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted) {
        return {};
    }
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
        return "a listener on every host needs " + std::to_string(wanted) +
               " open files; the hard limit is " + std::to_string(limit.rlim_max);
    }
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return {};
}

Host hold(Host host, std::chrono::milliseconds ms) {
    host.hold = ms;
    return host;
}

} // namespace

// Every way a reply can arrive over a real connection, in one sweep.
TEST(Sweep, RecognisesDevicesOverTheNetwork) {
    Host flood = fake::serve(kOk + "norvale basic\n");
    flood.floodLines = 200;
    flood.floodLineBytes = 65'535;
    Host overlongFirst = fake::serve(kOk);
    overlongFirst.floodLines = 1;
    overlongFirst.floodLineBytes = 70'000;
    overlongFirst.reply = "";
    const struct {
        int host;
        Host behaviour;
        const char* name;
    } table[] = {
        {2, fake::serve(kOk + "<h1>Norvale Basic</h1>\n"), "Norvale Basic"},
        {3, fake::serve(kOk + "<h1>Kestrin Sensor</h1>\n"), "Kestrin Sensor"},
        {4, fake::serve(kOk + "kestrin sensor\nnorvale basic\n"), "Norvale Basic"},
        {5, fake::serve("HTTP/1.0 404 Not Found\r\nServer: KESTRIN SENSOR\r\n\r\n"),
         "Kestrin Sensor"},
        {6, fake::serve(kOk + "kestrin sensor", After::Stall), "Kestrin Sensor"},
        {7, fake::serve(kOk + "norvale basic\n", After::Stall), "Norvale Basic"},
        {8, fake::serve(kOk + "norvale basic\n", After::Reset), "Norvale Basic"},
        {9, fake::serve(kOk + "<h1>Printer</h1>\n"), nullptr},
        {10, fake::serve(std::string(100, '\n') + "norvale basic\n"), nullptr},
        {11, flood, "Norvale Basic"},
        {12, fake::serve("KESTR\xC4\xB0N SENSOR\n"), "Kestrin Sensor"},
        {13, fake::silent(), nullptr},
        {14, fake::dropping(), nullptr},
        {15, hold(fake::serve(kOk + "norvale basic"), 300ms), "Norvale Basic"},
        {254, fake::serve(kOk + "norvale basic\n"), "Norvale Basic"},
    };
    FakeLan lan;
    std::map<std::string, std::string> expected;
    for (const auto& row : table) {
        lan.add(row.host, row.behaviour);
        if (row.name != nullptr) {
            expected[std::string(kLan) + "." + std::to_string(row.host)] = row.name;
        }
    }
    const auto arrivals = sweep(lan);
    EXPECT_EQ(devices(arrivals), expected);
    ASSERT_FALSE(arrivals.empty());
    EXPECT_EQ(arrivals.back().record.Msg, discovery::kScanComplete);
    EXPECT_TRUE(arrivals.back().record.IP.empty());
    EXPECT_EQ(lan.requestSeenBy(2), "GET / HTTP/1.0\r\nHost: 127.0.0.2\r\n\r\n");
}

TEST(Sweep, ReportsNorvaleAtOnceButWaitsOutAKestrinReply) {
    FakeLan lan;
    lan.add(20, fake::serve(kOk + "norvale basic\n", After::Stall));
    lan.add(21, fake::serve(kOk + "kestrin sensor\n", After::Stall));
    const auto start = Clock::now();
    const auto arrivals = sweep(lan);
    std::map<std::string, Clock::duration> after;
    for (const auto& a : arrivals) {
        after[a.record.IP] = a.at - start;
    }
    // The Norvale reply cannot change any more; the Kestrin one could until its deadline.
    // Had the Norvale probe waited out its deadline too, the two would arrive together.
    EXPECT_GE(after.at("127.0.0.21"), discovery::kExchangeLimit);
    EXPECT_LT(after.at("127.0.0.20"), after.at("127.0.0.21") - discovery::kExchangeLimit / 2);
}

TEST(Sweep, ProbesHostsOneTo254InBatchesOfFifty) {
    if (const std::string why = openFilesAtLeast(kWholeLanFiles); !why.empty()) {
        GTEST_SKIP() << why;
    }
    FakeLan lan;
    lan.add(0, fake::serve(kOk + "norvale basic\n"));
    lan.add(255, fake::serve(kOk + "norvale basic\n"));
    // Every host accepts and stays silent, so each probe holds its slot for its whole
    // exchange deadline: a second in which the next fifty must wait.
    for (int host = 1; host <= 254; ++host) {
        lan.add(host, fake::serve("", After::Stall));
    }
    const auto arrivals = sweep(lan);
    EXPECT_TRUE(devices(arrivals).empty()) << ".0 and .255 must never be probed";
    const std::vector<int> order = lan.acceptOrder();
    ASSERT_EQ(order.size(), 254u);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 254u);
    EXPECT_EQ(*std::min_element(order.begin(), order.end()), 1);
    EXPECT_EQ(*std::max_element(order.begin(), order.end()), 254);
    // Slots are taken in ascending order: the first fifty probes are hosts 1 to 50.
    std::set<int> firstFifty;
    for (int host = 1; host <= 50; ++host) {
        firstFifty.insert(host);
    }
    EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 50), firstFifty);
    // Counted by the fake LAN, which sees every connection open and close.
    EXPECT_EQ(lan.peakConnections(), discovery::kMaxParallelProbes);
}

TEST(Sweep, CompletionComesLastEvenWhenTheLastProbeFindsADevice) {
    FakeLan lan;
    lan.add(1, fake::serve(kOk + "kestrin sensor\n"));
    lan.add(254, hold(fake::serve(kOk + "norvale basic\n"), 300ms));
    const auto arrivals = sweep(lan);
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[1].record.IP, "127.0.0.254");
    EXPECT_EQ(arrivals[2].record.Msg, discovery::kScanComplete);
}

TEST(Sweep, TwoSweepsRunSideBySideAndEachCompletes) {
    // The first sweep cannot end while nobody takes its records: it stays blocked in the
    // middle. The second, started after it, must still run to its end; had the sweeps
    // shared slots or a wait group, it never would.
    FakeLan slowLan;
    slowLan.add(30, fake::serve(kOk + "norvale basic\n"));
    FakeLan quickLan;
    quickLan.add(10, fake::serve(kOk + "kestrin sensor\n"));
    ResultsChannel slowChannel;
    ResultsChannel quickChannel;
    std::thread slow([&] { discovery::scanNetwork(kLan, slowChannel, on(slowLan.port())); });
    std::thread quick([&] { discovery::scanNetwork(kLan, quickChannel, on(quickLan.port())); });
    auto quickDone =
        std::async(std::launch::async, [&] { return receiveUntilComplete(quickChannel); });
    if (quickDone.wait_for(60s) != std::future_status::ready) {
        slowChannel.close();
        quickChannel.close();
        slow.join();
        quick.join();
        FAIL() << "the second sweep never ended";
    }
    const auto quickRecords = quickDone.get();
    quick.join();
    const auto slowRecords = receiveUntilComplete(slowChannel);
    slow.join();
    ASSERT_EQ(quickRecords.size(), 2u);
    EXPECT_EQ(quickRecords[0].record.IP, "127.0.0.10");
    EXPECT_EQ(quickRecords[1].record.Msg, discovery::kScanComplete);
    ASSERT_EQ(slowRecords.size(), 2u);
    EXPECT_EQ(slowRecords[0].record.IP, "127.0.0.30");
    EXPECT_EQ(slowRecords[1].record.Msg, discovery::kScanComplete);
}

TEST(Sweep, ARefusedHostFreesItsSlotAtOnce) {
    // 49 hosts hold their slots until their deadline, so the sweep has a single slot left
    // for the 50 refusing hosts before the device at .100. It must still reach the device
    // before any of the holding hosts is given up.
    FakeLan lan;
    for (int host = 1; host <= 49; ++host) {
        lan.add(host, fake::serve("", After::Stall));
    }
    lan.add(100, fake::serve(kOk + "norvale basic\n"));
    // Were each refusal to hold that slot until the connect limit, the device would be
    // reached only after 50 x 800 ms = 40 s; at once, it is reached in well under a second.
    const auto start = Clock::now();
    const auto arrivals = sweep(lan);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].record.IP, "127.0.0.100");
    EXPECT_LT(arrivals[0].at - start, 50 * discovery::kConnectLimit / 4);
    EXPECT_GE(arrivals[1].at - start, discovery::kExchangeLimit);
}

TEST(Sweep, GivesUpAHostThatNeverAnswersAtItsLimit) {
    // A sweep whose only live host never answers lasts as long as that host is allowed:
    // never less than its limit, and nowhere near what the host would take without one
    // (the system's own connect timeout is over two minutes; a silent host, forever). How
    // close to the limit a sweep ends is measured by the sweep benchmark, not here: on a
    // busy two-core machine under ThreadSanitizer the other 253 hosts' refusals alone can
    // take seconds (5.04 s seen beside two busy loops).
    constexpr auto kFarBelowTheAlternatives = 30s;
    const struct {
        const char* what;
        Host host;
        std::chrono::milliseconds atLeast;
    } table[] = {
        {"every SYN dropped", fake::dropping(), discovery::kConnectLimit},
        {"connected, then silent", fake::silent(), discovery::kExchangeLimit},
    };
    for (const auto& row : table) {
        FakeLan lan;
        lan.add(40, row.host);
        const auto start = Clock::now();
        sweep(lan);
        const auto took = Clock::now() - start;
        EXPECT_GE(took, row.atLeast) << row.what;
        EXPECT_LT(took, kFarBelowTheAlternatives) << row.what;
    }
}

TEST(Sweep, LeavesNoDescriptorOpen) {
    const int baseline = discovery::openDescriptorCount();
    {
        FakeLan lan;
        lan.add(1, fake::serve(kOk + "norvale basic\n", After::Stall));
        lan.add(2, fake::serve(kOk + "kestrin sensor\n", After::Reset));
        lan.add(3, fake::silent());
        lan.add(4, fake::serve(kOk + "nothing here\n"));
        const int withLan = discovery::openDescriptorCount();
        sweep(lan);
        sweep(lan);
        EXPECT_EQ(discovery::openDescriptorCount(), withLan);
    }
    EXPECT_EQ(discovery::openDescriptorCount(), baseline);
}

TEST(ScanNetwork, FindsADeviceOnPort80InAPrivateNetwork) {
    const auto run = fake::runInNetworkNamespace({}, [] {
        FakeLan lan(discovery::kDevicePort);
        lan.add(7, fake::serve(kOk + "<h1>Norvale Basic</h1>\n"));
        lan.add(9, fake::serve(kOk + "<h1>Kestrin Sensor</h1>\n"));
        ResultsChannel channel;
        std::thread sweeper([&] { discovery::scanNetwork(kLan, channel); });
        std::string out;
        for (const auto& a : receiveUntilComplete(channel)) {
            out += a.record.IP + "|" + a.record.Name + "|" + a.record.Msg + "\n";
        }
        sweeper.join();
        return out;
    });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    const std::set<std::string> expected = {
        "127.0.0.7|Norvale Basic|\n127.0.0.9|Kestrin Sensor|\n",
        "127.0.0.9|Kestrin Sensor|\n127.0.0.7|Norvale Basic|\n"};
    ASSERT_GT(run.output.size(), 0u);
    const auto last = run.output.rfind("||Scan complete.\n");
    ASSERT_NE(last, std::string::npos) << run.output;
    EXPECT_EQ(last + std::string("||Scan complete.\n").size(), run.output.size());
    EXPECT_TRUE(expected.count(run.output.substr(0, last))) << run.output;
}

// Sweeps side by side in a child process of their own (tests/support/sweeps_at_limit.cpp),
// under an open-file limit of its own.
namespace {
struct ChildSweeps {
    int status = -1;
    int devices = -1;
    int threads = -1;
    std::vector<std::string> messages;
};

ChildSweeps sweepInChild(const FakeLan& lan, int sweeps, int limit, int keepFree = -1) {
    std::string command = std::string(SWEEPS_AT_LIMIT) + " " + std::to_string(lan.port()) + " " +
                          std::to_string(sweeps) + " " + std::to_string(limit);
    if (keepFree >= 0) {
        command += " " + std::to_string(keepFree);
    }
    ChildSweeps result;
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) {
        return result;
    }
    char line[512] = {};
    int messages = 0;
    if (std::fgets(line, sizeof line, child) != nullptr) {
        std::sscanf(line, "devices=%d messages=%d ms=%*d threads=%d", &result.devices, &messages,
                    &result.threads);
    }
    while (std::fgets(line, sizeof line, child) != nullptr) {
        result.messages.emplace_back(line, std::strcspn(line, "\n"));
    }
    result.status = ::pclose(child);
    return result;
}
} // namespace

// The process's open files are a resource like the probe slots: sweeps side by side at a
// low limit probe every host and find every device, whether the probes' share of the limit
// runs out first or the process runs out of descriptors first. Where nothing at all is
// free for probes, every sweep still ends, and says why it probed nothing.
namespace {
enum class Reason {
    None,    // every host probed
    System,  // the system had no descriptor to give: its own words
    Program, // the program's share of its limit left nothing for probes: its budget
};

struct LowLimit {
    const char* name;
    int limit;
    int keepFree; // descriptors left free before the sweeps start; -1 leaves the rest free
    Reason reason;
};

void PrintTo(const LowLimit& row, std::ostream* out) {
    *out << row.name;
}
} // namespace

class SweepAtLowLimit : public ::testing::TestWithParam<LowLimit> {};

TEST_P(SweepAtLowLimit, FindsEveryDeviceOrSaysWhyNot) {
    const LowLimit& row = GetParam();
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
    if (row.keepFree >= 0) {
        GTEST_SKIP() << "UBSan opens a pipe to see whether a vtable is readable, so in a "
                        "process out of descriptors it is UBSan that fails, not the sweep";
    }
#endif
    if (const std::string why = openFilesAtLeast(kWholeLanFiles); !why.empty()) {
        GTEST_SKIP() << why;
    }
    constexpr int kSweeps = 3;
    FakeLan lan;
    for (int host = 1; host <= 254; ++host) {
        lan.add(host, fake::serve(kOk + "norvale basic\n"));
    }
    // Bounded by the test's own timeout: a sweep that waits for a descriptor nobody will
    // free never ends.
    const ChildSweeps run = sweepInChild(lan, kSweeps, row.limit, row.keepFree);
    EXPECT_EQ(run.status, 0);
    if (row.reason == Reason::None) {
        // Every host of every sweep was connected to: no probe failed for want of a socket.
        EXPECT_EQ(lan.acceptOrder().size(), static_cast<std::size_t>(kSweeps * 254));
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
#ifndef __SANITIZE_THREAD__
        // (Under ThreadSanitizer the fake hosts themselves may answer after the deadline.)
        EXPECT_EQ(run.devices, kSweeps * 254);
#endif
    } else {
        EXPECT_TRUE(lan.acceptOrder().empty());
        EXPECT_EQ(run.devices, 0);
        ASSERT_EQ(run.messages.size(), static_cast<std::size_t>(kSweeps));
        const std::string systemWhy = discovery::notProbedMessage(
            kLan, 254, std::make_error_code(std::errc::too_many_files_open));
        const std::string programWhy = "Norvale Finder's open-file limit of " +
                                       std::to_string(row.limit) + " leaves no file for probes";
        const std::string hosts = "254 hosts of 127.0.0.0/24 could not be probed.";
        for (const std::string& message : run.messages) {
            if (row.reason == Reason::System) {
                EXPECT_EQ(message, systemWhy);
            } else {
                EXPECT_EQ(message.rfind(programWhy, 0), 0u) << message;
                EXPECT_EQ(message.substr(message.size() - hosts.size()), hosts) << message;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SweepAtLowLimit,
    ::testing::Values(LowLimit{"probe_share_runs_out", 96, -1, Reason::None},
                      LowLimit{"process_runs_out", 256, 12, Reason::None},
                      LowLimit{"nothing_free", 256, 0, Reason::System},
                      LowLimit{"limit_inside_the_margin", discovery::kDescriptorMargin, -1,
                               Reason::Program}),
    [](const ::testing::TestParamInfo<LowLimit>& row) { return std::string(row.param.name); });

TEST(Sweep, ABurstOfSweepsFindsEveryDeviceWithBoundedThreads) {
    // Twenty presses at once: each sweep alone would run 50 probe threads, 1,000 in all.
    constexpr int kSweeps = 20;
    constexpr int kDevices = 140;
    FakeLan lan;
    for (int host = 1; host <= kDevices; ++host) {
        lan.add(host, fake::serve(kOk + "norvale basic\n"));
    }
    const ChildSweeps run = sweepInChild(lan, kSweeps, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(lan.acceptOrder().size(), static_cast<std::size_t>(kSweeps * kDevices));
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // (Under a sanitizer the fake hosts, a thread per connection in this process, may
    // themselves answer after the deadline.)
    EXPECT_EQ(run.devices, kSweeps * kDevices);
#endif
    if (run.threads < 0) {
        GTEST_SKIP() << "the thread bound is not checked: this system's thread count cannot "
                        "be read (tests/support/threadcount.cpp)";
    }
    // The probe workers (at most kMaxWorkers, where a thread per probe would be 1,000), the
    // threads that called the sweeps, the main thread and the sampler, and a few of the
    // runtime's own (a sanitizer's, for one).
    EXPECT_LE(run.threads, discovery::kMaxWorkers + kSweeps + 6);
}

// Says so when no host could be reached at all, and only then.
TEST(Sweep, SaysWhenNoHostCouldBeReached) {
    const auto messages = [](const std::vector<Arrival>& arrivals) {
        std::vector<std::string> found;
        for (const auto& a : arrivals) {
            if (a.record.IP.empty()) {
                found.push_back(a.record.Msg);
            }
        }
        return found;
    };
    const std::vector<std::string> completeOnly{discovery::kScanComplete};
    {
        FakeLan everyHostRefuses;
        EXPECT_EQ(messages(sweep(everyHostRefuses)), completeOnly) << "refusing hosts";
    }
    {
        FakeLan oneSilentHost;
        oneSilentHost.add(9, fake::silent());
        EXPECT_EQ(messages(sweep(oneSilentHost)), completeOnly) << "a silent host";
    }
    {
        FakeLan oneDevice;
        oneDevice.add(9, fake::serve(kOk + "norvale basic\n"));
        EXPECT_EQ(messages(sweep(oneDevice)), completeOnly) << "an answering host";
    }
    {
        // Address texts that are not strict literals reach nobody (and are never looked up).
        ResultsChannel channel;
        std::thread sweeper([&] { discovery::scanNetwork("127.0.00", channel); });
        std::vector<std::string> expected = discovery::unreachableMessages("127.0.00");
        expected.emplace_back(discovery::kScanComplete);
        EXPECT_EQ(messages(receiveUntilComplete(channel)), expected) << "no literal address";
        sweeper.join();
    }
}

// A network with no route to it: every connect fails at once, on this computer.
TEST(Sweep, SaysSoForANetworkWithNoRoute) {
    const auto run = fake::runInNetworkNamespace({}, [] {
        ResultsChannel channel;
        std::thread sweeper([&] { discovery::scanNetwork("192.168.77", channel); });
        std::string out;
        for (const auto& a : receiveUntilComplete(channel)) {
            out += a.record.IP + "|" + a.record.Msg + "\n";
        }
        sweeper.join();
        return out;
    });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    std::string expected;
    for (const std::string& line : discovery::unreachableMessages("192.168.77")) {
        expected += "|" + line + "\n";
    }
    EXPECT_EQ(run.output, expected + "|" + discovery::kScanComplete + "\n");
    EXPECT_EQ(discovery::unreachableMessages("192.168.77").front(),
              "No host of 192.168.77.0/24 could be reached from this computer.");
}

// Progress counts every host whose probe has ended, whatever became of it, and is complete
// by the time the completion record arrives; it adds no record of its own.
TEST(Sweep, CountsEveryHostAsProbedWithoutAddingRecords) {
    const struct {
        const char* what;
        const char* prefix;
        std::vector<std::pair<int, Host>> hosts;
        std::size_t records; // the completion record included
    } table[] = {
        {"every host refuses", kLan, {}, 1},
        {"a device and a silent host",
         kLan,
         {{5, fake::serve(kOk + "norvale basic\n")}, {6, fake::silent()}},
         2},
        {"addresses that are not literals", "127.0.00", {}, 2},
    };
    for (const auto& row : table) {
        FakeLan lan;
        for (const auto& [number, host] : row.hosts) {
            lan.add(number, host);
        }
        auto progress = std::make_shared<discovery::SweepProgress>();
        ResultsChannel channel;
        std::thread sweeper(
            [&] { discovery::scanNetwork(row.prefix, channel, on(lan.port(), progress)); });
        const auto arrivals = receiveUntilComplete(channel);
        EXPECT_EQ(progress->hostsProbed.load(), discovery::kLastHost) << row.what;
        sweeper.join();
        EXPECT_EQ(arrivals.size(), row.records) << row.what;
    }
}
