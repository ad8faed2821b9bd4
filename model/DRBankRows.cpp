// Bank rows as the table window moves them: clearing, the clipboard record
// and sorting by a column.
#include <algorithm>
#include <numeric>
#include <vector>

#include "model/BankSort.h"
#include "model/DRBank.h"
#include "model/RowClipboard.h"

#if DORVU_DOCUMENTS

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
    const int rows = GetNumRows();
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    const BankRow* current = mBank->rows;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareBankRows(current[a], a, current[b], b, column) < 0;
    });
    std::vector<BankRow> sorted;
    sorted.reserve(order.size());
    for (int from : order) sorted.push_back(current[from]);
    std::copy(sorted.begin(), sorted.end(), mBank->rows);
    if (mView != nullptr) mView->UpdateAllRows();
    Changed();
}

#endif  // DORVU_DOCUMENTS
