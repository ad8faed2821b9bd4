// The bank file on disk: both forks written and read back, byte for byte,
// with the readers' defaults, repairs and checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ResourceTestSupport.h"
#include "model/BankFile.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/AliasRecord.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

// Fixture that writes banks into both forks with the bankfile writers, reads them back in the
// order an open uses, and rewrites or removes single resources to stand in for older or damaged
// files. The headless host records alerts, so tests can check them as text.
class BankFileTest : public CarbonFilesFixture {
protected:
    // An instrument file of that name in the test folder (its contents do not matter here).
    FSSpec Instrument(const std::string& name) {
        FSSpec spec = Spec(name);
        // Only a catalog entry of type 'DRIN' is made, so specs and aliases have a real file to
        // point at.
        FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0);
        return spec;
    }

    // Every field differs from the defaults a reader falls back to (output 1, level 127, pan 64,
    // transpose 0, patch 1, bank 1), so a field that is not written or not read shows up as a
    // mismatch.
    BankRow Row(const std::string& instrument, int channel) {
        BankRow row;
        row.file = Instrument(instrument);
        row.channel = channel;
        row.output = 2;
        row.pan = 30;
        row.transpose = -12;
        row.level = 100;
        row.patch = 5;
        row.bank = 3;
        return row;
    }

    // A bank of complete rows on channel 1 naming these instruments.
    FSSpec WriteRows(const std::string& name, const std::vector<std::string>& instruments) {
        BankContents bank;
        bank.rowCount = static_cast<int>(instruments.size());
        // Rows are filled by position, so rowCount and the filled rows always agree.
        for (std::size_t r = 0; r < instruments.size(); ++r) bank.rows[r] = Row(instruments[r], 1);
        return Write(name, bank);
    }

    // The data fork is written first, then the resource fork; withResources false leaves a file
    // with only the data fork. EXPECT rather than ASSERT keeps the function able to return the
    // spec.
    FSSpec Write(const std::string& name, const BankContents& bank, bool withResources = true) {
        FSSpec spec = Spec(name);
        EXPECT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("DRBN"), 0), noErr);
        SInt16 data = 0;
        EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &data), noErr);
        EXPECT_TRUE(bankfile::WriteDataFork(data, bank));
        FSClose(data);
        if (withResources) {
            FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("DRBN"), 0);
            const SInt16 res = FSpOpenResFile(&spec, fsRdWrPerm);
            EXPECT_NE(res, -1);
            EXPECT_TRUE(bankfile::WriteResources(res, spec, bank));
            CloseResFile(res);
        }
        return spec;
    }

    // Reads as an open does: the data fork, then the resources when there are any.
    bool Read(const FSSpec& spec, BankContents& bank, Boolean* moved = nullptr, FindMovedFile find = nullptr) {
        SInt16 data = 0;
        EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &data), noErr);
        const SInt16 res = FSpOpenResFile(&spec, fsRdPerm);
        const bool ok = bankfile::ReadDataFork(data, res, spec, bank);
        Boolean movedHere = false;
        // movedHere gives ReadResources a place to write when the caller passed no flag.
        if (ok && res != -1) bankfile::ReadResources(res, spec, find, bank, moved ? moved : &movedHere);
        if (res != -1) CloseResFile(res);
        FSClose(data);
        return ok;
    }

    std::vector<UInt8> Resource(const FSSpec& spec, ResType type, ResID id) {
        const SInt16 res = FSpOpenResFile(&spec, fsRdPerm);
        std::vector<UInt8> bytes;
        // 1 << 24 caps the read at 16 MiB.
        GetResourceBytes(res, type, id, 1 << 24, bytes);
        CloseResFile(res);
        return bytes;
    }

    void PutResource(const FSSpec& spec, ResType type, ResID id, const std::vector<UInt8>& bytes) {
        // The fork is created before opening, so a file written with only a data fork can be given
        // a resource.
        FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("DRBN"), 0);
        const SInt16 res = FSpOpenResFile(&spec, fsRdWrPerm);
        EXPECT_EQ(PutResourceBytes(res, type, id, "x"_p, bytes.data(), bytes.size()), 0);
        CloseResFile(res);
    }

    void RemoveResourceOf(const FSSpec& spec, ResType type, ResID id) {
        const SInt16 res = FSpOpenResFile(&spec, fsRdWrPerm);
        // Get1Resource looks only in the current resource file, so this file is made current and
        // the previous one restored afterwards.
        const SInt16 previous = CurResFile();
        UseResFile(res);
        Handle h = Get1Resource(type, id);
        ASSERT_NE(h, nullptr);
        RemoveResource(h);
        DisposeHandle(h);  // no longer a resource: ours to free
        UseResFile(previous);
        CloseResFile(res);
    }

    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        // Messages are kept in the order they were raised, so tests can compare the whole list.
        for (const auto& a : host.Alerts()) texts.push_back(a.message);
        return texts;
    }

    PP::HeadlessHost host;
};

