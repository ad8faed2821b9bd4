// Instrument rows as the table shows and moves them: cell texts, the
// clipboard record, moving rows through the clipboard, and sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ModelTestSupport.h"
#include "model/DRInst.h"
#include "model/InstSort.h"
#include "platform/carbon/MacMemory.h"
#include "platform/powerplant/UScrap.h"

using namespace modeltest;

namespace {

// Str255 is value-initialised, so its length byte is 0 before GetCellStr fills it; a cell left
// unwritten comes back as "".
std::string Cell(const DRInst& inst, int row, int column) {
    Str255 out{};
    inst.GetCellStr(row, column, out);
    return TextOf(out);
}

// Builds a spec that holds only a name, on volume -1 and folder 2; no file is created for it here,
// so the rows' file name is all that is under test.
FSSpec Named(const char* name) {
    FSSpec spec;
    spec.vRefNum = -1;
    spec.parID = 2;
    SetPascalText(spec.name, name);
    return spec;
}

// host is declared before inst, so it is constructed before the instrument and destroyed after it;
// each test gets a fresh DRInst made with nullptr.
class InstRowsTest : public ::testing::Test {
protected:
    PP::HeadlessHost host;
    DRInst inst{nullptr};
};

// The envelope and tuning packets carry their own rowCount, which must agree with the 16 rows a
// new instrument starts with.
TEST_F(InstRowsTest, NewInstrumentHasSixteenEmptyInvalidRows) {
    EXPECT_EQ(inst.GetNumRows(), 16);
    for (int r = 0; r < 16; ++r) {
        EXPECT_FALSE(inst.ValidLine(r));
        EXPECT_FALSE(inst.IsAssigned(r));
        EXPECT_EQ(inst.GetPitch(r), -1);
    }
    EnvelopeWindowPacket env;
    inst.GetEnvelope(&env);
    EXPECT_EQ(env.envelopes.oneForAll, 1);
    EXPECT_EQ(env.velocityAmpMod, 60);
    EXPECT_EQ(env.rowCount, 16);
    TuningPacket tuning;
    inst.GetTuning(&tuning);
    EXPECT_EQ(tuning.rowCount, 16);
    EXPECT_EQ(inst.GetPlayChannel(), 1);
}

// Worked examples: column 0 is the row number from 1, so row 15 shows "16". Pan is shown as value
// minus 64: 64 gives "0" and 0 gives "-64". Pitch 0 shows "Samp", and resNum 128 with no
// four-letter name shows as its number. Cells whose field was never set, such as row 0's low key,
// row 1's pitch and row 4's kind, are empty.
TEST_F(InstRowsTest, CellTexts) {
    inst.SetSndFile(0, Named("Piano C3"));
    inst.SetResNum(0, kResNumWAVE);
    inst.SetPitch(0, 0);
    inst.SetPan(0, 64);
    inst.SetGroup(0, 3);
    inst.SetLevel(0, 0);
    inst.SetResNum(1, 128);
    inst.SetPan(1, 0);
    inst.SetMinVel(1, 10);
    inst.SetResNum(2, kResNumSDII);
    inst.SetResNum(3, kResNumAIFF);
    struct Case {
        int row, column;
        const char* text;
    } cases[] = {
        {0, 0, "1"}, {0, 1, "Piano C3"}, {0, 2, "WAVE"}, {0, 3, ""}, {0, 5, "Samp"}, {0, 6, "0"},
        {0, 9, "3"}, {0, 10, "0"}, {1, 2, "128"}, {1, 6, "-64"}, {1, 7, "10"}, {1, 8, ""},
        {1, 9, ""}, {1, 5, ""}, {2, 2, "SDII"}, {3, 2, "AIFF"}, {4, 2, ""}, {15, 0, "16"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cell(inst, c.row, c.column), c.text) << c.row << "," << c.column;
}

// All fields are set first, so each later step breaks exactly one rule. Pitch 0, the sample's own
// root, is accepted. Pan -1, the empty value, is not. Pan is put back to 64 before a minimum
// velocity of 100 above a maximum of 99 is tried, so only the velocity can fail that check.
TEST_F(InstRowsTest, ValidLineAcceptsTheSamplesOwnRootButNoEmptyValues) {
    inst.SetSndFile(0, Named("s"));
    inst.SetResNum(0, kResNumAIFF);
    inst.SetLoNote(0, 1);
    inst.SetHiNote(0, 127);
    inst.SetPitch(0, 0);
    inst.SetPan(0, 0);
    inst.SetLevel(0, 0);
    inst.SetMinVel(0, 1);
    inst.SetMaxVel(0, 127);
    EXPECT_TRUE(inst.ValidLine(0));
    inst.SetPan(0, -1);
    EXPECT_FALSE(inst.ValidLine(0));
    inst.SetPan(0, 64);
    inst.SetMinVel(0, 100);
    inst.SetMaxVel(0, 99);
    EXPECT_FALSE(inst.ValidLine(0));
}

// Every field gets a distinct non-default value, so a copy that drops any one of them shows up.
// Later tests use level 111 as the mark that this record was pasted.
InstRow SampleRow() {
    InstRow row;
    row.resNum = -3;
    row.loKey = 12;
    row.hiKey = 99;
    row.pitch = 61;
    row.pan = 5;
    row.minVel = 7;
    row.maxVel = 90;
    row.group = 4;
    row.level = 111;
    row.file = Named("sample.wav");
    row.envelope = TimeEnvelope{0, {}, 11, 22, 33, 44, 55, 66};
    row.tuning = -1234;
    row.loopStart = -77;
    row.loopEnd = 123456;
    row.loopOn = 0;
    return row;
}

// Fields are read with memcpy in the host's byte order. The name length sits at 12+6 because the
// FSSpec starts at 12 and its name follows the 2-byte vRefNum and the 4-byte parID; "sample.wav"
// has 10 characters. Decoding and then encoding again must give the same bytes.
TEST_F(InstRowsTest, ClipRecordIsTheRowAtItsOffsets) {
    const InstRow row = SampleRow();
    UInt8 record[kInstClipSize];
    EncodeInstRowClip(row, record);
    SInt16 resNum;
    std::memcpy(&resNum, record, 2);
    EXPECT_EQ(resNum, -3);
    EXPECT_EQ(static_cast<SInt8>(record[6]), 61);
    EXPECT_EQ(record[12 + 6], 10);  // the file name's length byte
    SInt32 attack, tuning;
    std::memcpy(&attack, record + 88, 4);
    std::memcpy(&tuning, record + 112, 4);
    EXPECT_EQ(attack, 11);
    EXPECT_EQ(tuning, -1234);
    EXPECT_EQ(record[124], 0);
    EXPECT_EQ(record[125], 111);

    InstRow back;
    DecodeInstRowClip(record, back);
    UInt8 again[kInstClipSize];
    EncodeInstRowClip(back, again);
    EXPECT_EQ(0, std::memcmp(record, again, kInstClipSize));
}

// Comparing the encoded records checks every field of row 9 against row 2 in one step.
TEST_F(InstRowsTest, PastedRowTakesEveryField) {
    inst.PutRow(2, SampleRow());
    inst.RowToClip(2);
    inst.ClipToRow(9);
    UInt8 a[kInstClipSize], b[kInstClipSize];
    EncodeInstRowClip(inst.GetRow(2), a);
    EncodeInstRowClip(inst.GetRow(9), b);
    EXPECT_EQ(0, std::memcmp(a, b, kInstClipSize));
}

// An entry of the instrument clip type but shorter than kInstClipSize must be ignored: row 0 keeps
// level 111 from SampleRow.
TEST_F(InstRowsTest, ShortClipboardEntryLeavesTheRowAlone) {
    const UInt8 shortRecord[10] = {1, 2, 3};
    UScrap::SetData(kInstClipType, shortRecord, sizeof shortRecord, true);
    inst.PutRow(0, SampleRow());
    inst.ClipToRow(0);
    EXPECT_EQ(inst.GetLevel(0), 111);
}

// A clipboard entry whose name length byte says more than the record's 63
// name bytes: the row read from it, and the pasted row, keep their name
// inside the name field.
TEST_F(InstRowsTest, PastedNameNeverRunsPastItsField) {
    // Each length is above the 63 name bytes the record holds, up to the largest value a length
    // byte can take.
    for (const int length : {64, 100, 200, 255}) {
        UInt8 record[kInstClipSize];
        EncodeInstRowClip(SampleRow(), record);
        record[12 + 6] = static_cast<UInt8>(length);  // the name's length byte
        InstRow read;
        DecodeInstRowClip(record, read);
        EXPECT_LE(int(read.file.name[0]), 63) << length;
        UScrap::SetData(kInstClipType, record, sizeof record, true);
        inst.ClipToRow(3);
        EXPECT_LE(int(inst.GetRow(3).file.name[0]), 63) << length;
        // The table's name cell must stay inside the field too, not only the stored length byte.
        EXPECT_LE(Cell(inst, 3, 1).size(), 63u) << length;
        EXPECT_EQ(inst.GetLevel(3), 111) << length;  // the rest of the record is pasted
    }
}

// Moving rows keeps the user's clipboard, and a later move without user data
// does not bring back what an earlier move kept.
TEST_F(InstRowsTest, MovingRowsRestoresOnlyTheUsersClipboard) {
    // The move of row 5 to row 6 goes through the clipboard. RestoreClip must then bring back the
    // user's copy of row 0, so the paste into row 7 gets level 111.
    inst.PutRow(0, SampleRow());
    inst.RowToClip(0);  // the user's copy
    inst.SaveClip();
    inst.RowToClip(5);
    inst.ClipToRow(6);
    inst.RestoreClip();
    inst.ClipToRow(7);
    EXPECT_EQ(inst.GetLevel(7), 111);

    // With only TEXT on the clipboard, SaveClip has no row to keep. RestoreClip must not bring
    // back row 0 from the earlier save, so row 8 gets row 5's unset level of -1.
    UScrap::SetData(FourCC("TEXT"), "x", 1, true);  // no rows on the clipboard now
    inst.SaveClip();
    inst.RowToClip(5);
    inst.ClipToRow(6);
    inst.RestoreClip();
    inst.ClipToRow(8);  // the last moved row stays on the clipboard
    EXPECT_EQ(inst.GetLevel(8), -1);
}

// Each value goes into the field the column shows. Rows are identified by the tuning they carry,
// not by their position.
struct SortCase {
    int column;
    std::vector<int> values;    // per row
    std::vector<int> expected;  // original rows in sorted order
};

// Worked example for pitch {-1,0,60,12,-1,60}: 0 (row 1), 12 (row 3), then 60 from rows 2 and 5 in
// their first order, and -1 last (rows 0 and 4). Columns 0 and 11 leave the order as it was.
TEST_F(InstRowsTest, SortingByEachColumn) {
    const SortCase cases[] = {
        {2, {-1, 0, -3, 129, -2, -3}, {2, 5, 4, 0, 3, 1}},        // res num, 0 last
        {3, {60, 0, 12, 60, 127, 1}, {5, 2, 0, 3, 4, 1}},          // low key, 0 last
        {4, {60, 0, 12, 60, 127, 1}, {5, 2, 0, 3, 4, 1}},          // high key
        {5, {-1, 0, 60, 12, -1, 60}, {1, 3, 2, 5, 0, 4}},          // pitch, -1 last
        {6, {64, -1, 0, 127, 64, 3}, {2, 5, 0, 4, 3, 1}},          // pan
        {7, {5, -1, 1, 5, 127, 2}, {2, 5, 0, 3, 4, 1}},            // lowest velocity
        {8, {5, -1, 1, 5, 127, 2}, {2, 5, 0, 3, 4, 1}},            // highest velocity
        {9, {0, 3, 0, 1, 3, 2}, {3, 5, 1, 4, 0, 2}},               // group, 0 last
        {10, {127, -1, 0, 64, 64, -1}, {2, 3, 4, 0, 1, 5}},        // level, -1 last
        {11, {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},              // no such column
        {0, {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        DRInst doc(nullptr);
        doc.SetNumRows(6);
        for (int r = 0; r < 6; ++r) {
            InstRow row;
            row.tuning = r;  // the row's identity travels with it
            const int v = c.values[static_cast<size_t>(r)];
            switch (c.column) {
                case 2: row.resNum = static_cast<SInt16>(v); break;
                case 3: row.loKey = static_cast<SInt16>(v); break;
                case 4: row.hiKey = static_cast<SInt16>(v); break;
                case 5: row.pitch = static_cast<SInt8>(v); break;
                case 6: row.pan = static_cast<SInt8>(v); break;
                case 7: row.minVel = static_cast<SInt8>(v); break;
                case 8: row.maxVel = static_cast<SInt8>(v); break;
                case 9: row.group = static_cast<SInt8>(v); break;
                case 10: row.level = static_cast<SInt8>(v); break;
                // Columns 0 and 11 still get different levels, so an unchanged order shows they
                // sort nothing.
                default: row.level = static_cast<SInt8>(v); break;
            }
            doc.PutRow(r, row);
        }
        doc.DoSort(c.column);
        std::vector<int> order;
        for (int r = 0; r < 6; ++r) order.push_back(doc.GetRow(r).tuning);
        EXPECT_EQ(order, c.expected) << "column " << c.column;
    }
}

TEST_F(InstRowsTest, SortingByNamePutsEmptyNamesLastAndKeepsTies) {
    const char* names[] = {"b", "", "a", "b", "ab", ""};
    for (int r = 0; r < 6; ++r) {
        InstRow row;
        row.tuning = r;
        row.file = Named(names[r]);
        inst.PutRow(r, row);
    }
    // Cuts the 16-row instrument down to the six rows just filled before sorting.
    inst.SetNumRows(6);
    inst.DoSort(1);
    std::vector<int> order;
    for (int r = 0; r < 6; ++r) order.push_back(inst.GetRow(r).tuning);
    // "a" (2), "ab" (4), the two "b" rows in their first order (0, 3), then the empty names (1,
    // 5).
    EXPECT_EQ(order, (std::vector<int>{2, 4, 0, 3, 1, 5}));
}

// The comparison is a strict order: never "equal" for two rows, antisymmetric.
TEST_F(InstRowsTest, RowComparisonIsAStrictOrder) {
    // The values hold ties and -1, and every name is empty, so in every column, 0 and 11 included,
    // equal keys still have to be told apart by the row.
    const int values[] = {0, -1, 0, 5, 5, -1};
    const unsigned char empty[1] = {0};
    for (int column = 0; column <= 11; ++column) {
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 6; ++b) {
                const InstSortKey ka{a, values[a], empty}, kb{b, values[b], empty};
                const int ab = CompareInstRows(ka, kb, column), ba = CompareInstRows(kb, ka, column);
                if (a == b) {
                    EXPECT_EQ(ab, 0);
                } else {
                    EXPECT_NE(ab, 0);
                    EXPECT_EQ(ab, -ba);
                }
            }
        }
    }
}

}  // namespace
