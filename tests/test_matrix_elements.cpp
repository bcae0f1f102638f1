// Element changes set together leave the matrix exactly as the same changes
// made one by one with modifyCoefficient: every column's entries in their
// stored order, the element count, the dimensions, also in the copy a run
// makes. Named cases for the sequences that matter, then seeded random steps
// that pile up on one matrix, gaps included.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinPackedVector.hpp"
#include "OsiClpSolverInterface.hpp"

#include "MatrixElements.h"

namespace {

struct Element {
    int32_t row;
    int32_t column;
    double value;
};

using Entries = std::vector<std::pair<int, double>>;

// Column j as stored: row indices and values in storage order.
Entries Stored(const CoinPackedMatrix& matrix, int j) {
    Entries column;
    const CoinBigIndex start = matrix.getVectorStarts()[j];
    for (CoinBigIndex k = start; k < start + matrix.getVectorLengths()[j]; ++k)
        column.emplace_back(matrix.getIndices()[k], matrix.getElements()[k]);
    return column;
}

void ExpectSameMatrix(const OsiClpSolverInterface& bulk, const OsiClpSolverInterface& oneByOne) {
    const CoinPackedMatrix& a = *bulk.getMatrixByCol();
    const CoinPackedMatrix& b = *oneByOne.getMatrixByCol();
    ASSERT_EQ(a.getNumCols(), b.getNumCols());
    ASSERT_EQ(a.getNumRows(), b.getNumRows());
    EXPECT_EQ(a.getNumElements(), b.getNumElements());
    for (int j = 0; j < a.getNumCols(); ++j)
        EXPECT_EQ(Stored(a, j), Stored(b, j)) << "column " << j;
}

// Two solvers that hold the same model: one takes each step's changes
// together, the other one by one.
struct Twins {
    OsiClpSolverInterface bulk;
    OsiClpSolverInterface oneByOne;

    void Set(const std::vector<Element>& changes) {
        std::vector<int32_t> rows, columns;
        std::vector<double> values;
        for (const Element& e : changes) {
            rows.push_back(e.row);
            columns.push_back(e.column);
            values.push_back(e.value);
            oneByOne.modifyCoefficient(e.row, e.column, e.value, false);
        }
        kelvo::SetElements(bulk, rows.data(), columns.data(), values.data(),
                           static_cast<int32_t>(changes.size()));
    }
    // Also the copies a run makes of them.
    void ExpectSame() const {
        ExpectSameMatrix(bulk, oneByOne);
        const std::unique_ptr<OsiSolverInterface> bulkRun(bulk.clone());
        const std::unique_ptr<OsiSolverInterface> oneByOneRun(oneByOne.clone());
        ExpectSameMatrix(dynamic_cast<const OsiClpSolverInterface&>(*bulkRun),
                         dynamic_cast<const OsiClpSolverInterface&>(*oneByOneRun));
    }
};

// Four rows, five columns; column 1 is empty, the last one has elements.
//   column 0: rows 0, 2     column 2: rows 1, 3     column 3: row 0
//   column 4: rows 0, 1, 3
OsiClpSolverInterface Small() {
    const CoinBigIndex starts[] = {0, 2, 2, 4, 5, 8};
    const int rows[] = {0, 2, 1, 3, 0, 0, 1, 3};
    const double values[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double columnLower[] = {0, 0, 0, 0, 0}, columnUpper[] = {9, 9, 9, 9, 9};
    const double objective[] = {1, 1, 1, 1, 1};
    const char senses[] = {'G', 'G', 'L', 'E'};
    const double rhs[] = {1, 1, 5, 2}, ranges[] = {0, 0, 0, 0};
    OsiClpSolverInterface solver;
    solver.loadProblem(5, 4, starts, rows, values, columnLower, columnUpper, objective, senses,
                       rhs, ranges);
    return solver;
}

// Small with a row and a column appended empty, as an update adds them.
OsiClpSolverInterface SmallWithAddedRowAndColumn() {
    OsiClpSolverInterface solver = Small();
    solver.addRow(CoinPackedVector(), 0.0, 1.0);
    solver.addCol(CoinPackedVector(), 0.0, 1.0, 0.0);
    return solver;
}

struct Case {
    const char* name;
    OsiClpSolverInterface (*solver)();
    std::vector<Element> before;  // a step of its own first
    std::vector<Element> changes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SetTogether : public ::testing::TestWithParam<Case> {};

TEST_P(SetTogether, AsOneByOne) {
    const Case& c = GetParam();
    Twins twins{c.solver(), c.solver()};
    twins.Set(c.before);
    twins.Set(c.changes);
    twins.ExpectSame();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SetTogether,
    ::testing::Values(
        Case{"NewInAnEmptyAMiddleAndTheLastColumn", Small, {}, {{3, 1, 9}, {1, 0, 9}, {2, 4, 9}}},
        Case{"SeveralNewInOneColumnInAnyOrder", Small, {},
             {{3, 1, 1}, {0, 1, 2}, {2, 1, 3}, {1, 1, 4}}},
        Case{"SameNewElementTwiceLastWins", Small, {}, {{1, 3, 2}, {1, 3, 5}}},
        Case{"SameExistingElementTwiceLastWins", Small, {}, {{2, 0, 7}, {2, 0, -7}}},
        Case{"ExistingToZeroThenToAValue", Small, {}, {{0, 0, 0}, {0, 0, 4}}},
        Case{"AbsentToZeroThenToAValue", Small, {}, {{3, 3, 0}, {3, 3, 4}}},
        Case{"NewThenZeroLeavesNothing", Small, {}, {{2, 3, 6}, {2, 3, 0}}},
        Case{"ZeroForAnAbsentElementDoesNothing", Small, {}, {{1, 1, 0}, {2, 2, -0.0}}},
        Case{"RemovedThenOthersInsertedInItsColumn", Small, {},
             {{0, 4, 0}, {2, 4, 1}, {0, 4, 3}}},
        // The removal leaves a gap in column 4 that the next step fills.
        Case{"RoomLeftByAnEarlierRemoval", Small, {{1, 4, 0}}, {{2, 4, 1}}},
        Case{"NewRowAndColumnAndTheirCrossing", SmallWithAddedRowAndColumn, {},
             {{4, 0, 1}, {4, 2, 2}, {0, 5, 3}, {3, 5, 4}, {4, 5, 5}, {4, 4, 6}}},
        Case{"NoChanges", Small, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Random steps on one pair: inserts, removals and changes pile up, so later
// steps meet columns with gaps and room already there.
class RandomSteps : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomSteps, StayAsOneByOne) {
    std::mt19937 random(GetParam());
    auto pick = [&](int n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    Twins twins{Small(), Small()};
    for (int step = 0; step < 30 && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (pick(4) == 0) {
            twins.bulk.addRow(CoinPackedVector(), 0.0, 1.0);
            twins.oneByOne.addRow(CoinPackedVector(), 0.0, 1.0);
        }
        if (pick(4) == 0) {
            twins.bulk.addCol(CoinPackedVector(), 0.0, 1.0, 0.0);
            twins.oneByOne.addCol(CoinPackedVector(), 0.0, 1.0, 0.0);
        }
        std::vector<Element> changes;
        const int32_t m = twins.bulk.getNumRows(), n = twins.bulk.getNumCols();
        for (int k = pick(12); k > 0; --k)
            changes.push_back({pick(m), pick(n), pick(3) == 0 ? 0.0 : 1.0 + pick(9)});
        twins.Set(changes);
        twins.ExpectSame();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSteps, ::testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
