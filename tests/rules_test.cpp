// The engine's rules, each a pure function: the sockets the process may hold, who gets a
// freed one, and what a newer sweep of the same hosts does with an older sweep's probes.
#include "discovery/socketbudget.h"
#include "discovery/takeover.h"

#include <gtest/gtest.h>
#include <limits>

using discovery::kDescriptorMargin;

TEST(SocketsAllowed, TheLimitLessWhatTheProgramHoldsLessTheMargin) {
    const struct {
        long limit;
        int inUse;
        int allowed;
    } table[] = {
        {1024, 30, 1024 - 30 - kDescriptorMargin},
        {256, 40, 256 - 40 - kDescriptorMargin}, // a Mac's soft limit
        {96, 20, 96 - 20 - kDescriptorMargin},
        {30 + kDescriptorMargin + 1, 30, 1}, // one socket left
        {30 + kDescriptorMargin, 30, 0},     // the margin takes the rest
        {kDescriptorMargin, 10, 0},          // the program alone is over the limit
        {12, 30, 0},
        {1024, -1, 0}, // the program's own descriptors could not be counted
        {std::numeric_limits<long>::max(), 30, std::numeric_limits<int>::max()}, // no limit
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::socketsAllowed(row.limit, row.inUse), row.allowed)
            << row.limit << " " << row.inUse;
    }
}

TEST(NextToGetSocket, TheNewestSweepFirstThenTheLongestWaiting) {
    using Waiters = std::vector<discovery::SocketWaiter>;
    const struct {
        const char* what;
        Waiters waiting;
        std::optional<std::size_t> next;
    } table[] = {
        {"nobody waits", {}, std::nullopt},
        {"one waiter", {{3, 7}}, 0},
        {"one sweep: first come first served", {{2, 9}, {2, 4}, {2, 6}}, 1},
        {"the newest sweep before older ones", {{1, 1}, {5, 8}, {3, 2}}, 1},
        {"the newest sweep's longest waiting", {{4, 5}, {6, 9}, {6, 3}, {2, 1}}, 2},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::nextToGetSocket(row.waiting), row.next) << row.what;
    }
}

TEST(OnTakeover, AdoptsWhatHoldsAConnectionAndEndsWhatHoldsNothing) {
    using discovery::OnTakeover;
    using discovery::ProbeStage;
    const struct {
        ProbeStage stage;
        OnTakeover outcome;
    } table[] = {
        {ProbeStage::WaitingForHost, OnTakeover::End},
        {ProbeStage::WaitingForSocket, OnTakeover::End},
        {ProbeStage::Exchanging, OnTakeover::Adopt},
        {ProbeStage::Sending, OnTakeover::Keep},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::onTakeover(row.stage), row.outcome) << static_cast<int>(row.stage);
    }
}
