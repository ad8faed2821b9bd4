// Saves that meet a failing or full disk at a chosen step, by Save or by Save
// As onto an existing instrument with Replace: what the alert says is what is
// on disk. A save that says the copy on disk is unchanged leaves the old
// instrument's file and sidecar byte for byte; one that says it is finished
// at the next open gives the new instrument at the next open; one that says
// nothing gives the new instrument whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/model/files/InstrumentPrints.h"
#include "tests/model/files/SyscallCuts.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/Resources.h"

using namespace instprints;
using namespace modeltest;
using syscallcuts::Call;
using syscallcuts::Verdict;

namespace {

bool IsSyncCall(long number) { return number == SYS_fsync || number == SYS_fdatasync; }
bool IsWriteCall(long number) { return number == SYS_write || number == SYS_pwrite64; }

// What the saving child reports as its exit code.
enum Outcome : int {
    kSavedSilently = 0,
    kSaidUnchanged = 1,
    kDidNotOpen = 2,
    kSaidFinishedAtNextOpen = 3,
    kSaidSomethingElse = 4,
};

enum class SaveBy { Save, SaveAsReplacing };

struct FailureCase {
    const char* what;
    SaveBy by;
    bool inResourceWriteBatch;  // as imports save their instruments
    // Picks the calls that fail; folder is the instrument's folder, and the
    // judge keeps what it needs between calls in its own captures.
    std::function<std::function<Verdict(const Call&)>(const std::string& folder)> disk;
    Outcome said;  // what the save must say
};

// The bytes of the new instrument's resources: its sidecar names new.wav in
// the rows' aliases, which the old one never does.
bool HoldsNewResources(const Call& call) {
    return IsWriteCall(call.number) && call.data.starts_with(std::string("\x00\x05\x16\x07", 4)) &&
           call.data.find("new.wav") != std::string::npos;
}

// True for a call on a file in folder (or in a folder inside it): the disk
// that fails is the instrument's, not the terminal's.
bool OnDisk(const Call& call, const std::string& folder) { return call.path.starts_with(folder + "/"); }

bool InWorkFolderBeside(const std::string& path, const std::string& folder) {
    const std::filesystem::path p(path);
    return p.parent_path().parent_path() == std::filesystem::path(folder);
}

const FailureCase kCases[] = {
    {"the first flush of the new data fork fails, its pages lost", SaveBy::Save, false,
     [](const std::string& folder) {
         return [folder, failed = false](const Call& call) mutable {
             if (failed || !IsSyncCall(call.number) || std::filesystem::path(call.path).filename() != "inst" ||
                 !InWorkFolderBeside(call.path, folder))
                 return Verdict{};
             failed = true;
             return Verdict{Verdict::Fail, EIO};
         };
     },
     kSaidUnchanged},
    {"the new resources do not fit on the disk (saved in a write batch)", SaveBy::Save, true,
     [](const std::string&) {
         return [](const Call& call) { return HoldsNewResources(call) ? Verdict{Verdict::Fail, ENOSPC} : Verdict{}; };
     },
     kSaidUnchanged},
    {"the data fork's move meets a full disk and every call after it fails", SaveBy::Save, false,
     [](const std::string& folder) {
         return [folder, failing = false](const Call& call) mutable {
             const bool movesDataFork = syscallcuts::IsRename(call) && call.path == folder + "/inst";
             if (!OnDisk(call, folder) || (!failing && !movesDataFork)) return Verdict{};
             const int error = failing ? EIO : ENOSPC;
             failing = true;
             return Verdict{Verdict::Fail, error};
         };
     },
     kSaidFinishedAtNextOpen},
    {"Save As Replace onto a full disk: no byte can be written", SaveBy::SaveAsReplacing, false,
     [](const std::string& folder) {
         return [folder](const Call& call) {
             return IsWriteCall(call.number) && OnDisk(call, folder) ? Verdict{Verdict::Fail, ENOSPC} : Verdict{};
         };
     },
     kSaidUnchanged},
    {"Save As Replace: the disk fills while the new resources are written", SaveBy::SaveAsReplacing, false,
     [](const std::string&) {
         return [](const Call& call) { return HoldsNewResources(call) ? Verdict{Verdict::Fail, ENOSPC} : Verdict{}; };
     },
     kSaidUnchanged},
    {"Save As Replace: the data fork's move meets a full disk, the rest works", SaveBy::SaveAsReplacing, false,
     [](const std::string& folder) {
         return [folder](const Call& call) {
             const bool movesDataFork = syscallcuts::IsRename(call) && call.path == folder + "/inst";
             return movesDataFork ? Verdict{Verdict::Fail, ENOSPC} : Verdict{};
         };
     },
     kSaidUnchanged},
};

class SaveFailuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteTheSamples(folder.Path()));
    }

    // In the child: saves the new instrument over the old one's file; the
    // outcome as the alerts tell it.
    int SaveNew(const FailureCase& c, const syscallcuts::Arm& arm) {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(folder / "inst");
        if (c.by == SaveBy::Save && !inst.OpenFile(spec, fsRdWrPerm)) return kDidNotOpen;
        Fill(inst, newPrint, folder.Path());
        if (c.by == SaveBy::SaveAsReplacing) host.ScriptSaveAs(spec, true);
        host.ClearRecords();
        arm();
        bool saved = false;
        {
            std::optional<StResourceWriteBatch> batch;
            if (c.inResourceWriteBatch) batch.emplace();
            if (c.by == SaveBy::Save) {
                inst.DoSave();
                saved = !inst.IsModified();
            } else {
                FSSpec chosen;
                try {
                    saved = inst.AskSaveAs(chosen, false) && !inst.IsModified();
                } catch (const LException&) {
                    saved = false;
                }
            }
        }
        if (SawAlert(host, "is finished the next time the file is opened")) return kSaidFinishedAtNextOpen;
        if (SawAlert(host, "the copy on disk is unchanged")) return saved ? kSaidSomethingElse : kSaidUnchanged;
        return saved && host.Alerts().empty() ? kSavedSilently : kSaidSomethingElse;
    }

    TempFolder folder{MemoryRoot()};
    PP::HeadlessHost host;
    Print oldPrint = Version("old.wav", 3, 1);
    Print newPrint = Version("new.wav", 12, 60);
};