// r is streamed into each failure to name the row. The folder is compared only when the expected
// row has a file, because an empty row carries no location.
void ExpectSameRow(const BankRow& a, const BankRow& b, int r) {
    EXPECT_EQ(a.channel, b.channel) << r;
    EXPECT_EQ(a.output, b.output) << r;
    EXPECT_EQ(a.pan, b.pan) << r;
    EXPECT_EQ(a.transpose, b.transpose) << r;
    EXPECT_EQ(a.level, b.level) << r;
    EXPECT_EQ(a.patch, b.patch) << r;
    EXPECT_EQ(a.bank, b.bank) << r;
    EXPECT_EQ(modeltest::TextOf(a.file.name), modeltest::TextOf(b.file.name)) << r;
    if (b.file.name[0] != 0) {
        EXPECT_EQ(SInt32{a.file.parID}, SInt32{b.file.parID}) << r;
    }
}

// Row 2 takes values at the edges (channel 16, output 4, transpose 120, patch 128). The empty
// middle row must come back empty and keep the rows after it in place.
TEST_F(BankFileTest, RoundTripKeepsEveryRowAndTheBendRange) {
    BankContents bank;
    bank.rowCount = 3;
    bank.bendRange = 12;
    bank.rows[0] = Row("Piano", 1);
    bank.rows[1] = BankRow{};  // an empty row in between
    bank.rows[2] = Row("Strings", 16);
    bank.rows[2].output = 4;
    bank.rows[2].transpose = 120;
    bank.rows[2].patch = 128;
    const FSSpec spec = Write("Bank", bank);

    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(back.rowCount, 3);
    EXPECT_EQ(back.bendRange, 12);
    for (int r = 0; r < 3; ++r) ExpectSameRow(back.rows[r], bank.rows[r], r);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(BankFileTest, GoldenBytesOfBothForks) {
    BankContents bank;
    bank.rowCount = 2;
    bank.bendRange = 2;
    bank.rows[0] = Row("Pno", 3);
    bank.rows[1] = BankRow{};
    const FSSpec spec = Write("Bank", bank);

    const std::vector<UInt8> data = ReadBytes("Bank");
    // Data fork: count byte 2; row 0 is the Pascal name "Pno", then its channel as the Pascal
    // string "3"; the empty row is name length 0, then channel "0"; last comes the bend range as
    // the string "2".
    EXPECT_EQ(data, (std::vector<UInt8>{2, 3, 'P', 'n', 'o', 1, '3', 0, 1, '0', 1, '2'}));

    struct Expected {
        ResType type;
        ResID id;
        const char* name;
        std::vector<UInt8> bytes;
    };
    // The count is a big-endian 4-byte resource. Every other attribute is one byte per row: row 0
    // writes 2, 100, 30, 0xF4 (-12 as a signed byte), 5 and 3. The empty row writes 0, 0xFF, 0xFF,
    // 129, 0 and 0. Patch and bank share type 'PTBN' with ids 128 and 129.
    const Expected resources[] = {
        {FourCC("NINS"), 128, "Num Instruments", {0, 0, 0, 2}},
        {FourCC("OUTP"), 128, "Output", {2, 0}},
        {FourCC("LEVL"), 128, "Level", {100, 0xFF}},
        {FourCC("PAN "), 128, "Pan", {30, 0xFF}},
        {FourCC("TRAN"), 128, "Transpose", {0xF4, 129}},
        {FourCC("PTBN"), 128, "Patch", {5, 0}},
        {FourCC("PTBN"), 129, "Bank", {3, 0}},
    };
    const SInt16 res = FSpOpenResFile(&spec, fsRdPerm);
    UseResFile(res);
    for (const Expected& e : resources) {
        ASSERT_NO_FATAL_FAILURE(modeltest::ExpectResource(e.type, e.id, e.name, e.bytes.size(), e.bytes));
    }
    // 'FALS': the name length, the alias of the first row, then 0 for the empty row.
    Handle h = Get1Resource(FourCC("FALS"), 128);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(modeltest::ResourceName(h), "File Alias");
    const auto* fals = reinterpret_cast<const UInt8*>(*h);
    const std::size_t size = static_cast<std::size_t>(GetHandleSize(h));
    ASSERT_GT(size, 2u);
    EXPECT_EQ(fals[0], 3);
    // The alias size comes from the record's own header. The size check then proves there is
    // exactly one byte after it, the empty row's entry.
    const std::size_t aliasSize = GetAliasSizeFromPtr(fals + 1);
    ASSERT_EQ(size, 1 + aliasSize + 1);
    EXPECT_EQ(fals[size - 1], 0);
    AliasFields fields;
    ASSERT_TRUE(ParseAliasRecord(fals + 1, aliasSize, fields));
    EXPECT_EQ(fields.TargetName(), "Pno");
    CloseResFile(res);
}

TEST_F(BankFileTest, BankOf256RowsKeepsAllRows) {
    BankContents bank;
    bank.rowCount = 256;
    const BankRow row = Row("Organ", 2);
    for (int r = 0; r < 256; ++r) {
        bank.rows[r] = row;
        // Patch r % 128 + 1 and bank r / 128 + 1 give each row a distinct pair. Row 127 gets patch
        // 128 in bank 1, row 128 gets patch 1 in bank 2, and row 255 gets patch 128 in bank 2.
        bank.rows[r].patch = static_cast<UInt8>(r % 128 + 1);
        bank.rows[r].bank = static_cast<UInt8>(r / 128 + 1);
    }
    const FSSpec spec = Write("Big", bank);
    EXPECT_EQ(ReadBytes("Big")[0], 0);  // the count byte alone cannot say 256

    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    ASSERT_EQ(back.rowCount, 256);
    for (int r = 0; r < 256; ++r) ExpectSameRow(back.rows[r], bank.rows[r], r);
}

// Read together with the 256-row test, 'NINS' matters when the count byte reads 0. Here a byte of
// 10 stands, whether 'NINS' is missing or holds 256.
TEST_F(BankFileTest, CountByteDecidesWithoutOrAgainstAStaleCountResource) {
    const FSSpec spec = WriteRows("Bank", std::vector<std::string>(10, "Harp"));

    // A build that does not know the count resource wrote this file.
    RemoveResourceOf(spec, FourCC("NINS"), 128);
    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(back.rowCount, 10);

    // Such a build saved a 256-row bank again as 10 rows: the old resource is stale.
    UInt8 stale[4];
    endian::StoreBE32(stale, 256);
    PutResource(spec, FourCC("NINS"), 128, {stale, stale + 4});
    BankContents again;
    ASSERT_TRUE(Read(spec, again));
    EXPECT_EQ(again.rowCount, 10);
}

TEST_F(BankFileTest, MissingResourcesGiveTheDefaultsOfRowsWithFiles) {
    BankContents bank;
    // 131 rows reach past 128, so the default patch can be checked on a high row. Row 130 reads
    // patch 3, matching 130 % 128 + 1, while row 0 reads 1.
    bank.rowCount = 131;
    for (int r = 0; r < 131; ++r) bank.rows[r] = Row("Bass", 4);
    bank.rows[1] = BankRow{};
    const FSSpec spec = Write("Bank", bank);
    for (BankAttr attr : kBankAttrs) RemoveResourceOf(spec, BankAttrResourceOf(attr).type, BankAttrResourceOf(attr).id);
    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    const BankRow& first = back.rows[0];
    EXPECT_EQ(first.output, 1);
    EXPECT_EQ(first.level, 127);
    EXPECT_EQ(first.pan, 64);
    EXPECT_EQ(first.transpose, 0);
    EXPECT_EQ(first.patch, 1);
    EXPECT_EQ(first.bank, 1);
    EXPECT_EQ(back.rows[130].patch, 3);
    // An empty row gets the empty markers instead of a file row's defaults: output 0, level -1, no
    // transpose, patch 0.
    const BankRow& empty = back.rows[1];
    EXPECT_EQ(empty.output, 0);
    EXPECT_EQ(empty.level, -1);
    EXPECT_EQ(empty.transpose, kBankNoTranspose);
    EXPECT_EQ(empty.patch, 0);
}

TEST_F(BankFileTest, OutOfRangeBytesAreRepairedAndShortResourcesKeepDefaults) {
    const FSSpec spec = WriteRows("Bank", {"A", "B"});
    // Row 0's out-of-range 200 is repaired to 0. Row 1 has no byte, so it keeps the default 1.
    PutResource(spec, FourCC("OUTP"), 128, {200});  // one byte for two rows
    PutResource(spec, FourCC("LEVL"), 128, {0xFB, 5});
    // 121 is out of range and reads as no transpose; 0x88 is -120 as a signed byte and is kept.
    PutResource(spec, FourCC("TRAN"), 128, {121, 0x88});
    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(back.rows[0].output, 0);
    EXPECT_EQ(back.rows[1].output, 1);
    EXPECT_EQ(back.rows[0].level, -1);
    EXPECT_EQ(back.rows[1].level, 5);
    EXPECT_EQ(back.rows[0].transpose, kBankNoTranspose);
    EXPECT_EQ(back.rows[1].transpose, -120);
}

TEST_F(BankFileTest, BendRangeDefaults) {
    // One row named A on channel 1 and no bend range string: the read still succeeds, with two
    // alerts and the default of 2.
    WriteBytes("NoBend", {1, 1, 'A', 1, '1'});
    BankContents back;
    ASSERT_TRUE(Read(Spec("NoBend"), back));
    EXPECT_EQ(back.bendRange, 2);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"Error reading file",
                                                      "Error reading pitch bend range - setting to default"}));
    // Clearing the records lets the next check see only the second file's alerts.
    host.ClearRecords();
    // No rows and a bend range of "60": the value is reset to 2 without an alert.
    WriteBytes("Sixty", {0, 2, '6', '0'});
    ASSERT_TRUE(Read(Spec("Sixty"), back));
    EXPECT_EQ(back.bendRange, 2);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(BankFileTest, DataForkNamesLieInTheBanksFolderAndChannelsAreChecked) {
    // Two rows, A on channel "16" and B on channel "17", then bend range "0". Names from the data
    // fork are placed in the bank's own volume and folder, and the channel 17 reads back as 0.
    WriteBytes("Plain", {2, 1, 'A', 2, '1', '6', 1, 'B', 2, '1', '7', 1, '0'});
    BankContents back;
    const FSSpec spec = Spec("Plain");
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(SInt32{back.rows[0].file.parID}, SInt32{spec.parID});
    EXPECT_EQ(back.rows[0].file.vRefNum, spec.vRefNum);
    EXPECT_EQ(modeltest::TextOf(back.rows[1].file.name), "B");
    EXPECT_EQ(back.rows[0].channel, 16);
    EXPECT_EQ(back.rows[1].channel, 0);
}

