// The bank document in the application: new banks, setters and the modified
// flag, cells, clipboard rows, sorting, commands, and its file opened, saved
// (atomically), reopened and reverted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ModelTestSupport.h"
#include "BankFixtures.h"
#include "model/DRBank.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LCommander.h"
#include "tests/platform/carbon/SpecialFiles.h"

using namespace modeltest;

namespace {

// Records what the bank passes up the commander chain.
class RecordingCommander : public LCommander {
public:
    // Every command is recorded and accepted. Only cmd_OpenRowInst with a parameter copies out the
    // file spec it carries, so opened is meaningful only after that command.
    bool ObeyCommand(CommandT command, void* param) override {
        commands.push_back(command);
        if (command == cmd_OpenRowInst && param != nullptr) opened = *static_cast<FSSpec*>(param);
        return true;
    }
    std::vector<CommandT> commands;
    FSSpec opened;
};

class RecordingPlayer : public DRBankPlayer {
public:
    // Keeps the bank it was asked to play, so a test can check which one.
    void PlayBank(DRBank* bank) override { played = bank; }
    DRBank* played = nullptr;
};

class BankDocumentTest : public ::testing::Test {
protected:
    // The static last-file spec is cleared so that each test starts without a file left over from
    // an earlier test.
    void SetUp() override { DRDoc::fLastFile = FSSpec{}; }

    FSSpec Instrument(const std::string& name) {
        // Writes a single zero byte so the instrument file exists on disk before its spec is
        // taken.
        std::ofstream(folder / name, std::ios::binary).put('\0');
        return SpecFor(folder / name);
    }

    // A complete, valid row.
    void Fill(DRBank& bank, int row, const std::string& instrument, int channel) {
        // With these values the cells read output 2, level 90, pan "-24", transpose "-3", patch 7
        // and bank 2. The pan cell shows pan minus 64, so 40 gives -24 and 64 gives 0.
        banktest::SetBankRow(bank, row, Instrument(instrument),
                             {.channel = channel, .output = 2, .level = 90, .pan = 40, .transpose = -3,
                              .patch = 7, .bank = 2});
    }

    // A bank file saved with the rows that fill() gives.
    FSSpec SaveBank(const std::string& name, const std::function<void(DRBank&)>& fill) {
        // Only EXPECTed, so a failed save still returns a spec and the test goes on to report what
        // follows.
        EXPECT_TRUE(banktest::SaveBankFile(folder / name, kBankNewRows, fill));
        return SpecFor(folder / name);
    }

    std::vector<std::string> Cells(const DRBank& bank, int row) {
        std::vector<std::string> cells;
        // Nine columns, 0 to 8. Column 0 is the row number counted from 1.
        for (int c = 0; c <= 8; ++c) {
            Str255 text{};
            bank.GetCellStr(row, c, text);
            cells.push_back(TextOf(text));
        }
        return cells;
    }

