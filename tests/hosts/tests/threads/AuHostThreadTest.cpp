#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/hosts/au/AuHost.h"

// The host's render thread pulls every bus while another thread saves and
// restores the unit's state, as a host does when the user saves a song.
TEST(AuHostThreads, StateMovesWhileTheRenderThreadPulls) {
    std::string error;
    auto library = testhost::AuComponentLibrary::Load(TINY_AU_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    OSStatus result = noErr;
    auto unit = testhost::AuInstance::Open(library->Components()[0], result);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->SetMaxFramesPerSlice(256), noErr);
    ASSERT_EQ(unit->Initialize(), noErr);

    // The render thread pulls until the other has moved the state a few
    // times while it ran: on a busy machine either thread may have the
    // processor to itself for a while.
    constexpr int kRestores = 10;
    std::atomic<bool> stop{false};
    std::atomic<int> restored{0};
    std::thread render([&] {
        testhost::BusSamples out;
        for (int block = 0; block < 300 || restored.load() < kRestores; ++block) {
            unit->SendMIDI(0x90, 60, 100, 3);
            ASSERT_EQ(unit->PullAllBuses(256, out), noErr);
        }
        stop = true;
    });
    while (!stop) {
        CFPropertyListRef state = unit->CopyState(result);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(unit->RestoreState(state), noErr);
        CFRelease(state);
        ++restored;
    }
    render.join();
    EXPECT_GE(restored.load(), kRestores);
}
