// Levels, marginals and basis statuses that the host reads back: optimality
// conditions of small LPs, the basis codes against the solver's, exact-zero
// marginals, integer solves, index ranges, the road before a solve has
// finished, and a host that refuses the status block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

using standin::Bare;
using standin::HostModel;
using standin::kInf;
using standin::kMidSolveWarning;
using standin::kSampleDir;
using standin::Relaxed;
using standin::Session;
using standin::SmallLpMax;
using standin::SmallLpMin;
using standin::SmallMipMin;

// Solves small models through the host interface, then retrieves column and row values and
// compares them with hand-set figures, optimality conditions or the solver's own arrays. Outputs
// land in prefilled arrays, so a test can tell a written zero from an entry that was left alone.
// What a retrieval answers depends on what the instance did before, so the order of solve, refused
// request, Reset and retrieval matters. The host's allocation records show whether a status block
// was asked for and given back. Tests that alter the solver's results share one global, which is
// set back to its defaults before and after use.
constexpr double kFill = -12345.0;
// No model here has a level, marginal or basis code equal to these fills, so an entry that still
// holds one was not written.
constexpr int32_t kIntFill = -99;
// The marginals and basis bits are the ones that can make a retrieval ask the host for a status
// block; levels alone need none.
constexpr uint32_t kAll = kelvo::kWantLevels | kelvo::kWantMarginals | kelvo::kWantBasis;

// Outputs of one retrieval, filled beforehand so that untouched entries show.
struct Values {
    std::vector<double> levels, marginals;
    std::vector<int32_t> basis;
    explicit Values(size_t n) : levels(n, kFill), marginals(n, kFill), basis(n, kIntFill) {}
    // One loop serves all three arrays because the constructor gives them the same length. The
    // comparison is exact on purpose: a written 0 counts as touched.
    bool Untouched() const {
        for (size_t k = 0; k < levels.size(); ++k)
            if (levels[k] != kFill || marginals[k] != kFill || basis[k] != kIntFill) return false;
        return true;
    }
};

Values Columns(kelvo::ISolverMathProgramInstance* instance, int32_t first, int32_t last,
               uint32_t what, size_t room = 0) {
    // Entry k of the result stands for column first + k, so -2..1 gives four entries with column 0
    // at k = 2. An empty or backwards range still gets one entry, which keeps the pointers valid;
    // such tests pass a larger room so that stray writes land inside the arrays and are seen.
    Values v(room ? room : static_cast<size_t>(std::max(last - first + 1, 1)));
    instance->GetColumnValues(first, last, what, v.levels.data(), v.marginals.data(),
                              v.basis.data());
    return v;
}

Values Rows(kelvo::ISolverMathProgramInstance* instance, int32_t first, int32_t last,
            uint32_t what, size_t room = 0) {
    // Same sizing as for columns: 0..3 gives four entries, 1..0 gives one unless room says
    // otherwise.
    Values v(room ? room : static_cast<size_t>(std::max(last - first + 1, 1)));
    instance->GetRowValues(first, last, what, v.levels.data(), v.marginals.data(),
                           v.basis.data());
    return v;
}

// Host code of a solver basis status: 1 basic, 2 free, 0 at a bound.
int32_t HostCode(int status) { return status == 1 ? 1 : (status == 0 ? 2 : 0); }

// ---------------------------------------------------------------------------
// Optimality conditions.

struct DualCase {
    // Also becomes the test's name suffix, so it must be unique in the suite and made of letters
    // and digits.
    const char* name;
    HostModel model;
    // One entry per column or row, in model order; the test indexes these by the model's own
    // counts, so a shorter list would be read past its end.
    std::vector<double> columnLevels, reducedCosts, rowLevels, rowPrices;
    std::vector<int32_t> columnBasis, rowBasis;
};

// GoogleTest finds this by argument type and prints the name in failure output instead of the raw
// bytes of the struct.
void PrintTo(const DualCase& c, std::ostream* os) { *os << c.name; }

class Duals : public ::testing::TestWithParam<DualCase> {};

