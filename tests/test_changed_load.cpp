// Changes delivered in changed-only mode: the transfer block and the three
// retrievals, column types, bounds and objective, row bounds, matrix elements
// changed, removed and inserted, and every refusal with what it leaves applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

using standin::Bare;
using standin::HostModel;
using standin::SolveOutcome;

// Bounds at or beyond this magnitude count as infinite on the solver's side. The host's own
// infinity in the bound cases below is smaller, 1e20, so an infinite bound changes its value on
// the way to the solver.
constexpr double kInf = 1e30;
// The largest 32-bit signed integer. The bound cases use it as the magnitude at which the bound of
// a column delivered with the integer flag turns infinite; for continuous columns and rows it is
// an ordinary finite number.
constexpr double kIntLimit = 2147483647.0;
// The tests compare the whole list of error texts for equality, so the wording and the trailing
// newline both count, and a second message in the same request would fail them.
constexpr const char* kColumnsFailed = "CBC error: Retrieving column updates failed\n";
constexpr const char* kRowsFailed = "CBC error: Retrieving row updates failed\n";
constexpr const char* kNonzerosFailed = "CBC error: Retrieving matrix non-zeros failed\n";

// The size is 64-bit because a refused request reports the full amount even when it doesn't fit
// the 32-bit size that the host's allocator takes, for instance 4294967296 bytes for 2^27 changed
// columns.
std::string MemoryFailure(int64_t bytes) {
    return "CBC error: Not enough memory for loading model\nRequired amount of memory: " +
           std::to_string(bytes) + " bytes\n";
}

// Bytes for the arrays that the three retrievals fill. A column takes 32: index 4, lower, upper
// and objective 8 each, flags 4. A row takes 20: index 4 and two bounds of 8. A non-zero takes 16:
// two indices of 4 and a value of 8. One column, two rows and three non-zeros need 32 + 40 + 48 =
// 120.
int64_t BlockSize(int64_t n, int64_t m, int64_t z) { return 32 * n + 20 * m + 16 * z; }

// The element at (row, column) of the solver's matrix; NaN when it holds none.
double Element(const OsiSolverInterface& solver, int row, int column) {
    // The scan uses the column's start and length, not the start of the next column, because a
    // packed matrix may keep gaps between its columns. NaN equals nothing, so an EXPECT_EQ on a
    // missing element fails, and a stored zero can be told from an element that is gone.
    const CoinPackedMatrix* matrix = solver.getMatrixByCol();
    const CoinBigIndex start = matrix->getVectorStarts()[column];
    for (CoinBigIndex k = start; k < start + matrix->getVectorLengths()[column]; ++k)
        if (matrix->getIndices()[k] == row) return matrix->getElements()[k];
    return std::numeric_limits<double>::quiet_NaN();
}

// The solver keeps 1e30 and beyond as its own infinity.
void ExpectBound(double actual, double expected) {
    // Infinite bounds are compared one-sidedly, so any magnitude from 1e30 upwards passes. Finite
    // bounds must match exactly, since they are handed over and not computed.
    if (expected >= kInf)
        EXPECT_GE(actual, kInf);
    else if (expected <= -kInf)
        EXPECT_LE(actual, -kInf);
    else
        EXPECT_EQ(actual, expected);
}

// A model loaded in full (kind 1) with error reporting on, then requests that
// apply the changes queued in the stand-in host's changed-only lists.
struct Rig {
    // This member has to stay first: the two below are initialised from it, and members are
    // initialised in the order of their declaration.
    Bare bare;
    standin::Program& program;
    kelvo::CbcMathProgramInstance* instance;

    // Runs the full load that the later requests build on. The check inside is an EXPECT because
    // the ASSERT macros return from the function and can't be used in a constructor.
    explicit Rig(HostModel model)
        : bare(std::move(model)), program(bare.program), instance(bare.instance) {
        program.integerChanges = {{-5, 1}};
        EXPECT_EQ(bare.Solve(1).statistics[0], 1);
        // Drops the messages of the load, so that Errors() holds only what the test's own requests
        // report.
        bare.host.Clear();
    }
    // Checks at the end of each test built on a Rig, refused requests included, that the blocks
    // taken from the host went back and that none was freed wrongly. The body runs before the
    // members are destroyed, so the reference to the program still holds.
    ~Rig() {
        EXPECT_TRUE(program.liveBlocks.empty()) << "blocks left with the host";
        EXPECT_EQ(program.badFrees, 0);
    }

    // The record of a changed-only request: the counts of the queued lists.
    kelvo::ModelRecord Record() const {
        // Starts from the record of the host's model and replaces the change counts with the
        // lengths of the queues. The non-zero count comes from the values alone, so the three
        // non-zero lists must have equal lengths. The record is returned by value, so a test can
        // alter its counts or kind before passing it to Apply.
        kelvo::ModelRecord record = program.model.Record();
        record.useModelChanges = 0;
        record.numChangedColumns = static_cast<int32_t>(program.changedColumnIndices.size());
        record.numChangedRows = static_cast<int32_t>(program.changedRowIndices.size());
        record.numChangedNonzeros = static_cast<int32_t>(program.changedNonzeroValues.size());
        return record;
    }
    // Sends one request straight to the instance, with a caller's record if the test needs one.
    // The record is a parameter by value because Solve takes its address.
    SolveOutcome Apply(kelvo::ModelRecord record, int32_t kind = 2) {
        kelvo::SolveRecord parameters = program.model.SolveParameters();
        SolveOutcome out;
        // The results are filled with a marker first, so that an entry the request leaves alone
        // can't pass for a real result.
        for (auto& entry : out.statistics) entry = standin::kUnwritten;
        out.objective[0] = out.objective[1] = static_cast<double>(standin::kUnwritten);
        instance->Solve(kind, 0, &record, &parameters, out.statistics, out.objective);
        return out;
    }
    // The counts are taken from the queues at the moment of the call, so changes must be queued
    // before it.
    SolveOutcome Apply(int32_t kind = 2) { return Apply(Record(), kind); }

