// Disk streaming: a streamed sample renders the same bits as the sample held
// in memory (plain, looped across and beyond the resident part, pitched);
// the end of the data, short notes and zones, one ring per voice, a remainder
// past half a gigabyte, the file open from the first note that streams it
// until the unload, and a note that streams on across another slot's load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/StreamService.h"
#include "tests/engine/EngineTestKit.h"
#include "tests/platform/carbon/IOWorkerHold.h"

using namespace enginetest;

namespace {

constexpr UInt32 kHeaderBytes = 44;

class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/engine-streams-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string NextPath() { return mDir + "/sample" + std::to_string(mFiles++) + ".raw"; }
    FSSpec WriteFile(const SampleSpec& spec, bool bigEndian, size_t trailerBytes = 0) {
        return WriteSampleFile(NextPath(), spec, bigEndian, kHeaderBytes, trailerBytes);
    }

    void LoadStreamed(CDRE& e, const SampleSpec& spec, const FSSpec& file, bool swap) {
        LoadStreamedSingle(e, spec, file, kHeaderBytes, swap);
    }

    std::string mDir;
    int mFiles = 0;
};

// Lets the I/O worker give the streams what the next block may read.
void WaitForStreams(CDRE& e) { ASSERT_TRUE(e.WaitForStreams(std::chrono::seconds(10))); }

// Descriptors of this process open on `path`.
int OpenDescriptors(const std::string& path) {
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error) == path) ++count;
    }
    return count;
}

struct StreamCase {
    int bytes, channels;
    bool bigEndian;
    UInt32 frames;
    UInt32 loopStart, loopEnd;  // both 0: no loop
    UInt8 key;                  // the root is 60
    int blocks;                 // 0: until the note ends
};

class StreamedEqualsResident : public StreamFiles, public ::testing::WithParamInterface<StreamCase> {};

}  // namespace

TEST_P(StreamedEqualsResident, BitForBit) {
    const StreamCase c = GetParam();
    SampleSpec spec;
    spec.bytes = c.bytes;
    spec.channels = c.channels;
    spec.loopStart = c.loopStart;
    spec.loopEnd = c.loopEnd;
    std::mt19937 rng(c.frames);
    const SInt64 full = (SInt64(1) << (8 * c.bytes - 1)) - 1;
    for (UInt32 i = 0; i < c.frames * UInt32(c.channels); ++i)
        spec.values.push_back(SInt32(std::uniform_int_distribution<SInt64>(-full, full)(rng)));
    const FSSpec file = WriteFile(spec, c.bigEndian);

    auto resident = MakeEngine(), streamed = MakeEngine();
    LoadSingle(*resident, spec);
    LoadStreamed(*streamed, spec, file, c.bigEndian);
    Send(*resident, 0x90, c.key, 127);
    Send(*streamed, 0x90, c.key, 127);
    const int blocks = c.blocks ? c.blocks : int(c.frames / 32) + 3;
    UInt64 mostReady = 0;
    for (int b = 0; b < blocks; ++b) {
        Block want = Render(*resident), got = Render(*streamed);
        ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0) << "block " << b;
        WaitForStreams(*streamed);
        if (const TStreamRing* ring = streamed->voiceStream[0]) mostReady = std::max(mostReady, ring->Ready());
    }
    EXPECT_GT(mostReady, 0u);  // frames really came through the ring
    if (c.blocks == 0) {
        EXPECT_EQ(streamed->voiceChannel[0], kFreeVoice);
        EXPECT_EQ(streamed->voiceStream[0], nullptr);  // the ended voice let its ring go
    }
    EXPECT_EQ(streamed->ready, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, StreamedEqualsResident,
    ::testing::Values(StreamCase{2, 2, false, 200000, 0, 0, 60, 0}, StreamCase{3, 1, true, 150001, 0, 0, 60, 0},
                      StreamCase{4, 1, false, 70000, 0, 0, 60, 0},
                      // a long loop past the resident part: each pass read again from the file
                      StreamCase{2, 1, false, 300000, 100000, 250000, 67, 9000},
                      // a loop across the resident part's end
                      StreamCase{3, 2, true, 200000, 30000, 90000, 60, 6000},
                      // a loop shorter than half a ring, many passes
                      StreamCase{2, 2, false, 120000, 70000, 71000, 72, 4000}),
    [](const auto& info) {
        const StreamCase& c = info.param;
        const std::string loop =
            c.loopEnd ? "Loop" + std::to_string(c.loopStart) + "To" + std::to_string(c.loopEnd) : std::string();
        return std::string(c.channels == 1 ? "Mono" : "Stereo") + std::to_string(8 * c.bytes) + "Bit" +
               (c.bigEndian ? "BigEndian" : "LittleEndian") + std::to_string(c.frames) + "Frames" + loop + "Key" +
               std::to_string(c.key);
    });

