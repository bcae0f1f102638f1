// IModelChanges of the stand-in host: queues that the link drains from the front.
#include <algorithm>
#include <cstdlib>

#include "StandInHost.h"

namespace standin {

namespace {

// Number of entries a batch call hands out.
template <class T>
size_t Batch(const std::vector<T>& queue, int32_t max) {
    return max <= 0 ? 0 : std::min(queue.size(), static_cast<size_t>(max));
}

template <class T>
void Drop(std::vector<T>& queue, size_t count) {
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
}

template <class T>
void Put(T* array, size_t k, T value) {
    if (array) array[k] = value;
}

}  // namespace

int32_t Changes::GetChangedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                                int32_t* flags) {
    const size_t count = Batch(changedRows, max);
    for (size_t k = 0; k < count; ++k) {
        const RowChange& row = changedRows[k];
        Put(indices, k, row.index);
        Put(lower, k, row.lower);
        Put(upper, k, row.upper);
        Put(flags, k, row.flags);
    }
    Drop(changedRows, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetAddedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                              int32_t* extra) {
    const size_t count = Batch(addedRows, max);
    for (size_t k = 0; k < count; ++k) {
        const RowChange& row = addedRows[k];
        Put(indices, k, row.index);
        Put(lower, k, row.lower);
        Put(upper, k, row.upper);
        Put(extra, k, row.flags);
    }
    Drop(addedRows, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetDeletedRows(int32_t max, int32_t* indices) {
    const size_t count = Batch(deletedRows, max);
    for (size_t k = 0; k < count; ++k) Put(indices, k, deletedRows[k]);
    Drop(deletedRows, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetChangedElements(int32_t max, int32_t* rowIndices, int32_t* columnIndices,
                                    double* values) {
    if (max < 0) {  // objective coefficients: (column, value)
        const size_t count = Batch(objectiveChanges, -max);
        for (size_t k = 0; k < count; ++k) {
            Put(columnIndices, k, objectiveChanges[k].first);
            Put(values, k, objectiveChanges[k].second);
        }
        Drop(objectiveChanges, count);
        return static_cast<int32_t>(count);
    }
    const size_t count = Batch(changedElements, max);
    for (size_t k = 0; k < count; ++k) {
        Put(rowIndices, k, changedElements[k].row);
        Put(columnIndices, k, changedElements[k].column);
        Put(values, k, changedElements[k].value);
    }
    Drop(changedElements, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetChangedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                                   int32_t* flags) {
    const size_t count = Batch(changedColumns, max);
    for (size_t k = 0; k < count; ++k) {
        const ColumnChange& column = changedColumns[k];
        Put(indices, k, column.index);
        Put(upper, k, column.upper);
        Put(lower, k, column.lower);
        Put(flags, k, column.flags);
    }
    Drop(changedColumns, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetAddedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                                 int32_t* flags) {
    const size_t count = Batch(addedColumns, max);
    for (size_t k = 0; k < count; ++k) {
        const ColumnChange& column = addedColumns[k];
        Put(indices, k, column.index);
        Put(upper, k, column.upper);
        Put(lower, k, column.lower);
        Put(flags, k, column.flags);
    }
    Drop(addedColumns, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetDeletedColumns(int32_t max, int32_t* indices) {
    const size_t count = Batch(deletedColumns, max);
    for (size_t k = 0; k < count; ++k) Put(indices, k, deletedColumns[k]);
    Drop(deletedColumns, count);
    return static_cast<int32_t>(count);
}

int32_t Changes::GetColumnInfo(int32_t column, int32_t* info) {
    columnInfoCalls.push_back(column);
    const bool known = model && column >= 0 && column < model->NumColumns();
    info[0] = known ? model->columnFlags[static_cast<size_t>(column)] : 0;
    info[1] = 0;
    return 0;
}

int32_t Changes::GetColumnBounds(int32_t column, double* lower, double* upper) {
    const bool known = model && column >= 0 && column < model->NumColumns();
    *lower = known ? model->columnLower[static_cast<size_t>(column)] : 0.0;
    *upper = known ? model->columnUpper[static_cast<size_t>(column)] : 0.0;
    return 0;
}

}  // namespace standin
