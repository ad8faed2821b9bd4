// Loads, clears, reloads and parameter changes from one thread while another
// sends MIDI and pulls every bus, as a host's user-interface and render threads do.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/plugins/AuFixtures.h"

namespace {

using namespace plugtest;

TEST(DorvuAUThreads, LoadsFromAnotherThreadWhileTheRenderThreadPulls) {
    PP::HeadlessHost host;
    Fixtures files;
    auto unit = OpenDorvuAU();
    ASSERT_NE(unit, nullptr);
    LoadIntoAU(*unit, files.instrument);

    // stop ends the render loop, and pulls counts finished pulls so the main thread can wait for
    // render work before it stops the thread.
    std::atomic<bool> stop{false};
    std::atomic<int> pulls{0};
    std::thread render([&] {
        testhost::BusSamples out;
        // Keys step by 7 modulo 48 from 40, so they stay within 40..87: 40 gives 87, then 86. The
        // note-on's frame offset, key % 512, is the key itself.
        for (UInt8 key = 40; !stop.load(); key = UInt8(40 + (key + 7) % 48)) {
            unit->SendMIDI(0x90, key, 100, key % 512);
            unit->SendMIDI(0x81, key, 0, 300);
            EXPECT_EQ(unit->PullAllBuses(256, out), noErr);
            ++pulls;
        }
    });
    // Six rounds walk this list by round % 4: bank, instrument, broken, instrument, bank,
    // instrument. Each load is followed by three parameter changes, property 64004 and a reset,
    // and round 4 also sets 64003.
    const std::string order[] = {files.bank, files.instrument, files.broken, files.instrument};
    UInt32 zero = 0;
    for (int round = 0; round < 6; ++round) {
        LoadIntoAU(*unit, order[round % 4]);
        AudioUnitSetParameter(unit->Unit(), 0, kAudioUnitScope_Global, 0, float(8 + round), 0);
        AudioUnitSetParameter(unit->Unit(), 1, kAudioUnitScope_Global, 0, float(100 * (round % 3)), 0);
        AudioUnitSetParameter(unit->Unit(), 2, kAudioUnitScope_Global, 0, float(round % 2), 0);
        unit->Set(64004, kAudioUnitScope_Global, 0, zero);
        if (round == 4) unit->Set(64003, kAudioUnitScope_Global, 0, zero);
        AudioUnitReset(unit->Unit(), kAudioUnitScope_Global, 0);
    }
    while (pulls.load() < 20) std::this_thread::yield();
    stop = true;
    render.join();
}

}  // namespace
