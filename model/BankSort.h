// Ordering of bank rows for the sort commands: a strict total order in which
// rows with equal values keep their previous order (by row index) and a
// comparison answers "equal" only for a row with itself.
#pragma once

#include "model/BankRow.h"

// -1 when row a (at index rowA before sorting) sorts before row b, 1 after,
// 0 only for the same index. Columns: 1 name (empty last); 2 channel,
// 3 output, 7 patch, 8 bank (0 last); 4 level, 5 pan (-1 last); 6 transpose
// (129 last); any other column keeps the row order.
int CompareBankRows(const BankRow& a, int rowA, const BankRow& b, int rowB, int column);