TEST_F(StreamFiles, TheLastReadStopsAtTheEndOfTheData) {
    SampleSpec spec = Sine(0.001, 100000, 0.5);
    const FSSpec file = WriteFile(spec, false, 100000);
    auto e = MakeEngine(), resident = MakeEngine();
    LoadStreamed(*e, spec, file, false);
    LoadSingle(*resident, spec);
    Send(*e, 0x90, 60, 127);
    Send(*resident, 0x90, 60, 127);
    UInt64 ready = 0;
    for (int b = 0; b < 3200 && (b == 0 || e->voiceChannel[0] != kFreeVoice); ++b) {
        Block want = Render(*resident), got = Render(*e);
        ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0) << "block " << b;  // no trailer byte plays
        WaitForStreams(*e);
        if (e->voiceStream[0]) ready = e->voiceStream[0]->Ready();
    }
    EXPECT_EQ(ready, 100000u - 65536u);
    EXPECT_EQ(e->voiceChannel[0], kFreeVoice);
    EXPECT_EQ(e->ready, 1);
}

TEST_F(StreamFiles, ShortNotesAndShortZonesNeverReadTheFile) {
    auto e = MakeEngine();
    SampleSpec exact = Sine(0.001, 65536, 0.5);
    LoadStreamed(*e, exact, WriteFile(exact, false), false);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 1000; ++b) Render(*e);
    EXPECT_EQ(e->voiceStream[0], nullptr);

    e->Unload();
    SampleSpec longer = Sine(0.001, 100000, 0.5);
    LoadStreamed(*e, longer, WriteFile(longer, false), false);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 400; ++b) Render(*e);  // 12800 frames; the release takes four blocks more
    EXPECT_EQ(e->voiceStream[0], nullptr);
    Send(*e, 0x80, 60, 0);
    for (int b = 0; b < 20; ++b) Render(*e);
    EXPECT_EQ(e->voiceStream[0], nullptr);
}

TEST_F(StreamFiles, TwoVoicesOfOneZoneReadIntoTwoRingsFromOneOpenFile) {
    SampleSpec spec = Sine(0.001, 100000, 0.5);
    const std::string path = mDir + "/shared.raw";
    auto e = MakeEngine();
    LoadStreamed(*e, spec, WriteSampleFile(path, spec, false, kHeaderBytes), false);
    Send(*e, 0x90, 60, 127);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 600; ++b) {
        Render(*e);
        WaitForStreams(*e);
    }
    ASSERT_NE(e->voiceStream[0], nullptr);
    ASSERT_NE(e->voiceStream[1], nullptr);
    EXPECT_NE(e->voiceStream[0]->Buffer(), e->voiceStream[1]->Buffer());
    EXPECT_GT(e->voiceStream[0]->Ready(), 0u);
    EXPECT_GT(e->voiceStream[1]->Ready(), 0u);
    EXPECT_EQ(OpenDescriptors(path), 1);
    e->Unload();
    EXPECT_EQ(OpenDescriptors(path), 0);
}

// The file is opened when a voice first needs frames from it (the load only
// checks that it opens), stays open however many notes start and end, and is
// closed by the unload; nothing else opens it.
TEST_F(StreamFiles, TheFileIsOpenFromItsFirstStreamedNoteUntilTheUnload) {
    SampleSpec spec = Sine(0.001, 90000, 0.5);
    const std::string path = mDir + "/kept.raw";
    const FSSpec file = WriteSampleFile(path, spec, false, kHeaderBytes);
    auto e = MakeEngine();
    EXPECT_EQ(OpenDescriptors(path), 0);
    LoadStreamed(*e, spec, file, false);
    EXPECT_EQ(OpenDescriptors(path), 0);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 400; ++b) {  // 12800 frames: short of where a voice starts to stream
        Render(*e);
        WaitForStreams(*e);
    }
    EXPECT_EQ(OpenDescriptors(path), 0);
    Send(*e, 0xB0, 120, 0);
    Render(*e);
    for (int note = 0; note < 6; ++note) {
        Send(*e, 0x90, UInt8(60 + note), 127);
        for (int b = 0; b < 700; ++b) {
            Render(*e);
            WaitForStreams(*e);
        }
        Send(*e, 0xB0, 120, 0);
        Render(*e);
        EXPECT_EQ(OpenDescriptors(path), 1) << "note " << note;
    }
    e->Unload();
    EXPECT_EQ(OpenDescriptors(path), 0);
}

