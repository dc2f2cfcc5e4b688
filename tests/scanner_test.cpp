// The sweep against fake devices on 127.0.0.N: what is found, slots, limits and clean-up.
#include "discovery/engine.h"
#include "discovery/filelimit.h"
#include "tests/support/fakelan.h"
#include "tests/support/netns.h"
#include "tests/support/recordcollector.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>

using namespace std::chrono_literals;
using fake::After;
using fake::Arrival;
using fake::Clock;
using fake::FakeLan;
using fake::Host;
using fake::RecordCollector;

namespace {

constexpr const char* kLan = "127.0.0";

discovery::SweepOptions on(std::uint16_t port,
                           std::shared_ptr<discovery::SweepProgress> progress = nullptr) {
    return {port, std::move(progress)};
}

// One sweep of prefix on its own engine, its progress counted in progress if given: its
// records.
std::vector<Arrival> sweepOf(const std::string& prefix, std::uint16_t port,
                             std::shared_ptr<discovery::SweepProgress> progress = nullptr) {
    discovery::Engine engine;
    RecordCollector records(engine);
    engine.startSweep(prefix, records.channel(), on(port, std::move(progress)));
    return records.untilComplete();
}

std::vector<Arrival> sweep(const FakeLan& lan,
                           std::shared_ptr<discovery::SweepProgress> progress = nullptr) {
    return sweepOf(kLan, lan.port(), std::move(progress));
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

// The notes and messages a sweep sent, by kind, the completion record as "complete".
std::vector<std::string> notes(const std::vector<Arrival>& arrivals) {
    std::vector<std::string> found;
    for (const auto& a : arrivals) {
        switch (a.record.Note.kind) {
        case NoteKind::NoHostReached:
            found.push_back("no host of " + a.record.Note.subnet + " reached");
            break;
        case NoteKind::NotProbedSystem:
        case NoteKind::NotProbedBudget:
            found.push_back(std::to_string(a.record.Note.hosts) + " not probed");
            break;
        case NoteKind::NoEngine: // the window's own, when there is no engine to sweep
            found.emplace_back("no engine");
            break;
        case NoteKind::None:
            if (kindOf(a.record) == RecordKind::Completion) {
                found.emplace_back("complete");
            } else if (kindOf(a.record) == RecordKind::Message) {
                found.push_back(a.record.Msg);
            }
            break;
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
    // middle. The second, started after it on other hosts, must still run to its end; had
    // the sweeps shared slots or a wait group, it never would.
    FakeLan slowLan;
    slowLan.add(30, fake::serve(kOk + "norvale basic\n"));
    FakeLan quickLan;
    quickLan.add(10, fake::serve(kOk + "kestrin sensor\n"));
    discovery::Engine engine;
    RecordCollector slowRecords(engine, RecordCollector::Start::Later);
    RecordCollector quickRecords(engine);
    engine.startSweep(kLan, slowRecords.channel(), on(slowLan.port()));
    engine.startSweep(kLan, quickRecords.channel(), on(quickLan.port()));
    const auto quick = quickRecords.untilComplete(1, 60s);
    ASSERT_EQ(quick.size(), 2u) << "the second sweep never ended";
    EXPECT_EQ(quick[0].record.IP, "127.0.0.10");
    EXPECT_EQ(quick[1].record.Msg, discovery::kScanComplete);
    slowRecords.receive();
    const auto slow = slowRecords.untilComplete();
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_EQ(slow[0].record.IP, "127.0.0.30");
    EXPECT_EQ(slow[1].record.Msg, discovery::kScanComplete);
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
        std::string out;
        for (const auto& a : sweepOf(kLan, discovery::kDevicePort)) {
            out += a.record.IP + "|" + a.record.Name + "|" + a.record.Msg + "\n";
        }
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
    int last = -1;    // the last sweep's devices
    int before = -1;  // threads once the engine had started
    int threads = -1; // the most while the sweeps ran
    int window = -1;  // times the window's share could not be opened (a lowered limit)
    std::vector<SweepNote> notes;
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
    if (std::fgets(line, sizeof line, child) != nullptr) {
        std::sscanf(line, "devices=%d last=%d notes=%*d ms=%*d before=%d threads=%d window=%d",
                    &result.devices, &result.last, &result.before, &result.threads, &result.window);
    }
    while (std::fgets(line, sizeof line, child) != nullptr) {
        SweepNote note;
        int kind = 0;
        if (std::sscanf(line, "note %d %d %d %ld %d", &kind, &note.hosts, &note.error,
                        &note.openFileLimit, &note.descriptorsInUse) == 5) {
            note.kind = static_cast<NoteKind>(kind);
            result.notes.push_back(note);
        }
    }
    result.status = ::pclose(child);
    return result;
}
} // namespace

// The process's open files are a resource like the probe slots: sweeps side by side at a
// low limit probe every host and find every device, whether the probes' share of the limit
// runs out first or the process runs out of descriptors first. Where nothing at all is
// free for probes, every sweep still ends, and says why it probed nothing. A limit lowered
// while the program runs is read again at the next press: the probes keep to what is left
// beside the window's share, and the window can still open descriptors throughout.
namespace {
enum class Reason {
    None,    // every host probed
    System,  // the system had no descriptor to give: its own words
    Program, // the program's share of its limit left nothing for probes: its budget
};

struct LowLimit {
    const char* name;
    int limit;    // negative: the running program's limit lowered to -limit before it presses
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
    if (row.limit < 0) {
        // The probes never took what is kept for the window, whatever the limit became.
        EXPECT_EQ(run.window, 0);
    }
    if (row.reason == Reason::None) {
        // Every host of the last sweep was connected to, none twice at once: no probe failed
        // for want of a socket.
        EXPECT_GE(lan.acceptOrder().size(), 254u);
        EXPECT_EQ(lan.peakConnectionsToOneHost(), 1);
        EXPECT_TRUE(run.notes.empty()) << static_cast<int>(run.notes.front().kind);
#ifndef __SANITIZE_THREAD__
        // (Under ThreadSanitizer the fake hosts themselves may answer after the deadline.)
        EXPECT_EQ(run.last, 254);
#endif
    } else {
        EXPECT_TRUE(lan.acceptOrder().empty());
        EXPECT_EQ(run.devices, 0);
        // Each press that was not re-stamped says why; the last one always is not.
        ASSERT_GE(run.notes.size(), 1u);
        ASSERT_LE(run.notes.size(), static_cast<std::size_t>(kSweeps));
        for (const SweepNote& note : run.notes) {
            EXPECT_EQ(note.hosts, 254);
            if (row.reason == Reason::System) {
                EXPECT_EQ(note.kind, NoteKind::NotProbedSystem);
                EXPECT_EQ(note.error, EMFILE);
            } else {
                EXPECT_EQ(note.kind, NoteKind::NotProbedBudget);
                EXPECT_EQ(note.openFileLimit, std::abs(row.limit));
                EXPECT_GT(note.descriptorsInUse, 0);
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
                               Reason::Program},
                      // As `prlimit --nofile=N:N` does to the window while it runs.
                      LowLimit{"lowered_to_64", -64, -1, Reason::None},
                      LowLimit{"lowered_to_40", -40, -1, Reason::None},
                      LowLimit{"lowered_to_24", -24, -1, Reason::Program}),
    [](const ::testing::TestParamInfo<LowLimit>& row) { return std::string(row.param.name); });

TEST(Sweep, ABurstOfSweepsFindsEveryDeviceWithoutAThreadMore) {
    // 200 presses at once: each re-stamps the sweep, so the last finds every device,
    // no host sees two connections at once, and the engine's one thread does it all.
    constexpr int kSweeps = 200;
    constexpr int kDevices = 140;
    FakeLan lan;
    for (int host = 1; host <= kDevices; ++host) {
        lan.add(host, fake::serve(kOk + "norvale basic\n"));
    }
    const ChildSweeps run = sweepInChild(lan, kSweeps, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.notes.empty());
    EXPECT_EQ(lan.peakConnectionsToOneHost(), 1);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // (Under a sanitizer the fake hosts, a thread per connection in this process, may
    // themselves answer after the deadline.)
    EXPECT_EQ(run.last, kDevices);
#endif
    if (run.threads < 0) {
        GTEST_SKIP() << "the thread bound is not checked: this system's thread count cannot "
                        "be read (tests/support/threadcount.cpp)";
    }
    EXPECT_GT(run.before, 1) << "the engine's thread";
    EXPECT_EQ(run.threads, run.before) << "a thread started for a press, a sweep or a probe";
}

// Says so when no host could be reached at all, and only then.
TEST(Sweep, SaysWhenNoHostCouldBeReached) {
    const std::vector<std::string> completeOnly{"complete"};
    const struct {
        const char* what;
        const char* prefix;
        std::vector<std::pair<int, Host>> hosts;
        std::vector<std::string> notes;
    } table[] = {
        {"refusing hosts", kLan, {}, completeOnly},
        {"a silent host", kLan, {{9, fake::silent()}}, completeOnly},
        {"an answering host", kLan, {{9, fake::serve(kOk + "norvale basic\n")}}, completeOnly},
        // Address texts that are not strict literals reach nobody (and are never looked up).
        {"no literal address", "127.0.00", {}, {"no host of 127.0.00 reached", "complete"}},
    };
    for (const auto& row : table) {
        FakeLan lan;
        for (const auto& [number, host] : row.hosts) {
            lan.add(number, host);
        }
        EXPECT_EQ(notes(sweepOf(row.prefix, lan.port())), row.notes) << row.what;
    }
}

// Prefix text that does not make strict address literals is never resolved: the sweep
// reaches no host, and no name server hears of it.
TEST(Sweep, NeverLooksUpAPrefixThatIsNotALiteral) {
    // A private namespace whose only name server is a local socket that never answers.
    const auto run = fake::runInNetworkNamespace(
        // The file lives on a /tmp of the namespace's own, so runs at once never share it.
        {"mount --make-rprivate /", "mount -t tmpfs nf-resolv /tmp",
         "echo 'nameserver 127.0.0.1' > /tmp/nf-resolv.conf",
         "mount --bind /tmp/nf-resolv.conf /etc/resolv.conf"},
        [] {
            const discovery::Fd nameServer(::socket(AF_INET, SOCK_DGRAM, 0));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(nameServer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            FakeLan lan;
            lan.add(8, fake::serve("hello\n"));
            std::string out;
            for (const char* prefix : {"127.0.00", "device.invalid", "localhost", "127"}) {
                const auto found = notes(sweepOf(prefix, lan.port()));
                out += std::string(prefix) + ":" + std::to_string(found.size()) + " ";
            }
            char query[512];
            const bool asked = ::recv(nameServer.get(), query, sizeof query, MSG_DONTWAIT) >= 0;
            return out + (asked ? "asked" : "not asked") + " " +
                   std::to_string(lan.acceptOrder().size());
        });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    // Each: the no-host-reached note and the completion record.
    EXPECT_EQ(run.output, "127.0.00:2 device.invalid:2 localhost:2 127:2 not asked 0");
}

// A network with no route to it: every connect fails at once, on this computer.
TEST(Sweep, SaysSoForANetworkWithNoRoute) {
    const auto run = fake::runInNetworkNamespace({}, [] {
        std::string out;
        for (const std::string& line : notes(sweepOf("192.168.77", discovery::kDevicePort))) {
            out += line + "\n";
        }
        return out;
    });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, "no host of 192.168.77 reached\ncomplete\n");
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
        const auto arrivals = sweepOf(row.prefix, lan.port(), progress);
        EXPECT_EQ(progress->hostsProbed.load(), discovery::kLastHost) << row.what;
        EXPECT_EQ(arrivals.size(), row.records) << row.what;
    }
}
