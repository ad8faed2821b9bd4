// Documents' files as they may be found on disk: a named pipe wherever a
// document or sample file is expected (the instrument itself, its sidecar, its
// sample, a bank's instrument), each refused with the message of the step that
// meets it and without waiting for the pipe's writer (the watchdog fails the
// test if anything would); sidecars cut short, refused and left as they are;
// an instrument reached through a symbolic link, saved through it; and a
// backup's data fork copied over a document whose sidecar is from a later
// save, opened with what of the sidecar still fits it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/model/EngineTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/BankFixtures.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "tests/platform/carbon/SpecialFiles.h"

using namespace modeltest;

namespace {

// A folder with an instrument "A" playing "A.wav" and a bank "bank" of A.
class DocumentFolder {
public:
    DocumentFolder() {
        EXPECT_TRUE(banktest::MakeInstrument(folder, "A", 441.0, 4410));
        EXPECT_TRUE(banktest::SaveBankFile(folder / "bank", 1, [&](DRBank& bank) {
            banktest::SetBankRow(bank, 0, SpecFor(folder / "A"), {});
        }));
    }
    // Replaces a file of the folder with a named pipe of the same name.
    std::string MakePipe(const std::string& name) {
        std::filesystem::remove(folder / name);
        EXPECT_TRUE(specialfiles::MakeFifo(folder / name));
        return folder / name;
    }

    TempFolder folder;
};

// Opens the instrument and loads it; false when either fails.
bool OpenAndLoadInstrument(const DocumentFolder& files, CDRE& engine) {
    try {
        DRInst inst(SpecFor(files.folder / "A"), &engine);
        return inst.LoadInst(0, 1, true, 0, false, false);
    } catch (const LException&) {
        return false;
    }
}

// Opens the bank and loads it; false when it fails or its row's instrument is left out.
bool OpenAndLoadBank(const DocumentFolder& files, CDRE& engine) {
    try {
        DRBank bank(SpecFor(files.folder / "bank"), &engine);
        return bank.LoadBank(false, true, false, false) && engine.slotCount == 1;
    } catch (const LException&) {
        return false;
    }
}

TEST(DocumentFiles, APipeInPlaceOfAnyFileIsRefusedWithItsMessage) {
    struct Case {
        const char* pipe;
        bool (*open)(const DocumentFolder&, CDRE&);
        const char* message;
    };
    const Case cases[] = {
        {"A", OpenAndLoadInstrument, "Error opening Dorvu file:"},
        {"._A", OpenAndLoadInstrument, "Error opening Dorvu file:"},
        {"A.wav", OpenAndLoadInstrument, "Error loading sample"},
        {"A", OpenAndLoadBank, "Error opening Dorvu file:"},
    };
    PP::HeadlessHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        DRDoc::fLastFile = FSSpec{};
        DocumentFolder files;
        std::unique_ptr<CDRE> engine = NewEngine(44100);
        host.ClearRecords();
        specialfiles::StFifoWatchdog watchdog({files.MakePipe(c.pipe)});
        EXPECT_FALSE(c.open(files, *engine));
        EXPECT_FALSE(watchdog.Tripped()) << "waited in the pipe";
        EXPECT_TRUE(SawAlert(host, c.message));
    }
}

// Every cut of an instrument's or a bank's sidecar is refused with the open
// message, and neither fork is written: nothing of what is left is lost.
TEST(DocumentFiles, ASidecarCutAnywhereIsRefusedAndLeftAsItIs) {
    PP::HeadlessHost host;
    DocumentFolder files;
    for (const char* document : {"A", "bank"}) {
        const std::string sidecar = files.folder / (std::string("._") + document);
        const std::vector<UInt8> whole = ReadFileBytes(sidecar);
        const std::vector<UInt8> data = ReadFileBytes(files.folder / document);
        ASSERT_GT(whole.size(), 300u);
        // In the header, the entry table, the Finder info, the fork's header,
        // its data, its map, and its last byte.
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(25), std::size_t(40), std::size_t(82),
                                std::size_t(90), std::size_t(200), std::size_t(400), whole.size() / 2,
                                whole.size() - 20, whole.size() - 1}) {
            SCOPED_TRACE(std::string(document) + " cut at " + std::to_string(cut));
            const std::vector<UInt8> left(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            WriteFileBytes(sidecar, left);
            host.ClearRecords();
            FSSpec spec = SpecFor(files.folder / document);
            const bool opened = std::string(document) == "A" ? DRInst(nullptr).OpenFile(spec, fsRdWrPerm)
                                                             : DRBank(nullptr).OpenFile(spec, fsRdWrPerm);
            EXPECT_FALSE(opened);
            EXPECT_TRUE(SawAlert(host, "Error opening Dorvu file:"));
            EXPECT_EQ(host.Alerts().size(), 1u);
            EXPECT_EQ(ReadFileBytes(sidecar), left);
            EXPECT_EQ(ReadFileBytes(files.folder / document), data);
        }
    }
}

// Opened through a link, the instrument reads its sidecar beside the target
// and saving writes the target: the link stays a link and gets no sidecar.
TEST(DocumentFiles, AnInstrumentOpenedThroughALinkIsSavedAtItsTarget) {
    PP::HeadlessHost host;
    DocumentFolder files;
    std::filesystem::create_directory(files.folder / "links");
    std::filesystem::create_symlink("../A", files.folder / "links/Linked");
    {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(files.folder / "links/Linked");
        ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm));
        ASSERT_EQ(inst.GetNumRows(), 1);
        EXPECT_EQ(TextOf(inst.GetSndFile(0).name), "A.wav");  // the alias in the target's sidecar
        EXPECT_EQ(inst.GetLevel(0), 127);
        inst.SetLevel(0, 33);
        inst.DoSave();
        EXPECT_FALSE(inst.IsModified());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(files.folder / "links/Linked"));
    EXPECT_FALSE(std::filesystem::exists(files.folder / "links/._Linked"));
    DRInst target(nullptr);
    FSSpec spec = SpecFor(files.folder / "A");
    ASSERT_TRUE(target.OpenFile(spec, fsRdWrPerm));
    EXPECT_EQ(target.GetLevel(0), 33);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files.folder.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"A", "._A", "A.wav", "bank", "._bank", "links"}));
    EXPECT_TRUE(host.Alerts().empty());
}

