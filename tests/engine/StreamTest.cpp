// Disk streaming: a streamed sample renders the same bits as the sample held
// in memory; records, reads, the end of the data, failed takes and cleaning.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/StreamPool.h"
#include "tests/engine/EngineTestKit.h"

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

    FSSpec WriteFile(const SampleSpec& spec, bool bigEndian, size_t trailerBytes = 0) {
        return WriteSampleFile(mDir + "/sample" + std::to_string(mFiles++) + ".raw", spec, bigEndian, kHeaderBytes,
                               trailerBytes);
    }

    // Slot 0 zone 0 in stream mode, mapped on channel 0, ready.
    void LoadStreamed(CDRE& e, const SampleSpec& spec, const FSSpec& file, bool swap) {
        StRenderGate gate(&e);
        SetSlotDefaults(e, 0);
        LoadStreamedZone(e, 0, 0, spec, file, kHeaderBytes, swap);
        MapSlot(e, 0, 0);
        e.slotCount = 1;
        e.ready = 1;
    }

    std::string mDir;
    int mFiles = 0;
};

// Lets the I/O worker finish what the last block asked for.
void WaitForStreams(CDRE& e) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int v = 0; v < kVoices; ++v)
        while (e.voiceStream[v] && e.voiceStream[v]->busy && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
}

struct StreamCase {
    int bytes, channels;
    bool bigEndian;
    UInt32 frames;
};

class StreamedEqualsResident : public StreamFiles, public ::testing::WithParamInterface<StreamCase> {};

}  // namespace

TEST_P(StreamedEqualsResident, BitForBit) {
    const StreamCase c = GetParam();
    SampleSpec spec;
    spec.bytes = c.bytes;
    spec.channels = c.channels;
    std::mt19937 rng(c.frames);
    const SInt64 full = (SInt64(1) << (8 * c.bytes - 1)) - 1;
    for (UInt32 i = 0; i < c.frames * UInt32(c.channels); ++i)
        spec.values.push_back(SInt32(std::uniform_int_distribution<SInt64>(-full, full)(rng)));
    const FSSpec file = WriteFile(spec, c.bigEndian);

    auto resident = MakeEngine(), streamed = MakeEngine();
    LoadSingle(*resident, spec);
    LoadStreamed(*streamed, spec, file, c.bigEndian);
    Send(*resident, 0x90, 60, 127);
    Send(*streamed, 0x90, 60, 127);
    const int blocks = int(c.frames / 32) + 3;
    StreamRecord* record = nullptr;
    for (int b = 0; b < blocks; ++b) {
        Block want = Render(*resident), got = Render(*streamed);
        ASSERT_EQ(std::memcmp(want.out, got.out, sizeof want.out), 0) << "block " << b;
        WaitForStreams(*streamed);
        if (streamed->voiceStream[0]) record = streamed->voiceStream[0];
        streamed->CleanStreams();
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(streamed->voiceChannel[0], kFreeVoice);
    EXPECT_EQ(streamed->ready, 1);
    // The record is closed and freed by the cleaning passes (each close
    // finishes on the I/O worker before a later pass frees the record).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (record && record->inUse) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the stream record was never freed";
        streamed->CleanStreams();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(streamed->closeList.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Samples, StreamedEqualsResident,
                         ::testing::Values(StreamCase{2, 2, false, 200000}, StreamCase{3, 1, true, 150001},
                                           StreamCase{4, 1, false, 70000}),
                         [](const auto& info) {
                             const StreamCase& c = info.param;
                             return std::string(c.channels == 1 ? "Mono" : "Stereo") + std::to_string(8 * c.bytes) +
                                    "Bit" + (c.bigEndian ? "BigEndian" : "LittleEndian") + std::to_string(c.frames) +
                                    "Frames";
                         });

TEST_F(StreamFiles, TheLastReadStopsAtTheEndOfTheData) {
    SampleSpec spec = Sine(0.001, 100000, 0.5);
    const FSSpec file = WriteFile(spec, false, 100000);
    auto e = MakeEngine();
    LoadStreamed(*e, spec, file, false);
    Send(*e, 0x90, 60, 127);
    Render(*e);
    StreamRecord* record = nullptr;
    for (int b = 0; b < 3200 && e->voiceChannel[0] != kFreeVoice; ++b) {
        Render(*e);
        WaitForStreams(*e);
        if (e->voiceStream[0]) record = e->voiceStream[0];
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bytesRead, (100000u - 65536u) * 2u + 4u);
    EXPECT_EQ(record->dataBytes + 4, record->bytesRead.load());
    EXPECT_EQ(record->finished, 1);
    EXPECT_EQ(e->ready, 1);
}

TEST_F(StreamFiles, ShortNotesAndShortZonesNeverOpenTheFile) {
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

TEST_F(StreamFiles, TwoVoicesOfOneZoneReadIntoTwoBuffers) {
    SampleSpec spec = Sine(0.001, 100000, 0.5);
    auto e = MakeEngine();
    LoadStreamed(*e, spec, WriteFile(spec, false), false);
    Send(*e, 0x90, 60, 127);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 600; ++b) Render(*e);
    ASSERT_NE(e->voiceStream[0], nullptr);
    ASSERT_NE(e->voiceStream[1], nullptr);
    EXPECT_NE(e->voiceStream[0]->buffer, e->voiceStream[1]->buffer);
    e->Unload();  // waits for pending calls, closes both files, frees both records
    EXPECT_EQ(e->closeList.count, 0u);
}

TEST_F(StreamFiles, ABufferThatCannotBeHadRaisesTheErrorAndPlaysSilenceAfterTheResidentPart) {
    SampleSpec spec = Sine(0.001, 70000, 0.5);
    auto e = MakeEngine();
    LoadStreamed(*e, spec, WriteFile(spec, false), false);
    e->Zone(0, 0).totalFrames = 400000000;  // far beyond what a read buffer may hold
    Send(*e, 0x90, 60, 127);
    std::vector<SInt32> out = RenderSide(*e, 2200, 0, 0);
    EXPECT_EQ(e->ready, 0);
    EXPECT_EQ(e->streamBufferError, 1);
    SInt64 resident = 0;
    for (size_t i = 59000; i < 65000; ++i) resident = std::max<SInt64>(resident, std::llabs(out[i]));
    EXPECT_GT(resident, 0);
    for (size_t i = 65600; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    e->Unload();
    EXPECT_EQ(e->streamBufferError, 0);
}

TEST_F(StreamFiles, CleanStreamsClosesThenFrees) {
    SampleSpec spec = Sine(0.001, 100000, 0.5);
    auto e = MakeEngine();
    LoadStreamed(*e, spec, WriteFile(spec, false), false);
    Send(*e, 0x90, 60, 127);
    for (int b = 0; b < 600; ++b) Render(*e);
    WaitForStreams(*e);
    ASSERT_NE(e->voiceStream[0], nullptr);
    StreamRecord* record = e->voiceStream[0];
    ASSERT_EQ(record->open, 1);
    Send(*e, 0xB0, 120, 0);  // all sound off retires the record
    Render(*e);
    e->CleanStreams();  // first pass: the close
    EXPECT_EQ(e->closeList.count, 1u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (record->busy) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the close never completed";
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_EQ(record->open, 0);
    e->CleanStreams();  // second pass: freed
    EXPECT_EQ(e->closeList.count, 0u);
    EXPECT_EQ(record->inUse, 0);
}
