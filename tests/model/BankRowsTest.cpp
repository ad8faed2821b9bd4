// Bank rows without a document: validity, the clipboard record, the sort
// order and the per-row attribute rules of the bank file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "ModelTestSupport.h"
#include "model/BankFormat.h"
#include "model/BankRowClip.h"
#include "model/BankSort.h"
#include "platform/carbon/Endian.h"

namespace {

// Builds a row that IsValidBankRow accepts, with every range in bounds, so each case below breaks
// one field from a valid start.
BankRow Named(const char* name) {
    BankRow row;
    modeltest::SetPascalText(row.file.name, name);
    row.channel = 1;
    row.output = 1;
    row.pan = 64;
    row.transpose = 0;
    row.level = 127;
    row.patch = 1;
    row.bank = 1;
    return row;
}

TEST(BankRowTest, ValidityFollowsEveryRange) {
    struct Case {
        const char* what;
        void (*change)(BankRow&);
        bool valid;
    };
    // The cases sit on the edges: channel 17, output 5, transpose 121 and patch 129 fail just past
    // values that pass. A pan or level of -1, kBankNoTranspose or an empty name each make the row
    // invalid.
    const Case cases[] = {
        {"complete row", [](BankRow&) {}, true},
        {"channel 0", [](BankRow& r) { r.channel = 0; }, true},
        {"channel 17", [](BankRow& r) { r.channel = 17; }, false},
        {"output 0", [](BankRow& r) { r.output = 0; }, true},
        {"output 5", [](BankRow& r) { r.output = 5; }, false},
        {"pan none", [](BankRow& r) { r.pan = -1; }, false},
        {"level none", [](BankRow& r) { r.level = -1; }, false},
        {"transpose -120", [](BankRow& r) { r.transpose = -120; }, true},
        {"transpose 120", [](BankRow& r) { r.transpose = 120; }, true},
        {"transpose 121", [](BankRow& r) { r.transpose = 121; }, false},
        {"transpose none", [](BankRow& r) { r.transpose = kBankNoTranspose; }, false},
        {"patch 128", [](BankRow& r) { r.patch = 128; }, true},
        {"patch 129", [](BankRow& r) { r.patch = 129; }, false},
        {"bank 129", [](BankRow& r) { r.bank = 129; }, false},
        {"no file", [](BankRow& r) { r.file.name[0] = 0; }, false},
    };
    for (const Case& c : cases) {
        BankRow row = Named("Piano");
        c.change(row);
        EXPECT_EQ(IsValidBankRow(row), c.valid) << c.what;
    }
}

TEST(BankRowTest, ClipRecordCarriesEveryFieldAtItsOffset) {
    BankRow row = Named("Strings");
    row.channel = 12;
    row.output = 3;
    row.file.vRefNum = -1;
    row.file.parID = 0x01020304;
    row.pan = 10;
    row.level = 99;
    row.transpose = -7;
    row.patch = 42;
    row.bank = 5;
    // The checks below trace the layout: a 4-byte channel at 0 in host order and output at 4. The
    // file spec starts at 6, so its name's length byte is at 12. Pan, level, signed transpose,
    // patch and bank then take one byte each at 76 to 80.
    UInt8 clip[kBankClipSize];
    EncodeBankRowClip(row, clip);
    SInt32 channel;
    std::memcpy(&channel, clip, 4);
    EXPECT_EQ(channel, 12);
    EXPECT_EQ(clip[4], 3);
    EXPECT_EQ(clip[12], 7);  // name length at 6 + 6
    EXPECT_EQ(0, std::memcmp(clip + 13, "Strings", 7));
    EXPECT_EQ(clip[76], 10);
    EXPECT_EQ(clip[77], 99);
    EXPECT_EQ(static_cast<SInt8>(clip[78]), -7);
    EXPECT_EQ(clip[79], 42);
    EXPECT_EQ(clip[80], 5);

    BankRow back;
    DecodeBankRowClip(clip, back);
    EXPECT_EQ(back.channel, 12);
    EXPECT_EQ(back.output, 3);
    EXPECT_EQ(back.file.vRefNum, -1);
    EXPECT_EQ(SInt32{back.file.parID}, 0x01020304);
    EXPECT_EQ(0, std::memcmp(back.file.name, row.file.name, 8));
    EXPECT_EQ(back.pan, 10);
    EXPECT_EQ(back.level, 99);
    EXPECT_EQ(back.transpose, -7);
    EXPECT_EQ(back.patch, 42);
    EXPECT_EQ(back.bank, 5);

    clip[12] = 200;  // a damaged record never gives a name past 63 bytes
    DecodeBankRowClip(clip, back);
    // A length of 200 cannot fit the name, so the name is expected to come back empty, which the
    // validity rules above reject as a row with no file.
    EXPECT_EQ(back.file.name[0], 0);
}

// Sorts rows by a column the way the bank does and gives the old indexes.
std::vector<int> SortedOrder(const std::vector<BankRow>& rows, int column) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // std::sort is not stable, so ties keep their order only through the indexes handed to
    // CompareBankRows; the tests below expect equal rows in index order.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareBankRows(rows[a], a, rows[b], b, column) < 0;
    });
    return order;
}