// Compares with the hand-set figures first, then derives the same facts from the model. The second
// half catches a sign or scaling error that the expected figures might share.
TEST_P(Duals, ValuesAndOptimalityConditions) {
    const DualCase& c = GetParam();
    Session session(c.model);
    const standin::SolveOutcome out = session.Solve();
    // An ASSERT, since the values below mean nothing unless the solve reported status 1.
    ASSERT_EQ(out.statistics[0], 1);
    const HostModel& m = session.program.model;
    const int32_t n = m.NumColumns(), rows = m.NumRows();
    const Values col = Columns(session.instance, 0, n - 1, kAll);
    const Values row = Rows(session.instance, 0, rows - 1, kAll);
    for (int32_t j = 0; j < n; ++j) {
        EXPECT_NEAR(col.levels[j], c.columnLevels[j], 1e-7) << j;
        EXPECT_NEAR(col.marginals[j], c.reducedCosts[j], 1e-7) << j;
        EXPECT_EQ(col.basis[j], c.columnBasis[j]) << j;
    }
    for (int32_t i = 0; i < rows; ++i) {
        EXPECT_NEAR(row.levels[i], c.rowLevels[i], 1e-7) << i;
        EXPECT_NEAR(row.marginals[i], c.rowPrices[i], 1e-7) << i;
        EXPECT_EQ(row.basis[i], c.rowBasis[i]) << i;
    }

    // d_j = c_j - A_j^T y for every column.
    for (int32_t j = 0; j < n; ++j) {
        // Start from the cost and take off price times coefficient for each entry of the column.
        // In RelaxedIntegerModel x1 = 7/3 makes row 0 equal 7, so its coefficient there is 3; with
        // price 2/3 that removes 2 and leaves the expected reduced cost 0.
        double d = m.objective[j];
        for (int32_t k = m.columnStarts[j]; k < m.columnStarts[j + 1]; ++k)
            d -= m.values[k] * row.marginals[m.rowIndices[k]];
        EXPECT_NEAR(col.marginals[j], d, 1e-7) << "column " << j;
    }
    // Signs: minimising, d >= 0 at a lower bound and <= 0 at an upper bound;
    // maximising the other way round. Basic columns and rows report 0.
    const double sense = m.objectiveSense == 1 ? -1.0 : 1.0;
    for (int32_t j = 0; j < n; ++j) {
        if (col.basis[j] == 1) {
            // Exact, unlike the sign checks: a basic column must report a plain 0.0, not solver
            // round-off.
            EXPECT_EQ(col.marginals[j], 0.0);
        } else if (std::fabs(col.levels[j] - m.columnLower[j]) < 1e-9) {
            EXPECT_GE(sense * col.marginals[j], -1e-9) << j;
        } else if (std::fabs(col.levels[j] - m.columnUpper[j]) < 1e-9) {
            EXPECT_LE(sense * col.marginals[j], 1e-9) << j;
        }
    }
    // Complementary slackness: a row with slack has price 0.
    for (int32_t i = 0; i < rows; ++i) {
        // Distance to the nearer bound. An infinite bound is infinitely far away, so for a
        // one-sided row the finite bound decides.
        const double slack = std::min(std::fabs(row.levels[i] - m.rowLower[i]),
                                      std::fabs(row.levels[i] - m.rowUpper[i]));
        if (slack > 1e-7) {
            EXPECT_EQ(row.marginals[i], 0.0) << i;
        }
        // Checked apart from the slack, because a degenerate basic row can sit exactly on its
        // bound and must still report 0.
        if (row.basis[i] == 1) {
            EXPECT_EQ(row.marginals[i], 0.0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SmallLps, Duals,
    ::testing::Values(
        DualCase{"Minimise", SmallLpMin(), {3, 1}, {-1, 0}, {4, 6}, {3, 0}, {0, 1}, {0, 1}},
        DualCase{"Maximise", SmallLpMax(), {3, 1}, {1, 0}, {4, 6}, {2, 0}, {0, 1}, {0, 1}},
        // An integer model solved as continuous gives all three.
        DualCase{"RelaxedIntegerModel", Relaxed(SmallMipMin()), {0, 7.0 / 3.0}, {5.0 / 3.0, 0},
                 {7, 7.0 / 3.0}, {2.0 / 3.0, 0}, {0, 1}, {0, 1}}),
    [](const ::testing::TestParamInfo<DualCase>& info) { return info.param.name; });

// Every column and row of a real LP against the solver that the CBC model holds.
TEST(SolverAgreement, AfiroBasisAndMarginalsFollowTheSolver) {
    HostModel model = HostModel::FromMps(std::string(kSampleDir) + "/afiro.mps");
    // A value unlike an ordinary zero, so the test can see where an exact zero of a non-basic
    // column or row was replaced.
    model.zeroMarginalValue = 7.5;
    Bare bare(model);
    ASSERT_EQ(bare.Solve().statistics[0], 1);
    const OsiClpSolverInterface* run = bare.Run();
    const int32_t n = run->getNumCols(), m = run->getNumRows();
    ASSERT_EQ(n, bare.program.model.NumColumns());
    std::vector<int> columnStatus(n), rowStatus(m);
    // Takes the statuses straight from the solver, as the independent side of the comparison. Both
    // arrays must already have the full column and row counts.
    run->getBasisStatus(columnStatus.data(), rowStatus.data());

    const Values col = Columns(bare.instance, 0, n - 1, kAll);
    const Values row = Rows(bare.instance, 0, m - 1, kAll);
    for (int32_t j = 0; j < n; ++j) {
        // Exact equality here and below: the values are expected to be passed on bit for bit, with
        // no rounding or rescaling.
        EXPECT_EQ(col.levels[j], run->getColSolution()[j]) << j;
        EXPECT_EQ(col.basis[j], HostCode(columnStatus[j])) << j;
        const double d = run->getReducedCost()[j];
        // Basic is tested first, so a basic column gives 0.0 and not 7.5 even when its reduced
        // cost is exactly 0. A non-basic 0 becomes 7.5, and anything else passes through.
        const double expected = columnStatus[j] == 1 ? 0.0 : (d == 0.0 ? 7.5 : d);
        EXPECT_EQ(col.marginals[j], expected) << j;
    }
    for (int32_t i = 0; i < m; ++i) {
        EXPECT_EQ(row.levels[i], run->getRowActivity()[i]) << i;
        EXPECT_EQ(row.basis[i], HostCode(rowStatus[i])) << i;
        const double y = run->getRowPrice()[i];
        EXPECT_EQ(row.marginals[i], rowStatus[i] == 1 ? 0.0 : (y == 0.0 ? 7.5 : y)) << i;
    }
    // The statuses cover basic and bound columns.
    EXPECT_GT(std::count(col.basis.begin(), col.basis.end(), 1), 0);
    // Without both kinds present, a mapping that returned one constant code could pass the loops
    // above.
    EXPECT_GT(std::count(col.basis.begin(), col.basis.end(), 0), 0);
    // Each status block taken by the two retrievals must have gone back to the host.
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

// ---------------------------------------------------------------------------
// Statuses and marginals that CBC rarely gives, set on the run's solver right
// after the driver returns.

struct Doctoring {
    // In this struct -1 means "leave alone"; any other value is a column or row index that the
    // driver uses without a range check.
    int freeColumn = -1;         // made a free non-basic column
    int positiveZero = -1;       // non-basic column with reduced cost +0.0
    int negativeZero = -1;       // non-basic column with reduced cost -0.0
    int basicWithCost = -1;      // basic column whose reduced cost says 5.0
    int zeroPriceRow = -1;       // non-basic row with price -0.0
    int basicRowWithPrice = -1;  // basic row whose price says 4.0
};
// Read by the driver on each run, since its signature has no room for settings. A leftover value
// would alter the next test that uses the driver.
Doctoring doctoring;

// Runs the real solve first and edits the finished result afterwards, so the edits cannot
// influence the path the solver takes.
int DoctoredDriver(int argc, const char** argv, CbcModel& model) {
    const int result = CbcMain1(argc, argv, model);
    auto* run = dynamic_cast<OsiClpSolverInterface*>(model.solver());
    ClpSimplex* simplex = run->getModelPtr();
    // These point into the simplex's own arrays, so writes through them change what getReducedCost
    // and getRowPrice return later.
    double* reduced = simplex->dualColumnSolution();
    double* prices = simplex->dualRowSolution();
    if (doctoring.freeColumn >= 0) simplex->setColumnStatus(doctoring.freeColumn, ClpSimplex::isFree);
    if (doctoring.positiveZero >= 0) reduced[doctoring.positiveZero] = 0.0;
    // -0.0 == 0.0 holds, so the zero replacement has to catch this one too; only the sign bit
    // tells it apart.
    if (doctoring.negativeZero >= 0) reduced[doctoring.negativeZero] = -0.0;
    if (doctoring.basicWithCost >= 0) reduced[doctoring.basicWithCost] = 5.0;
    if (doctoring.zeroPriceRow >= 0) prices[doctoring.zeroPriceRow] = -0.0;
    if (doctoring.basicRowWithPrice >= 0) prices[doctoring.basicRowWithPrice] = 4.0;
    return result;
}

// min x0 + x1 + x2 + x3  s.t.  x0 + x1 + x2 >= 2,  x3 >= 0 in no row, each x <= 10.
// One of x0..x2 is basic at 2; the others and x3 stay at their lower bound 0,
// with reduced costs 0 (x0..x2) and 1 (x3). Row 1 (x3 <= 20) is basic.
HostModel FourColumns() {
    HostModel model;
    // With one of x0..x2 basic, this row's price is 1, and each of the three gets the reduced cost
    // 1 - 1 * 1 = 0.
    const int32_t r0 = model.AddRow(2, kInf);
    const int32_t r1 = model.AddRow(-kInf, 20);
    for (int j = 0; j < 3; ++j) model.AddColumn(0, 10, 1, {{r0, 1}});
    // x3 is at most 10, so its row never reaches 20 and keeps its slack; that is why the row is
    // basic.
    model.AddColumn(0, 10, 1, {{r1, 1}});
    model.objectiveSense = -1;
    // Differs from the natural results 0 and 1, so a replaced marginal cannot be mistaken for a
    // computed one.
    model.zeroMarginalValue = -3.25;
    return model;
}

// Solves twice: the first run finds which columns are basic, the second plants zeros and
// misleading costs at those places. Replacement must apply to non-basic entries only.
TEST(ExactZeroMarginals, ZeroMarginalValueAndBasicColumns) {
    Bare bare(FourColumns());
    bare.instance->runDriver = &DoctoredDriver;
    // Which of x0..x2 is basic is CBC's choice: find out with a plain solve.
    doctoring = Doctoring();
    ASSERT_EQ(bare.Solve().statistics[0], 1);
    std::vector<int> status(4), rowStatus(2);
    bare.Run()->getBasisStatus(status.data(), rowStatus.data());
    int basic = -1;
    std::vector<int> atBound;
    for (int j = 0; j < 3; ++j) {
        if (status[j] == 1)
            basic = j;
        else
            atBound.push_back(j);
    }
    // The indices found here go into the doctoring, where -1 would silently switch an edit off.
    ASSERT_GE(basic, 0);
    ASSERT_EQ(atBound.size(), 2u);
    ASSERT_EQ(rowStatus[1], 1);
    ASSERT_NE(rowStatus[0], 1);

    doctoring.positiveZero = atBound[0];
    doctoring.negativeZero = atBound[1];
    // Basic entries get non-zero values, 5.0 here and 4.0 for row 1, to show that the basis status
    // wins over the stored number.
    doctoring.basicWithCost = basic;
    doctoring.zeroPriceRow = 0;
    doctoring.basicRowWithPrice = 1;
    ASSERT_EQ(bare.Solve().statistics[0], 1);
    bare.Run()->getBasisStatus(status.data(), rowStatus.data());
    ASSERT_EQ(status[basic], 1);  // the solve took the same path
    // Confirms that a negative zero really reached the solver's array; an ordinary comparison with
    // 0 could not show it.
    ASSERT_TRUE(std::signbit(bare.Run()->getReducedCost()[atBound[1]]));

    const Values col = Columns(bare.instance, 0, 3, kelvo::kWantMarginals);
    EXPECT_EQ(col.marginals[atBound[0]], -3.25);
    EXPECT_EQ(col.marginals[atBound[1]], -3.25);
    EXPECT_EQ(col.marginals[basic], 0.0);
    // The column that was not doctored keeps its own reduced cost: 1 minus price 0 of its row.
    EXPECT_NEAR(col.marginals[3], 1.0, 1e-9);
    const Values row = Rows(bare.instance, 0, 1, kelvo::kWantMarginals);
    EXPECT_EQ(row.marginals[0], -3.25);
    EXPECT_EQ(row.marginals[1], 0.0);
    doctoring = Doctoring();
}

TEST(BasisCodeMapping, FreeColumnGivesTwo) {
    Bare bare(FourColumns());
    bare.instance->runDriver = &DoctoredDriver;
    doctoring = Doctoring();
    // In the plain solve x3 rests at its lower bound, code 0. Marking it free after the run gives
    // solver status 0, which must come out as host code 2.
    doctoring.freeColumn = 3;
    ASSERT_EQ(bare.Solve().statistics[0], 1);
    std::vector<int> status(4), rowStatus(2);
    bare.Run()->getBasisStatus(status.data(), rowStatus.data());
    ASSERT_EQ(status[3], 0);
    const Values col = Columns(bare.instance, 0, 3, kelvo::kWantBasis);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(col.basis[j], HostCode(status[j])) << j;
    EXPECT_EQ(col.basis[3], 2);
    doctoring = Doctoring();
}

// ---------------------------------------------------------------------------
// Integer solves give levels only, and no status block is asked for.

TEST(IntegerSolveValues, LevelsOnlyAndNoHostBlock) {
    Session session(SmallMipMin());
    ASSERT_EQ(session.Solve().statistics[0], 1);
    // Counted after the solve, so that blocks the solve itself may have asked for do not disturb
    // the comparison.
    const size_t allocations = session.program.allocationSizes.size();
    const Values col = Columns(session.instance, 0, 1, kAll);
    EXPECT_NEAR(col.levels[0], 0.0, 1e-9);
    // The relaxed model gives 7/3 here; the integer solve gives 3, and row 0 rises from 7 to 9
    // with it.
    EXPECT_NEAR(col.levels[1], 3.0, 1e-9);
    for (int j = 0; j < 2; ++j) {
        // Plain zeros must be written even though the bits were set; leaving the fill in place
        // would fail.
        EXPECT_EQ(col.marginals[j], 0.0);
        EXPECT_EQ(col.basis[j], 0);
    }
    const Values row = Rows(session.instance, 0, 1, kAll);
    EXPECT_NEAR(row.levels[0], 9.0, 1e-9);
    EXPECT_NEAR(row.levels[1], 3.0, 1e-9);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(row.marginals[i], 0.0);
        EXPECT_EQ(row.basis[i], 0);
    }
    EXPECT_EQ(session.program.allocationSizes.size(), allocations);
}

// ---------------------------------------------------------------------------
// Index ranges on the solved SmallLpMin (two columns, two rows).

class ValueRanges : public ::testing::Test {
protected:
    ValueRanges() : session(SmallLpMin()) {}
    // Done here and not in the constructor, because a fatal ASSERT needs a function that returns
    // void.
    void SetUp() override { ASSERT_EQ(session.Solve().statistics[0], 1); }
    // Grows by one with each block asked for, so tests compare it before and after a retrieval.
    size_t Allocations() const { return session.program.allocationSizes.size(); }
    Session session;
};

TEST_F(ValueRanges, LastBeyondTheCountGivesZerosBeyond) {
    // Entry 0 is column 1, the last real one; entries 1 to 3 are columns 2 to 4, which the model
    // does not have.
    const Values col = Columns(session.instance, 1, 4, kAll);
    EXPECT_NEAR(col.levels[0], 1.0, 1e-9);
    EXPECT_EQ(col.basis[0], 1);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(col.levels[k], 0.0) << k;
        EXPECT_EQ(col.marginals[k], 0.0) << k;
        EXPECT_EQ(col.basis[k], 0) << k;
    }
    const Values row = Rows(session.instance, 0, 3, kAll);
    EXPECT_NEAR(row.levels[0], 4.0, 1e-9);
    EXPECT_NEAR(row.levels[1], 6.0, 1e-9);
    EXPECT_NEAR(row.marginals[0], 3.0, 1e-9);
    EXPECT_EQ(row.levels[2], 0.0);
    EXPECT_EQ(row.levels[3], 0.0);
    EXPECT_EQ(row.basis[3], 0);
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

// Indices below 0 lie outside the model: zeros, and nothing read before the arrays.
TEST_F(ValueRanges, FirstBelowZeroGivesZerosBefore) {
    // Columns -2 and -1 fill entries 0 and 1, so x0 = 3 appears at entry 2 and x1 = 1 at entry 3.
    const Values col = Columns(session.instance, -2, 1, kAll);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(col.levels[k], 0.0) << k;
        EXPECT_EQ(col.marginals[k], 0.0) << k;
        EXPECT_EQ(col.basis[k], 0) << k;
    }
    EXPECT_NEAR(col.levels[2], 3.0, 1e-9);
    EXPECT_NEAR(col.levels[3], 1.0, 1e-9);
    EXPECT_EQ(col.basis[3], 1);
    const Values row = Rows(session.instance, -1, 0, kAll);
    EXPECT_EQ(row.levels[0], 0.0);
    EXPECT_NEAR(row.levels[1], 4.0, 1e-9);
    EXPECT_NEAR(row.marginals[1], 3.0, 1e-9);
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

TEST_F(ValueRanges, BackwardsRangeWritesNothing) {
    const size_t before = Allocations();
    // 2..0 has length -1 and 1..-5 has length -5. Both must return before any output is written or
    // any block is requested.
    EXPECT_TRUE(Columns(session.instance, 2, 0, kAll, 4).Untouched());
    EXPECT_TRUE(Rows(session.instance, 2, 0, kAll, 4).Untouched());
    EXPECT_TRUE(Columns(session.instance, 1, -5, kAll, 4).Untouched());
    EXPECT_EQ(Allocations(), before);
}

TEST_F(ValueRanges, EmptyRangeWritesNothingButTheBlockComesAndGoes) {
    size_t before = Allocations();
    EXPECT_TRUE(Columns(session.instance, 1, 0, kAll, 2).Untouched());
    ASSERT_EQ(Allocations(), before + 1);
    // The block covers the whole model, both columns and both rows, so 16 is requested even though
    // the range holds no entry.
    EXPECT_EQ(session.program.allocationSizes.back(), 4 * (2 + 2));
    // Marginals alone need the block as well, since the basis status decides whether a zero is
    // replaced.
    EXPECT_TRUE(Rows(session.instance, 1, 0, kelvo::kWantMarginals, 2).Untouched());
    EXPECT_EQ(Allocations(), before + 2);
    EXPECT_TRUE(session.program.liveBlocks.empty());
    // Levels alone need no block.
    before = Allocations();
    EXPECT_TRUE(Columns(session.instance, 1, 0, kelvo::kWantLevels, 2).Untouched());
    EXPECT_EQ(Allocations(), before);
}

TEST_F(ValueRanges, FirstAtTheCountGivesZerosAndNoBlock) {
    const size_t before = Allocations();
    // Index 2 is the first one past the two columns. Zeros are written, but with no real entry in
    // the range no status is needed, unlike the empty range 1..0.
    const Values col = Columns(session.instance, 2, 3, kAll);
    const Values row = Rows(session.instance, 2, 2, kAll);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(col.levels[k], 0.0);
        EXPECT_EQ(col.marginals[k], 0.0);
        EXPECT_EQ(col.basis[k], 0);
    }
    EXPECT_EQ(row.levels[0], 0.0);
    EXPECT_EQ(row.basis[0], 0);
    EXPECT_EQ(Allocations(), before);
}

TEST_F(ValueRanges, ClearBitsLeaveTheirOutputsAlone) {
    Values col(2);
    // A null pointer is allowed for an output whose bit is clear; the call must not touch it.
    session.instance->GetColumnValues(0, 1, kelvo::kWantBasis, nullptr, nullptr,
                                      col.basis.data());
    EXPECT_EQ(col.basis[0], 0);
    EXPECT_EQ(col.basis[1], 1);
    // The extra bit 0x10 must not be taken for a request for marginals or basis, whose pointers
    // are null here.
    session.instance->GetColumnValues(0, 1, kelvo::kWantLevels | 0x10, col.levels.data(),
                                      nullptr, nullptr);
    EXPECT_NEAR(col.levels[0], 3.0, 1e-9);
    EXPECT_EQ(col.marginals[0], kFill);
}

// ---------------------------------------------------------------------------
// Before the first solve, and after a refused request.

TEST(ValuesBeforeTheFirstSolve, RowsAreZeroed) {
    Session session(SmallLpMin());
    // Rows answer zeros in silence before the first solve, whereas a column request with the
    // levels bit warns and writes nothing.
    const Values row = Rows(session.instance, 0, 1, kAll);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(row.levels[i], 0.0);
        EXPECT_EQ(row.marginals[i], 0.0);
        EXPECT_EQ(row.basis[i], 0);
    }
    EXPECT_TRUE(session.program.allocationSizes.empty());
    EXPECT_TRUE(session.host.messages.empty());
}

TEST(ValuesBeforeTheFirstSolve, ColumnLevelsWarnOnceAndWriteNothing) {
    Session session(SmallLpMin());
    // The levels bit holds back the whole retrieval: marginals and basis keep their fill although
    // they were asked for too.
    EXPECT_TRUE(Columns(session.instance, 0, 1, kAll).Untouched());
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityWarning);
    EXPECT_EQ(session.host.messages[0].text, kMidSolveWarning);
    // Once per instance.
    EXPECT_TRUE(Columns(session.instance, 0, 1, kelvo::kWantLevels).Untouched());
    EXPECT_EQ(session.host.messages.size(), 1u);
    // Without the levels bit: zeros and no warning.
    const Values v = Columns(session.instance, 0, 1, kelvo::kWantMarginals | kelvo::kWantBasis);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(v.marginals[j], 0.0);
        EXPECT_EQ(v.basis[j], 0);
        // The levels bit is clear, so this output keeps its fill while the other two are zeroed.
        EXPECT_EQ(v.levels[j], kFill);
    }
    EXPECT_EQ(session.host.messages.size(), 1u);
    // Reset clears the mark: the warning goes out once more.
    session.instance->Reset();
    Columns(session.instance, 0, 1, kelvo::kWantLevels);
    EXPECT_EQ(session.host.messages.size(), 2u);
    EXPECT_TRUE(session.program.allocationSizes.empty());
}

