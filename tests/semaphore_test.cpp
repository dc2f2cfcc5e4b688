// The sweep's counting semaphore: its slots, given back, and never more held than it has.
#include "discovery/semaphore.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Exercises the semaphore from one thread, where each attempt has a known answer, then from eight
// threads contending for three slots. The threaded test keeps its own count of holders beside the
// semaphore and checks the highest value once all threads have joined.
TEST(CountingSemaphore, TakesItsSlotsAndNoMore) {
    // With 0 slots the first attempt is refused at once, and the release then adds a slot nobody
    // had taken.
    for (const int slots : {0, 1, 50}) {
        CountingSemaphore sem(slots);
        for (int i = 0; i < slots; ++i) {
            EXPECT_TRUE(sem.tryAcquire()) << "slot " << i << " of " << slots;
        }
        EXPECT_FALSE(sem.tryAcquire()) << slots << " slots, all taken";
        sem.release();
        EXPECT_TRUE(sem.tryAcquire()) << "a slot given back, of " << slots;
        EXPECT_FALSE(sem.tryAcquire()) << slots << " slots, all taken again";
    }
}

TEST(CountingSemaphore, ThreadsNeverHoldMoreThanItsSlots) {
    constexpr int kSlots = 3;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20'000;
    CountingSemaphore sem(kSlots);
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                if (!sem.tryAcquire()) {
                    continue;
                }
                // Counted after acquiring and uncounted before releasing, so this count can't
                // exceed the slots really held.
                const int now = holding.fetch_add(1) + 1;
                int seen = most.load();
                // A failed exchange reloads seen, so the loop ends once this peak or a higher one
                // is stored.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                taken.fetch_add(1);
                holding.fetch_sub(1);
                sem.release();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(most.load(), kSlots);
    // Without this, a semaphore that refused everyone would pass the check above.
    EXPECT_GT(taken.load(), 0);
    // Every slot came back.
    for (int i = 0; i < kSlots; ++i) {
        EXPECT_TRUE(sem.tryAcquire());
    }
    EXPECT_FALSE(sem.tryAcquire());
}
