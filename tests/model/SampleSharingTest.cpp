// Samples shared through the process-wide store as instruments load: two
// engines that load one instrument hold one copy; unloading one leaves the
// other playing; the last unload gives the data back; a sample file changed
// on disk is read again; an instrument of the largest size loads and its last
// row plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "EngineTestSupport.h"
#include "ModelTestSupport.h"
#include "engine/CDRE.h"
#include "engine/SampleStore.h"
#include "model/DRInst.h"

using namespace modeltest;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 8192;
constexpr std::size_t kAttack = 2048;

class SampleSharingTest : public ::testing::Test {
protected:
    void SetUp() override { DRDoc::fLastFile = FSSpec{}; }

    // An instrument of one row over every key that plays path at root 60.
    std::unique_ptr<DRInst> OneRow(CDRE* engine, const std::string& path) {
        auto inst = std::make_unique<DRInst>(engine);
        inst->SetNumRows(1);
        SetPlayableRow(*inst, 0, path, kResNumWAVE, 1, 127, 60);
        return inst;
    }

    // The period of key 60 as engine plays it, 0 when it is silent.
    static double PeriodOfKey60(CDRE& engine) {
        SendMidi(engine, 0x90, 60, 127);
        const Rendered r = RenderFrames(engine, kFrames);
        SendMidi(engine, 0xB0, 120, 0);
        RenderFrames(engine, 64);
        return Rms(r.left[0], kAttack, kFrames) > 0 ? Period(r.left[0], kAttack, kFrames) : 0.0;
    }

    TempFolder folder;
    PP::HeadlessHost host;
};

TEST_F(SampleSharingTest, TwoEnginesShareOneCopyUntilTheLastUnload) {
    SampleSpec sine;
    sine.hertz = 441.0;  // 100 frames at key 60
    ASSERT_TRUE(WriteSample(folder / "s.wav", sine));
    TSampleStore& store = TSampleStore::Shared();
    const std::size_t heldBefore = store.Count();
    const UInt64 loadsBefore = store.Loads();

    auto first = NewMeasuringEngine(kRate), second = NewMeasuringEngine(kRate);
    ASSERT_TRUE(OneRow(first.get(), folder / "s.wav")->LoadInst(0, 1, true, 0, false, false));
    ASSERT_TRUE(OneRow(second.get(), folder / "s.wav")->LoadInst(0, 1, true, 0, false, false));
    EXPECT_EQ(store.Loads() - loadsBefore, 1u);
    EXPECT_EQ(store.Count() - heldBefore, 1u);
    EXPECT_EQ(first->Zone(0, 0).sample.data, second->Zone(0, 0).sample.data);
    first->ready = second->ready = 1;

    first->Unload();
    EXPECT_EQ(first->Zone(0, 0).sample.data, nullptr);
    EXPECT_EQ(store.Count() - heldBefore, 1u);
    EXPECT_NEAR(PeriodOfKey60(*second), 100.0, 0.5);  // its copy is still there
    EXPECT_EQ(PeriodOfKey60(*first), 0.0);

    // The read that filled the sample let go of it before the load ended:
    // the last unload gives it back at once.
    second->Unload();
    EXPECT_EQ(store.Count(), heldBefore);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(SampleSharingTest, ASampleFileReplacedOnDiskIsReadAgain) {
    SampleSpec sine;
    sine.hertz = 441.0;
    ASSERT_TRUE(WriteSample(folder / "s.wav", sine));
    auto engine = NewMeasuringEngine(kRate);
    auto inst = OneRow(engine.get(), folder / "s.wav");
    ASSERT_TRUE(inst->LoadInst(0, 1, true, 0, false, false));
    engine->ready = 1;
    EXPECT_NEAR(PeriodOfKey60(*engine), 100.0, 0.5);

    // Another program saves the file (same length, new sound) while the old
    // one is still loaded: written beside, renamed over it.
    sine.hertz = 882.0;
    ASSERT_TRUE(WriteSample(folder / "new.wav", sine));
    ASSERT_EQ(std::rename((folder / "new.wav").c_str(), (folder / "s.wav").c_str()), 0);
    auto other = NewMeasuringEngine(kRate);
    ASSERT_TRUE(OneRow(other.get(), folder / "s.wav")->LoadInst(0, 1, true, 0, false, false));
    other->ready = 1;
    EXPECT_NEAR(PeriodOfKey60(*other), 50.0, 0.5);
    EXPECT_NEAR(PeriodOfKey60(*engine), 100.0, 0.5);  // what was loaded plays on as it was

    engine->Unload();
    ASSERT_TRUE(inst->LoadInst(0, 1, true, 0, false, false));
    engine->ready = 1;
    EXPECT_NEAR(PeriodOfKey60(*engine), 50.0, 0.5);
}

TEST_F(SampleSharingTest, AnInstrumentOfTheMostRowsLoadsAndItsLastRowPlays) {
    SampleSpec low, high;
    low.hertz = 441.0;
    high.hertz = 882.0;
    ASSERT_TRUE(WriteSample(folder / "low.wav", low));
    ASSERT_TRUE(WriteSample(folder / "high.wav", high));
    auto engine = NewMeasuringEngine(kRate);
    DRInst inst(engine.get());
    inst.SetNumRows(DRInst::kMaxRows);
    // Every row but the last on key 1 (layers beyond four are dropped), the
    // last alone on key 60.
    for (int r = 0; r + 1 < DRInst::kMaxRows; ++r) SetPlayableRow(inst, r, folder / "low.wav", kResNumWAVE, 1, 1, 60);
    SetPlayableRow(inst, DRInst::kMaxRows - 1, folder / "high.wav", kResNumWAVE, 60, 60, 60);
    const UInt64 loadsBefore = TSampleStore::Shared().Loads();
    ASSERT_TRUE(inst.LoadInst(0, 1, true, 0, false, false));
    EXPECT_EQ(TSampleStore::Shared().Loads() - loadsBefore, 2u);
    EXPECT_EQ(engine->zoneCount[0], DRInst::kMaxRows);
    EXPECT_EQ(engine->noteLayers[0][1][100], 4);
    engine->ready = 1;
    EXPECT_NEAR(PeriodOfKey60(*engine), 50.0, 0.5);
    SendMidi(*engine, 0x90, 60, 127);
    RenderFrames(*engine, 32);
    EXPECT_EQ(engine->voiceZone[0], DRInst::kMaxRows - 1);
}

}  // namespace
