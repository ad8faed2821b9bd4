// Sorting a document's rows by a column: the row numbers are sorted, then
// every row is read in that order before any is written back, so that each
// row moves whole (for an instrument, its envelope, tuning and loop too).
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

// less(a, b) compares rows a and b; get(row) reads a row; put(row, value)
// writes one.
template <class Less, class Get, class Put>
void SortRows(int count, Less less, Get get, Put put) {
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), less);
    std::vector<decltype(get(0))> sorted;
    sorted.reserve(order.size());
    for (int from : order) sorted.push_back(get(from));
    for (int to = 0; to < count; ++to) put(to, sorted[static_cast<std::size_t>(to)]);
}