TEST_F(SaveFailuresTest, WhatTheAlertSaysIsWhatIsOnDisk) {
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "inst");
        std::filesystem::remove(folder / "._inst");
        ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, oldPrint, folder.Path()); }));
        const std::vector<UInt8> oldData = ReadFileBytes(folder / "inst");
        const std::vector<UInt8> oldSidecar = ReadFileBytes(folder / "._inst");

        const syscallcuts::CutOutcome outcome =
            syscallcuts::RunJudged(c.disk(folder.Path()), [&](const syscallcuts::Arm& arm) { return SaveNew(c, arm); });
        ASSERT_TRUE(outcome.traced) << "the test cannot trace its child";
        ASSERT_FALSE(outcome.timedOut);
        ASSERT_TRUE(outcome.exited);
        EXPECT_TRUE(outcome.cut) << "the disk never failed";
        EXPECT_EQ(outcome.exitCode, c.said);

        if (outcome.exitCode == kSaidUnchanged) {
            EXPECT_EQ(ReadFileBytes(folder / "inst"), oldData) << "the old data fork changed";
            EXPECT_EQ(ReadFileBytes(folder / "._inst"), oldSidecar) << "the old sidecar changed";
        }
        host.ClearRecords();
        const std::optional<Print> read = Read(folder / "inst");
        if (!read.has_value()) {
            ADD_FAILURE() << "the instrument does not open: " << (host.Alerts().empty() ? "" : host.Alerts().front().message);
            continue;
        }
        EXPECT_EQ(*read, outcome.exitCode == kSaidUnchanged ? oldPrint : newPrint);
        EXPECT_TRUE(std::filesystem::exists(folder / "old.wav") && std::filesystem::exists(folder / "new.wav"));
    }
}

}  // namespace
