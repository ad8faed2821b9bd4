// The engine across threads: two ring writers at once, and loads, unloads,
// resets and streams of many files while a render thread runs. Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/StreamService.h"
#include "tests/engine/EngineTestKit.h"
#include "tests/platform/carbon/OpenFileLimit.h"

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

// Renders blocks of an engine on a thread of its own, as an audio output
// does, until it goes; counts them.
class RenderThread {
public:
    explicit RenderThread(CDRE& e)
        : mThread([this, &e] {
              Block b;
              while (mRunning.load()) {
                  e.CalcAudioBuffer(b.out, 32);
                  mBlocks.fetch_add(1);
              }
          }) {}
    ~RenderThread() { Stop(); }
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Stop() {
        mRunning = false;
        if (mThread.joinable()) mThread.join();
    }
    long Blocks() const { return mBlocks.load(); }
    // Waits until `count` more blocks were rendered; false after two minutes.
    bool RenderedMore(long count) const {
        const long until = Blocks() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Blocks() < until && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return Blocks() >= until;
    }

private:
    std::atomic<bool> mRunning{true};
    std::atomic<long> mBlocks{0};
    std::thread mThread;  // last, so that it starts once the counters exist
};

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
    RenderThread render(*e);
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
        ASSERT_TRUE(render.RenderedMore(3));
        if (round % 4 == 1) e->InitSound();
        if (round % 4 == 2) e->InitMidi();
        if (round % 4 == 3) e->SetSampleRate(round & 1 ? 48000.0f : 44100.0f);
        e->InitNoteMap();
    }
    render.Stop();
    e->Unload();
    EXPECT_GT(render.Blocks(), 30);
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
    EXPECT_EQ(e->streams->OpenRefNumOf(file), 0);  // closed by the unload
    std::remove(path.c_str());
    rmdir(dir);
}

// Streams of more files than the I/O worker keeps open, while a render
// thread runs: the set of files changes beneath playing tapes (another slot
// loaded beside the one that plays), files go away while notes may need
// them, and the control thread takes the failures as they come; at the end
// no file is left open.
TEST(EngineThreads, ManyStreamedFilesWhileTheSetChangesBeneathPlayingNotes) {
    constexpr int kKeyFiles = 80, kOtherFiles = 40, kRounds = 4, kSlotOneZones = 10;
    char dir[] = "/tmp/engine-thread-many-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    auto path = [&](int i) { return std::string(dir) + "/long" + std::to_string(i) + ".raw"; };
    const SampleSpec spec = Sine(0.002, 90000, 0.5);
    std::vector<FSSpec> files;
    for (int i = 0; i < kKeyFiles + kOtherFiles; ++i) files.push_back(WriteSampleFile(path(i), spec));
    auto e = MakeEngine();
    e->voiceLimit = 64;
    {
        StRenderGate gate(e.get());
        SetSlotDefaults(*e, 0);
        e->InstallZones(0, kKeyFiles);
        for (int i = 0; i < kKeyFiles; ++i) LoadStreamedZone(*e, 0, i, spec, files[i], 0, false, 20 + i, 20 + i);
        MapSlot(*e, 0, 0);
        e->SetSlots(2, false);
    }
    e->ready = 1;

    RenderThread render(*e);
    std::size_t failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 40; ++k) Send(*e, 0x90, UInt8(20 + (round * 13 + k * 7) % kKeyFiles), 100);
        ASSERT_TRUE(render.RenderedMore(1000));  // the voices stream from block 512 on
        {
            StRenderGate gate(e.get());
            SetSlotDefaults(*e, 1);
            e->InstallZones(1, kSlotOneZones);
            for (int z = 0; z < kSlotOneZones; ++z)
                LoadStreamedZone(*e, 1, z, spec, files[kKeyFiles + (round * kSlotOneZones + z) % kOtherFiles]);
            MapSlot(*e, 1, 1);
        }
        ASSERT_EQ(std::remove(path(round * 11 % kKeyFiles).c_str()), 0);
        for (int k = 0; k < 20; ++k) Send(*e, 0x90, UInt8(20 + (round * 11 + k) % kKeyFiles), 100);
        ASSERT_TRUE(render.RenderedMore(1000));
        if (e->StreamOpenFailuresWaiting()) failures += e->TakeStreamOpenFailures().size();
        Send(*e, 0xB0, 120, 0);
    }
    render.Stop();
    failures += e->TakeStreamOpenFailures().size();
    EXPECT_GT(failures, 0u);  // a note needed a file that had gone
    e->Unload();
    EXPECT_EQ(TStreamFiles::OpenInProcess(), 0);
    EXPECT_TRUE(OpenFilesIn(dir).empty());
    std::filesystem::remove_all(dir);
}