    TempFolder folder;
    PP::HeadlessHost host;
};

TEST_F(BankDocumentTest, NewBankHasSixteenEmptyRows) {
    DRBank bank(nullptr);
    EXPECT_EQ(bank.GetNumRows(), 16);
    EXPECT_EQ(bank.GetFileType(), FourCC("DRBN"));
    // A new bank has 16 rows, file type DRBN, and 84-byte clipboard rows.
    EXPECT_EQ(bank.GetClipSize(), 84);
    for (int r = 0; r < kBankMaxRows; ++r) {
        EXPECT_FALSE(bank.IsAssigned(r));
        EXPECT_FALSE(bank.ValidLine(r));
    }
    // Row index 4 shows "5" in its number cell, and every other cell of an empty row is blank.
    EXPECT_EQ(Cells(bank, 4), (std::vector<std::string>{"5", "", "", "", "", "", "", "", ""}));
}

TEST_F(BankDocumentTest, CellsShowValuesAndLeaveNoneEmpty) {
    DRBank bank(nullptr);
    Fill(bank, 0, "Piano", 10);
    EXPECT_EQ(Cells(bank, 0), (std::vector<std::string>{"1", "Piano", "10", "2", "90", "-24", "-3", "7", "2"}));
    bank.SetPan(0, 64);
    bank.SetTranspose(0, 0);
    EXPECT_EQ(Cells(bank, 0)[5], "0");
    EXPECT_EQ(Cells(bank, 0)[6], "0");
    // Column 9 is past the last column, so the text passed in comes back unchanged.
    Str255 untouched = "\x03xyz";
    bank.GetCellStr(0, 9, untouched);
    EXPECT_EQ(TextOf(untouched), "xyz");
}

TEST_F(BankDocumentTest, OnlyChangedValuesMarkTheBankModified) {
    DRBank bank(nullptr);
    // None of these four calls marks the bank modified, whether because the value is unchanged or
    // is not accepted. A level of 100 does mark it.
    bank.SetMidiChnl(0, 0);
    bank.SetLevel(0, -1);
    bank.SetTranspose(0, 129);
    bank.SetPatch(0, 0);
    EXPECT_FALSE(bank.IsModified());
    bank.SetLevel(0, 100);
    EXPECT_TRUE(bank.IsModified());
    bank.SetModified(false);
    bank.SetInstFile(0, bank.GetInstFile(0));  // the same file still counts as a change
    EXPECT_TRUE(bank.IsModified());
}

TEST_F(BankDocumentTest, RowCopiedThroughTheClipboardCarriesEveryField) {
    DRBank bank(nullptr);
    Fill(bank, 0, "Organ", 4);
    // A row copied to the clipboard and pasted into row 5 carries the file and every value. Only
    // the row-number cell differs.
    bank.RowToClip(0);
    bank.ClipToRow(5);
    const BankRow& a = bank.GetRow(0);
    const BankRow& b = bank.GetRow(5);
    EXPECT_EQ(TextOf(b.file.name), "Organ");
    EXPECT_EQ(SInt32{b.file.parID}, SInt32{a.file.parID});
    std::vector<std::string> expected = Cells(bank, 0);
    expected[0] = "6";
    EXPECT_EQ(Cells(bank, 5), expected);
    // A cleared row is unassigned and shows only its number.
    bank.ClearRow(5);
    EXPECT_FALSE(bank.IsAssigned(5));
    EXPECT_EQ(Cells(bank, 5), (std::vector<std::string>{"6", "", "", "", "", "", "", "", ""}));
}

TEST_F(BankDocumentTest, SortingByChannelPutsRowsWithoutOneLastAndIsStable) {
    DRBank bank(nullptr);
    bank.SetNumRows(4);
    // Channel 0 counts as no channel and sorts last. The two rows on channel 9 keep their order,
    // so c(3), b(9), d(9), a(0) gives "cbda".
    const int channels[] = {0, 9, 3, 9};
    const char* names[] = {"a", "b", "c", "d"};
    for (int r = 0; r < 4; ++r) Fill(bank, r, names[r], channels[r]);
    bank.SetModified(false);
    bank.ObeyCommand(cmd_SortColumn1 + 1, nullptr);  // column 2: channel
    auto order = [&] {
        std::string s;
        for (int r = 0; r < 4; ++r) s += TextOf(bank.GetRow(r).file.name);
        return s;
    };
    EXPECT_EQ(order(), "cbda");
    EXPECT_TRUE(bank.IsModified());
    // Sorting an already sorted bank again leaves the order unchanged.
    bank.ObeyCommand(cmd_SortColumn1 + 1, nullptr);
    EXPECT_EQ(order(), "cbda");

    bank.SetModified(false);
    bank.ObeyCommand(cmd_SortColumn9, nullptr);  // a column the bank does not have
    bank.ObeyCommand(cmd_SortColumn10, nullptr);
    // Neither command changes the order, but the bank must still be marked modified afterwards.
    EXPECT_EQ(order(), "cbda");
    EXPECT_TRUE(bank.IsModified());
}

TEST_F(BankDocumentTest, CommandsPlayTheBankAndOpenARowsInstrument) {
    RecordingCommander app;
    RecordingPlayer player;
    DRBank::SetPlayer(&player);
    DRBank bank(&app, nullptr, nullptr, false);
    // Creating the bank passes exactly one command, cmd_CloseAbout, up the chain.
    EXPECT_EQ(app.commands, (std::vector<CommandT>{cmd_CloseAbout}));

    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    bank.FindCommandStatus(cmd_PlayBank, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(bank.ObeyCommand(cmd_PlayBank, nullptr));
    EXPECT_EQ(player.played, &bank);
    // The player is a local object, so it is unregistered before this test ends.
    DRBank::SetPlayer(nullptr);

    // The row index travels as a pointer to an SInt32. Row 3 is empty at first, so nothing goes up
    // the chain.
    SInt32 row = 3;
    app.commands.clear();
    EXPECT_TRUE(bank.ObeyCommand(cmd_OpenRowInst, &row));  // an empty row: nothing
    EXPECT_TRUE(app.commands.empty());
    Fill(bank, 3, "Flute", 1);
    app.commands.clear();
    EXPECT_TRUE(bank.ObeyCommand(cmd_OpenRowInst, &row));
    EXPECT_EQ(app.commands, (std::vector<CommandT>{cmd_OpenRowInst}));
    EXPECT_EQ(TextOf(app.opened.name), "Flute");
}

TEST_F(BankDocumentTest, SavedBankOpensWithItsRowsAndRevertUndoesEdits) {
    // Three rows are saved with row 1 left empty, and row 2's output changed to 4.
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) {
        bank.SetNumRows(3);
        Fill(bank, 0, "One", 1);
        Fill(bank, 2, "Three", 16);
        bank.SetOutput(2, 4);
    });
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    EXPECT_TRUE(bank.IsSpecified());
    EXPECT_FALSE(bank.IsModified());
    ASSERT_EQ(bank.GetNumRows(), 3);
    EXPECT_EQ(Cells(bank, 0), (std::vector<std::string>{"1", "One", "1", "2", "90", "-24", "-3", "7", "2"}));
    EXPECT_EQ(Cells(bank, 1), (std::vector<std::string>{"2", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Cells(bank, 2)[3], "4");
    // An opened bank reports a bend range of 2.
    EXPECT_EQ(bank.GetBendRange(), 2);
    EXPECT_TRUE(host.Alerts().empty());

    bank.SetOutput(0, 3);
    bank.SetNumRows(5);
    // Revert reloads the saved file, bringing back 3 rows and output 2 and clearing the modified
    // flag.
    bank.DoRevert();
    EXPECT_FALSE(bank.IsModified());
    EXPECT_EQ(bank.GetNumRows(), 3);
    EXPECT_EQ(bank.GetOutput(0), 2);
}

TEST_F(BankDocumentTest, SavingFewerRowsWritesShorterResourcesAndKeepsTheWindowPosition) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) {
        bank.SetNumRows(3);
        for (int r = 0; r < 3; ++r) Fill(bank, r, "I" + std::to_string(r), r + 1);
    });
    // Eight bytes are written into the file's WDAT resource before the bank opens it. After a save
    // with one row they must come back byte for byte.
    const std::vector<UInt8> position = {0, 10, 0, 20, 1, 0, 2, 0};
    {
        const SInt16 res = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_EQ(PutResourceBytes(res, FourCC("WDAT"), 128, "Window Position"_p, position.data(), 8), 0);
        CloseResFile(res);
    }
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    bank.SetNumRows(1);
    bank.DoSave();
    EXPECT_FALSE(bank.IsModified());

    DRBank reread(spec, nullptr);
    EXPECT_EQ(reread.GetNumRows(), 1);
    EXPECT_EQ(TextOf(reread.GetInstFile(0).name), "I0");
    const SInt16 res = FSpOpenResFile(&spec, fsRdPerm);
    std::vector<UInt8> bytes;
    ASSERT_TRUE(GetResourceBytes(res, FourCC("OUTP"), 128, 256, bytes));
    // With one row left, the OUTP resource is one byte long.
    EXPECT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(GetResourceBytes(res, FourCC("WDAT"), 128, 256, bytes));
    EXPECT_EQ(bytes, position);
    CloseResFile(res);
}

