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
#include <tuple>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/model/files/InstrumentPrints.h"
#include "tests/model/files/SyscallCuts.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/StagedSave.h"

using namespace instprints;
using namespace modeltest;
using syscallcuts::Cut;

namespace {

std::set<std::string> FolderNames(const TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// How the new instrument reaches the old one's file.
enum class SaveBy { Save, SaveAsReplacing };

struct TornCase {
    const char* name;
    int oldRows, newRows;
    SaveBy by;
};

void PrintTo(const TornCase& c, std::ostream* out) { *out << c.name; }

class TornSaveTest : public ::testing::TestWithParam<std::tuple<TornCase, Cut>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteTheSamples(folder.Path()));
        oldPrint = Version("old.wav", Case().oldRows, 1);
        newPrint = Version("new.wav", Case().newRows, 60);
    }

    // Writes the old instrument afresh (its file and sidecar only; leftovers stay).
    void WriteOld() {
        std::filesystem::remove(folder / "inst");
        std::filesystem::remove(folder / "._inst");
        ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, oldPrint, folder.Path()); }));
    }

    // In the child: makes the new instrument and saves it over the old one
    // (only the save is cut); 0 when the save said it worked. Save opens the
    // old instrument and changes it; Save As Replace starts from a new one.
    int SaveNew(const syscallcuts::Arm& arm) {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(folder / "inst");
        if (Case().by == SaveBy::Save) {
            if (!inst.OpenFile(spec, fsRdWrPerm)) return 2;
            Fill(inst, newPrint, folder.Path());
            arm();
            inst.DoSave();
            return inst.IsModified() ? 1 : 0;
        }
        Fill(inst, newPrint, folder.Path());
        host.ScriptSaveAs(spec, true);
        arm();
        FSSpec chosen;
        try {
            return inst.AskSaveAs(chosen, false) && !inst.IsModified() ? 0 : 1;
        } catch (const LException&) {
            return 1;  // said why, and kept its old file
        }
    }

    static const TornCase& Case() { return std::get<0>(GetParam()); }

    TempFolder folder{MemoryRoot()};
    PP::HeadlessHost host;
    Print oldPrint, newPrint;
};

TEST_P(TornSaveTest, EveryCutLeavesTheOldOrTheNewInstrumentWhole) {
    const Cut how = std::get<1>(GetParam());
    bool ranToTheEnd = false;
    for (long n = 1; !ranToTheEnd; n += syscallcuts::kCutStride) {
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
        const std::optional<Print> read = Read(folder / "inst");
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
    // The next save clears away what the crashed ones left.
    WriteOld();
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"inst", "._inst", "old.wav", "new.wav"}));
}

// Each save with crashes and with failing calls as cases of their own, each
// well within the time a single case is given on a busy machine.
INSTANTIATE_TEST_SUITE_P(SavesAndReplaces, TornSaveTest,
                         ::testing::Combine(::testing::Values(TornCase{"Shrinking", 12, 1, SaveBy::Save},
                                                              TornCase{"Growing", 1, 12, SaveBy::Save},
                                                              TornCase{"ReplacingBySaveAs", 3, 12, SaveBy::SaveAsReplacing}),
                                            ::testing::Values(Cut::Crash, Cut::Fail)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Cut::Crash ? "Crashes" : "FailingCalls");
                         });

}  // namespace
