// Ordering of instrument rows for the sort commands of the table window.
//
// The comparison is a strict total order: rows with equal values are ordered
// by their row index, so the sort keeps ties in their previous order and a
// comparison never answers "equal" for two different rows.
#pragma once

#include "platform/carbon/MacTypes.h"

// What one row contributes to the comparison for a column.
struct InstSortKey {
    int row = 0;                              // row index before sorting
    int value = 0;                            // the column's value (signed)
    const unsigned char* name = nullptr;      // column 1: the file name
};

// -1 when a sorts before b, 1 when after (0 only when a and b are the same row).
// Columns: 1 name (empty last), 2/3/4 res num and keys and 9 group (0 last),
// 5/6/7/8/10 pitch, pan, velocities and level (-1 last); any other by row index.
int CompareInstRows(const InstSortKey& a, const InstSortKey& b, int column);