    // Appends to the three lists together, which keeps their entries paired by position. It
    // doesn't touch the host model's own matrix values, so a later full load knows nothing of the
    // change unless the test writes it there too.
    void QueueNonzero(int32_t row, int32_t column, double value) {
        program.changedNonzeroRows.push_back(row);
        program.changedNonzeroColumns.push_back(column);
        program.changedNonzeroValues.push_back(value);
    }
    // Nothing in Rig empties the lists after a request. A test that sends a second one with other
    // changes calls this first, or Record would count the old entries again.
    void ClearQueues() {
        program.changedColumnIndices.clear();
        program.changedRowIndices.clear();
        program.changedNonzeroRows.clear();
        program.changedNonzeroColumns.clear();
        program.changedNonzeroValues.clear();
    }
    // Asks the instance for its solver at each call instead of keeping a pointer from the load, so
    // it shows whatever solver the instance holds at that point.
    const OsiClpSolverInterface& Master() const { return *instance->MasterSolver(); }
    std::vector<std::string> Errors() const { return bare.host.TextsAt(kelvo::kSeverityError); }

    // A full load of the host's model as it now stands solves to the objective.
    void ExpectFullLoadSolves(double objective) {
        // Messages of earlier requests, such as the refusals a test has just provoked, go first,
        // so the check for no errors covers this load alone.
        bare.host.Clear();
        const SolveOutcome out = bare.Solve(1);
        EXPECT_EQ(out.statistics[0], 1);
        EXPECT_EQ(out.statistics[1], 1);
        EXPECT_NEAR(out.objective[0], objective, 1e-7);
        EXPECT_TRUE(Errors().empty());
    }
};

// Both status entries must be 1; the objective is allowed 1e-7 because it comes out of
// floating-point pivoting.
void ExpectOptimal(const SolveOutcome& out, double objective) {
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_NEAR(out.objective[0], objective, 1e-7);
}

// ---------------------------------------------------------------- main road

// SmallLpMin with x's upper bound 2 and cost 1, rows x + 1.5y >= 5 and
// 0.5x + 2y >= 4: x = 2 at its bound, y = 2 from row 0 (row 1: 5 >= 4),
// objective 2 + 6 = 8. n, m and z differ (1, 2, 3).
class ChangedLoadKinds : public ::testing::TestWithParam<int32_t> {};

// The row and non-zero entries are queued out of order, so the test passes only if each is placed
// by its delivered index and not by its position in the list.
TEST_P(ChangedLoadKinds, AppliesColumnsRowsAndNonzerosInPlace) {
    Rig rig(standin::SmallLpMin());
    HostModel& model = rig.program.model;
    model.columnUpper[0] = 2;
    model.objective[0] = 1;
    model.rowLower[0] = 5;
    model.rowLower[1] = 4;
    rig.program.changedColumnIndices = {0};
    rig.program.changedRowIndices = {1, 0};
    rig.QueueNonzero(1, 1, 2.0);
    rig.QueueNonzero(0, 1, 1.5);
    rig.QueueNonzero(1, 0, 0.5);
    // The solver's address and the number of allocations are noted before the request, to show
    // afterwards that the same solver object was changed and that exactly one block was taken.
    const OsiClpSolverInterface* before = rig.instance->MasterSolver();
    const size_t allocations = rig.program.allocationSizes.size();

    const SolveOutcome out = rig.Apply(GetParam());
    ExpectOptimal(out, 8.0);
    EXPECT_TRUE(rig.Errors().empty());
    // One block of the exact size, asked for after PrepareRetrieval(2).
    ASSERT_EQ(rig.program.allocationSizes.size(), allocations + 1);
    // One column, two rows and three non-zeros: 32 + 40 + 48 = 120 bytes. As the counts differ,
    // swapping two of them in the size would show.
    EXPECT_EQ(rig.program.allocationSizes.back(), BlockSize(1, 2, 3));
    EXPECT_EQ(rig.program.prepareModes.back(), 2);

    // The master solver of the full load, changed in place.
    const OsiClpSolverInterface& master = rig.Master();
    EXPECT_EQ(&master, before);
    EXPECT_EQ(master.getNumCols(), 2);
    EXPECT_EQ(master.getNumRows(), 2);
    EXPECT_EQ(master.getColLower()[0], 0.0);
    EXPECT_EQ(master.getColUpper()[0], 2.0);
    EXPECT_EQ(master.getObjCoefficients()[0], 1.0);
    // The cost of y was not delivered and keeps its loaded value of 3. The same goes for element
    // (0, 0) below, which stays at 1.
    EXPECT_EQ(master.getObjCoefficients()[1], 3.0);
    EXPECT_EQ(master.getRowLower()[0], 5.0);
    EXPECT_EQ(master.getRowLower()[1], 4.0);
    ExpectBound(master.getRowUpper()[0], kInf);
    EXPECT_EQ(Element(master, 0, 0), 1.0);
    EXPECT_EQ(Element(master, 0, 1), 1.5);
    EXPECT_EQ(Element(master, 1, 0), 0.5);
    EXPECT_EQ(Element(master, 1, 1), 2.0);
    EXPECT_EQ(rig.instance->Stats().numColumns, 2);
    EXPECT_EQ(rig.instance->Stats().numRows, 2);

    const std::vector<double> levels = {rig.bare.Run()->getColSolution()[0],
                                        rig.bare.Run()->getColSolution()[1]};
    EXPECT_NEAR(levels[0], 2.0, 1e-7);
    EXPECT_NEAR(levels[1], 2.0, 1e-7);

    // The host model now says the same: a full load agrees.
    model.values = {1, 0.5, 1.5, 2};
    // The values run column by column: x has 1 and 0.5, y has 1.5 and 2. The bounds and the cost
    // were already set in the host's model above, but the elements were only queued, so they have
    // to be written in before the full load can agree.
    rig.ExpectFullLoadSolves(8.0);
}

