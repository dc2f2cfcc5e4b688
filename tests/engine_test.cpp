// Quick presses of the same prefix: the newest press re-stamps the sweep, no host gets a
// second connection while one is open, and every press still ends with its completion record.
#include "discovery/engine.h"
#include "discovery/filelimit.h"
#include "tests/support/fakelan.h"
#include "tests/support/recordcollector.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using fake::Arrival;
using fake::FakeLan;
using fake::RecordCollector;

namespace {

constexpr const char* kLan = "127.0.0";
const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

discovery::SweepOptions sweepNumber(std::uint16_t port, std::uint64_t serial) {
    return {port, nullptr, serial};
}

// Device records by sweep, and the completion records each sweep sent.
struct BySweep {
    std::map<std::uint64_t, std::set<std::string>> devices;
    std::map<std::uint64_t, int> completions;
    int duplicates = 0; // a sweep's device listed twice
};

BySweep bySweep(const std::vector<Arrival>& arrivals) {
    BySweep result;
    for (const Arrival& a : arrivals) {
        switch (kindOf(a.record)) {
        case RecordKind::Device:
            result.duplicates += result.devices[a.record.Sweep].insert(a.record.IP).second ? 0 : 1;
            break;
        case RecordKind::Completion:
            ++result.completions[a.record.Sweep];
            break;
        case RecordKind::Message:
            break;
        }
    }
    return result;
}

// Whether a record waits in stream for its receiver: asked on the engine's thread.
bool recordWaiting(discovery::Engine& engine, ResultsChannel& stream) {
    std::promise<bool> ready;
    asio::post(engine.executor(), [&] { ready.set_value(stream.ready()); });
    return ready.get_future().get();
}

} // namespace

// A device that serves one connection at a time works through every request it has read:
// were the older presses' connections closed and the host asked again, the newest press
// would wait behind them and miss its deadline. The probe in flight counts for it instead.
TEST(Takeover, TheNewestPressListsEveryDeviceBehindQuickPresses) {
    constexpr int kPresses = 5;
    constexpr int kOneAtATime = 30;
    constexpr int kOrdinary = 30;
    FakeLan lan;
    for (int host = 1; host <= kOneAtATime; ++host) {
        lan.add(host, fake::oneAtATime(kOk + "norvale basic\n", 300ms));
    }
    for (int host = 101; host < 101 + kOrdinary; ++host) {
        lan.add(host, fake::serve(kOk + "kestrin sensor\n"));
    }
    discovery::Engine engine;
    RecordCollector records(engine);
    // Each press comes once the one before it has opened connections, as a user's quick
    // presses do.
    for (std::uint64_t press = 1; press <= kPresses; ++press) {
        const std::size_t acceptsSoFar = lan.acceptOrder().size();
        engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), press));
        lan.waitForAccepts(acceptsSoFar + 1, 2s);
    }
    BySweep found = bySweep(records.untilComplete(kPresses));
    EXPECT_EQ(found.devices[kPresses].size(), static_cast<std::size_t>(kOneAtATime + kOrdinary));
    EXPECT_EQ(found.duplicates, 0);
    for (std::uint64_t press = 1; press <= kPresses; ++press) {
        EXPECT_EQ(found.completions.at(press), 1) << "press " << press;
    }
    EXPECT_EQ(lan.peakConnectionsToOneHost(), 1);
}

// A probe in flight when the newer press comes reports to the newer press: its row is the
// newest scan's, not dimmed as an earlier one's, and the host is asked once.
TEST(Takeover, AProbeInFlightCountsForTheNewerPress) {
    FakeLan lan;
    lan.add(7, fake::oneAtATime(kOk + "norvale basic\n", 300ms));
    discovery::Engine engine;
    RecordCollector records(engine);
    engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), 1));
    ASSERT_TRUE(lan.waitForAccepts(1));
    engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), 2));
    BySweep found = bySweep(records.untilComplete(2));
    EXPECT_TRUE(found.devices[1].empty());
    EXPECT_EQ(found.devices[2], std::set<std::string>{"127.0.0.7"});
    EXPECT_EQ(found.completions[1], 1);
    EXPECT_EQ(found.completions[2], 1);
    EXPECT_EQ(lan.acceptOrder().size(), 1u);
}

// A record already on its way under the older press stays that press's, and the older
// press ends at once behind it; the host is asked again for the newer press, once the
// first connection has closed.
TEST(Takeover, ARecordSentUnderTheOlderPressIsAskedAgainForTheNewer) {
    FakeLan lan;
    lan.add(7, fake::serve(kOk + "norvale basic\n"));
    discovery::Engine engine;
    RecordCollector records(engine, RecordCollector::Start::Later);
    engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), 1));
    const auto until = fake::Clock::now() + 60s;
    while (!recordWaiting(engine, records.channel()) && fake::Clock::now() < until) {
        std::this_thread::yield();
    }
    engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), 2));
    records.receive();
    std::vector<std::string> order;
    for (const Arrival& a : records.untilComplete(2)) {
        order.push_back(a.record.IP + "@" + std::to_string(a.record.Sweep));
    }
    const std::vector<std::string> expected{"127.0.0.7@1", "@1", "127.0.0.7@2", "@2"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(lan.acceptOrder(), (std::vector<int>{7, 7}));
    EXPECT_EQ(lan.peakConnectionsToOneHost(), 1);
}

// Sweeps of other hosts are not re-stamped: each finds its own devices.
TEST(Takeover, LeavesSweepsOfOtherHostsAlone) {
    FakeLan first;
    first.add(7, fake::oneAtATime(kOk + "norvale basic\n", 300ms));
    FakeLan second;
    second.add(7, fake::serve(kOk + "kestrin sensor\n"));
    discovery::Engine engine;
    RecordCollector records(engine);
    engine.startSweep(kLan, records.channel(), sweepNumber(first.port(), 1));
    ASSERT_TRUE(first.waitForAccepts(1));
    engine.startSweep(kLan, records.channel(), sweepNumber(second.port(), 2));
    BySweep found = bySweep(records.untilComplete(2));
    EXPECT_EQ(found.devices[1], std::set<std::string>{"127.0.0.7"});
    EXPECT_EQ(found.devices[2], std::set<std::string>{"127.0.0.7"});
}

// Stopped in the middle of sweeps, with probes connected, waiting for a slot and waiting
// for a receiver, the engine closes every socket it opened.
TEST(Engine, StoppedMidSweepLeavesNoDescriptorOpen) {
    // Counted with the fake LAN gone too: connections still in its accept queues when the
    // engine stopped are closed with it, not by a handler that may still be starting.
    const int before = discovery::openDescriptorCount();
    {
        FakeLan lan;
        for (int host = 1; host <= 60; ++host) {
            lan.add(host, host % 2 == 0 ? fake::silent() : fake::serve(kOk + "norvale basic\n"));
        }
        discovery::Engine engine;
        RecordCollector records(engine, RecordCollector::Start::Later);
        engine.startSweep(kLan, records.channel(), sweepNumber(lan.port(), 1));
        engine.startSweep("127.0.1", records.channel(), sweepNumber(lan.port(), 2));
        ASSERT_TRUE(lan.waitForAccepts(20));
    }
    EXPECT_EQ(discovery::openDescriptorCount(), before);
}
