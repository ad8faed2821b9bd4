// Saves cut off at every system call that changes files: killed there (a
// crash), or with that one call failing. The new instrument is saved over the
// old one by Save, or from another document by Save As onto the old one's
// file with Replace. Each time the next open gives the whole old instrument
// or the whole new one, never forks of different saves, and no other file of
// the user's goes; a failed save that says so leaves the old one, a save that
// says it worked leaves the new one; and what the crashed saves left beside
// the file is gone after the next save.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/model/files/SyscallCuts.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/StagedSave.h"

using namespace modeltest;
using syscallcuts::Cut;

namespace {

// What a reader sees of an instrument: per row its file, keys and level.
struct RowPrint {
    std::string file;
    int lo, hi, level;
    bool operator==(const RowPrint&) const = default;
};
using Print = std::vector<RowPrint>;

// Rows of one version of the instrument: each row names sample and has its
// own keys and level, so that rows of two versions never look alike.
Print Version(const std::string& sample, int rows, int levelBase) {
    Print print;
    for (int r = 0; r < rows; ++r) print.push_back({sample, r % 128, r % 128, levelBase + r});
    return print;
}

void Fill(DRInst& inst, const Print& print, const TempFolder& folder) {
    inst.SetNumRows(static_cast<int>(print.size()));
    for (std::size_t r = 0; r < print.size(); ++r) {
        const RowPrint& row = print[r];
        SetPlayableRow(inst, static_cast<int>(r), folder / row.file, kResNumWAVE, row.lo, row.hi, 60, 64, row.level);
    }
}

// The instrument as the next open reads it; empty when it does not open.
std::optional<Print> Read(const FSSpec& spec) {
    DRInst inst(nullptr);
    FSSpec file = spec;
    if (!inst.OpenFile(file, fsRdWrPerm)) return std::nullopt;
    Print print;
    for (int r = 0; r < inst.GetNumRows(); ++r) {
        const FSSpec sample = inst.GetSndFile(r);
        print.push_back({TextOf(sample.name), inst.GetLoNote(r), inst.GetHiNote(r), inst.GetLevel(r)});
    }
    return print;
}

std::set<std::string> FolderNames(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Scratch folders in memory where there is one: the cuts are a process's
// crashes, not the machine's, so the disk's flushes would only cost time here.
std::string MemoryRoot() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
}

// How the new instrument reaches the old one's file.
enum class SaveBy { Save, SaveAsReplacing };

struct TornCase {
    const char* name;
    int oldRows, newRows;
    SaveBy by;
};

void PrintTo(const TornCase& c, std::ostream* out) { *out << c.name; }

class TornSaveTest : public ::testing::TestWithParam<TornCase> {
protected:
    void SetUp() override {
        DRDoc::fLastFile = FSSpec{};
        SampleSpec sample;
        sample.frames = 64;
        ASSERT_TRUE(WriteSample(folder / "old.wav", sample));
        ASSERT_TRUE(WriteSample(folder / "new.wav", sample));
        oldPrint = Version("old.wav", GetParam().oldRows, 1);
        newPrint = Version("new.wav", GetParam().newRows, 60);
    }

    // Writes the old instrument afresh (its file and sidecar only; leftovers stay).
    void WriteOld() {
        std::filesystem::remove(folder / "inst");
        std::filesystem::remove(folder / "._inst");
        ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, oldPrint, folder); }));
    }

    // In the child: makes the new instrument and saves it over the old one
    // (only the save is cut); 0 when the save said it worked. Save opens the
    // old instrument and changes it; Save As Replace starts from a new one.
    int SaveNew(const syscallcuts::Arm& arm) {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(folder / "inst");
        if (GetParam().by == SaveBy::Save) {
            if (!inst.OpenFile(spec, fsRdWrPerm)) return 2;
            Fill(inst, newPrint, folder);
            arm();
            inst.DoSave();
            return inst.IsModified() ? 1 : 0;
        }
        Fill(inst, newPrint, folder);
        host.ScriptSaveAs(spec, true);
        arm();
        FSSpec chosen;
        try {
            return inst.AskSaveAs(chosen, false) && !inst.IsModified() ? 0 : 1;
        } catch (const LException&) {
            return 1;  // said why, and kept its old file
        }
    }

    TempFolder folder{MemoryRoot()};
    PP::HeadlessHost host;
    Print oldPrint, newPrint;
};

TEST_P(TornSaveTest, EveryCutLeavesTheOldOrTheNewInstrumentWhole) {
    for (Cut how : {Cut::Crash, Cut::Fail}) {
        bool ranToTheEnd = false;
        for (long n = 1; !ranToTheEnd; ++n) {
            SCOPED_TRACE((how == Cut::Crash ? "crash before call " : "failure of call ") + std::to_string(n));
            WriteOld();
            const syscallcuts::CutOutcome outcome = syscallcuts::RunCutAt(n, how, [this](const syscallcuts::Arm& arm) { return SaveNew(arm); });
            ASSERT_TRUE(outcome.traced) << "the test cannot trace its child";
            ASSERT_FALSE(outcome.timedOut);
            ranToTheEnd = !outcome.cut;
            if (outcome.exited) {
                ASSERT_LE(outcome.exitCode, 1) << "the old instrument did not open";
            }

            host.ClearRecords();
            const std::optional<Print> read = Read(SpecFor(folder / "inst"));
            ASSERT_TRUE(read.has_value()) << (host.Alerts().empty() ? "" : host.Alerts().front().message);
            EXPECT_TRUE(*read == oldPrint || *read == newPrint) << "forks of different saves";
            const std::set<std::string> names = FolderNames(folder);
            for (const char* kept : {"inst", "._inst", "old.wav", "new.wav"}) EXPECT_TRUE(names.contains(kept)) << kept << " is gone";
            if (outcome.exited) {
                EXPECT_EQ(*read, outcome.exitCode == 0 ? newPrint : oldPrint) << "the save said the opposite";
            }
            if (ranToTheEnd) {
                EXPECT_EQ(outcome.exitCode, 0) << "an uncut save failed";
            }
        }
    }
    // The next save clears away what the crashed ones left.
    WriteOld();
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"inst", "._inst", "old.wav", "new.wav"}));
}

INSTANTIATE_TEST_SUITE_P(SavesAndReplaces, TornSaveTest,
                         ::testing::Values(TornCase{"Shrinking", 12, 1, SaveBy::Save},
                                           TornCase{"Growing", 1, 12, SaveBy::Save},
                                           TornCase{"ReplacingBySaveAs", 3, 12, SaveBy::SaveAsReplacing}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
