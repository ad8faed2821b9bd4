// Revert shows what the next open of the file would show. An instrument
// whose last save was left to finish (the data fork's move into place met a
// full disk, and so did putting the old sidecar back: the new sidecar is in
// place and the new data fork waits beside the file for the next open to
// move it in) reverts to the instrument as saved; when the move cannot be
// made at the revert either, it says so and leaves the document as the user
// had it. A document whose data fork another program replaced while it was
// open reverts as the next open reads such a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/model/BankFixtures.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/files/InstrumentPrints.h"
#include "tests/model/files/SyscallCuts.h"
#include "model/DRBank.h"
#include "model/DRInst.h"

using namespace instprints;
using namespace modeltest;
using syscallcuts::Call;
using syscallcuts::Verdict;

namespace {

// What the child that saves and reverts reports as its exit code.
enum Outcome : int {
    kShowedTheSave = 0,
    kSaidItCannotAndKeptTheEdit = 1,
    kDidNotOpen = 2,
    kNotLeftToFinish = 3,
    kShowedTheOldFile = 4,
    kShowedSomethingElse = 5,
};

Print WithKeysFrom(Print print, int firstKey) {
    for (RowPrint& row : print) row.lo = row.hi = firstKey++;
    return print;
}

struct RevertCase {
    const char* what;
    bool fullAgainAtTheRevert;  // every move of a data fork into place fails, the revert's too
    Outcome outcome;
};

class RevertTest : public ::testing::TestWithParam<RevertCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteTheSamples(folder.Path()));
        ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, oldPrint, folder.Path()); }));
    }

    // The disk: the data fork's move into place fails (the first one, or
    // every one), and so does the first move of the old sidecar back.
    Verdict Disk(const Call& call) {
        if (!syscallcuts::IsRename(call)) return Verdict{};
        if (call.path == folder / "inst" && (!dataForkMoveFailed || GetParam().fullAgainAtTheRevert)) {
            dataForkMoveFailed = true;
            return Verdict{Verdict::Fail, ENOSPC};
        }
        if (call.path == folder / "._inst" && dataForkMoveFailed && !sidecarMoveBackFailed) {
            sidecarMoveBackFailed = true;
            return Verdict{Verdict::Fail, EIO};
        }
        return Verdict{};
    }

    // In the child: the old instrument opened, changed into the new one and
    // saved (left to finish), changed again, and reverted.
    int SaveAndRevert(const syscallcuts::Arm& arm) {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(folder / "inst");
        if (!inst.OpenFile(spec, fsRdWrPerm)) return kDidNotOpen;
        Fill(inst, newPrint, folder.Path());
        arm();
        inst.DoSave();
        if (inst.IsModified() || !SawAlert(host, "is finished the next time the file is opened")) return kNotLeftToFinish;
        inst.SetLevel(0, 3);  // an edit the revert takes back
        Print edited = PrintOf(inst);
        host.ClearRecords();
        inst.DoRevert();
        const Print shown = PrintOf(inst);
        if (shown == newPrint && !inst.IsModified() && host.Alerts().empty()) return kShowedTheSave;
        if (shown == edited && inst.IsModified() && SawAlert(host, "could not be reverted")) return kSaidItCannotAndKeptTheEdit;
        return shown == oldPrint ? kShowedTheOldFile : kShowedSomethingElse;
    }

    TempFolder folder{MemoryRoot()};
    PP::HeadlessHost host;
    // The two versions differ in what the data fork holds (the rows' keys)
    // as well as in what the sidecar holds: forks of different saves show
    // as neither.
    Print oldPrint = WithKeysFrom(Version("old.wav", 12, 1), 40);
    Print newPrint = Version("new.wav", 3, 60);
    bool dataForkMoveFailed = false, sidecarMoveBackFailed = false;
};

TEST_P(RevertTest, ShowsWhatTheNextOpenShowsOrSaysWhyNot) {
    const syscallcuts::CutOutcome outcome = syscallcuts::RunJudged(
        [this](const Call& call) { return Disk(call); }, [this](const syscallcuts::Arm& arm) { return SaveAndRevert(arm); });
    ASSERT_TRUE(outcome.traced) << "the test cannot trace its child";
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, GetParam().outcome);
    // The next open, on a disk with room again, finishes the save.
    host.ClearRecords();
    const std::optional<Print> read = Read(folder / "inst");
    ASSERT_TRUE(read.has_value()) << (host.Alerts().empty() ? "" : host.Alerts().front().message);
    EXPECT_EQ(*read, newPrint);
}