TEST_F(BankFileTest, DamagedDataForksFailTheRead) {
    std::vector<UInt8> longName = {1, 64};
    longName.insert(longName.end(), 64, 'x');
    // The cases are an empty file, a count of 3 with one partial row, a name length of 5 with one
    // byte behind it, and a 64-byte name. Each fails the read and raises an alert.
    const std::vector<std::vector<UInt8>> cases = {{}, {3, 1, 'A'}, {1, 5, 'A'}, longName};
    for (const auto& bytes : cases) {
        WriteBytes("Bad", bytes);
        BankContents back;
        EXPECT_FALSE(Read(Spec("Bad"), back));
        EXPECT_FALSE(host.Alerts().empty());
        host.ClearRecords();
    }
}

// 92-byte 'FRPY' records naming files of the test folder.
std::vector<UInt8> FileReply(const std::vector<FSSpec>& files) {
    // Filler of 0xAA makes only the spec written at offset 8 matter. That spec holds vRefNum as
    // BE16, parID as BE32 at +2, and the name at +6.
    std::vector<UInt8> bytes(files.size() * kFileReplyRecordSize, 0xAA);
    for (std::size_t i = 0; i < files.size(); ++i) {
        UInt8* spec = bytes.data() + i * kFileReplyRecordSize + 8;
        endian::StoreBE16(spec, static_cast<UInt16>(files[i].vRefNum));
        endian::StoreBE32(spec + 2, static_cast<UInt32>(SInt32{files[i].parID}));
        // All 64 bytes are copied, including the length byte.
        std::memcpy(spec + 6, files[i].name, 64);
    }
    return bytes;
}