// A disk that fills up during the save: one alert says so and that nothing
// was saved; the old file stays as it was and the bank modified.
TEST_F(BankDocumentTest, FailedSaveKeepsTheOldFileAndTheBankModified) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) { Fill(bank, 0, "Kept", 1); });
    const std::vector<UInt8> before = ReadFileBytes(folder / "b.drbn");
    // The resource sidecar beside the file is recorded too, since a failed save must leave both
    // unchanged.
    const std::vector<UInt8> sidecarBefore = ReadFileBytes(folder / "._b.drbn");
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    bank.SetMidiChnl(0, 5);
    host.ClearRecords();
    {
        // Writes are limited to 200 bytes only inside this block. The limit is lifted before the
        // second save.
        specialfiles::StFileSizeLimit diskFull(200);
        ASSERT_TRUE(diskFull.Set());
        bank.DoSave();
    }
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_NE(host.Alerts()[0].message.find("The disk is full"), std::string::npos) << host.Alerts()[0].message;
    EXPECT_NE(host.Alerts()[0].message.find("could not be saved"), std::string::npos);
    EXPECT_TRUE(bank.IsModified());
    EXPECT_EQ(ReadFileBytes(folder / "b.drbn"), before);
    EXPECT_EQ(ReadFileBytes(folder / "._b.drbn"), sidecarBefore);
    // No temporary save file starting with ".dorvu-save" may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".dorvu-save", 0), std::string::npos);

    // With room again, the same bank saves.
    bank.DoSave();
    EXPECT_FALSE(bank.IsModified());
    DRBank reread(SpecFor(folder / "b.drbn"), nullptr);
    EXPECT_EQ(reread.GetMidiChnl(0), 5);
}