void PrintTo(const RevertCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(
    LeftToFinish, RevertTest,
    ::testing::Values(RevertCase{"TheDiskHasRoomAgain", false, kShowedTheSave},
                      RevertCase{"TheDiskIsStillFull", true, kSaidItCannotAndKeptTheEdit}),
    [](const auto& info) { return std::string(info.param.what); });

// A backup copied over the file while it is open (the sidecar stays that of
// the later save): Revert shows what the next open shows, the backup's rows
// with the later save's settings where a row kept its file and defaults
// where it did not, says so, and leaves the document marked changed.
TEST(RevertOfAReplacedFile, AnInstrumentShowsWhatTheNextOpenShows) {
    TempFolder folder;
    PP::HeadlessHost host;
    ASSERT_TRUE(WriteTheSamples(folder.Path()));
    const Print backup = {{"old.wav", 0, 0, 1}, {"new.wav", 1, 1, 2}};
    const Print later = {{"old.wav", 0, 0, 60}, {"old.wav", 1, 1, 61}, {"new.wav", 2, 2, 62}};
    ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, backup, folder.Path()); }));
    const std::vector<UInt8> backupBytes = ReadFileBytes(folder / "inst");
    ASSERT_TRUE(SaveInstrumentFile(folder / "inst", 0, [&](DRInst& inst) { Fill(inst, later, folder.Path()); }));

    DRInst inst(nullptr);
    FSSpec spec = SpecFor(folder / "inst");
    ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
    ASSERT_EQ(PrintOf(inst), later);
    inst.SetLevel(0, 3);
    WriteFileBytes(folder / "inst", backupBytes);
    host.ClearRecords();
    inst.DoRevert();
    // Row 1 kept old.wav: the later save's level; row 2 had old.wav, now new.wav: the default level.
    EXPECT_EQ(PrintOf(inst), (Print{{"old.wav", 0, 0, 60}, {"new.wav", 1, 1, 127}}));
    EXPECT_TRUE(SawAlert(host, "changed by another program") && SawAlert(host, ": 2."));
    EXPECT_TRUE(inst.IsModified());
}

TEST(RevertOfAReplacedFile, ABankShowsWhatTheNextOpenShows) {
    TempFolder folder;
    PP::HeadlessHost host;
    for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(banktest::MakeInstrument(folder, name, 440.0, 64));
    auto rowsOf = [&](const std::vector<const char*>& instruments, int levelBase) {
        return [=, &folder](DRBank& bank) {
            for (std::size_t r = 0; r < instruments.size(); ++r) {
                banktest::RowValues values;
                values.level = levelBase + int(r);
                banktest::SetBankRow(bank, int(r), SpecFor(folder / instruments[r]), values);
            }
        };
    };
    ASSERT_TRUE(banktest::SaveBankFile(folder / "bank", 2, rowsOf({"A", "B"}, 10)));
    const std::vector<UInt8> backupBytes = ReadFileBytes(folder / "bank");
    ASSERT_TRUE(banktest::SaveBankFile(folder / "bank", 3, rowsOf({"A", "C", "B"}, 20)));

    DRBank bank(nullptr);
    FSSpec spec = SpecFor(folder / "bank");
    ASSERT_TRUE(bank.OpenFile(spec, fsRdWrPerm));
    ASSERT_EQ(bank.GetNumRows(), 3);
    bank.SetLevel(0, 3);
    WriteFileBytes(folder / "bank", backupBytes);
    host.ClearRecords();
    bank.DoRevert();
    ASSERT_EQ(bank.GetNumRows(), 2);
    EXPECT_EQ(TextOf(bank.GetInstFile(0).name), "A");
    EXPECT_EQ(bank.GetLevel(0), 20);  // the later save's level of A in row 1
    EXPECT_EQ(TextOf(bank.GetInstFile(1).name), "B");
    EXPECT_EQ(bank.GetLevel(1), 127);  // the later save had C there: the default
    EXPECT_TRUE(SawAlert(host, "changed by another program") && SawAlert(host, ": 2."));
    EXPECT_TRUE(bank.IsModified());
}

}  // namespace