// The kinds are run as separate tests with the same expectations, so each has to take the change
// path and not a full load.
INSTANTIATE_TEST_SUITE_P(UpdateKinds, ChangedLoadKinds, ::testing::Values(2, 4, 7, 10),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Kind" + std::to_string(info.param);
                         });

// No changes: a block of 0 bytes is still asked for and the model solves as before.
TEST(ChangedLoad, NoChangesAskForAnEmptyBlock) {
    // The loaded model is min 2x + 3y with x + y >= 4, x + 3y >= 5 and x at most 3. The optimum
    // has x = 3 at its bound and y = 1, objective 6 + 3 = 9, the value that the tests below expect
    // whenever the model is unchanged.
    Rig rig(standin::SmallLpMin());
    const size_t prepares = rig.program.prepareModes.size();
    ExpectOptimal(rig.Apply(), 9.0);
    EXPECT_EQ(rig.program.allocationSizes.back(), 0);
    ASSERT_EQ(rig.program.prepareModes.size(), prepares + 1);
    EXPECT_EQ(rig.program.prepareModes.back(), 2);
    EXPECT_TRUE(rig.Errors().empty());
}

TEST(ChangedLoad, NoChangesAndNoBlockIsTheMemoryFailureOfZeroBytes) {
    Rig rig(standin::SmallLpMin());
    const size_t prepares = rig.program.prepareModes.size();
    // Affects a single request: the last call of this test gets its block without the switch being
    // reset.
    rig.program.failNextAllocation = true;
    standin::ExpectFailedRequest(rig.Apply());
    EXPECT_EQ(rig.program.allocationSizes.back(), 0);
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{MemoryFailure(0)});
    // The block is obtained before PrepareRetrieval, so a failed allocation leaves the count of
    // prepare calls where it was. A null block counts as a failure even when 0 bytes were wanted.
    EXPECT_EQ(rig.program.prepareModes.size(), prepares) << "nothing retrieved without a block";
    ExpectOptimal(rig.Apply(), 9.0);
}

// A changed objective coefficient of 0 is set: min 2x with x + y >= 4 and
// x + 3y >= 5 gives x = 0, y = 4, objective 0.
TEST(ChangedLoad, ObjectiveCoefficientChangedToZero) {
    // In a delivered column a cost of 0 is a value like any other, not a sign for "unchanged".
    // This differs from matrix elements, where 0 means removal.
    Rig rig(standin::SmallLpMin());
    rig.program.model.objective[1] = 0.0;
    rig.program.changedColumnIndices = {1};
    const SolveOutcome out = rig.Apply();
    ExpectOptimal(out, 0.0);
    EXPECT_EQ(rig.Master().getObjCoefficients()[1], 0.0);
    EXPECT_EQ(rig.Master().getObjCoefficients()[0], 2.0);
}

// A value of 0 removes the element; a value where there is none inserts one.
// Without x in row 1: x + y >= 4, 3y >= 5 gives y = 5/3, x = 7/3, objective
// 29/3. With 0.5 for it: x + y = 4 and 0.5x + 3y = 5 meet at (2.8, 1.2), 9.2.
TEST(ChangedLoad, ZeroRemovesAnElementAndANewPositionInsertsOne) {
    Rig rig(standin::SmallLpMin());
    rig.QueueNonzero(1, 0, 0.0);
    ExpectOptimal(rig.Apply(), 29.0 / 3.0);
    // NaN shows that the position is empty and not merely zero, and the count of 3 below confirms
    // that no explicit zero is stored.
    EXPECT_TRUE(std::isnan(Element(rig.Master(), 1, 0)));
    EXPECT_EQ(rig.Master().getNumElements(), 3);
    EXPECT_EQ(Element(rig.Master(), 0, 0), 1.0);
    EXPECT_EQ(Element(rig.Master(), 1, 1), 3.0);

    // The removal must leave the queue first, otherwise the same position would be delivered
    // twice, once with 0 and once with 0.5.
    rig.ClearQueues();
    rig.QueueNonzero(1, 0, 0.5);
    ExpectOptimal(rig.Apply(), 9.2);
    EXPECT_EQ(Element(rig.Master(), 1, 0), 0.5);
    EXPECT_EQ(rig.Master().getNumElements(), 4);
    EXPECT_TRUE(rig.Errors().empty());
}

