// IModelChanges of the stand-in host: queues that the link drains from the front.
#include <algorithm>
#include <cstdlib>

#include "StandInHost.h"

namespace standin {

namespace {

// A null array means the caller does not want that field; the entry still counts as handed out.
template <class T>
void Put(T* array, size_t k, T value) {
    if (array) array[k] = value;
}

// Hands out up to max entries from the front of the queue, each written by
// write(k, entry), and answers how many.
template <class T, class Write>
int32_t HandOut(std::vector<T>& queue, int32_t max, Write write) {
    // A max of zero or less hands out nothing and leaves the queue alone. The test must precede
    // the cast, since -1 as size_t would be huge and empty the queue.
    const size_t count = max <= 0 ? 0 : std::min(queue.size(), static_cast<size_t>(max));
    for (size_t k = 0; k < count; ++k) write(k, queue[k]);
    // Removal follows the writes, so the next call continues where this one stopped: five entries
    // with max 2 come out as 2, 2, 1 and then 0.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int32_t>(count);
}

// Changed and added rows share this path. Lower comes before upper here, unlike in the column
// version.
int32_t HandOutRows(std::vector<Changes::RowChange>& queue, int32_t max, int32_t* indices,
                    double* lower, double* upper, int32_t* flags) {
    return HandOut(queue, max, [&](size_t k, const Changes::RowChange& row) {
        Put(indices, k, row.index);
        Put(lower, k, row.lower);
        Put(upper, k, row.upper);
        Put(flags, k, row.flags);
    });
}

// Upper comes before lower, the reverse of the rows. Both are double pointers, so swapping them
// would compile and silently exchange the bounds.
int32_t HandOutColumns(std::vector<Changes::ColumnChange>& queue, int32_t max, int32_t* indices,
                       double* upper, double* lower, int32_t* flags) {
    return HandOut(queue, max, [&](size_t k, const Changes::ColumnChange& column) {
        Put(indices, k, column.index);
        Put(upper, k, column.upper);
        Put(lower, k, column.lower);
        Put(flags, k, column.flags);
    });
}

int32_t HandOutIndices(std::vector<int32_t>& queue, int32_t max, int32_t* indices) {
    return HandOut(queue, max, [&](size_t k, int32_t index) { Put(indices, k, index); });
}

}  // namespace

int32_t Changes::GetChangedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                                int32_t* flags) {
    return HandOutRows(changedRows, max, indices, lower, upper, flags);
}

int32_t Changes::GetAddedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                              int32_t* extra) {
    // The row's flags are what goes out through extra.
    return HandOutRows(addedRows, max, indices, lower, upper, extra);
}

int32_t Changes::GetDeletedRows(int32_t max, int32_t* indices) {
    return HandOutIndices(deletedRows, max, indices);
}

int32_t Changes::GetChangedElements(int32_t max, int32_t* rowIndices, int32_t* columnIndices,
                                    double* values) {
    if (max < 0) {  // objective coefficients: (column, value)
        // The sign picks the queue and the magnitude is the limit: -3 hands out up to three
        // objective changes. rowIndices is not written here. A max of 0 falls to the element queue
        // and returns 0.
        return HandOut(objectiveChanges, -max, [&](size_t k, const std::pair<int32_t, double>& c) {
            Put(columnIndices, k, c.first);
            Put(values, k, c.second);
        });
    }
    return HandOut(changedElements, max, [&](size_t k, const Element& element) {
        Put(rowIndices, k, element.row);
        Put(columnIndices, k, element.column);
        Put(values, k, element.value);
    });
}

int32_t Changes::GetChangedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                                   int32_t* flags) {
    return HandOutColumns(changedColumns, max, indices, upper, lower, flags);
}

int32_t Changes::GetAddedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                                 int32_t* flags) {
    return HandOutColumns(addedColumns, max, indices, upper, lower, flags);
}

int32_t Changes::GetDeletedColumns(int32_t max, int32_t* indices) {
    return HandOutIndices(deletedColumns, max, indices);
}

int32_t Changes::GetColumnInfo(int32_t column, int32_t* info) {
    // Recorded before the range check, so requests for unknown columns are counted too.
    columnInfoCalls.push_back(column);
    // The model pointer may be null, and the index is checked before it is used. An unknown column
    // reports flags 0 and still returns 0.
    const bool known = model && column >= 0 && column < model->NumColumns();
    info[0] = known ? model->columnFlags[static_cast<size_t>(column)] : 0;
    info[1] = 0;
    return 0;
}

int32_t Changes::GetColumnBounds(int32_t column, double* lower, double* upper) {
    // An unknown column gets the bounds 0 and 0, with no error returned. Unlike GetColumnInfo,
    // this call leaves no record.
    const bool known = model && column >= 0 && column < model->NumColumns();
    *lower = known ? model->columnLower[static_cast<size_t>(column)] : 0.0;
    *upper = known ? model->columnUpper[static_cast<size_t>(column)] : 0.0;
    return 0;
}

}  // namespace standin
