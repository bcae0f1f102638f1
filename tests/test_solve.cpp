// Solving a host model end to end through the loaded library: small models
// whose optimum is worked out by hand, public sample models against a solve
// straight by CBC, and recovery from bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "OsiClpSolverInterface.hpp"

#include "LinkSession.h"

namespace {

using standin::HostModel;
using standin::kInf;
using standin::kMemoryNotice;
using standin::kSampleDir;
using standin::Relaxed;
using standin::Session;
using standin::SmallLpMax;
using standin::SmallLpMin;
using standin::SmallMipMin;
using standin::TwoColumnCover;

void ExpectRelative(double actual, double expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected)))
        << "expected " << expected;
}

// ---------------------------------------------------------------------------
// Small models with a known optimum.

// max 8x + 5y  s.t.  x + y <= 6, 9x + 5y <= 45, x, y >= 0 integer.
// LP optimum 41.25 at (3.75, 2.25); integer optimum 40 at (5, 0)
// ((4, 1): 37, (3, 3): 39, (5, 0) uses 9 * 5 = 45).
HostModel SmallMipMax() {
    HostModel model;
    const int32_t r0 = model.AddRow(-kInf, 6);
    const int32_t r1 = model.AddRow(-kInf, 45);
    model.AddColumn(0, kInf, 8, {{r0, 1}, {r1, 9}}, true);
    model.AddColumn(0, kInf, 5, {{r0, 1}, {r1, 5}}, true);
    model.objectiveSense = 1;
    return model;
}

