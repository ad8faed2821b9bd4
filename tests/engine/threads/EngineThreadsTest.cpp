// The engine across threads: two ring writers at once, and loads, unloads and
// resets while a render thread runs. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/StreamService.h"
#include "tests/engine/EngineTestKit.h"

using namespace enginetest;

namespace {

// Writer w sends volume changes on channel w: even values from writer 0, odd
// from writer 1, so a packet made of two writers' bytes would show.
void WriteVolumes(CDRE& e, int writer, int count) {
    for (int i = 0; i < count; ++i) {
        DorvuMIDIPacket p{UInt8(0xB0 | writer), 7, UInt8((i * 2 + writer) & 127), UInt8(i), UInt32(i * 7919)};
        e.ProcessPacket(&p);
    }
}

}  // namespace

TEST(EngineThreads, TwoWritersWhileReadyLoseNothingAndKeepTheirOrder) {
    auto e = MakeEngine();
    e->ready = 1;
    for (int round = 0; round < 20; ++round) {
        std::thread a(WriteVolumes, std::ref(*e), 0, 500), b(WriteVolumes, std::ref(*e), 1, 500);
        a.join();
        b.join();
        ASSERT_EQ(e->midiOverflowError, 0);
        Render(*e);
        // Each writer's last message is the last one applied on its channel.
        EXPECT_EQ(e->channelVolume[0], (499 * 2) & 127);
        EXPECT_EQ(e->channelVolume[1], (499 * 2 + 1) & 127);
        for (int c = 2; c < 16; ++c) ASSERT_EQ(e->channelVolumeSet[c], 0);
        ASSERT_EQ(e->midiRing[e->ringRead].status, 0);
    }
}

TEST(EngineThreads, TwoWritersAndARenderingReaderNeverTearAPacket) {
    auto e = MakeEngine();
    LoadSingle(*e, Sine(0.01, 5000, 0.5));
    e->ready = 0;  // unread slots may be overwritten: messages get lost, never mixed
    std::atomic<bool> writing{true};
    std::atomic<int> badBlocks{0};
    std::thread render([&] {
        while (writing.load()) {
            Render(*e);
            const UInt8 v0 = e->channelVolume[0], v1 = e->channelVolume[1];
            if (v0 % 2 == 1 && v0 != 127) badBlocks.fetch_add(1);  // 127: not yet changed
            if (v1 % 2 == 0) badBlocks.fetch_add(1);
            for (int c = 2; c < 16; ++c)
                if (e->channelVolumeSet[c]) badBlocks.fetch_add(1);
        }
    });
    std::thread a(WriteVolumes, std::ref(*e), 0, 20000), b(WriteVolumes, std::ref(*e), 1, 20000);
    a.join();
    b.join();
    writing = false;
    render.join();
    EXPECT_EQ(badBlocks.load(), 0);
}

TEST(EngineThreads, LoadsUnloadsAndResetsWhileARenderThreadRuns) {
    auto e = MakeEngine();
    std::atomic<bool> running{true};
    std::atomic<long> blocks{0};
    std::thread render([&] {
        Block b;
        while (running.load()) {
            e->CalcAudioBuffer(b.out, 32);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 30; ++round) {
        e->Unload();
        {
            StRenderGate gate(e.get());
            for (int s = 0; s < 3; ++s) {
                SetSlotDefaults(*e, s);
                e->slotPatch[s] = UInt8(s + 1);
                e->slotFilter[s].on = round & 1;
                e->slotLFO[s].on = 1;
                LoadZone(*e, s, 0, Sine(0.01 * (s + 1), 3000 + 100 * round, 0.5, 2, 1 + (s & 1)));
            }
            MapSlot(*e, 0, 0);
            e->slotCount = 3;
            e->bankMode = round % 3 == 0;
        }
        e->ready = 1;
        for (int k = 40; k < 90; ++k) Send(*e, 0x90, UInt8(k), 100);
        Send(*e, 0xC0, UInt8(round % 3), 0);
        e->voiceLimit = UInt32(8 + round);
        e->headroom = SInt8(round % 5);
        const long seen = blocks.load();
        while (blocks.load() < seen + 3) std::this_thread::yield();
        if (round % 4 == 1) e->InitSound();
        if (round % 4 == 2) e->InitMidi();
        if (round % 4 == 3) e->SetSampleRate(round & 1 ? 48000.0f : 44100.0f);
        e->InitNoteMap();
    }
    running = false;
    render.join();
    e->Unload();
    EXPECT_GT(blocks.load(), 30);
}

TEST(EngineThreads, StreamsFilledAndReleasedWhileARenderThreadRuns) {
    char dir[] = "/tmp/engine-thread-streams-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/long.raw";
    SampleSpec spec = Sine(0.002, 140000, 0.5);
    const FSSpec file = WriteSampleFile(path, spec);
    auto e = MakeEngine();
    std::atomic<bool> running{true};
    std::thread render([&] {
        Block b;
        while (running.load()) e->CalcAudioBuffer(b.out, 32);
    });
    for (int round = 0; round < 6; ++round) {
        e->Unload();
        {
            StRenderGate gate(e.get());
            SetSlotDefaults(*e, 0);
            LoadStreamedZone(*e, 0, 0, spec, file);
            MapSlot(*e, 0, 0);
            e->slotTrack[0] = 0;
            e->slotCount = 1;
        }
        e->ready = 1;
        for (int k = 0; k < 4; ++k) Send(*e, 0x90, UInt8(60 + k), 100);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (i % 30 == 29) Send(*e, 0xB0, 120, 0);
            if (i % 30 == 0) Send(*e, 0x90, 61, 100);
        }
    }
    running = false;
    render.join();
    e->Unload();
    EXPECT_EQ(e->streams->FileOf(file), 0);  // closed by the unload
    std::remove(path.c_str());
    rmdir(dir);
}
