// Element changes set together: the room for the inserted elements is made
// first, then each change is made in place by the solver's own call.
#include "MatrixElements.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

namespace kelvo {
namespace {

// Slots that a column needs beyond its elements.
struct Room {
    int column;
    int slots;
};

// Per column, the absent elements that some change gives a value: no more
// of them are ever inserted at one time. Columns in ascending order.
std::vector<Room> RoomNeeded(const CoinPackedMatrix& matrix, const int32_t* rows,
                             const int32_t* columns, const double* values, int32_t count) {
    std::vector<std::pair<int, int>> touched;  // (column, row)
    for (int32_t k = 0; k < count; ++k)
        if (values[k] != 0.0) touched.emplace_back(columns[k], rows[k]);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    const CoinBigIndex* start = matrix.getVectorStarts();
    const int* length = matrix.getVectorLengths();
    const int* index = matrix.getIndices();
    std::vector<Room> room;
    std::vector<char> held;
    for (auto first = touched.begin(); first != touched.end();) {
        const int j = first->first;
        const auto last =
            std::find_if(first, touched.end(), [j](const auto& e) { return e.first != j; });
        held.assign(static_cast<size_t>(last - first), 0);
        for (CoinBigIndex k = start[j]; k < start[j] + length[j]; ++k) {
            const auto at = std::lower_bound(first, last, std::make_pair(j, index[k]));
            if (at != last && at->second == index[k]) held[static_cast<size_t>(at - first)] = 1;
        }
        const int absent = static_cast<int>(std::count(held.begin(), held.end(), 0));
        if (absent > 0) room.push_back({j, absent});
        first = last;
    }
    return room;
}

bool Fits(const CoinPackedMatrix& matrix, const std::vector<Room>& room) {
    const CoinBigIndex* start = matrix.getVectorStarts();
    const int* length = matrix.getVectorLengths();
    return std::all_of(room.begin(), room.end(), [&](const Room& r) {
        return start[r.column + 1] - start[r.column] - length[r.column] >= r.slots;
    });
}

// One copy of the matrix in which each column has its elements and the
// slots it needs, and no other gap.
void MakeRoom(CoinPackedMatrix& matrix, const std::vector<Room>& room) {
    const int n = matrix.getMajorDim();
    const CoinBigIndex* start = matrix.getVectorStarts();
    const int* length = matrix.getVectorLengths();
    std::unique_ptr<CoinBigIndex[]> newStart(new CoinBigIndex[n + 1]);
    std::unique_ptr<int[]> newLength(new int[n]);
    newStart[0] = 0;
    auto next = room.begin();
    for (int j = 0; j < n; ++j) {
        int slots = 0;
        if (next != room.end() && next->column == j) slots = (next++)->slots;
        newLength[j] = length[j];
        newStart[j + 1] = newStart[j] + length[j] + slots;
    }
    const CoinBigIndex size = newStart[n];
    std::unique_ptr<int[]> newIndex(new int[size]);
    std::unique_ptr<double[]> newElement(new double[size]);
    for (int j = 0; j < n; ++j) {
        const CoinBigIndex to = newStart[j];
        std::copy_n(matrix.getIndices() + start[j], length[j], newIndex.get() + to);
        std::copy_n(matrix.getElements() + start[j], length[j], newElement.get() + to);
        // The slots are set too: the matrix holds no undefined value.
        std::fill(newIndex.get() + to + length[j], newIndex.get() + newStart[j + 1], 0);
        std::fill(newElement.get() + to + length[j], newElement.get() + newStart[j + 1], 0.0);
    }
    // The matrix takes the arrays over.
    double* elements = newElement.release();
    int* indices = newIndex.release();
    CoinBigIndex* starts = newStart.release();
    int* lengths = newLength.release();
    matrix.assignMatrix(true, matrix.getMinorDim(), n, matrix.getNumElements(), elements, indices,
                        starts, lengths, n, size);
}

}  // namespace

void SetElements(OsiClpSolverInterface& solver, const int32_t* rows, const int32_t* columns,
                 const double* values, int32_t count) {
    // Without room an inserted element makes the matrix copy itself whole.
    CoinPackedMatrix* matrix = solver.getMutableMatrixByCol();
    if (matrix != nullptr && matrix->isColOrdered()) {
        const std::vector<Room> room = RoomNeeded(*matrix, rows, columns, values, count);
        if (!Fits(*matrix, room)) MakeRoom(*matrix, room);
    }
    for (int32_t k = 0; k < count; ++k)
        solver.modifyCoefficient(rows[k], columns[k], values[k], false);
}

}  // namespace kelvo