TEST_F(BankFileTest, OlderFileRecordsAreReadOnlyWithoutAliasesAndChecked) {
    // Three rows x, y and z on channel 1 with bend "2". There is no 'FALS', so the 'FRPY' records
    // supply the locations.
    WriteBytes("Old", {3, 1, 'x', 1, '1', 1, 'y', 1, '1', 1, 'z', 1, '1', 1, '2'});
    const FSSpec spec = Spec("Old");
    FSSpec moved = Instrument("Moved");
    std::vector<UInt8> reply = FileReply({moved, moved, moved});
    // This offset is row 1's name length byte.
    reply[kFileReplyRecordSize + 8 + 6] = 64;  // row 1: a name too long for a file
    reply.resize(reply.size() - 10);           // row 2: cut short
    PutResource(spec, FourCC("FRPY"), 128, reply);
    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(modeltest::TextOf(back.rows[0].file.name), "Moved");
    EXPECT_EQ(back.rows[1].file.name[0], 0);
    EXPECT_EQ(back.rows[2].file.name[0], 0);
    // One alert covers both cleared rows.
    EXPECT_EQ(AlertTexts(),
              (std::vector<std::string>{"Some of the file locations were invalid and have been cleared."}));

    // With 'FALS' present (here: no aliases at all), 'FRPY' is ignored.
    PutResource(spec, FourCC("FALS"), 128, {0, 0, 0});
    BankContents withAliases;
    ASSERT_TRUE(Read(spec, withAliases));
    EXPECT_EQ(modeltest::TextOf(withAliases.rows[0].file.name), "x");
}

