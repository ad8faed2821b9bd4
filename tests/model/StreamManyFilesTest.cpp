// An instrument whose rows stream more sample files than the process may
// have open at once: loaded to stream with descriptors to spare for a few
// dozen files only, every note plays whole, frame for frame as the same
// instrument held in memory plays it, the process keeps descriptors for its
// other work, and nothing is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "tests/platform/carbon/OpenFileLimit.h"

using namespace modeltest;

namespace {

constexpr int kRate = 44100;
constexpr int kRows = 200;
constexpr int kFrames = 80000;      // 14464 frames past the part held in memory
constexpr int kNotesAtOnce = 50;
constexpr int kSpareDescriptors = 32;

// Row i plays its own file on key 24 + i % 100 at the file's own pitch;
// the first hundred rows take the soft velocities, the others the loud ones.
int KeyOf(int row) { return 24 + row % 100; }
int VelocityOf(int row) { return row < 100 ? 40 : 100; }

std::unique_ptr<CDRE> NewPlayingEngine() {
    std::unique_ptr<CDRE> engine = NewEngine(kRate);
    engine->voiceLimit = 64;
    engine->headroom = 4;  // 50 voices at full level stay below the output's limits
    return engine;
}

class StreamManyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(SaveInstrumentFile(folder / "many.drin", kRows, [&](DRInst& inst) {
            for (int row = 0; row < kRows; ++row) {
                SampleSpec sine;
                sine.frames = kFrames;
                sine.hertz = 100.0 + 7.0 * row;
                const std::string file = folder / ("long" + std::to_string(row) + ".wav");
                ASSERT_TRUE(WriteSample(file, sine));
                SetPlayableRow(inst, row, file, kResNumWAVE, KeyOf(row), KeyOf(row), KeyOf(row));
                inst.SetMinVel(row, SInt8(row < 100 ? 1 : 64));
                inst.SetMaxVel(row, SInt8(row < 100 ? 63 : 127));
            }
        }));
    }

    bool Load(CDRE& engine, bool stream) {
        DRInst inst(SpecFor(folder / "many.drin"), &engine);
        const bool loaded = inst.LoadInst(0, 1, true, 0, false, stream);
        engine.ready = 1;
        return loaded;
    }

    TempFolder folder;
    PP::HeadlessHost host;
};

int Sounding(const CDRE& engine) {
    int voices = 0;
    for (int v = 0; v < kVoices; ++v) voices += engine.voiceChannel[v] != kFreeVoice;
    return voices;
}


}  // namespace

TEST_F(StreamManyFiles, EveryNotePlaysWholeWhenTheFilesOutnumberTheDescriptors) {
    auto resident = NewPlayingEngine(), streamed = NewPlayingEngine();
    ASSERT_TRUE(Load(*resident, false));
    StOpenFileLimit limit(kSpareDescriptors);
    ASSERT_TRUE(Load(*streamed, true));
    ASSERT_EQ(streamed->Zone(0, 0).sample.frames, kResidentStreamFrames);  // the rest comes from the file

    SInt32 want[kOutputPairs][2][32], got[kOutputPairs][2][32];
    std::size_t mostOpen = 0;
    for (int first = 0; first < kRows; first += kNotesAtOnce) {
        for (int row = first; row < first + kNotesAtOnce; ++row) {
            SendMidi(*resident, 0x90, KeyOf(row), VelocityOf(row));
            SendMidi(*streamed, 0x90, KeyOf(row), VelocityOf(row));
        }
        double heardPastMemory = 0;
        int block = 0;
        for (; block < kFrames / 32 + 8; ++block) {
            resident->CalcAudioBuffer(want, 32);
            streamed->CalcAudioBuffer(got, 32);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "rows from " << first << ", block " << block;
            if (block * 32 > int(kResidentStreamFrames)) heardPastMemory += std::abs(double(got[0][0][0]));
            ASSERT_TRUE(streamed->WaitForStreams(std::chrono::seconds(20)));
            if (block % 200 == 100) {
                mostOpen = std::max(mostOpen, OpenFilesIn(folder.Path()).size());
                EXPECT_TRUE(CanOpenFiles(kSpareDescriptors / 2)) << "rows from " << first << ", block " << block;
            }
        }
        EXPECT_GT(heardPastMemory, 0.0) << "rows from " << first;
        EXPECT_EQ(Sounding(*streamed), 0) << "rows from " << first;
    }
    EXPECT_LE(mostOpen, std::size_t(kStreamFilesOpen));
    EXPECT_FALSE(streamed->StreamOpenFailuresWaiting());
    EXPECT_TRUE(host.Alerts().empty()) << host.Alerts().front().message;
}
