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
        EXPECT_TRUE(channel.send(7));
        returned = true;
    });
    // Nothing takes the value yet, so the send must still be waiting.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(returned);
    EXPECT_EQ(channel.receive(), 7);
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
                EXPECT_TRUE(channel.send(s * kEach + i));
            }
        });
    }
    std::set<int> seen;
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

TEST(Channel, CloseReleasesWaitingSendersAndReceivers) {
    Channel<int> channel;
    std::thread sender([&] { EXPECT_FALSE(channel.send(1)); });
    std::this_thread::sleep_for(50ms);
    channel.close();
    sender.join();
    EXPECT_FALSE(channel.receive());
    EXPECT_FALSE(channel.send(2));
}