// A backup copied over a document copies its data fork only: the sidecar
// beside it stays that of the later save. The document opens as the backup's
// rows, each with the settings saved for it where the later save kept the
// same file in that row, and with its defaults where another file took the
// row; the message says which rows those are, and the document is marked
// changed so that the next save makes the pair whole again.
const std::string kChangedByAnotherProgram =
    "This file was changed by another program after Dorvu saved it; the settings saved beside it (the \"._\" file) "
    "are from that save: ";
const std::string kRowTwoWithDefaults = "Rows opened with default settings, as the file now names other files for them: 2.";

TEST(DocumentFiles, ABackupCopiedOverADocumentOpensWithTheSettingsThatStillFit) {
    PP::HeadlessHost host;
    DocumentFolder files;
    ASSERT_TRUE(banktest::MakeInstrument(files.folder, "B", 550.0, 4410));
    ASSERT_TRUE(banktest::MakeInstrument(files.folder, "C", 660.0, 4410));
    const std::string folder = files.folder.Path();
    auto rowsOf = [&](const std::vector<const char*>& samples, int levelBase) {
        return [=](DRInst& inst) {
            for (std::size_t r = 0; r < samples.size(); ++r)
                SetPlayableRow(inst, int(r), folder + "/" + samples[r], kResNumWAVE, 1, 127, 60, 64, levelBase + int(r));
        };
    };
    // The backup: rows A.wav (level 10) and B.wav (11). The later save:
    // A.wav (20), C.wav (21), B.wav (22).
    ASSERT_TRUE(SaveInstrumentFile(folder + "/inst", 2, rowsOf({"A.wav", "B.wav"}, 10)));
    const std::vector<UInt8> backup = ReadFileBytes(folder + "/inst");
    ASSERT_TRUE(SaveInstrumentFile(folder + "/inst", 3, rowsOf({"A.wav", "C.wav", "B.wav"}, 20)));
    // A bank of A, B and C, whose later save put C in the second row.
    auto bankOf = [&](const std::vector<const char*>& instruments, int levelBase) {
        return [=](DRBank& bank) {
            for (std::size_t r = 0; r < instruments.size(); ++r) {
                banktest::RowValues values;
                values.level = levelBase + int(r);
                banktest::SetBankRow(bank, int(r), SpecFor(folder + "/" + instruments[r]), values);
            }
        };
    };
    ASSERT_TRUE(banktest::SaveBankFile(folder + "/bank", 2, bankOf({"A", "B"}, 10)));
    const std::vector<UInt8> bankBackup = ReadFileBytes(folder + "/bank");
    ASSERT_TRUE(banktest::SaveBankFile(folder + "/bank", 3, bankOf({"A", "C", "B"}, 20)));

    WriteFileBytes(folder + "/inst", backup);
    WriteFileBytes(folder + "/bank", bankBackup);
    host.ClearRecords();
    {
        DRInst inst(nullptr);
        FSSpec spec = SpecFor(folder + "/inst");
        ASSERT_TRUE(inst.OpenFile(spec, fsRdWrPerm)) << (host.Alerts().empty() ? "" : host.Alerts().front().message);
        ASSERT_EQ(inst.GetNumRows(), 2);
        EXPECT_EQ(TextOf(inst.GetSndFile(0).name), "A.wav");
        EXPECT_EQ(inst.GetLevel(0), 20);  // the later save's setting for A.wav in row 1
        EXPECT_EQ(TextOf(inst.GetSndFile(1).name), "B.wav");
        EXPECT_EQ(inst.GetLevel(1), 127);  // the later save had C.wav there: the default
        EXPECT_TRUE(inst.IsModified());
        ASSERT_EQ(host.Alerts().size(), 1u);
        EXPECT_TRUE(SawAlert(host, "changed by another program"));
        EXPECT_TRUE(SawAlert(host, "default settings") && SawAlert(host, ": 2."));
        // The file's name ends the first sentence; the rows are a line of their own.
        EXPECT_EQ(host.Alerts().front().message, kChangedByAnotherProgram + "inst\n" + kRowTwoWithDefaults);
    }
    host.ClearRecords();
    {
        DRBank bank(nullptr);
        FSSpec spec = SpecFor(folder + "/bank");
        ASSERT_TRUE(bank.OpenFile(spec, fsRdWrPerm)) << (host.Alerts().empty() ? "" : host.Alerts().front().message);
        ASSERT_EQ(bank.GetNumRows(), 2);
        EXPECT_EQ(TextOf(bank.GetInstFile(0).name), "A");
        EXPECT_EQ(bank.GetLevel(0), 20);
        EXPECT_EQ(TextOf(bank.GetInstFile(1).name), "B");
        EXPECT_EQ(bank.GetLevel(1), 127);
        EXPECT_TRUE(bank.IsModified());
        EXPECT_TRUE(SawAlert(host, "changed by another program") && SawAlert(host, ": 2."));
        ASSERT_EQ(host.Alerts().size(), 1u);
        EXPECT_EQ(host.Alerts().front().message, kChangedByAnotherProgram + "bank\n" + kRowTwoWithDefaults);
    }
}

}  // namespace