// One delivery may change an element more than once: its last value holds,
// whatever came before. The model ends as x + y >= 4, 0.5x + 3y >= 5: 9.2.
TEST(ChangedLoad, TheLastValueOfAnElementHolds) {
    Rig rig(standin::SmallLpMin());
    rig.QueueNonzero(1, 0, 0.0);  // removed, then set
    rig.QueueNonzero(1, 0, 0.5);
    rig.QueueNonzero(0, 1, 7.0);  // changed, then back
    rig.QueueNonzero(0, 1, 1.0);
    rig.QueueNonzero(0, 0, 2.0);  // changed, removed, set again
    rig.QueueNonzero(0, 0, 0.0);
    rig.QueueNonzero(0, 0, 1.0);
    rig.QueueNonzero(1, 1, 0.0);  // removed, then set
    rig.QueueNonzero(1, 1, 3.0);
    ExpectOptimal(rig.Apply(), 9.2);
    EXPECT_EQ(rig.Master().getNumElements(), 4);
    EXPECT_EQ(Element(rig.Master(), 0, 0), 1.0);
    EXPECT_EQ(Element(rig.Master(), 1, 0), 0.5);
    EXPECT_EQ(Element(rig.Master(), 0, 1), 1.0);
    EXPECT_EQ(Element(rig.Master(), 1, 1), 3.0);
    EXPECT_TRUE(rig.Errors().empty());
}

// ---------------------------------------------------------------- column types

