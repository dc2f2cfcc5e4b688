// Quick presses of the same prefix: the newest sweep takes over, no host gets a second
// connection while one is open, and every sweep still ends with its completion record.
#include "discovery/engine.h"
#include "discovery/filelimit.h"
#include "tests/support/fakelan.h"
#include "tests/support/recordcollector.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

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

} // namespace

// A device that serves one connection at a time works through every request it has read:
// were the older sweeps' connections closed and the host asked again, the newest sweep
// would wait behind them and miss its deadline. Its probe is the newest sweep's instead.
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
    // Each press comes once the sweep before it has opened connections (or after a while,
    // should it have adopted every probe that was running), as a user's quick presses do.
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

// The probe a newer sweep adopts reports to the newer sweep: its row is the newest scan's,
// not dimmed as an earlier one's, and the host is asked once.
TEST(Takeover, AnAdoptedProbesRecordIsTheNewerSweeps) {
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

// Sweeps of other hosts are not taken over: each finds its own devices.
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