// A row whose file cannot be given an alias (a folder this process does not
// know, as in a row pasted from another run) does not stop the save: it is
// said once, the row keeps its name, and every other row is saved.
TEST_F(BankDocumentTest, ARowWithoutAnAliasDoesNotStopTheSave) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) {
        Fill(bank, 0, "Kept", 1);
        Fill(bank, 2, "Also", 3);
    });
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    FSSpec nowhere = bank.GetInstFile(0);
    nowhere.parID = 0x7FFFFFF0;  // a folder nobody knows: no alias can be made
    SetPascalText(nowhere.name, "Nowhere");
    // Row 1 gets the unreachable file, and row 2 is edited so the test can see that the other rows
    // are still written.
    bank.SetInstFile(1, nowhere);
    bank.SetMidiChnl(2, 7);
    host.ClearRecords();
    bank.DoSave();
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_TRUE(SawAlert(host, "Error creating alias for saving Dorvu bank settings."));
    EXPECT_FALSE(bank.IsModified());

    DRBank reread(SpecFor(folder / "b.drbn"), nullptr);
    EXPECT_EQ(FSSpecToPath(reread.GetInstFile(0)), folder / "Kept");
    EXPECT_EQ(TextOf(reread.GetInstFile(1).name), "Nowhere");  // its name, in the bank's folder
    EXPECT_EQ(FSSpecToPath(reread.GetInstFile(2)), folder / "Also");
    EXPECT_EQ(reread.GetMidiChnl(2), 7);
}

TEST_F(BankDocumentTest, BankOpenElsewhereForWritingOpensReadOnly) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) { Fill(bank, 0, "Shared", 2); });
    SInt16 writer = 0;
    // The data fork is held open for writing while the bank opens. The bank then opens read-only,
    // keeps its rows, and has no file of its own.
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &writer), noErr);
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    EXPECT_TRUE(bank.IsReadOnly());
    EXPECT_FALSE(bank.IsSpecified());  // Save asks for a new file
    EXPECT_EQ(TextOf(bank.GetInstFile(0).name), "Shared");
    FSClose(writer);
}

TEST_F(BankDocumentTest, UnfoundInstrumentIsReportedAndMarksTheBankModified) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) {
        Fill(bank, 0, "Gone", 1);
        Fill(bank, 1, "Here", 2);
    });
    // The instrument is deleted before opening. The alert must name it, one file request is made
    // and cancelled, and the row is cleared while row 1 stays.
    std::filesystem::remove(folder / "Gone");
    FSSpec open = spec;
    DRBank bank(nullptr, &open, nullptr, false);
    EXPECT_TRUE(SawAlert(host, "Gone"));
    ASSERT_EQ(host.FileRequests().size(), 1u);  // the user was asked, and cancelled
    EXPECT_FALSE(bank.IsAssigned(0));
    EXPECT_TRUE(bank.IsAssigned(1));
    EXPECT_TRUE(bank.IsModified());
}

TEST_F(BankDocumentTest, LoadingConstructorIsReadOnlyAndThrowsWhenTheFileCannotBeRead) {
    const FSSpec spec = SaveBank("b.drbn", [&](DRBank& bank) { Fill(bank, 0, "X", 1); });
    // The loading constructor gives a read-only bank with no file of its own. A file it cannot
    // read throws LException after an alert.
    DRBank bank(spec, nullptr);
    EXPECT_TRUE(bank.IsReadOnly());
    EXPECT_FALSE(bank.IsSpecified());
    EXPECT_TRUE(bank.ValidLine(0));
    EXPECT_THROW(DRBank(SpecFor(folder / "missing.drbn"), nullptr), LException);
    EXPECT_TRUE(SawAlert(host, "Error opening Dorvu file:"));
}

}  // namespace