// SmallMipMin with x integer, loaded as kind 1. min 3x + 2y, 2x + 3y >= 7,
// x + y <= 5: y continuous gives 14/3 at (0, 7/3); y integer gives 5.5 at
// (0.5, 2) when x is continuous, and 6 at (0, 3) when both are integer.
struct TypeCase {
    const char* name;
    bool loadedInteger;    // y integer in the full load
    int32_t requestKind;   // model kind of the change request: 0, 1 or 2
    int32_t flags;         // y's flags in the delivery
    bool integerAfter;     // in the master solver, which keeps the host's marks
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct. The case types below have one as well.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class ChangedLoadTypes : public ::testing::TestWithParam<TypeCase> {};

// The master takes the delivered type; only a request of kind 1 runs it as
// integer.
TEST_P(ChangedLoadTypes, TypeFollowsFlagsAndModelKind) {
    const TypeCase& c = GetParam();
    HostModel model = standin::SmallMipMin();
    model.columnFlags[1] = c.loadedInteger ? kelvo::kColumnInteger : 0;
    Rig rig(model);
    ASSERT_EQ(rig.Master().isInteger(1), c.loadedInteger);

    rig.program.model.columnFlags[1] = c.flags;
    rig.program.changedColumnIndices = {1};
    kelvo::ModelRecord record = rig.Record();
    record.hasIntegers = c.requestKind == 0 ? 0 : 1;
    record.relaxed = c.requestKind == 2 ? 1 : 0;
    const SolveOutcome out = rig.Apply(record);
    EXPECT_EQ(rig.Master().isInteger(1), c.integerAfter);
    EXPECT_TRUE(rig.Master().isInteger(0)) << "an undelivered column keeps its type";
    const bool integerRun = c.requestKind == 1;
    EXPECT_EQ(rig.bare.Run()->isInteger(0), integerRun);
    EXPECT_EQ(rig.bare.Run()->isInteger(1), integerRun && c.integerAfter);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], integerRun && c.integerAfter ? 6.0 : 14.0 / 3.0, 1e-7);
    EXPECT_TRUE(rig.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLoadTypes,
    ::testing::Values(TypeCase{"IntegerFlagOnKind1", false, 1, 2, true},
                      TypeCase{"IntegerFlagOnKind2", false, 2, 2, true},
                      TypeCase{"IntegerFlagOnKind0", false, 0, 2, true},
                      TypeCase{"ContinuousFlagOnKind1", true, 1, 4, false},
                      TypeCase{"ContinuousFlagOnKind2", true, 2, 4, false},
                      TypeCase{"ContinuousFlagOnKind0", true, 0, 4, false},
                      TypeCase{"BothFlagsOnIntegerKind1", true, 1, 6, false},
                      TypeCase{"BothFlagsOnContinuousKind1", false, 1, 6, true},
                      TypeCase{"BothFlagsOnContinuousKind2", false, 2, 6, true},
                      TypeCase{"NoFlagKeepsInteger", true, 1, 0, true},
                      TypeCase{"NoFlagKeepsContinuous", false, 1, 0, false},
                      TypeCase{"IntegerFlagKeepsIntegerOnKind2", true, 2, 2, true}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- bounds

// Column y of SmallMipMin (continuous in the load) or row 0 of it, delivered
// with the bounds given; the request's kind is 1 unless relaxed.
struct BoundCase {
    // The bounds delivered and the bounds the solver must hold afterwards. The flags matter for
    // the column cases alone; the row branch of the test doesn't read them.
    const char* name;
    bool row;
    int32_t flags;
    bool relaxed;
    double lower, upper;
    double lowerAfter, upperAfter;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ChangedLoadBounds : public ::testing::TestWithParam<BoundCase> {};

// A bound turns infinite once its magnitude reaches a threshold, and one just inside stays exact.
// The threshold is 2147483647 for a column delivered with the integer flag and 1e20 for other
// columns and for rows. For example, 2147483647 as upper bound becomes infinite on a flagged
// column but stays finite on a row.
TEST_P(ChangedLoadBounds, InfiniteBoundRule) {
    const BoundCase& c = GetParam();
    HostModel model = standin::SmallMipMin();
    model.columnFlags[1] = 0;
    Rig rig(model);
    HostModel& host = rig.program.model;
    if (c.row) {
        host.rowLower[0] = c.lower;
        host.rowUpper[0] = c.upper;
        rig.program.changedRowIndices = {0};
    } else {
        host.columnFlags[1] = c.flags;
        host.columnLower[1] = c.lower;
        host.columnUpper[1] = c.upper;
        rig.program.changedColumnIndices = {1};
    }
    kelvo::ModelRecord record = rig.Record();
    // On a relaxed request the flagged column stays continuous, yet the integer threshold still
    // applies: the threshold follows the delivered flag and not the type that the column ends up
    // with.
    record.relaxed = c.relaxed ? 1 : 0;
    const SolveOutcome out = rig.Apply(record);
    // Only the status is checked here, because the optimum differs from case to case.
    EXPECT_EQ(out.statistics[0], 1);
    const OsiClpSolverInterface& master = rig.Master();
    ExpectBound(c.row ? master.getRowLower()[0] : master.getColLower()[1], c.lowerAfter);
    ExpectBound(c.row ? master.getRowUpper()[0] : master.getColUpper()[1], c.upperAfter);
    EXPECT_TRUE(rig.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLoadBounds,
    ::testing::Values(
        BoundCase{"IntegerUpperAtLimit", false, 2, false, 0, kIntLimit, 0, kInf},
        BoundCase{"IntegerLowerAtLimit", false, 2, false, -kIntLimit, 10, -kInf, 10},
        BoundCase{"IntegerJustInside", false, 2, false, -kIntLimit + 1, kIntLimit - 1,
                  -kIntLimit + 1, kIntLimit - 1},
        BoundCase{"IntegerThresholdsOnRelaxed", false, 2, true, -kIntLimit, kIntLimit, -kInf,
                  kInf},
        BoundCase{"ContinuousAtIntegerLimitStaysFinite", false, 0, false, -kIntLimit, kIntLimit,
                  -kIntLimit, kIntLimit},
        BoundCase{"ContinuousAtHostInfinity", false, 0, false, -1e20, 1e20, -kInf, kInf},
        BoundCase{"ContinuousJustInside", false, 0, false, -9.9e19, 9.9e19, -9.9e19, 9.9e19},
        BoundCase{"RowUpperAtHostInfinity", true, 0, false, 7, 1e20, 7, kInf},
        BoundCase{"RowLowerAtHostInfinity", true, 0, false, -1e20, 7, -kInf, 7},
        BoundCase{"RowJustInside", true, 0, false, 7, 9.9e19, 7, 9.9e19},
        BoundCase{"RowUpperAtIntegerLimitStaysFinite", true, 0, false, 7, kIntLimit, 7,
                  kIntLimit}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- refusals

// One column, one row and one non-zero change, of which one retrieval comes
// back short: the changes before it stay applied, the rest never arrive.
struct ShortCase {
    const char* name;
    // A pointer to the switch in the host that makes one retrieval come back short, so a single
    // test body can serve all three cases.
    bool standin::Program::*fault;
    const char* reason;
    bool columnsApplied, rowsApplied;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ChangedLoadShort : public ::testing::TestWithParam<ShortCase> {};

// The retrievals run in the order columns, rows, non-zeros, and each is applied before the next is
// asked for. With short rows, for instance, the new upper bound of x is already in the solver
// while the lower bound of row 1 is still the loaded 5.
TEST_P(ChangedLoadShort, ReasonStatusesAndWhatStaysApplied) {
    const ShortCase& c = GetParam();
    Rig rig(standin::SmallLpMin());
    rig.program.model.columnUpper[0] = 2;
    rig.program.model.rowLower[1] = 6;
    rig.program.changedColumnIndices = {0};
    rig.program.changedRowIndices = {1};
    rig.QueueNonzero(0, 1, 2.0);
    rig.program.*c.fault = true;

    standin::ExpectFailedRequest(rig.Apply());
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{c.reason});
    // The block covers all three kinds, 32 + 20 + 16 = 68 bytes, whichever retrieval fails,
    // because it is sized before the first of them.
    EXPECT_EQ(rig.program.allocationSizes.back(), BlockSize(1, 1, 1));
    const OsiClpSolverInterface& master = rig.Master();
    EXPECT_EQ(master.getColUpper()[0], c.columnsApplied ? 2.0 : 3.0);
    EXPECT_EQ(master.getRowLower()[1], c.rowsApplied ? 6.0 : 5.0);
    // Holds in all three cases: the non-zeros come last, and a short delivery of them applies
    // nothing.
    EXPECT_EQ(Element(master, 0, 1), 1.0);

    // The next requests find a working instance.
    rig.program.*c.fault = false;
    // The queues and the altered bounds are still in the host, so both are put back before the
    // full load; only then is 9 the right objective.
    rig.ClearQueues();
    rig.bare.host.Clear();
    rig.program.model = standin::SmallLpMin();
    rig.ExpectFullLoadSolves(9.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLoadShort,
    ::testing::Values(
        ShortCase{"Columns", &standin::Program::shortColumns, kColumnsFailed, false, false},
        ShortCase{"Rows", &standin::Program::shortRows, kRowsFailed, true, false},
        ShortCase{"Nonzeros", &standin::Program::shortNonzeros, kNonzerosFailed, true, true}),
    [](const ::testing::TestParamInfo<ShortCase>& info) { return info.param.name; });

// Counts that no host can deliver are refused before anything is asked for.
struct CountCase {
    // Change counts put directly into the record, with the exact error text they must produce.
    // They need not match the queues, which are empty in these tests.
    const char* name;
    int32_t n, m, z;
    std::string message;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ChangedLoadCounts : public ::testing::TestWithParam<CountCase> {};

// A refusal comes before the first call to the host, so neither the allocation list nor the
// prepare list may grow. Negative counts are checked before the size is worked out: with
// 2147483647 columns and -5 rows the message is about the rows and not about memory.
TEST_P(ChangedLoadCounts, RefusedWithoutABlock) {
    const CountCase& c = GetParam();
    Rig rig(standin::SmallLpMin());
    const size_t allocations = rig.program.allocationSizes.size();
    const size_t prepares = rig.program.prepareModes.size();
    kelvo::ModelRecord record = rig.Record();
    record.numChangedColumns = c.n;
    record.numChangedRows = c.m;
    record.numChangedNonzeros = c.z;
    standin::ExpectFailedRequest(rig.Apply(record));
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{c.message});
    // Too large for a 32-bit size is never cut down to one.
    EXPECT_EQ(rig.program.allocationSizes.size(), allocations);
    EXPECT_EQ(rig.program.prepareModes.size(), prepares);
    // The queues are empty, so this is a request without changes; the refusal must have left the
    // loaded model as it was.
    ExpectOptimal(rig.Apply(), 9.0);
}

// In SumBeyondInt32 each product fits 32 bits (1280000000, 800000000 and 640000000), but their sum
// of 2720000000 does not. The check therefore has to look at the total in 64-bit arithmetic and
// not at the parts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLoadCounts,
    ::testing::Values(
        CountCase{"NegativeColumns", -1, 0, 0, kColumnsFailed},
        CountCase{"NegativeRows", 0, -1, 0, kRowsFailed},
        CountCase{"NegativeNonzeros", 0, 0, -1, kNonzerosFailed},
        CountCase{"NegativeRowsBeforeLargeColumns", 0x7fffffff, -5, 0, kRowsFailed},
        // 32 * 2^27 is 2^32: a 32-bit product would be 0.
        CountCase{"ColumnsWrapToZero", 1 << 27, 0, 0, MemoryFailure(int64_t{1} << 32)},
        CountCase{"SumBeyondInt32", 40000000, 40000000, 40000000, MemoryFailure(2720000000)},
        CountCase{"LargestCounts", 0x7fffffff, 0x7fffffff, 0x7fffffff,
                  MemoryFailure(int64_t{68} * 0x7fffffff)}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// The largest block that fits a 32-bit size is asked for; the host has none.
TEST(ChangedLoad, LargestBlockThatFitsIsAskedFor) {
    // 0x7fffffff / 16 is 134217727. One more non-zero would need 2147483648 bytes, just beyond the
    // 32-bit limit, and would be refused without asking. Making the allocation fail lets the test
    // see the request without really taking 2 GB.
    Rig rig(standin::SmallLpMin());
    rig.program.failNextAllocation = true;
    kelvo::ModelRecord record = rig.Record();
    record.numChangedNonzeros = 0x7fffffff / 16;  // 16 * z = 2147483632
    standin::ExpectFailedRequest(rig.Apply(record));
    EXPECT_EQ(rig.program.allocationSizes.back(), 2147483632);
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{MemoryFailure(2147483632)});
}

// ---------------------------------------------------------------- host indices

// A host that delivers scripted changed-only entries and records its calls,
// over an instance whose master solver holds SmallLpMin.
class ScriptedProgram : public standin::EmptyProgram {
public:
    // The order of the fields matters, as the tests fill these structs by position: {1, 0, 5, 4,
    // 0} is column 1 with bounds 0 and 5, cost 4 and no flags.
    struct Column { int32_t index; double lower, upper, objective; int32_t flags; };
    struct Row { int32_t index; double lower, upper; };
    struct Nonzero { int32_t row, column; double value; };
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::vector<Nonzero> nonzeros;
    // The calls in the order they arrive, one text each, and below it the blocks handed out and
    // not yet returned.
    std::vector<std::string> calls;
    std::vector<void*> live;

    int32_t PrepareRetrieval(int32_t mode) override {
        calls.push_back("PrepareRetrieval " + std::to_string(mode));
        return 0;
    }
    // Logs the call as the mode, the count and one mark per array, for example "GetColumns 1 2
    // xx-xx---x". It writes only the five arrays the change path needs and leaves level, priority,
    // lengths and the reserved one alone, so those may be null.
    int32_t GetColumns(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                       double* level, double* upper, double* objective, double* priority,
                       int32_t* lengths, void* reserved, int32_t* flags) override {
        calls.push_back("GetColumns " + std::to_string(changedOnly) + " " +
                        std::to_string(count) + Wanted({indices, lower, level, upper, objective,
                                                        priority, lengths, reserved, flags}));
        // Limited by the caller's count, so a longer script never writes past the arrays. A
        // shorter script gives a return value below the count, which is how a short delivery
        // shows.
        const int32_t delivered = std::min<int32_t>(count, static_cast<int32_t>(columns.size()));
        for (int32_t k = 0; k < delivered; ++k) {
            const Column& c = columns[static_cast<size_t>(k)];
            indices[k] = c.index;
            lower[k] = c.lower;
            upper[k] = c.upper;
            objective[k] = c.objective;
            flags[k] = c.flags;
        }
        return delivered;
    }
    // Fills the index and the two bounds. The other arrays appear in the log but are not written.
    int32_t GetRows(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                    double* level, double* upper, void* reserved1, void* reserved2,
                    int32_t* flags) override {
        calls.push_back("GetRows " + std::to_string(changedOnly) + " " + std::to_string(count) +
                        Wanted({indices, lower, level, upper, reserved1, reserved2, flags}));
        const int32_t delivered = std::min<int32_t>(count, static_cast<int32_t>(rows.size()));
        for (int32_t k = 0; k < delivered; ++k) {
            indices[k] = rows[static_cast<size_t>(k)].index;
            lower[k] = rows[static_cast<size_t>(k)].lower;
            upper[k] = rows[static_cast<size_t>(k)].upper;
        }
        return delivered;
    }
    int32_t GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                        int32_t* columnIndices, double* values, void* reserved) override {
        calls.push_back("GetNonzeros " + std::to_string(changedOnly) + " " +
                        std::to_string(count) + Wanted({rowIndices, columnIndices, values,
                                                        reserved}));
        const int32_t delivered = std::min<int32_t>(count, static_cast<int32_t>(nonzeros.size()));
        for (int32_t k = 0; k < delivered; ++k) {
            rowIndices[k] = nonzeros[static_cast<size_t>(k)].row;
            columnIndices[k] = nonzeros[static_cast<size_t>(k)].column;
            values[k] = nonzeros[static_cast<size_t>(k)].value;
        }
        return delivered;
    }
    void* Allocate(int32_t bytes) override {
        calls.push_back("Allocate " + std::to_string(bytes));
        // Asks for at least one byte, because malloc(0) may return null, and a null block would
        // look like a failed allocation.
        void* block = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        live.push_back(block);
        return block;
    }
    // Only a block that is still live is released and taken off the list. A second free of the
    // same block, or a foreign pointer, is logged as "Free unknown" and never reaches std::free,
    // so the test fails on the log and doesn't crash.
    int32_t Free(void* block) override {
        const auto found = std::find(live.begin(), live.end(), block);
        calls.push_back(found == live.end() ? "Free unknown" : "Free");
        if (found != live.end()) {
            std::free(block);
            live.erase(found);
        }
        return 0;
    }

private:
    // Which arrays were passed: 'x' for a pointer, '-' for null.
    static std::string Wanted(std::initializer_list<const void*> arrays) {
        std::string marks = " ";
        for (const void* array : arrays) marks += array ? 'x' : '-';
        return marks;
    }
};

// Calls LoadChanges directly, without Solve around it, so the state it reads is set up by hand.
// The instance holds the addresses of host and program, which outlive it because Release runs in
// the destructor body, before the members go.
struct ScriptedRig {
    standin::Host host;
    ScriptedProgram program;
    kelvo::CbcMathProgramInstance* instance;

    ScriptedRig() : instance(new kelvo::CbcMathProgramInstance(&program, &host)) {
        instance->ApplyDefaults();
        // This and the model kind are set after ApplyDefaults, so they stand whatever that call
        // assigns.
        instance->errorReporting = 1;
        instance->stats.modelKind = kelvo::kModelContinuous;
        const HostModel model = standin::SmallLpMin();
        instance->solver = new OsiClpSolverInterface;
        // The matrix is column-ordered with 2 rows, 2 columns and 4 elements; without a length
        // array the lengths follow from the starts. loadProblem copies what it gets, so the local
        // model may go out of scope afterwards.
        instance->solver->loadProblem(
            CoinPackedMatrix(true, 2, 2, 4, model.values.data(), model.rowIndices.data(),
                             model.columnStarts.data(), nullptr),
            model.columnLower.data(), model.columnUpper.data(), model.objective.data(),
            model.rowLower.data(), model.rowUpper.data());
    }
    ~ScriptedRig() {
        instance->Release();
        EXPECT_TRUE(program.live.empty()) << "blocks left with the host";
    }
    // Sets the counts to the lengths of the script, so every delivery is complete and a failure
    // can only come from what the entries contain. The result is 0 on success and 1 on failure.
    int LoadChanges() {
        instance->stats.numChangedColumns = static_cast<int32_t>(program.columns.size());
        instance->stats.numChangedRows = static_cast<int32_t>(program.rows.size());
        instance->stats.numChangedNonzeros = static_cast<int32_t>(program.nonzeros.size());
        return instance->LoadChanges();
    }
    const OsiClpSolverInterface& Master() const { return *instance->MasterSolver(); }
};

TEST(ChangedLoadCalls, OneBlockThreeChangedOnlyRetrievalsInOrder) {
    ScriptedRig rig;
    // The entries run from the higher index to the lower, so applying them by position would swap
    // the two columns. The block for 2 columns, 1 row and 4 non-zeros is 64 + 20 + 64 = 148 bytes.
    rig.program.columns = {{1, 0, 5, 4, 0}, {0, 1, 2, 2, 0}};
    rig.program.rows = {{0, 3, 1e20}};
    rig.program.nonzeros = {{1, 1, 2.5}, {0, 1, 0.5}, {1, 0, 4}, {0, 0, 1.5}};
    ASSERT_EQ(rig.LoadChanges(), 0);
    const std::vector<std::string> expected = {
        "Allocate " + std::to_string(BlockSize(2, 1, 4)),
        "PrepareRetrieval 2",
        "GetColumns 1 2 xx-xx---x",
        "GetRows 1 1 xx-x---",
        "GetNonzeros 1 4 xxx-",
        "Free"};
    // Comparing the whole log also rules out extra calls, such as a second allocation or a
    // retrieval of the full model.
    EXPECT_EQ(rig.program.calls, expected);
    const OsiClpSolverInterface& master = rig.Master();
    EXPECT_EQ(master.getColLower()[0], 1.0);
    EXPECT_EQ(master.getColUpper()[0], 2.0);
    EXPECT_EQ(master.getColUpper()[1], 5.0);
    // Equal to the loaded cost, since the script delivers 2 for column 0; the new cost of 4
    // belongs to column 1.
    EXPECT_EQ(master.getObjCoefficients()[0], 2.0);
    EXPECT_EQ(master.getObjCoefficients()[1], 4.0);
    EXPECT_EQ(master.getRowLower()[0], 3.0);
    ExpectBound(master.getRowUpper()[0], kInf);
    EXPECT_EQ(Element(master, 0, 0), 1.5);
    EXPECT_EQ(Element(master, 0, 1), 0.5);
    EXPECT_EQ(Element(master, 1, 0), 4.0);
    EXPECT_EQ(Element(master, 1, 1), 2.5);
    EXPECT_TRUE(rig.host.messages.empty());
}

// An index the host delivers outside the solver's columns or rows fails the
// retrieval of its kind before any entry of that kind reaches the solver,
// even the good ones before it; what earlier kinds applied stays.
struct IndexCase {
    // The index under test goes into the second entry of its kind, and the other indices of the
    // case are valid. The solver has 2 columns and 2 rows, so 2 is the first index past the end.
    const char* name;
    int32_t column, row, nonzeroRow, nonzeroColumn;
    const char* reason;
    bool columnsApplied, rowsApplied;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class ChangedLoadIndices : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ChangedLoadIndices, OutsideTheSolverNeverReachesIt) {
    const IndexCase& c = GetParam();
    ScriptedRig rig;
    // The first entry of each kind is good and would show in the solver: upper bound 2 and cost 7
    // on column 0. Since the column cases expect the loaded 3 and 2, all indices of a kind have to
    // be checked before any entry is applied.
    rig.program.columns = {{0, 0, 2, 7, 0}, {c.column, 0, 2, 7, 0}};
    rig.program.rows = {{1, 6, 1e20}, {c.row, 6, 1e20}};
    rig.program.nonzeros = {{0, 1, 2.0}, {c.nonzeroRow, c.nonzeroColumn, 2.0}};
    EXPECT_EQ(rig.LoadChanges(), 1);
    EXPECT_EQ(rig.host.TextsAt(kelvo::kSeverityError), std::vector<std::string>{c.reason});
    EXPECT_EQ(rig.instance->Stats().modelStatus, 13);
    EXPECT_EQ(rig.instance->Stats().solverStatus, 9);
    // The block goes back to the host on the failing path too, as the last call.
    EXPECT_EQ(rig.program.calls.back(), "Free");
    const OsiClpSolverInterface& master = rig.Master();
    EXPECT_EQ(master.getNumCols(), 2);
    EXPECT_EQ(master.getNumRows(), 2);
    EXPECT_EQ(master.getColUpper()[0], c.columnsApplied ? 2.0 : 3.0);
    EXPECT_EQ(master.getObjCoefficients()[0], c.columnsApplied ? 7.0 : 2.0);
    EXPECT_EQ(master.getRowLower()[1], c.rowsApplied ? 6.0 : 5.0);
    EXPECT_EQ(Element(master, 0, 1), 1.0);
    // A bad position must neither add an element nor enlarge the matrix, so the count stays at the
    // loaded 4.
    EXPECT_EQ(master.getNumElements(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLoadIndices,
    ::testing::Values(IndexCase{"ColumnPastTheEnd", 2, 0, 0, 0, kColumnsFailed, false, false},
                      IndexCase{"NegativeColumn", -1, 0, 0, 0, kColumnsFailed, false, false},
                      IndexCase{"RowPastTheEnd", 1, 2, 0, 0, kRowsFailed, true, false},
                      IndexCase{"NegativeRow", 1, -1, 0, 0, kRowsFailed, true, false},
                      IndexCase{"NonzeroRowPastTheEnd", 1, 0, 2, 0, kNonzerosFailed, true, true},
                      IndexCase{"NonzeroNegativeRow", 1, 0, -1, 0, kNonzerosFailed, true, true},
                      IndexCase{"NonzeroColumnPastTheEnd", 1, 0, 0, 2, kNonzerosFailed, true,
                                true},
                      IndexCase{"NonzeroNegativeColumn", 1, 0, 0, -7, kNonzerosFailed, true,
                                true}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

// Through the stand-in host: the host's model has grown a column and a row
// that the solver does not hold; the request fails and the next one solves.
TEST(ChangedLoad, IndexBeyondTheSolverThroughTheHost) {
    Rig rig(standin::SmallLpMin());
    HostModel& model = rig.program.model;
    // The row is added first because the new column's only element refers to it by index.
    const int32_t row = model.AddRow(1, kInf);
    const int32_t column = model.AddColumn(0, 1, 1, {{row, 1}});
    rig.program.changedColumnIndices = {column};
    standin::ExpectFailedRequest(rig.Apply());
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{kColumnsFailed});

    rig.bare.host.Clear();
    // The column change has to leave the queue, as columns are retrieved before rows and it would
    // fail the request again before the row was looked at.
    rig.ClearQueues();
    rig.program.changedRowIndices = {row};
    standin::ExpectFailedRequest(rig.Apply());
    EXPECT_EQ(rig.Errors(), std::vector<std::string>{kRowsFailed});
    EXPECT_EQ(rig.Master().getNumCols(), 2);
    EXPECT_EQ(rig.Master().getNumRows(), 2);

    rig.ClearQueues();
    rig.bare.host.Clear();
    // Nothing is queued, so the solver still works on its own two columns and rows and gives 9,
    // although the host's model has grown. The full load below picks up z, which the new row holds
    // at 1 with cost 1, and gives 9 + 1 = 10.
    ExpectOptimal(rig.Apply(), 9.0);
    // min 2x + 3y + z with z >= 1 from the new row.
    rig.ExpectFullLoadSolves(10.0);
}

}  // namespace