// A note streaming while another slot is loaded plays on to its end, the
// same as in memory, although its file takes another place in the set of
// streamed files the load makes: whether the I/O worker took the note's tape
// before the load, or (held up meanwhile) only after it.
class StreamAcrossALoad : public StreamFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamAcrossALoad, ANoteStreamingWhileAnotherSlotLoadsPlaysOnWhole) {
    const bool workerHeld = GetParam();
    const SampleSpec spec = Sine(0.001, 150000, 0.5);
    const FSSpec file = WriteFile(spec, false);
    auto resident = MakeEngine(), streamed = MakeEngine();
    LoadSingle(*resident, spec);
    LoadStreamed(*streamed, spec, file, false);
    Send(*resident, 0x90, 60, 127);
    Send(*streamed, 0x90, 60, 127);
    auto renderAlike = [&](int blocks, bool serve) {
        for (int b = 0; b < blocks; ++b) {
            const Block want = Render(*resident), got = Render(*streamed);
            ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0) << "block " << b;
            if (serve) WaitForStreams(*streamed);
        }
    };
    auto hold = std::make_unique<StIOWorkerHold>();
    if (workerHeld) {
        ASSERT_TRUE(hold->Held());
        renderAlike(520, false);  // the tape starts at frame 16384, block 512
    } else {
        hold.reset();
        renderAlike(1000, true);
    }
    ASSERT_NE(streamed->voiceStream[0], nullptr);
    const UInt32 numberBefore = streamed->streams->FileOf(file);

    for (CDRE* e : {resident.get(), streamed.get()}) {
        StRenderGate gate(e);
        SetSlotDefaults(*e, 1);
        for (int z = 0; z < 12; ++z) {
            const SampleSpec other = Sine(0.003 + 0.0002 * z, 90000, 0.5);
            if (e == resident.get()) LoadZone(*e, 1, z, other, 100, 127);
            else LoadStreamedZone(*e, 1, z, other, WriteFile(other, false), kHeaderBytes, false, 100, 127);
        }
        MapSlot(*e, 1, 1);
        e->SetSlots(2, false);
    }
    ASSERT_NE(streamed->streams->FileOf(file), numberBefore);  // the case this is about
    hold.reset();
    WaitForStreams(*streamed);
    renderAlike(150000 / 32 + 8 - (workerHeld ? 520 : 1000), true);
    EXPECT_EQ(streamed->voiceChannel[0], kFreeVoice);
}

INSTANTIATE_TEST_SUITE_P(Worker, StreamAcrossALoad, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HeldWhenTheTapeStarts" : "Running"; });

// The part past the resident frames may be longer than any one buffer could
// be: here 640 MB of 32-bit stereo frames (a sparse file), of which only a
// stretch beyond the first 512 MB holds sound. A note stepping fast through it
// sounds there.
TEST_F(StreamFiles, ARemainderPastHalfAGigabyteStreams) {
    constexpr UInt64 kFrames = 80000000, kSoundFrom = 69000000, kSoundFrames = 2000000;
    SampleSpec head = Sine(0.001, kResidentStreamFrames, 0.0, 4, 2);  // silent resident part
    const std::string path = mDir + "/huge.raw";
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(kFrames * 8)), 0);
        const std::vector<SInt32> loud(std::size_t(kSoundFrames) * 2, 0x40000000);
        ASSERT_EQ(::pwrite(fd, loud.data(), loud.size() * 4, off_t(kSoundFrom * 8)), ssize_t(loud.size() * 4));
        ::close(fd);
    }
    FSSpec file{};
    ASSERT_EQ(FSSpecFromPath(path, &file), noErr);
    auto e = MakeEngine();
    {
        StRenderGate gate(e.get());
        SetSlotDefaults(*e, 0);
        LoadStreamedZone(*e, 0, 0, head, file);
        e->Zone(0, 0).totalFrames = UInt32(kFrames);
        e->Zone(0, 0).sample.sampleRate = 44100.0f * 16;  // with key 127, 766 frames per frame
        MapSlot(*e, 0, 0);
        e->slotCount = 1;
        e->ready = 1;
    }
    Send(*e, 0x90, 127, 127);
    bool heard = false;
    Render(*e);  // the note starts
    while (!heard && e->voiceChannel[0] != kFreeVoice && (e->voicePos64[0] >> 12) < kSoundFrom + kSoundFrames) {
        WaitForStreams(*e);
        const Block b = Render(*e);
        heard = b.out[0][0][31] != 0 && (e->voicePos64[0] >> 12) > kSoundFrom;
    }
    EXPECT_TRUE(heard);
    EXPECT_EQ(e->streamBufferError, 0);
    EXPECT_EQ(e->ready, 1);
}
