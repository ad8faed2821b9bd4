// Documents on locked volumes or in files refused for writing open read-only;
// a save that cannot be written leaves the old file whole and the document
// modified.
#include <gtest/gtest.h>

#include <fstream>

#include "ModelTestSupport.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "tests/model/WriteRefusal.h"

using namespace modeltest;

namespace {

// Each test starts with a folder holding s.wav and a one-row instrument i.drin saved at level 100;
// host collects the alerts the model raises.
class ReadOnlyTest : public ::testing::Test {
protected:
    // A saved one-row instrument.
    void SetUp() override {
        ASSERT_TRUE(WriteSample(folder / "s.wav", SampleSpec{}));
        ASSERT_TRUE(SaveInstrumentFile(folder / "i.drin", 1, [&](DRInst& inst) {
            inst.SetSndFile(0, SpecFor(folder / "s.wav"));
            inst.SetLevel(0, 100);
        }));
    }
    TempFolder folder;
    PP::HeadlessHost host;
};

TEST_F(ReadOnlyTest, FileRefusedForWritingOpensReadOnly) {
    // The refusal is undone when it goes out of scope; where this process cannot be refused (root
    // with mode bits only), the test is skipped rather than failed.
    WriteRefusal refusal(folder / "i.drin");
    if (!refusal.Works()) GTEST_SKIP() << "cannot refuse writing here";
    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "i.drin");
    // Asking for read-write still opens the document, which then reports itself read-only instead
    // of failing.
    ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
    EXPECT_TRUE(inst.IsReadOnly());
    EXPECT_FALSE(inst.IsSpecified());
    // Level 100 from SetUp shows the rows were still read.
    EXPECT_EQ(inst.GetLevel(0), 100);
}

TEST_F(ReadOnlyTest, LockedVolumeOpensReadOnly) {
    // Here the folder is refused writes, so the file itself keeps its own mode.
    WriteRefusal refusal(folder.Path());
    if (!refusal.Works()) GTEST_SKIP() << "cannot lock the folder here";
    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "i.drin");
    ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
    EXPECT_TRUE(inst.IsReadOnly());
    EXPECT_FALSE(inst.IsSpecified());
}

TEST_F(ReadOnlyTest, FailedSaveLeavesTheOldFileWholeAndSaysSo) {
    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "i.drin");
    ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
    const auto dataBefore = ReadFileBytes(folder / "i.drin");
    // Both forks are kept, since a save writes the data file and its "._" sidecar.
    const auto forkBefore = ReadFileBytes(folder / "._i.drin");
    inst.SetNumRows(5);
    inst.SetLevel(0, 12);
    {
        // The refusal ends with this block, so the second save below finds the folder writable
        // again.
        WriteRefusal refusal(folder.Path());
        if (!refusal.Works()) GTEST_SKIP() << "cannot lock the folder here";
        // Cleared so the check below sees only this save's alerts.
        host.ClearRecords();
        inst.DoSave();
    }
    EXPECT_TRUE(SawAlert(host, "could not be saved"));
    EXPECT_EQ(ReadFileBytes(folder / "i.drin"), dataBefore);
    EXPECT_EQ(ReadFileBytes(folder / "._i.drin"), forkBefore);
#if DORVU_APP
    EXPECT_TRUE(inst.IsModified());
#endif
    {
        // Read fresh from disk, the instrument still has SetUp's one row at level 100, not the
        // unsaved 5 rows and level 12.
        DRInst back(SpecFor(folder / "i.drin"), nullptr);
        EXPECT_EQ(back.GetNumRows(), 1);
        EXPECT_EQ(back.GetLevel(0), 100);
    }
    // Once the folder takes writes again, the same document saves.
    host.ClearRecords();
    inst.DoSave();
    // Any alert from this save fails the test and shows its text.
    for (auto& a : host.Alerts()) ADD_FAILURE() << a.message;
    DRInst saved(SpecFor(folder / "i.drin"), nullptr);
    EXPECT_EQ(saved.GetNumRows(), 5);
}

}  // namespace
