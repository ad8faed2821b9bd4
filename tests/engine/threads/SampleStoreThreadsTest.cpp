// The sample store used by loads on two threads at once (plug-in instances
// loading side by side): references counted without a lost or doubled count,
// one load of a sample that both ask for, everything freed at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/SampleStore.h"
#include "platform/carbon/MacMemory.h"
#include "tests/engine/SampleStoreKit.h"

using namespace storetest;

namespace {

// Waits until flag is set, at most a few seconds (a watchdog, not a pause).
bool WaitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(SampleStoreThreads, TwoThreadsAskingForOneSampleWhileItLoadsShareOneLoad) {
    TSampleStore store;
    std::atomic<int> loads{0};
    std::atomic<bool> secondAsking{false};
    bool sawSecond = false;
    TSampleRef first, second;
    std::thread loader([&] {
        first = store.Acquire(KeyNumber(1), [&](TSampleBlock& b) {
            ++loads;
            sawSecond = WaitFor(secondAsking);  // the other thread asks while this one reads
            return FillBlock(b, 64, 5);
        });
    });
    std::thread asker([&] {
        // Asks only once the first load has begun.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loads.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        secondAsking = true;
        second = store.Acquire(KeyNumber(1), [&](TSampleBlock& b) {
            ++loads;
            return FillBlock(b, 64, 9);
        });
    });
    loader.join();
    asker.join();
    EXPECT_TRUE(sawSecond);
    EXPECT_EQ(loads.load(), 1);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.SameSample(second));
    EXPECT_EQ(second.Data()[0], 5);
}

TEST(SampleStoreThreads, ReferencesTakenAndDroppedOnTwoThreadsBalance) {
    TSampleStore store;
    constexpr int kRounds = 2000;
    auto work = [&](int seed) {
        std::vector<TSampleRef> held;
        for (int i = 0; i < kRounds; ++i) {
            const UInt64 inode = UInt64((i * 7 + seed) % 5);
            held.push_back(store.Acquire(KeyNumber(inode), [&](TSampleBlock& b) { return FillBlock(b, 64, char(inode)); }));
            ASSERT_TRUE(held.back());
            EXPECT_EQ(held.back().Data()[3], char(inode));
            if (i % 3 == 0) held.push_back(held.front());  // a copy, as zones sharing a sample make
            if (held.size() > 6) held.erase(held.begin(), held.begin() + 3);
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Bytes(), 0u);
    EXPECT_GE(store.Loads(), 5u);
}

TEST(SampleStoreThreads, FramesReadOnHelpersWhileTwoThreadsLoadAndWait) {
    TSampleStore store;
    auto work = [&](int seed) {
        std::vector<TSampleRef> held;
        for (int i = 0; i < 300; ++i) {
            const UInt64 inode = UInt64((i * 3 + seed) % 11);
            TSampleRef sample = store.Acquire(KeyNumber(inode), [&](TSampleBlock& b) {
                b.block = NewHandle(4 + 1024);
                b.fill = [inode](Handle h) {
                    std::memset(*h + 4, int(inode), 1024);
                    return true;
                };
                return true;
            });
            ASSERT_TRUE(sample.WaitReady());
            ASSERT_EQ(sample.Data()[4 + 1023], char(inode));
            held.push_back(sample);
            if (held.size() > 5) held.erase(held.begin());
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(store.Count(), 0u);
}