// A row keeps the alias it was read with: should no alias be made of its file
// when the bank is written again, that alias is written as it was read, and
// the row finds its file through it.
TEST_F(BankFileTest, ARowKeepsTheAliasItWasReadWithWhenNoneCanBeMade) {
    const FSSpec spec = WriteRows("Bank", {"A", "B"});
    BankContents bank;
    ASSERT_TRUE(Read(spec, bank));
    // fileReference holds the alias bytes this row was read with.
    const std::vector<UInt8> readWith = bank.rows[1].fileReference;
    ASSERT_FALSE(readWith.empty());
    bank.rows[1].file.parID = 0x7FFFFFF0;  // a folder this process does not know: no alias can be made
    const FSSpec again = Write("Again", bank);
    const std::vector<UInt8> fals = Resource(again, FourCC("FALS"), 128);
    // Each 'FALS' entry is a leading byte followed by its alias, so first is the offset of row 1's
    // leading byte and its alias starts one byte later.
    const std::size_t first = 1 + GetAliasSizeFromPtr(fals.data() + 1);
    ASSERT_EQ(fals.size(), first + 1 + readWith.size());
    EXPECT_TRUE(std::equal(readWith.begin(), readWith.end(), fals.begin() + std::ptrdiff_t(first) + 1));
    BankContents back;
    ASSERT_TRUE(Read(again, back));
    // Despite the bogus folder written for the row, its kept alias still leads to B.
    EXPECT_EQ(FSSpecToPath(back.rows[1].file), PathOf("B"));
    EXPECT_TRUE(AlertTexts().empty());

    // Another file for the row forgets the alias it was read with.
    SetBankRowFile(bank.rows[1], Instrument("C"));
    // Clearing the kept alias stops a new file from being written with the old file's alias.
    EXPECT_TRUE(bank.rows[1].fileReference.empty());
}

