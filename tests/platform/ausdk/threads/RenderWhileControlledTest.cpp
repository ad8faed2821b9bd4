#include <atomic>
#include <chrono>
#include <thread>

#include "../TinyUnitFixture.h"

namespace {

void CountCalls(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    static_cast<std::atomic<int>*>(refCon)->fetch_add(1);
}

// A host's render thread pulls every bus while its other threads set
// parameters and properties, read formats and change listeners.
TEST_F(TinyUnitTest, RenderRunsWhileOtherThreadsControlTheUnit) {
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    std::atomic<bool> stop{false};
    std::atomic<int> notified{0};
    std::atomic<int> rounds{0};
    // Waits until the control thread has done `count` whole rounds (a busy
    // machine may start it late); false after the deadline.
    auto awaitRounds = [&](int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rounds.load() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    };
    std::thread render([&] {
        HostBus bus(256);
        const bool controlRuns = awaitRounds(1);
        for (int block = 0; block < 400; ++block) {
            MusicDeviceMIDIEvent(unit, 0x90, 60, 100, 17);
            for (UInt32 b = 0; b < 2; ++b) EXPECT_EQ(Pull(b, 256, block * 256.0, bus.list()), noErr);
        }
        EXPECT_TRUE(controlRuns && awaitRounds(rounds.load() + 1)) << "the control thread did not run";
        stop = true;
    });
    std::thread control([&] {
        for (; !stop; ++rounds) {
            AudioUnitSetParameter(unit, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, 0.5f, 0);
            AudioUnitAddPropertyListener(unit, TinyMusicDevice::kPropertyGain, CountCalls, &notified);
            Float64 gain = 0.25;
            AudioUnitSetProperty(unit, TinyMusicDevice::kPropertyGain, kAudioUnitScope_Global, 0, &gain, sizeof gain);
            AudioUnitRemovePropertyListenerWithUserData(unit, TinyMusicDevice::kPropertyGain, CountCalls, &notified);
            AudioStreamBasicDescription format{};
            UInt32 size = sizeof format;
            AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &format, &size);
            UInt32 frames = 512;  // refused while initialised, without touching what rendering reads
            EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                           &frames, sizeof frames), kAudioUnitErr_Initialized);
        }
    });
    render.join();
    control.join();
    EXPECT_GT(notified.load(), 0);
    EXPECT_EQ(Device().renderCount.load(), 400);
}

}  // namespace
