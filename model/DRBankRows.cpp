// Bank rows as the table window moves them: clearing, the clipboard record
// and sorting by a column.
#include <algorithm>
#include <numeric>
#include <vector>

#include "model/BankSort.h"
#include "model/DRBank.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/UScrap.h"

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
    UScrap::SetData(kBankClipType, record, static_cast<SInt32>(kBankClipSize), true);
}

void DRBank::ClipToRow(SInt32 row) {
    Handle data = NewHandle(static_cast<Size>(kBankClipSize));
    if (data == nullptr) {
        SysBeep(1);
        return;
    }
    // Only a whole record is taken: a shorter scrap entry leaves the row as it is.
    const SInt32 size = UScrap::GetData(kBankClipType, data);
    if (size >= static_cast<SInt32>(kBankClipSize) && GetHandleSize(data) >= static_cast<Size>(kBankClipSize)) {
        DecodeBankRowClip(reinterpret_cast<const UInt8*>(*data), mBank->rows[row]);
    }
    DisposeHandle(data);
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
