// The process-wide probe gate: how many places a limit gives, and when a probe out of
// descriptors may wait for one.
#include "discovery/probegate.h"

#include <climits>
#include <gtest/gtest.h>

using discovery::kMaxRunningProbes;
using discovery::kReservedDescriptors;
using discovery::ProbeGate;

TEST(ProbeGate, PlacesComeFromWhatIsFreeBeyondTheReserve) {
    const struct {
        const char* what;
        long limit;
        int open;
        int places;
    } table[] = {
        {"a low limit, idle window", 150, 30, 150 - 30 - kReservedDescriptors},
        {"no more than the reserve is free", 30 + kReservedDescriptors, 30, 0},
        {"the limit is what the window holds", 30, 30, 0},
        {"a limit below what is open", 20, 30, 0},
        {"no limit to speak of", LONG_MAX, 30, kMaxRunningProbes},
        {"open descriptors could not be counted", 256, -1, 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ProbeGate::placesFor(row.limit, row.open), row.places) << row.what;
    }
}

TEST(ProbeGate, AGateWithNoPlaceRefusesAtOnce) {
    ProbeGate gate(0);
    EXPECT_FALSE(gate.acquire().has_value());
}

TEST(ProbeGate, AProbeOutOfDescriptorsWaitsOnlyWhileAnotherHoldsASocket) {
    ProbeGate gate(2);
    // Alone: nobody will free a descriptor, so waiting would never end.
    std::uint64_t seen = gate.socketOpening();
    gate.socketNotOpened();
    EXPECT_FALSE(gate.descriptorMayBeFreed(seen));

    // Another probe holds a socket: try again (after its close, or the retry interval).
    const std::uint64_t other = gate.socketOpening();
    static_cast<void>(other);
    seen = gate.socketOpening();
    gate.socketNotOpened();
    EXPECT_TRUE(gate.descriptorMayBeFreed(seen));

    // It closed since the attempt began: try again at once; and then nobody holds one.
    gate.socketClosed();
    EXPECT_TRUE(gate.descriptorMayBeFreed(seen));
    seen = gate.socketOpening();
    gate.socketNotOpened();
    EXPECT_FALSE(gate.descriptorMayBeFreed(seen));
}
