#include "model/BankSort.h"

#include "model/InstSort.h"

namespace {

// The instrument rows' ordering has the three shapes a bank column needs:
// by name, by value with 0 last, by value with -1 last.
constexpr int kByName = 1;
constexpr int kZeroLast = 2;
constexpr int kMinusOneLast = 5;
constexpr int kByRow = 0;

InstSortKey KeyFor(const BankRow& row, int index, int column) {
    InstSortKey key;
    key.row = index;
    switch (column) {
        case 1: key.name = row.file.name; break;
        case 2: key.value = row.channel; break;
        case 3: key.value = static_cast<SInt8>(row.output); break;  // compared as a signed byte
        case 4: key.value = row.level; break;
        case 5: key.value = row.pan; break;
        // None (129) becomes -1; every other byte moves to 1..255, keeping its order.
        case 6: key.value = row.transpose == kBankNoTranspose ? -1 : row.transpose + 128; break;
        case 7: key.value = row.patch; break;
        case 8: key.value = row.bank; break;
        default: break;
    }
    return key;
}

int InstColumnFor(int bankColumn) {
    switch (bankColumn) {
        case 1: return kByName;
        case 2: case 3: case 7: case 8: return kZeroLast;
        case 4: case 5: case 6: return kMinusOneLast;
        default: return kByRow;
    }
}

}  // namespace

int CompareBankRows(const BankRow& a, int rowA, const BankRow& b, int rowB, int column) {
    return CompareInstRows(KeyFor(a, rowA, column), KeyFor(b, rowB, column), InstColumnFor(column));
}
