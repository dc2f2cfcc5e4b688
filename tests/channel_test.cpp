// The unbuffered channel: a send waits for its receiver, many senders, and closing.
#include "main/channel.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Channel, SendWaitsUntilTheReceiverTakesTheValue) {
    Channel<int> channel;
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        // Runs only after send has come back, so the flag shows whether the sender is still
        // blocked.
        EXPECT_TRUE(channel.send(7));
        returned = true;
    });
    // Nothing takes the value yet, so the send must still be waiting.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(returned);
    EXPECT_EQ(channel.receive(), 7);
    // Join before reading the flag: receive can return before the sender has woken and set it.
    sender.join();
    EXPECT_TRUE(returned);
}

TEST(Channel, EveryValueOfManySendersArrivesOnce) {
    constexpr int kSenders = 16;
    constexpr int kEach = 200;
    Channel<int> channel;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) {
                // Each sender has its own range, sender 3 sending 600 to 799, so a repeated number
                // can only mean a value delivered twice.
                EXPECT_TRUE(channel.send(s * kEach + i));
            }
        });
    }
    std::set<int> seen;
    // Takes exactly 3200 values, one per send; with fewer, a sender would stay blocked and its
    // join would hang.
    for (int n = 0; n < kSenders * kEach; ++n) {
        const auto value = channel.receive();
        ASSERT_TRUE(value);
        EXPECT_TRUE(seen.insert(*value).second) << "received twice: " << *value;
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSenders * kEach));
}

namespace {
// Waits until n sends wait for a receiver.
void untilSendersWait(Channel<int>& channel, std::size_t n) {
    // Returns once at least n sends are queued, and spins for as long as fewer are.
    while (channel.sendersWaiting() < n) {
        std::this_thread::yield();
    }
}
} // namespace

TEST(Channel, SendersAreServedInTheOrderTheyBeganToWait) {
    constexpr int kSenders = 4;
    Channel<int> channel;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&channel, s] { EXPECT_TRUE(channel.send(s)); });
        // Sender s must be queued before the next thread starts, or the threads could line up in
        // any order; for s = 2 this waits for 3 sends.
        untilSendersWait(channel, static_cast<std::size_t>(s) + 1);
    }
    for (int s = 0; s < kSenders; ++s) {
        EXPECT_EQ(channel.receive(), s);
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(channel.sendersWaiting(), 0u);
}

TEST(Channel, CloseReleasesWaitingSendersAndReceivers) {
    constexpr int kSenders = 3;
    Channel<int> channel;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&channel, s] { EXPECT_FALSE(channel.send(s)); });
    }
    // With all three queued, close has to wake blocked sends; a later send would merely find the
    // channel closed.
    untilSendersWait(channel, kSenders);
    channel.close();
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_FALSE(channel.receive());
    // Fails before joining the queue, so the count below stays zero.
    EXPECT_FALSE(channel.send(kSenders));
    EXPECT_EQ(channel.sendersWaiting(), 0u);
}
