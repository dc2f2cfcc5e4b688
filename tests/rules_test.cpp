// The engine's rules, each a pure function: the sockets the process may hold, who gets a
// freed one, and what a newer press of a prefix being swept does to each of its hosts.
#include "discovery/restamp.h"
#include "discovery/socketbudget.h"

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

// A newer press of a prefix being swept, host by host: what is to do or done is probed
// again for it; a probe that runs goes on and counts for it; a host whose record is on its
// way under the older serial is probed again once its connection closes.
TEST(Restamp, EveryHostForTheNewestPressButNoneTwiceAtOnce) {
    using discovery::HostState;
    const struct {
        HostState before;
        HostState restamped;
        HostState closed; // once its probe has closed its connection
    } table[] = {
        {HostState::ToDo, HostState::ToDo, HostState::Done},
        {HostState::InFlight, HostState::InFlight, HostState::Done},
        {HostState::Sending, HostState::SendingThenAgain, HostState::ToDo},
        {HostState::SendingThenAgain, HostState::SendingThenAgain, HostState::ToDo},
        {HostState::Done, HostState::ToDo, HostState::Done},
    };
    for (const auto& row : table) {
        const HostState restamped = discovery::onRestamp(row.before);
        EXPECT_EQ(restamped, row.restamped) << static_cast<int>(row.before);
        // A host to do is taken (in flight) before it is probed and closed.
        const HostState probed = restamped == HostState::ToDo ? HostState::InFlight : restamped;
        EXPECT_EQ(discovery::onProbeClosed(probed), row.closed) << static_cast<int>(row.before);
    }
    // A record sent under the newest serial ends its host for good.
    EXPECT_EQ(discovery::onProbeClosed(HostState::Sending), HostState::Done);
}
