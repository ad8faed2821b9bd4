// What the instrument table window shows and does with rows: note names, cell
// texts, the clipboard record of one row, and sorting by a column.
#include <cstring>

#include "model/DRInst.h"
#include "model/InstSort.h"
#include "model/NoteNames.h"
#include "model/RowClipboard.h"
#include "model/SortRows.h"
#include "platform/carbon/TextUtils.h"

namespace {

// Fills a Pascal string: the first byte holds the length of text and the characters follow it,
// with no terminator after them.
void SetText(Str255 out, const char* text) {
    out[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

}  // namespace

// --- Note names (the plug-ins have no table and leave out untouched) ---

void DRInst::NumToNote(int key, Str255 out) const {
#if DORVU_APP
    // The name depends on the middle-C setting passed with the key, so the same key number can be
    // shown under a different octave.
    notenames::KeyToName(key, sMiddleC, out);
#else
    (void)key;
    (void)out;
#endif
}

void DRInst::NoteToNum(Str255 text, int& key) const {
#if DORVU_APP
    key = notenames::NameToKey(text, sMiddleC);
#else
    (void)text;
    (void)key;
#endif
}

// Unlike the two conversions above, clamping is done in every build, plug-ins included.
void DRInst::ClipNote(int& key) { key = notenames::ClampKey(key); }

// --- Cell texts ---

void DRInst::GetResNumStr(int row, Str255 out) const {
    // A kind with no name of its own is shown as its raw number, and a row without a kind shows an
    // empty cell.
    switch (mRows[row].resNum) {
        case kResNumAIFF: SetText(out, "AIFF"); break;
        case kResNumSDII: SetText(out, "SDII"); break;
        case kResNumWAVE: SetText(out, "WAVE"); break;
        case kResNumNone: out[0] = 0; break;
        default: NumToString(mRows[row].resNum, out); break;
    }
}

void DRInst::GetPitchStr(int row, Str255 out) const {
    const SInt8 pitch = mRows[row].pitch;
    // -1 shows an empty cell; 0 shows "Samp", and EnterZones then plays the row at the root key
    // its sample file gives.
    if (pitch == -1) {
        out[0] = 0;
    } else if (pitch == 0) {
        SetText(out, "Samp");
    } else {
        NumToNote(pitch, out);
    }
}

void DRInst::GetCellStr(int row, int column, Str255 out) const {
    const RowFields& f = mRows[row];
    // Writes nothing when value equals the empty marker: a group of 0 or a velocity or level of -1
    // leaves the cell blank.
    auto numberOrEmpty = [out](int value, int empty) {
        if (value == empty) out[0] = 0;
        else NumToString(value, out);
    };
    switch (column) {
        // The first column is the row number counted from 1.
        case 0: NumToString(row + 1, out); break;
        case 1: GetSampName(row, out); break;
        case 2: GetResNumStr(row, out); break;
        case 3:
        case 4: {
            const int key = column == 3 ? f.loKey : f.hiKey;
            // A key of 0 shows an empty cell.
            if (key == 0) out[0] = 0;
            else NumToNote(key, out);
            break;
        }
        case 5: GetPitchStr(row, out); break;
        case 6:
            // Pan is stored with 64 as centre: 100 shows 36 and 0 shows -64.
            if (f.pan == -1) out[0] = 0;
            else NumToString(f.pan - 64, out);  // centre shows 0
            break;
        case 7: numberOrEmpty(f.minVel, -1); break;
        case 8: numberOrEmpty(f.maxVel, -1); break;
        case 9: numberOrEmpty(f.group, 0); break;
        case 10: numberOrEmpty(f.level, -1); break;
        default: break;
    }
}

// A row counts as assigned when its file name's length byte is non-zero.
Boolean DRInst::IsAssigned(int row) { return mRows[row].file.name[0] != 0; }

// --- Clipboard ---

void DRInst::RowToClip(SInt32 row) {
    // The record has a fixed size and is built from the row as GetRow returns it.
    UInt8 record[kInstClipSize];
    EncodeInstRowClip(GetRow(row), record);
    PutRowClip(kInstClipType, record, kInstClipSize);
}

void DRInst::ClipToRow(SInt32 row) {
    UInt8 record[kInstClipSize];
    // With no clip of this type, the row is left unchanged and playback goes on.
    if (!GetRowClip(kInstClipType, record, kInstClipSize)) return;
    InstRow values;
    DecodeInstRowClip(record, values);
    PutRow(row, values);
    // Playback stops only after the pasted values are in the row.
    ObeyCommand(cmd_StopIfPlaying, nullptr);
}

// --- Sorting ---

void DRInst::DoSort(int column) {
    // The key is rebuilt on each comparison; for columns 0 and 1 the switch sets no value, so only
    // the row and the file name go in.
    auto keyOf = [this, column](int row) {
        const RowFields& f = mRows[row];
        InstSortKey key;
        key.row = row;
        key.name = f.file.name;
        switch (column) {
            case 2: key.value = f.resNum; break;
            case 3: key.value = f.loKey; break;
            case 4: key.value = f.hiKey; break;
            case 5: key.value = f.pitch; break;
            case 6: key.value = f.pan; break;
            case 7: key.value = f.minVel; break;
            case 8: key.value = f.maxVel; break;
            case 9: key.value = f.group; break;
            case 10: key.value = f.level; break;
            default: break;
        }
        return key;
    };
    // Rows are read through GetRow and written back through PutRow, so every moved row passes
    // through the same setter as an edit.
    SortRows(
        GetNumRows(), [&](int a, int b) { return CompareInstRows(keyOf(a), keyOf(b), column) < 0; },
        [this](int row) { return GetRow(row); }, [this](int row, const InstRow& value) { PutRow(row, value); });
    // The view is redrawn before StopThenChanged runs.
    if (mView != nullptr) mView->UpdateAllRows();
    StopThenChanged();
}