TEST(ValuesBeforeTheFirstSolve, RefusedRequestGivesTheFinishedRoad) {
    Session session(SmallLpMin());
    // Request 9 is refused with status 13, yet it changes the answer for columns: zeros and no
    // warning, where an instance that had done nothing would warn and leave the fill.
    ASSERT_EQ(session.Solve(9).statistics[0], 13);
    const Values col = Columns(session.instance, 0, 1, kAll);
    const Values row = Rows(session.instance, 0, 1, kAll);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(col.levels[k], 0.0);
        EXPECT_EQ(col.marginals[k], 0.0);
        EXPECT_EQ(col.basis[k], 0);
        EXPECT_EQ(row.levels[k], 0.0);
    }
    EXPECT_TRUE(session.host.messages.empty());
}

// A failed update leaves no solved model: rows answer zeros, as after Reset,
// although the last load gave the master a basis and levels.
TEST(ValuesAfterAFailedUpdate, RowsAreZeroedAsAfterReset) {
    HostModel model = SmallLpMin();
    // Hands over a starting basis with levels that match the optimum 3 and 1, so there are
    // non-zero values that a wrong row retrieval could pick up.
    model.basisGiven = true;
    model.columnLevel = {3.0, 1.0};
    model.columnFlags = {1, 1};
    Bare bare(model);
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    kelvo::ModelRecord record = bare.program.model.Record();
    record.useModelChanges = 1;
    record.changeFlags = kelvo::kChangeModelType;
    // The type change to 5 is what makes the update fail; the check for status 13 below relies on
    // it.
    record.newModelType = 5;
    kelvo::SolveRecord parameters = bare.program.model.SolveParameters();
    // Non-zero, so a marginal that went through zero replacement would come back as 1e-9 and fail
    // the exact comparison with 0.
    parameters.zeroMarginalValue = 1e-9;
    int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
    double objective[2] = {};
    bare.instance->Solve(2, 0, &record, &parameters, statistics, objective);
    ASSERT_EQ(statistics[0], 13);
    // The same checks run twice: the first pass sees the state left by the failed update, the
    // second the state after the Reset at the end of the loop body.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after the failed update" : "after Reset");
        const Values row = Rows(bare.instance, 0, 1, kAll);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(row.levels[i], 0.0);
            EXPECT_EQ(row.marginals[i], 0.0);
            EXPECT_EQ(row.basis[i], 0);
        }
        bare.instance->Reset();
    }
}

