// Bank rows as the table window moves them: clearing, the clipboard record
// and sorting by a column.
#include "model/BankSort.h"
#include "model/DRBank.h"
#include "model/RowClipboard.h"
#include "model/SortRows.h"

void DRBank::ClearRow(SInt32 row) {
    BankRow& r = mBank->rows[row];
    const FSSpec keepLocation = r.file;  // only the name is cleared
    r = BankRow{};
    r.file = keepLocation;
    r.file.name[0] = 0;
}

void DRBank::RowToClip(SInt32 row) {
    UInt8 record[kBankClipSize];
    EncodeBankRowClip(mBank->rows[row], record);
    PutRowClip(kBankClipType, record, kBankClipSize);
}

void DRBank::ClipToRow(SInt32 row) {
    UInt8 record[kBankClipSize];
    if (GetRowClip(kBankClipType, record, kBankClipSize)) DecodeBankRowClip(record, mBank->rows[row]);
}

void DRBank::DoSort(int column) {
    BankRow* rows = mBank->rows;
    SortRows(
        GetNumRows(), [&](int a, int b) { return CompareBankRows(rows[a], a, rows[b], b, column) < 0; },
        [&](int row) { return rows[row]; }, [&](int row, const BankRow& value) { rows[row] = value; });
    if (mView != nullptr) mView->UpdateAllRows();
    Changed();
}