struct KnownCase {
    const char* name;
    HostModel model;
    double constant;
    double objective;           // without the constant
    double bound;               // objective pair entry 1
    std::vector<double> columns;
    std::vector<double> rows;
    bool nodesReported;
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class KnownOptimum : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownOptimum, ObjectiveBoundAndLevels) {
    const KnownCase& c = GetParam();
    HostModel model = c.model;
    model.objectiveConstant = c.constant;
    Session session(model);
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    ExpectRelative(out.objective[0], c.objective);
    ExpectRelative(out.objective[1], c.bound);
    EXPECT_EQ(out.statistics[5], 0);
    EXPECT_GE(out.statistics[4], 0);
    if (!c.nodesReported) {
        EXPECT_EQ(out.statistics[3], 0);
    }
    const std::vector<double> columns = session.ColumnLevels();
    ASSERT_EQ(columns.size(), c.columns.size());
    for (size_t j = 0; j < columns.size(); ++j) EXPECT_NEAR(columns[j], c.columns[j], 1e-7) << j;
    const std::vector<double> rows = session.RowLevels();
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i], c.rows[i], 1e-7) << i;
    EXPECT_TRUE(session.program.liveBlocks.empty());
    EXPECT_EQ(session.program.badFrees, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, KnownOptimum,
    ::testing::Values(
        // Continuous solves leave the bound at its start value, with no constant.
        KnownCase{"LpMinimise", SmallLpMin(), 10.0, 9.0, 1e20, {3, 1}, {4, 6}, false},
        KnownCase{"LpMaximise", SmallLpMax(), -4.0, 11.0, -1e20, {3, 1}, {4, 6}, false},
        // Integer solves: bound plus constant.
        KnownCase{"MipMaximise", SmallMipMax(), 10.0, 40.0, 50.0, {5, 0}, {5, 45}, true},
        KnownCase{"MipMinimise", SmallMipMin(), 2.5, 6.0, 8.5, {0, 3}, {9, 3}, true},
        KnownCase{"MipWithoutConstant", SmallMipMin(), 0.0, 6.0, 6.0, {0, 3}, {9, 3}, true},
        // The host relaxes the integer model: solved as an LP.
        KnownCase{"MipRelaxed", Relaxed(SmallMipMin()), 2.5, 14.0 / 3.0, 1e20, {0, 7.0 / 3.0},
                  {7, 7.0 / 3.0}, false}),
    [](const ::testing::TestParamInfo<KnownCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Public sample models, the same file solved straight by CBC as the reference.

struct Reference {
    double objective;  // sum of cost times level: no constant
    double bound;
    bool integer;
};

Reference SolveStraight(const std::string& path) {
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    EXPECT_EQ(solver.readMps(path.c_str(), ""), 0);
    CbcModel model(solver);
    CbcMain0(model);
    const char* argv[] = {"CBC", "-solve", "-quit"};
    CbcMain1(3, argv, model);
    EXPECT_TRUE(model.isProvenOptimal());
    const OsiSolverInterface* run = model.solver();
    const double* levels = model.bestSolution() ? model.bestSolution() : run->getColSolution();
    const double* cost = run->getObjCoefficients();
    double objective = 0.0;
    for (int j = 0; j < run->getNumCols(); ++j) objective += cost[j] * levels[j];
    return {objective, model.getBestPossibleObjValue(), model.numberIntegers() > 0};
}

struct SampleCase {
    const char* file;
    bool maximise;  // the host maximises the negated objective
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.file << (c.maximise ? " maximised" : "");
}

class SampleModels : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleModels, SameOptimumAsCbcStraight) {
    const SampleCase& c = GetParam();
    const std::string path = std::string(kSampleDir) + "/" + c.file + ".mps";
    const Reference reference = SolveStraight(path);

    HostModel model = HostModel::FromMps(path);
    if (c.maximise) {
        for (double& cost : model.objective) cost = -cost;
        model.objectiveSense = 1;
        model.objectiveConstant = -model.objectiveConstant;
    }
    const double constant = model.objectiveConstant;
    const double sign = c.maximise ? -1.0 : 1.0;
    Session session(model);
    const standin::SolveOutcome out = session.Solve();

    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    ExpectRelative(out.objective[0], sign * reference.objective);
    if (reference.integer) {
        ExpectRelative(out.objective[1], sign * reference.objective + constant);
        ExpectRelative(out.objective[1], sign * reference.bound + constant);
    } else {
        EXPECT_EQ(out.objective[1], c.maximise ? -1e20 : 1e20);
        EXPECT_EQ(out.statistics[3], 0);
    }
    // The levels that the host reads back give the same objective.
    const std::vector<double> levels = session.ColumnLevels();
    double recomputed = 0.0;
    for (size_t j = 0; j < levels.size(); ++j) recomputed += model.objective[j] * levels[j];
    ExpectRelative(recomputed, sign * reference.objective);
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Debian, SampleModels,
    ::testing::Values(SampleCase{"afiro", false}, SampleCase{"afiro", true},
                      SampleCase{"brandy", false}, SampleCase{"e226", false},
                      SampleCase{"e226", true}, SampleCase{"exmip1", false},
                      SampleCase{"p0033", false}, SampleCase{"p0033", true},
                      SampleCase{"p0201", false}, SampleCase{"lseu", false}),
    [](const ::testing::TestParamInfo<SampleCase>& info) {
        return std::string(info.param.file) + (info.param.maximise ? "_max" : "");
    });

// e226 carries an objective constant: the host gets it back only in the bound.
TEST(SampleModelsConstant, E226HasAConstant) {
    const HostModel model = HostModel::FromMps(std::string(kSampleDir) + "/e226.mps");
    EXPECT_NEAR(model.objectiveConstant, 7.113, 1e-9);
}

// ---------------------------------------------------------------------------
// The progress reports before and after the run.

// x + y >= 2, x - y <= 1, min -x - y (or max x + y): unbounded along x = y.
HostModel Unbounded(bool integer, int32_t sense) {
    HostModel model;
    const int32_t r0 = model.AddRow(2, kInf);
    const int32_t r1 = model.AddRow(-kInf, 1);
    const double cost = sense == 1 ? 1.0 : -1.0;
    model.AddColumn(0, kInf, cost, {{r0, 1}, {r1, 1}}, integer);
    model.AddColumn(0, kInf, cost, {{r0, 1}, {r1, -1}}, integer);
    model.objectiveSense = sense;
    return model;
}

HostModel WithConstant(HostModel model, double constant) {
    model.objectiveConstant = constant;
    return model;
}

struct ReportCase {
    const char* name;
    HostModel model;
    int64_t beforeState;
    double before[3];
    int64_t finalState;
    double final[3];  // NaN: the not-available value
    bool nodes;       // integer entry 2 carries the node count
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ProgressReports : public ::testing::TestWithParam<ReportCase> {};

const double kNa = std::nan("");

TEST_P(ProgressReports, BeforeAndAfterTheRun) {
    const ReportCase& c = GetParam();
    Session session(c.model);
    const standin::SolveOutcome out = session.Solve();
    const auto& progress = session.program.callback.progress;
    ASSERT_EQ(progress.size(), 2u);
    const auto& before = progress[0];
    const auto& after = progress[1];
    EXPECT_EQ(before.integers[0], c.beforeState);
    EXPECT_EQ(after.integers[0], c.finalState);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(before.reals[k], c.before[k]) << "before, real " << k;
        if (std::isnan(c.final[k]))
            EXPECT_TRUE(kelvo::IsNotAvailable(after.reals[k])) << "final, real " << k;
        else
            EXPECT_NEAR(after.reals[k], c.final[k], 1e-7) << "final, real " << k;
    }
    EXPECT_EQ(before.reals[3], 0.0);
    EXPECT_EQ(after.reals[3], 0.0);
    const int64_t fixedBefore[] = {-1, 0, 0, 1, 0};
    const int64_t fixedAfter[] = {-1, 1, 0, 1, 0};
    for (int k = 0; k < 5; ++k) {
        const int entry = k < 2 ? 3 + k : 4 + k;  // entries 3, 4, 6, 7, 8
        EXPECT_EQ(before.integers[entry], fixedBefore[k]) << entry;
        EXPECT_EQ(after.integers[entry], fixedAfter[k]) << entry;
    }
    EXPECT_EQ(before.integers[1], 0);
    EXPECT_EQ(before.integers[2], 0);
    EXPECT_GE(before.integers[5], 0);
    EXPECT_EQ(after.integers[1], out.statistics[2]);
    EXPECT_EQ(after.integers[2], c.nodes ? out.statistics[3] : 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostRoad, ProgressReports,
    ::testing::Values(
        // The constant is added only to values strictly within 1e20.
        ReportCase{"LpMinimise", WithConstant(SmallLpMin(), 10), 0, {1e20, -1e30, -1e30},
                   1, {19, 19, 19}, false},
        ReportCase{"LpMaximise", WithConstant(SmallLpMax(), -4), 0, {-1e20, 1e30, 1e30},
                   1, {7, 7, 7}, false},
        ReportCase{"MipMinimise", WithConstant(SmallMipMin(), 2.5), 0, {1e20, -1e30, -1e30},
                   4, {8.5, 8.5, 8.5}, true},
        ReportCase{"MipMaximise", WithConstant(SmallMipMax(), 10), 0, {-1e20, 1e30, 1e30},
                   4, {50, 50, 50}, true},
        ReportCase{"UnboundedLp", WithConstant(Unbounded(false, -1), 3), 0, {1e20, -1e30, -1e30},
                   2, {-1e30, -1e30, -1e30}, false},
        ReportCase{"UnboundedMip", WithConstant(Unbounded(true, 1), 3), 0, {-1e20, 1e30, 1e30},
                   5, {1e30, -1e20, kNa}, true}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// No sense: the report before the run repeats the start value.
TEST(ProgressReportsNoSense, BeforeTheRun) {
    HostModel model = SmallLpMin();
    model.objectiveSense = 0;
    model.objectiveConstant = 5;
    Session session(model);
    session.Solve();
    ASSERT_FALSE(session.program.callback.progress.empty());
    const auto& before = session.program.callback.progress[0];
    EXPECT_EQ(before.integers[0], 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(before.reals[k], -1e20) << k;
}

// Four items of weight 4, 3, 3, 2 and value 6, 5, 5, 4 (negated to minimise),
// capacity 7. The LP takes part of an item; the integer optimum 11 is the first
// item with the second or with the third.
HostModel Knapsack(int32_t sense) {
    HostModel model;
    const int32_t row = model.AddRow(-kInf, 7);
    const double weight[] = {4, 3, 3, 2};
    const double value[] = {6, 5, 5, 4};
    for (int j = 0; j < 4; ++j)
        model.AddColumn(0, 1, sense == 1 ? value[j] : -value[j], {{row, weight[j]}}, true);
    model.objectiveSense = sense;
    return model;
}

// A starting solution leaves statuses and objective as the solve without one
// has them, whatever the sense. An optimal start comes back as the solution:
// (1, 1) is no vertex of the LP, and of the two knapsack optima the search
// alone ends at one only, so CBC took the start.
TEST(MipStart, LeavesTheOutcomeOfTheSolveWithoutOne) {
    struct Case {
        const char* what;
        HostModel model;
        std::vector<double> start;
        double optimum;
        std::vector<double> kept;  // the levels that come back, when the start decides them
    };
    const Case cases[] = {
        {"max -x - y, feasible start", TwoColumnCover(1, -1), {5, 5}, -2, {}},
        {"max -x - y, optimal start", TwoColumnCover(1, -1), {1, 1}, -2, {1, 1}},
        {"max -x - y, infeasible start", TwoColumnCover(1, -1), {0, 1}, -2, {}},
        {"max -x - y, fractional start", TwoColumnCover(1, -1), {0.6, 1.4}, -2, {1, 1}},
        {"max x + y, feasible start", TwoColumnCover(1, 1), {5, 5}, 20, {}},
        {"min x + y, feasible start", TwoColumnCover(-1, 1), {5, 5}, 2, {}},
        {"min x + y, optimal start", TwoColumnCover(-1, 1), {1, 1}, 2, {1, 1}},
        {"min x + y, infeasible start", TwoColumnCover(-1, 1), {0, 1}, 2, {}},
        {"min x + y, fractional start", TwoColumnCover(-1, 1), {0.6, 1.4}, 2, {1, 1}},
        {"min -x - y, feasible start", TwoColumnCover(-1, -1), {5, 5}, -20, {}},
        {"max knapsack, feasible start", Knapsack(1), {0, 0, 0, 1}, 11, {}},
        {"max knapsack, optimal start", Knapsack(1), {1, 1, 0, 0}, 11, {1, 1, 0, 0}},
        {"max knapsack, other optimal start", Knapsack(1), {1, 0, 1, 0}, 11, {1, 0, 1, 0}},
        {"max knapsack, infeasible start", Knapsack(1), {1, 1, 1, 0}, 11, {}},
        {"max knapsack, fractional start", Knapsack(1), {0.9, 0.2, 0.7, 0}, 11, {1, 0, 1, 0}},
        {"max knapsack, start beyond a bound", Knapsack(1), {0, 0, 0, 3}, 11, {}},
        {"min knapsack, feasible start", Knapsack(-1), {0, 0, 0, 1}, -11, {}},
        {"min knapsack, optimal start", Knapsack(-1), {1, 1, 0, 0}, -11, {1, 1, 0, 0}},
        {"min knapsack, other optimal start", Knapsack(-1), {1, 0, 1, 0}, -11, {1, 0, 1, 0}},
        {"min knapsack, infeasible start", Knapsack(-1), {1, 1, 1, 0}, -11, {}},
        {"min knapsack, start beyond a bound", Knapsack(-1), {0, 0, 0, 3}, -11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session plain(c.model);
        const standin::SolveOutcome reference = plain.Solve(1);
        EXPECT_EQ(reference.statistics[0], 1);
        EXPECT_NEAR(reference.objective[0], c.optimum, 1e-9);

        HostModel started = c.model;
        started.columnLevel = c.start;
        Session session(started);
        session.program.integerChanges = {{kelvo::option::kMipStart, 1}};
        const standin::SolveOutcome out = session.Solve(1);
        EXPECT_EQ(out.statistics[0], reference.statistics[0]);
        EXPECT_EQ(out.statistics[1], reference.statistics[1]);
        EXPECT_NEAR(out.objective[0], reference.objective[0], 1e-9);
        if (c.kept.empty()) continue;
        const std::vector<double> levels = session.ColumnLevels();
        for (size_t j = 0; j < c.kept.size(); ++j) EXPECT_NEAR(levels[j], c.kept[j], 1e-9) << j;
    }
}

// An integer model whose columns carry no integer mark is solved as an LP and
// reported as a finished branch and bound.
TEST(IntegerModelWithoutIntegers, SolvedAsLpReportedAsMip) {
    Session session(WithConstant(SmallLpMin(), 10));
    kelvo::ModelRecord record = session.program.model.Record();
    record.hasIntegers = 1;
    kelvo::SolveRecord parameters = session.program.model.SolveParameters();
    int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
    double objective[2] = {};
    session.instance->Solve(1, 0, &record, &parameters, statistics, objective);
    EXPECT_EQ(statistics[0], 1);
    EXPECT_EQ(statistics[1], 1);
    EXPECT_NEAR(objective[0], 9.0, 1e-9);
    EXPECT_EQ(objective[1], 1e20);
    const auto& progress = session.program.callback.progress;
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].integers[0], 4);
    EXPECT_EQ(progress[1].integers[2], 0);
    EXPECT_NEAR(progress[1].reals[0], 19.0, 1e-9);
    EXPECT_NEAR(progress[1].reals[1], 19.0, 1e-9);
    EXPECT_EQ(progress[1].reals[2], 1e20);
    // No branch-and-bound phase message for it: only the simplex's phase from the run.
    EXPECT_EQ(session.program.callback.phases, std::vector<int32_t>{kelvo::kPhaseDualSimplex});
    // Solved as continuous: marginals and statuses are there.
    double marginals[2] = {0, 0};
    int32_t basis[2] = {-1, -1};
    session.instance->GetColumnValues(0, 1, kelvo::kWantMarginals | kelvo::kWantBasis, nullptr,
                                      marginals, basis);
    EXPECT_NEAR(marginals[0], -1.0, 1e-9);
    EXPECT_EQ(basis[0], 0);
    EXPECT_EQ(basis[1], 1);
}

// CBC's driver runs nothing on a model without columns, and such a request
// came back as an error (13/6); without row arrays, which Clp makes for no
// matrix without elements, each row was reported at a bound. Such models are
// solved by their rows at 0: optimal with every row at 0, or infeasible; on
// the host's road and from an MPS file.
TEST(ModelWithoutElements, IsSolvedByItsRowsAtZero) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> rows;
        int32_t columns;  // each in [0, 10] with cost 1 and no element
        int32_t hasIntegers;
        int32_t sense;
        int64_t modelStatus;
    };
    const Case cases[] = {
        {"no rows, no columns", {}, 0, 0, -1, 1},
        {"rows that hold at 0", {{-1, 1}, {0, 0}, {-kInf, 2}, {-3, kInf}}, 0, 0, -1, 1},
        {"maximised", {{-1, 1}}, 0, 0, 1, 1},
        {"integer", {{-1, 1}}, 0, 1, -1, 1},
        {"a row that 0 breaks", {{-1, 1}, {1, 2}}, 0, 0, -1, 4},
        {"integer, a row that 0 breaks", {{-2, -1}}, 0, 1, 1, 4},
        {"a column, rows that hold at 0", {{-1, 1}, {-3, kInf}, {-kInf, 2}}, 1, 0, -1, 1},
        {"a column, a row that 0 breaks", {{-1, 1}, {1, 2}}, 1, 0, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostModel model;
        for (const auto& row : c.rows) model.AddRow(row.first, row.second);
        for (int32_t j = 0; j < c.columns; ++j) model.AddColumn(0, 10, 1, {});
        model.objectiveSense = c.sense;
        Session session(model);
        kelvo::ModelRecord record = session.program.model.Record();
        record.hasIntegers = c.hasIntegers;
        kelvo::SolveRecord parameters = session.program.model.SolveParameters();
        int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
        double objective[2] = {};
        session.instance->Solve(1, 0, &record, &parameters, statistics, objective);
        EXPECT_EQ(statistics[0], c.modelStatus);
        EXPECT_EQ(statistics[1], 1);
        if (c.modelStatus != 1) continue;
        EXPECT_EQ(objective[0], c.sense == 1 ? 10.0 * c.columns : 0.0);
        if (c.rows.empty()) continue;
        std::vector<double> levels(c.rows.size(), -1.0);
        session.instance->GetRowValues(0, static_cast<int32_t>(c.rows.size()) - 1,
                                       kelvo::kWantLevels, levels.data(), nullptr, nullptr);
        EXPECT_EQ(levels, std::vector<double>(c.rows.size(), 0.0));
    }

    standin::TempDir dir;
    const struct {
        const char* rhs;
        int64_t modelStatus;
    } files[] = {{" rhs c1 1\n rhs c2 -1\n", 1}, {" rhs c1 1\n rhs c2 1\n", 4}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.rhs);
        const std::string path = (dir.path / "empty.mps").string();
        std::ofstream(path) << "NAME empty\nROWS\n N obj\n L c1\n G c2\nCOLUMNS\nRHS\n"
                            << file.rhs << "ENDATA\n";
        Session session(HostModel{});
        const standin::SolveOutcome out = standin::SolveFile(session.instance, path);
        EXPECT_EQ(out.statistics[0], file.modelStatus);
        EXPECT_EQ(out.statistics[1], 1);
    }
}

// ---------------------------------------------------------------------------
// Bad input: each request ends in its reason and 13 / 9, the host's blocks all
// come back, and the instance solves the next good request.

enum class Fault {
    MoreColumns, MoreRows, MoreNonzeros, FewerNonzeros, NegativeColumns,
    ShortColumns, ShortRows, ShortNonzeros, BlockRefused, ColumnBasisRefused, RowBasisRefused,
    Sos,
};

struct BadInputCase {
    const char* name;
    Fault fault;
    std::string reason;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// SmallLpMin: n = 2, m = 2, z = 4; block 44n + 29m + 16z + 4 = 214 bytes.
const std::string kColumnsFailed = "Retrieving column values failed";
const std::string kRowsFailed = "Retrieving row values failed";
const std::string kNonzerosFailed = "Retrieving matrix non-zeros failed";
const std::string kBlockRefused =
    "Not enough memory for loading model\nRequired amount of memory: 214 bytes";
const std::string kBasisRefused =
    "Not enough memory for setting basis\nRequired amount of memory: 16 bytes";

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ReasonStatusesLedgerAndRecovery) {
    const BadInputCase& c = GetParam();
    Session session(SmallLpMin());
    standin::Program& program = session.program;
    kelvo::ModelRecord record = program.model.Record();
    kelvo::SolveRecord parameters = program.model.SolveParameters();
    switch (c.fault) {
    case Fault::MoreColumns: ++record.numColumns; break;
    case Fault::MoreRows: ++record.numRows; break;
    case Fault::MoreNonzeros: ++record.numNonzeros; break;
    case Fault::FewerNonzeros: --record.numNonzeros; break;
    case Fault::NegativeColumns: record.numColumns = -1; break;
    case Fault::ShortColumns: program.shortColumns = true; break;
    case Fault::ShortRows: program.shortRows = true; break;
    case Fault::ShortNonzeros: program.shortNonzeros = true; break;
    case Fault::BlockRefused: program.failAllocation = 0; break;
    case Fault::ColumnBasisRefused: record.basisGiven = 1; program.failAllocation = 1; break;
    case Fault::RowBasisRefused: record.basisGiven = 1; program.failAllocation = 2; break;
    case Fault::Sos: record.numSos2 = 1; break;
    }
    program.integerChanges = {{-5, 1}};  // error messages on

    standin::SolveOutcome failed;
    for (int64_t& entry : failed.statistics) entry = standin::kUnwritten;
    failed.objective[0] = failed.objective[1] = static_cast<double>(standin::kUnwritten);
    session.instance->Solve(1, 1, &record, &parameters, failed.statistics, failed.objective);

    standin::ExpectFailedRequest(failed);
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityError);
    EXPECT_EQ(session.host.messages[0].text, "CBC error: " + c.reason + "\n");
    EXPECT_TRUE(program.liveBlocks.empty());
    EXPECT_EQ(program.badFrees, 0);
    // The failed solve is not finished: row values of the unloaded model are zero.
    double rowLevels[2] = {-1.0, -1.0};
    session.instance->GetRowValues(0, 1, kelvo::kWantLevels, rowLevels, nullptr, nullptr);
    EXPECT_EQ(rowLevels[0], 0.0);
    EXPECT_EQ(rowLevels[1], 0.0);

    // The next good request solves.
    program.shortColumns = program.shortRows = program.shortNonzeros = false;
    program.failAllocation = -1;
    session.host.Clear();
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    ExpectRelative(out.objective[0], 9.0);
    const std::vector<double> levels = session.ColumnLevels();
    EXPECT_NEAR(levels[0], 3.0, 1e-7);
    EXPECT_NEAR(levels[1], 1.0, 1e-7);
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].text.rfind(kMemoryNotice, 0), 0u);
    EXPECT_TRUE(program.liveBlocks.empty());
    EXPECT_EQ(program.badFrees, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, BadInput,
    ::testing::Values(BadInputCase{"RecordClaimsMoreColumns", Fault::MoreColumns, kColumnsFailed},
                      BadInputCase{"RecordClaimsMoreRows", Fault::MoreRows, kRowsFailed},
                      BadInputCase{"RecordClaimsMoreNonzeros", Fault::MoreNonzeros, kNonzerosFailed},
                      BadInputCase{"RecordClaimsFewerNonzeros", Fault::FewerNonzeros, kNonzerosFailed},
                      BadInputCase{"NegativeColumnCount", Fault::NegativeColumns, kColumnsFailed},
                      BadInputCase{"HostDeliversColumnShort", Fault::ShortColumns, kColumnsFailed},
                      BadInputCase{"HostDeliversRowShort", Fault::ShortRows, kRowsFailed},
                      BadInputCase{"HostDeliversNonzeroShort", Fault::ShortNonzeros, kNonzerosFailed},
                      BadInputCase{"HostRefusesTheModelBlock", Fault::BlockRefused, kBlockRefused},
                      BadInputCase{"HostRefusesColumnStatuses", Fault::ColumnBasisRefused, kBasisRefused},
                      BadInputCase{"HostRefusesRowStatuses", Fault::RowBasisRefused, kBasisRefused},
                      BadInputCase{"SosModel", Fault::Sos, "SOS not supported"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// With error reporting off (the default) a failure says nothing and still
// answers 13 / 9.
TEST(BadInputQuiet, NoMessageWithoutErrorReporting) {
    Session session(SmallLpMin());
    session.program.failAllocation = 0;
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 13);
    EXPECT_EQ(out.statistics[1], 9);
    EXPECT_TRUE(session.host.messages.empty());
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

// A failed load after a good solve: the next good request still solves.
TEST(BadInputQuiet, FailureBetweenGoodSolves) {
    Session session(SmallMipMin());
    EXPECT_EQ(session.Solve().statistics[0], 1);
    session.program.shortNonzeros = true;
    EXPECT_EQ(session.Solve().statistics[0], 13);
    session.program.shortNonzeros = false;
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    ExpectRelative(out.objective[0], 6.0);
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

// Allocations made while this lives are not reported as leaks.
struct LeaksOfCoinOrIgnored {
#if defined(__SANITIZE_ADDRESS__)
    LeaksOfCoinOrIgnored() { __lsan_disable(); }
    ~LeaksOfCoinOrIgnored() { __lsan_enable(); }
#else
    LeaksOfCoinOrIgnored() {}
#endif
};

// A solver whose copies cannot be had: building a CBC model on it runs out of
// memory inside CBC's copy of the solver.
class UncopyableSolver final : public OsiClpSolverInterface {
public:
    explicit UncopyableSolver(const OsiClpSolverInterface& from) : OsiClpSolverInterface(from) {}
    OsiSolverInterface* clone(bool) const override { throw std::bad_alloc(); }
};

// Memory that runs out while the CBC model is built is the failure to build
// it: the reason, 13 / 9, and the next request solves.
TEST(BadInputQuiet, CbcModelThatCannotBeBuilt) {
    standin::Bare bare(SmallMipMin());
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    kelvo::CbcMathProgramInstance& instance = *bare.instance;
    OsiClpSolverInterface* loaded = instance.solver;
    instance.solver = new UncopyableSolver(*loaded);
    delete loaded;

    bare.program.integerChanges = {{-5, 1}};
    kelvo::ModelRecord record = bare.program.model.Record();
    record.useModelChanges = 1;
    record.skipChanges = 1;
    kelvo::SolveRecord parameters = bare.program.model.SolveParameters();
    int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
    double objective[2] = {0, 0};
    {
        // CBC does not free what its constructor took before the copy threw.
        LeaksOfCoinOrIgnored ignored;
        instance.Solve(2, 1, &record, &parameters, statistics, objective);
    }
    EXPECT_EQ(statistics[0], 13);
    EXPECT_EQ(statistics[1], 9);
    EXPECT_TRUE(bare.host.Received("CBC error: Failed to create optimization task\n"));
    EXPECT_EQ(instance.Model(), nullptr);
    EXPECT_TRUE(bare.program.liveBlocks.empty());

    const standin::SolveOutcome out = bare.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    ExpectRelative(out.objective[0], 6.0);
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

}  // namespace