TEST(BankSortTest, NoneValuesGoLastAndTiesKeepTheirOrder) {
    std::vector<BankRow> rows(5, Named("B"));
    // Channel 0 counts as none and sorts last: channel 1 (row 2), then the two 3s in index order
    // (1, 4), then the 0s (0, 3).
    rows[0].channel = 0; rows[1].channel = 3; rows[2].channel = 1; rows[3].channel = 0; rows[4].channel = 3;
    EXPECT_EQ(SortedOrder(rows, 2), (std::vector<int>{2, 1, 4, 0, 3}));

    rows[0].transpose = kBankNoTranspose; rows[1].transpose = 5; rows[2].transpose = -12;
    rows[3].transpose = 120; rows[4].transpose = -120;
    // Transpose runs upward from -120 (row 4), with kBankNoTranspose (row 0) last.
    EXPECT_EQ(SortedOrder(rows, 6), (std::vector<int>{4, 2, 1, 3, 0}));

    rows[0].level = -1; rows[1].level = 0; rows[2].level = 127; rows[3].level = -1; rows[4].level = 0;
    // Likewise a level of -1 here and a patch of 0 below count as none and follow every real
    // value, ties again in index order.
    EXPECT_EQ(SortedOrder(rows, 4), (std::vector<int>{1, 4, 2, 0, 3}));

    rows[0].patch = 0; rows[1].patch = 128; rows[2].patch = 1; rows[3].patch = 2; rows[4].patch = 0;
    EXPECT_EQ(SortedOrder(rows, 7), (std::vector<int>{2, 3, 1, 0, 4}));

    std::vector<BankRow> named = {Named(""), Named("b"), Named("a"), Named(""), Named("a")};
    // Empty names sort after every named row.
    EXPECT_EQ(SortedOrder(named, 1), (std::vector<int>{2, 4, 1, 0, 3}));

    // Columns 0, 9 and 10 order nothing, so even rows that now differ in every sorted column come
    // back in index order.
    for (int column : {0, 9, 10}) EXPECT_EQ(SortedOrder(rows, column), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BankSortTest, OrderIsStrict) {
    std::vector<BankRow> rows(4, Named("same"));
    for (int column = 0; column <= 10; ++column) {
        for (int a = 0; a < 4; ++a) {
            EXPECT_EQ(CompareBankRows(rows[a], a, rows[a], a, column), 0) << column;  // irreflexive
            for (int b = 0; b < 4; ++b) {
                if (a == b) continue;
                // Only the indexes differ, so swapping a pair must negate the result exactly, as
                // std::sort needs for a consistent order.
                EXPECT_EQ(CompareBankRows(rows[a], a, rows[b], b, column),
                          -CompareBankRows(rows[b], b, rows[a], a, column));
            }
        }
    }
}

TEST(BankFormatTest, AttributeDefaultsAndRepairs) {
    EXPECT_EQ(BankAttrDefault(BankAttr::Patch, 130, true), 3);
    EXPECT_EQ(BankAttrDefault(BankAttr::Patch, 130, false), 0);
    EXPECT_EQ(BankAttrDefault(BankAttr::Bank, 7, true), 1);
    // The default is compared as a signed byte to match kBankNoTranspose.
    EXPECT_EQ(static_cast<SInt8>(BankAttrDefault(BankAttr::Transpose, 0, false)), kBankNoTranspose);
    struct Case {
        BankAttr attr;
        UInt8 stored, read;
    };
    // Out-of-range bytes are replaced and in-range ones kept. Output 200 reads 0, and level 0xFB
    // and pan 0x80 read 0xFF. Transpose 121 or 0x87 (-121 signed) reads 129, and patch 129 reads
    // 0. Output 4, level 127, transpose 0x88 and bank 128 come back unchanged.
    const Case cases[] = {
        {BankAttr::Output, 200, 0},   {BankAttr::Output, 4, 4},
        {BankAttr::Level, 0xFB, 0xFF}, {BankAttr::Level, 0xFF, 0xFF}, {BankAttr::Level, 127, 127},
        {BankAttr::Pan, 0x80, 0xFF},  {BankAttr::Transpose, 121, 129}, {BankAttr::Transpose, 129, 129},
        {BankAttr::Transpose, 0x88, 0x88 /* -120 */}, {BankAttr::Transpose, 0x87, 129},
        {BankAttr::Patch, 129, 0},    {BankAttr::Bank, 128, 128},
    };
    for (const Case& c : cases) EXPECT_EQ(BankAttrRepair(c.attr, c.stored), c.read) << int(c.stored);
}

TEST(BankFormatTest, FullRowCountCountsOnlyWhenItAgreesWithTheByte) {
    UInt8 res[4];
    // The resource holds the full count as a 4-byte big-endian number, beside the count byte
    // passed first.
    endian::StoreBE32(res, 256);
    EXPECT_EQ(BankRowCountFrom(0, res, 4), 256);
    EXPECT_EQ(BankRowCountFrom(10, res, 4), 10);  // saved again by a build without the resource
    EXPECT_EQ(BankRowCountFrom(0, nullptr, 0), 0);
    // A resource under 4 bytes is not taken, so the byte's 7 stands.
    EXPECT_EQ(BankRowCountFrom(7, res, 3), 7);
    endian::StoreBE32(res, 512);
    // 512 does not agree with a zero byte, so the count stays 0.
    EXPECT_EQ(BankRowCountFrom(0, res, 4), 0);
}

TEST(BankFormatTest, FileReplyRecordsAreCheckedAgainstTheirBytes) {
    std::vector<UInt8> bytes(2 * kFileReplyRecordSize + 40, 0);
    // The spec that record 1 yields sits 8 bytes past kFileReplyRecordSize: a 2-byte volume, a
    // 4-byte parent, then the name as a Pascal string.
    UInt8* spec = bytes.data() + kFileReplyRecordSize + 8;
    endian::StoreBE16(spec, 0xFFFF);
    endian::StoreBE32(spec + 2, 77);
    spec[6] = 3;
    std::memcpy(spec + 7, "Org", 3);
    FSSpec file;
    EXPECT_EQ(ReadFileReplyRecord(bytes.data(), bytes.size(), 1, file), FileReplyEntry::Good);
    EXPECT_EQ(file.vRefNum, -1);
    EXPECT_EQ(SInt32{file.parID}, 77);
    EXPECT_EQ(0, std::memcmp(file.name, "\x03Org", 4));
    // Record 2, its bytes left zero, is Damaged, and record 3 is Absent.
    EXPECT_EQ(ReadFileReplyRecord(bytes.data(), bytes.size(), 2, file), FileReplyEntry::Damaged);
    EXPECT_EQ(ReadFileReplyRecord(bytes.data(), bytes.size(), 3, file), FileReplyEntry::Absent);
    // A length of 64 is more than a spec's 63-character name holds, so record 1 now reads as
    // Damaged.
    spec[6] = 64;
    EXPECT_EQ(ReadFileReplyRecord(bytes.data(), bytes.size(), 1, file), FileReplyEntry::Damaged);
}

}  // namespace