// ---------------------------------------------------------------------------
// A host that refuses the status block.

struct BlockCase {
    const char* name;
    // Chooses the row or the column retrieval; the expected levels and the message text follow
    // from it.
    bool rows;
    bool errorReporting;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class StatusBlockRefused : public ::testing::TestWithParam<BlockCase> {};

// Refuses one block in the middle of a retrieval and checks what is kept, what is zeroed, what is
// reported, and that the instance can still be used afterwards.
TEST_P(StatusBlockRefused, ReasonStatusesAndLevelsKept) {
    const BlockCase& c = GetParam();
    Session session(SmallLpMin());
    // Must be in place before Solve. With this option the failed retrieval sends an error message;
    // without it the host hears nothing.
    if (c.errorReporting) session.program.integerChanges = {{-5, 1}};
    ASSERT_EQ(session.Solve().statistics[0], 1);
    // Drops whatever the solve reported, so the message count below belongs to the retrieval
    // alone.
    session.host.Clear();
    // Affects a single allocation: the retrieval at the end of the test gets its block without
    // this being switched off.
    session.program.failNextAllocation = true;
    const Values v = c.rows ? Rows(session.instance, 0, 1, kAll)
                            : Columns(session.instance, 0, 1, kAll);
    // Levels already copied stay; the rest is zero.
    EXPECT_NEAR(v.levels[0], c.rows ? 4.0 : 3.0, 1e-9);
    EXPECT_NEAR(v.levels[1], c.rows ? 6.0 : 1.0, 1e-9);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(v.marginals[k], 0.0);
        EXPECT_EQ(v.basis[k], 0);
    }
    if (c.errorReporting) {
        ASSERT_EQ(session.host.messages.size(), 1u);
        EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityError);
        // For rows the full text is "CBC error: Failed to retrieve row basis" and a line feed.
        EXPECT_EQ(session.host.messages[0].text,
                  std::string("CBC error: Failed to retrieve ") + (c.rows ? "row" : "column") +
                      " basis\n");
    } else {
        EXPECT_TRUE(session.host.messages.empty());
    }
    // The statuses of the instance now say 13 / 9: a request without work shows them.
    const standin::SolveOutcome out = session.Solve(5);
    EXPECT_EQ(out.statistics[0], 13);
    EXPECT_EQ(out.statistics[1], 9);
    EXPECT_TRUE(session.program.liveBlocks.empty());
    // The next retrieval gets its block.
    const Values again = c.rows ? Rows(session.instance, 0, 1, kAll)
                                : Columns(session.instance, 0, 1, kAll);
    // Both x1 and row 1 are basic in this model, so one check fits either case. The refused
    // retrieval gave 0 here, so a 1 proves that the solved result survived and the statuses were
    // really read.
    EXPECT_EQ(again.basis[1], 1);
}

// Crosses rows or columns with reporting on or off, since the zeroing and the 13 / 9 statuses must
// not depend on whether a message is sent.
INSTANTIATE_TEST_SUITE_P(
    Host, StatusBlockRefused,
    ::testing::Values(BlockCase{"Columns", false, true}, BlockCase{"Rows", true, true},
                      BlockCase{"ColumnsQuiet", false, false}, BlockCase{"RowsQuiet", true, false}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

}  // namespace
