/*
 * Checks reference counting and constant-string creation while several threads use them at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/corefoundation/CoreFoundation.h"

// A saved state is built on one thread and released on others: counts must
// not lose updates.
TEST(CFRetainRelease, CountsStayExactAcrossThreads) {
    const UInt8 byte = 1;
    CFDataRef data = CFDataCreate(nullptr, &byte, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each do 10000 retain and release pairs. If any update were lost, the count
        // would not end at exactly 1.
        threads.emplace_back([data] {
            for (int i = 0; i < 10000; ++i) {
                CFRetain(data);
                CFRelease(data);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(CFGetRetainCount(data), 1);
    CFRelease(data);
}

TEST(CFRetainRelease, ConstantStringsAreMadeOnceFromManyThreads) {
    std::vector<CFStringRef> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = CFSTR("made from many threads"); });
    for (auto& t : threads) t.join();
    for (CFStringRef s : seen) EXPECT_EQ(s, seen[0]);
}
