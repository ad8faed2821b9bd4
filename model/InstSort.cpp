/*
 * Compares two instrument rows by a chosen column, ranking a column-specific empty value last.
 * Every tie is broken by the original row index, so the order is total and keeps tied rows in
 * place.
 */
#include "model/InstSort.h"

#include "foundation/utilities/StringUtils.h"

namespace {

int ByRow(const InstSortKey& a, const InstSortKey& b) {
    if (a.row == b.row) return 0;
    return a.row < b.row ? -1 : 1;
}

// Ascending by value, with one "empty" value after every other value.
int ByValueEmptyLast(const InstSortKey& a, const InstSortKey& b, int empty) {
    const bool aEmpty = a.value == empty;
    const bool bEmpty = b.value == empty;
    if (aEmpty != bEmpty) return aEmpty ? 1 : -1;
    if (a.value != b.value) return a.value < b.value ? -1 : 1;
    return ByRow(a, b);
}

// By name (empty names last), then by row.
int ByName(const InstSortKey& a, const InstSortKey& b) {
    static const unsigned char kEmpty[1] = {0};
    // A null name ranks as the empty string, and so sorts with the empty names.
    const int rank = RankString(a.name ? a.name : kEmpty, b.name ? b.name : kEmpty, true);
    return rank != 0 ? rank : ByRow(a, b);
}

}  // namespace

int CompareInstRows(const InstSortKey& a, const InstSortKey& b, int column) {
    switch (column) {
        case 1: return ByName(a, b);
        // Example: in column 2, the values 0, 5, 3 sort as 3, 5, 0; in column 5, the -1 goes last
        // instead.
        case 2: case 3: case 4: case 9: return ByValueEmptyLast(a, b, 0);
        case 5: case 6: case 7: case 8: case 10: return ByValueEmptyLast(a, b, -1);
        default: return ByRow(a, b);
    }
}