TEST_F(BankFileTest, DamagedAliasEntryClearsItsRowAndKeepsTheRest) {
    const FSSpec spec = WriteRows("Bank", {"One", "Two"});
    std::vector<UInt8> fals = Resource(spec, FourCC("FALS"), 128);
    ASSERT_GT(fals.size(), 8u);
    // The alias record starts at byte 1, and the two bytes after its 4-byte user type hold its
    // size.
    endian::StoreBE16(fals.data() + 1 + 4, 0xFFFF);  // the first alias claims more bytes than there are
    PutResource(spec, FourCC("FALS"), 128, fals);
    BankContents back;
    ASSERT_TRUE(Read(spec, back));
    EXPECT_EQ(back.rows[0].file.name[0], 0);
    // Only the damaged row is cleared; the other row keeps its file.
    EXPECT_EQ(modeltest::TextOf(back.rows[1].file.name), "Two");  // from the data fork
    EXPECT_EQ(AlertTexts(),
              (std::vector<std::string>{"Some of the file locations were invalid and have been cleared."}));
}

// FindMovedFile is a plain function pointer, so the spec to return and the call count live in
// globals.
FSSpec gFoundBySearch;
int gSearches = 0;
void FindBySearch(AliasHandle, FSSpec& found) {
    ++gSearches;
    std::memcpy(&found, &gFoundBySearch, sizeof found);
}

TEST_F(BankFileTest, UnresolvedAliasGoesToTheSearchAndMarksTheBankMoved) {
    const FSSpec spec = WriteRows("Bank", {"Gone", "Stays"});
    // Deleting "Gone" leaves its alias unresolvable, so only that row goes to the search; exactly
    // one call is expected.
    std::filesystem::remove(PathOf("Gone"));
    gFoundBySearch = Instrument("Found");
    gSearches = 0;
    Boolean moved = false;
    BankContents back;
    ASSERT_TRUE(Read(spec, back, &moved, FindBySearch));
    EXPECT_EQ(gSearches, 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(modeltest::TextOf(back.rows[0].file.name), "Found");
    EXPECT_EQ(modeltest::TextOf(back.rows[1].file.name), "Stays");

    // Resolving aliases alone does not mark the bank moved.
    moved = false;
    BankContents plain;
    // Both aliases resolve directly, so moved stays false.
    ASSERT_TRUE(Read(WriteRows("Bank2", {"Here", "Stays"}), plain, &moved, FindBySearch));
    EXPECT_FALSE(moved);
}

}  // namespace
