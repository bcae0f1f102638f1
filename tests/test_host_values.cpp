// Host values that COIN-OR cannot take: a direct run of CBC shows each one
// abort or crash, and the link refuses it where it enters (the full load, the
// updates, the changed-only load, the restored limits), naming its column or
// row. Also the state that a failed load or read leaves behind, scale factors
// on a matrix without elements, and the answers CBC gives for models whose
// meaning is plain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "HostValues.h"
#include "LinkSession.h"
#include "SolverInfo.h"

namespace {

namespace fs = std::filesystem;

using kelvo::ModelRecord;
using standin::Bare;
using standin::HostModel;
using standin::kInf;
using standin::SolveOutcome;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kMps = kelvo::option::kMps;
constexpr int32_t kObjectiveScale = kelvo::option::kObjectiveScaleFactor;
constexpr int32_t kRhsScale = kelvo::option::kRhsScaleFactor;
constexpr const char* kNoModel = "CBC error: No model loaded for update\n";

using IntPairs = std::vector<std::pair<int32_t, int32_t>>;
using RealPairs = std::vector<std::pair<int32_t, double>>;

// min 2x + 3y, x + y >= 4, x + 3y >= 5, x <= 3: optimum 9 at (3, 1); both
// columns integer when asked.
HostModel Covering(bool integer) {
    HostModel model = standin::SmallLpMin();
    if (integer)
        for (int32_t& flags : model.columnFlags) flags |= kelvo::kColumnInteger;
    return model;
}

// The model as the link hands it to CBC, bounds converted as it converts
// them but nothing checked, run by CBC's driver with the items given.
// CBC's verdict on a run: proven optimal, proven infeasible.
struct Verdict {
    bool optimal;
    bool infeasible;
};

Verdict DirectVerdict(const HostModel& host, const std::vector<std::string>& items) {
    const int n = host.NumColumns();
    const int m = host.NumRows();
    std::vector<double> lower(n), upper(n), rowLower(m), rowUpper(m);
    for (int j = 0; j < n; ++j) {
        const kelvo::Bounds b = kelvo::ColumnBounds(host.columnLower[j], host.columnUpper[j],
                                                    host.columnFlags[j] & kelvo::kColumnInteger);
        lower[j] = b.lower;
        upper[j] = b.upper;
    }
    for (int i = 0; i < m; ++i) {
        const kelvo::Bounds b = kelvo::RowBounds(host.rowLower[i], host.rowUpper[i]);
        rowLower[i] = b.lower;
        rowUpper[i] = b.upper;
    }
    std::vector<int> lengths(n);
    for (int j = 0; j < n; ++j) lengths[j] = host.columnStarts[j + 1] - host.columnStarts[j];
    const CoinPackedMatrix matrix(true, m, n, host.NumNonzeros(), host.values.data(),
                                  host.rowIndices.data(), host.columnStarts.data(),
                                  lengths.data());
    OsiClpSolverInterface solver;
    solver.loadProblem(matrix, lower.data(), upper.data(), host.objective.data(),
                       rowLower.data(), rowUpper.data());
    for (int j = 0; j < n; ++j)
        if (host.columnFlags[j] & kelvo::kColumnInteger) solver.setInteger(j);
    CbcModel model(solver);
    CbcMain0(model);
    model.setObjSense(host.objectiveSense == 1 ? -1.0 : 1.0);
    std::vector<const char*> argv{"CBC"};
    for (const std::string& item : items) argv.push_back(item.c_str());
    argv.push_back("-solve");
    argv.push_back("-quit");
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model);
    return {model.isProvenOptimal(), model.isProvenInfeasible()};
}

void DirectRun(const HostModel& host, const std::vector<std::string>& items) {
    DirectVerdict(host, items);
}

// A request on the instance with the record given.
SolveOutcome Request(Bare& bare, int32_t kind, ModelRecord record) {
    kelvo::SolveRecord parameters = bare.program.model.SolveParameters();
    SolveOutcome out;
    for (auto& entry : out.statistics) entry = standin::kUnwritten;
    out.objective[0] = out.objective[1] = static_cast<double>(standin::kUnwritten);
    bare.instance->Solve(kind, 1, &record, &parameters, out.statistics, out.objective);
    return out;
}

// The record of an update by the change object (1) or in changed-only form (0).
ModelRecord UpdateRecord(const Bare& bare, int32_t useModelChanges) {
    ModelRecord record = bare.program.model.Record();
    record.useModelChanges = useModelChanges;
    record.numChangedColumns = static_cast<int32_t>(bare.program.changedColumnIndices.size());
    record.numChangedRows = static_cast<int32_t>(bare.program.changedRowIndices.size());
    record.numChangedNonzeros = static_cast<int32_t>(bare.program.changedNonzeroValues.size());
    return record;
}

// The refusal of a value: 13 and 9, the reason, every host block back.
void ExpectRefused(const Bare& bare, const SolveOutcome& out, const std::string& reason) {
    standin::ExpectFailedRequest(out);
    EXPECT_TRUE(bare.host.Received("CBC error: " + reason + "\n")) << reason;
    EXPECT_TRUE(bare.program.liveBlocks.empty());
    EXPECT_EQ(bare.program.badFrees, 0);
}

// ---------------------------------------------------------------- full load

struct RefusalCase {
    const char* name;
    std::function<HostModel()> model;
    const char* reason;  // of the link's refusal
    const char* abort;   // what CBC's own run dies of
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

HostModel With(HostModel model, const std::function<void(HostModel&)>& change) {
    change(model);
    return model;
}

// -x - y <= -1e308 besides x + y >= 4: both columns pushed past the doubles.
HostModel RowBelowTheDoubles() {
    HostModel model;
    const int32_t r0 = model.AddRow(4, kInf);
    const int32_t r1 = model.AddRow(-kInf, -1e308);
    model.AddColumn(0, kInf, 2, {{r0, 1}, {r1, -1}});
    model.AddColumn(0, kInf, 3, {{r0, 1}, {r1, -1}});
    model.objectiveSense = -1;
    return model;
}

const RefusalCase kRefusals[] = {
    {"ObjectiveNaN", [] { return With(Covering(false), [](HostModel& m) { m.objective[0] = kNaN; }); },
     "Objective coefficient of column 0 out of range (nan)", "fabs\\(obj\\[i\\]\\) < 1.0e25"},
    {"ObjectiveInfinite",
     [] { return With(Covering(false), [](HostModel& m) { m.objective[1] = kInfinity; }); },
     "Objective coefficient of column 1 out of range (inf)", "fabs\\(obj\\[i\\]\\) < 1.0e25"},
    {"ObjectiveMinusInfinite",
     [] { return With(Covering(true), [](HostModel& m) { m.objective[0] = -kInfinity; }); },
     "Objective coefficient of column 0 out of range (-inf)", "fabs\\(obj\\[i\\]\\) < 1.0e25"},
    {"Objective1e25", [] { return With(Covering(false), [](HostModel& m) { m.objective[1] = 1e25; }); },
     "Objective coefficient of column 1 out of range (1e+25)", "fabs\\(obj\\[i\\]\\) < 1.0e25"},
    {"ObjectiveMinus1e25",
     [] { return With(Covering(true), [](HostModel& m) { m.objective[0] = -1e25; }); },
     "Objective coefficient of column 0 out of range (-1e+25)", "fabs\\(obj\\[i\\]\\) < 1.0e25"},
    // The objective of the run passes 1e100.
    {"ColumnLowerBeyondTheHostsInfinity",
     [] { return With(Covering(true), [](HostModel& m) { m.columnLower[1] = 1e308; }); },
     "Lower bound of column 1 out of range (1e+308)", "objectiveValue\\(\\) < 1.0e100"},
    {"ColumnUpperBelowMinusTheHostsInfinity",
     [] {
         return With(Covering(false), [](HostModel& m) {
             m.columnLower[1] = -kInf;
             m.columnUpper[1] = -1e308;
         });
     },
     "Upper bound of column 1 out of range (-1e+308)", "thisObj <= COIN_DBL_MAX"},
    {"ColumnLowerNaN", [] { return With(Covering(true), [](HostModel& m) { m.columnLower[0] = kNaN; }); },
     "Lower bound of column 0 out of range (nan)", "colLower\\[i\\]==floor"},
    {"ColumnUpperNaN", [] { return With(Covering(true), [](HostModel& m) { m.columnUpper[1] = kNaN; }); },
     "Upper bound of column 1 out of range (nan)", "nowUpper < large2"},
    {"RowLowerBeyondTheHostsInfinity",
     [] { return With(Covering(false), [](HostModel& m) { m.rowLower[0] = 1e308; }); },
     "Lower bound of row 0 out of range (1e+308)", "fabs\\(lowerValue\\) < 1.0e100"},
    {"RowUpperBelowMinusTheHostsInfinity", RowBelowTheDoubles,
     "Upper bound of row 1 out of range (-1e+308)", "thisObj <= COIN_DBL_MAX"},
};

// Rows added or changed with a bound that is not a number reach Clp as they
// are (the fuzz target's regression case nan-row-bound-in-an-update shows the
// abort in ClpNonLinearCost); they are refused like an undefined column bound.
TEST(RowBoundsNaN, AreRefusedByTheUpdates) {
    struct Case {
        const char* name;
        std::function<void(Bare&, ModelRecord&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"AddedRowLower",
         [](Bare& b, ModelRecord& r) {
             b.program.changes.addedRows = {{0, kNaN, 10, 0}};
             r.addedRowCount = 1;
         },
         "Lower bound of row 2 out of range (nan)"},
        {"AddedRowUpper",
         [](Bare& b, ModelRecord& r) {
             b.program.changes.addedRows = {{0, -kInf, kNaN, 0}};
             r.addedRowCount = 1;
         },
         "Upper bound of row 2 out of range (nan)"},
        {"ChangedRowLower",
         [](Bare& b, ModelRecord& r) {
             b.program.changes.changedRows = {{1, kNaN, kInf, 0x3}};
             r.changedRowCount = 1;
         },
         "Lower bound of row 1 out of range (nan)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bare bare(Covering(false));
        ASSERT_EQ(bare.Solve(1).statistics[0], 1);
        ModelRecord record = UpdateRecord(bare, 1);
        c.change(bare, record);
        bare.program.integerChanges = {{-5, 1}};
        ExpectRefused(bare, Request(bare, 2, record), c.reason);
    }
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, AbortCbcWhenRunDirectly) {
    const RefusalCase& c = GetParam();
    EXPECT_DEATH(DirectRun(c.model(), {}), c.abort);
}

TEST_P(Refusals, FailTheFullLoadAndLeaveNoModel) {
    const RefusalCase& c = GetParam();
    Bare bare(c.model());
    bare.program.integerChanges = {{-5, 1}};
    ExpectRefused(bare, bare.Solve(1), c.reason);
    EXPECT_EQ(bare.instance->MasterSolver(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The checks stop at the host's infinity and at Clp's objective limit.
TEST(RefusalLimits, ValuesJustInsideSolve) {
    const std::function<void(HostModel&)> changes[] = {
        [](HostModel& m) { m.objective[0] = 1e24; },
        [](HostModel& m) { m.columnLower[1] = 9.9e19; },
        [](HostModel& m) { m.rowLower[0] = 9.9e19; },
    };
    for (const auto& change : changes) {
        Bare bare(With(Covering(false), change));
        const SolveOutcome out = bare.Solve(1);
        EXPECT_EQ(out.statistics[0], 1);
        EXPECT_EQ(out.statistics[1], 1);
    }
    const std::pair<std::function<void(HostModel&)>, const char*> refused[] = {
        {[](HostModel& m) { m.columnLower[1] = 1e20; }, "Lower bound of column 1 out of range (1e+20)"},
        {[](HostModel& m) { m.rowLower[0] = 1e20; }, "Lower bound of row 0 out of range (1e+20)"},
    };
    for (const auto& [change, reason] : refused) {
        Bare bare(With(Covering(false), change));
        bare.program.integerChanges = {{-5, 1}};
        ExpectRefused(bare, bare.Solve(1), reason);
    }
}

// Columns are checked before rows, each in order.
TEST(RefusalLimits, TheFirstOffendingColumnOrRowIsNamed) {
    Bare columns(With(Covering(false), [](HostModel& m) {
        m.objective[1] = kNaN;
        m.columnUpper[0] = kNaN;
        m.rowLower[0] = 1e308;
    }));
    columns.program.integerChanges = {{-5, 1}};
    ExpectRefused(columns, columns.Solve(1), "Upper bound of column 0 out of range (nan)");

    Bare rows(With(Covering(false), [](HostModel& m) {
        m.rowLower[1] = 1e308;
        m.rowLower[0] = 1e308;
    }));
    rows.program.integerChanges = {{-5, 1}};
    ExpectRefused(rows, rows.Solve(1), "Lower bound of row 0 out of range (1e+308)");
}

// Clp refuses a matrix with an element beyond 1e20 in magnitude or not a
// number, and CBC then answers for a model without its matrix: an element
// that is not a number gives the optimum 12 in place of 9, a huge element
// makes the integer model infeasible. Every road refuses such an element.
TEST(MatrixElements, ClpCannotTakeGiveWrongAnswers) {
    const Verdict nan = DirectVerdict(
        With(Covering(false), [](HostModel& m) { m.values[0] = kNaN; }), {});
    EXPECT_TRUE(nan.optimal);
    const Verdict huge = DirectVerdict(
        With(Covering(true), [](HostModel& m) { m.values[0] = 1e25; }), {});
    EXPECT_TRUE(huge.infeasible);
}

TEST(MatrixElements, AreRefusedOnEveryRoad) {
    struct Case {
        const char* name;
        int32_t kind;  // 1 full load, 2 update
        int32_t useModelChanges;
        std::function<void(Bare&, ModelRecord&)> change;
        const char* reason;
    };
    // Covering's elements by column: (0, 0) 1, (1, 0) 1, (0, 1) 1, (1, 1) 3.
    const Case cases[] = {
        {"FullLoadNaN", 1, 1, [](Bare& b, ModelRecord&) { b.program.model.values[3] = kNaN; },
         "Matrix element of row 1 and column 1 out of range (nan)"},
        {"FullLoadInfinite", 1, 1,
         [](Bare& b, ModelRecord&) { b.program.model.values[1] = -kInfinity; },
         "Matrix element of row 1 and column 0 out of range (-inf)"},
        {"FullLoadBeyondClpsLimit", 1, 1,
         [](Bare& b, ModelRecord&) { b.program.model.values[2] = 1.0000001e20; },
         "Matrix element of row 0 and column 1 out of range (1e+20)"},
        {"FullLoadFirstInColumnOrder", 1, 1,
         [](Bare& b, ModelRecord&) {
             b.program.model.values[3] = kNaN;
             b.program.model.values[1] = 1e25;
         },
         "Matrix element of row 1 and column 0 out of range (1e+25)"},
        {"FullLoadRepeatedRowSummedBeyondClpsLimit", 1, 1,
         [](Bare& b, ModelRecord&) {
             b.program.model.rowIndices[1] = 0;
             b.program.model.values[0] = 6e19;
             b.program.model.values[1] = 6e19;
         },
         "Matrix element of row 0 and column 0 out of range (1.2e+20)"},
        {"ChangedElementNaN", 2, 1,
         [](Bare& b, ModelRecord& r) {
             b.program.changes.changedElements = {{0, 0, 2.0}, {1, 1, kNaN}};
             r.changedElementCount = 2;
         },
         "Matrix element of row 1 and column 1 out of range (nan)"},
        {"NewElementBeyondClpsLimit", 2, 1,
         [](Bare& b, ModelRecord& r) {
             b.program.changes.addedRows = {{-1, 1, kInf, 0}};
             b.program.changes.changedElements = {{2, 0, 1e21}};
             r.addedRowCount = 1;
             r.changedElementCount = 1;
         },
         "Matrix element of row 2 and column 0 out of range (1e+21)"},
        {"ChangedOnlyNonzeroNaN", 2, 0,
         [](Bare& b, ModelRecord& r) {
             b.program.changedNonzeroRows = {0};
             b.program.changedNonzeroColumns = {1};
             b.program.changedNonzeroValues = {kNaN};
             r.numChangedNonzeros = 1;
         },
         "Matrix element of row 0 and column 1 out of range (nan)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool integer : {false, true}) {
            Bare bare(Covering(integer));
            bare.program.integerChanges = {{-5, 1}};
            ModelRecord record = bare.program.model.Record();
            if (c.kind == 2) {
                ASSERT_EQ(bare.Solve(1).statistics[0], 1);
                record = UpdateRecord(bare, c.useModelChanges);
            }
            c.change(bare, record);
            ExpectRefused(bare, Request(bare, c.kind, record), c.reason);
        }
    }
}

// Clp's limit is 1e20 itself: such an element solves.
TEST(MatrixElements, AtClpsLimitSolve) {
    // min x, 1e20 x >= 5, 0 <= x <= 1.
    HostModel model;
    model.AddColumn(0, 1, 1, {{model.AddRow(5, kInf), 1e20}});
    model.objectiveSense = -1;
    Bare bare(model);
    const SolveOutcome out = bare.Solve(1);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
}

// A column with a row twice holds one element there, the sum, as Clp runs
// it: min x, 1 x + 2 x >= 3 solves to 1. An update of that element sets the
// whole element (6 x >= 3: 0.5), and a model file holds the sum (CoinMpsIO's
// writer takes no column longer than the model has rows).
TEST(MatrixElements, RepeatedRowsOfAColumnAreOneElementOnEveryRoad) {
    for (const int32_t useModelChanges : {1, 0}) {
        for (const int32_t mode : {1, 3}) {
            SCOPED_TRACE("changes " + std::to_string(useModelChanges) + ", MPS " +
                         std::to_string(mode));
            standin::TempDir project;
            standin::Handshaken handshake(project.path.string());
            HostModel model;
            const int32_t r0 = model.AddRow(3, kInf);
            model.AddColumn(0, 10, 1, {{r0, 1}, {r0, 2}});
            model.objectiveSense = -1;
            Bare bare(model);
            bare.program.integerChanges = {{kelvo::option::kMps, mode}};
            const SolveOutcome loaded = bare.Solve(1);
            ASSERT_EQ(loaded.statistics[0], 1);
            EXPECT_NEAR(loaded.objective[0], 1.0, 1e-9);

            OsiClpSolverInterface written;
            written.messageHandler()->setLogLevel(0);
            const std::string file = (project.path / (mode == 1 ? "cbc00000.mps" : "cbc00000.lp")).string();
            ASSERT_EQ(mode == 1 ? written.readMps(file.c_str(), "") : written.readLp(file.c_str()), 0);
            ASSERT_EQ(written.getNumElements(), 1);
            EXPECT_EQ(written.getMatrixByCol()->getCoefficient(0, 0), 3.0);

            if (useModelChanges == 1) {
                bare.program.changes.changedElements = {{0, 0, 6.0}};
            } else {
                bare.program.changedNonzeroRows = {0};
                bare.program.changedNonzeroColumns = {0};
                bare.program.changedNonzeroValues = {6.0};
            }
            ModelRecord record = UpdateRecord(bare, useModelChanges);
            record.changedElementCount = useModelChanges;
            const SolveOutcome updated = Request(bare, 2, record);
            ASSERT_EQ(updated.statistics[0], 1);
            EXPECT_NEAR(updated.objective[0], 0.5, 1e-9);
        }
    }
}

// ---------------------------------------------------------------- updates

// A model loaded whole, then one update whose change carries a value CBC
// cannot take.
struct UpdateCase {
    const char* name;
    int32_t useModelChanges;
    std::function<void(Bare&, ModelRecord&)> change;
    const char* reason;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateRefusals : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateRefusals, FailTheRequestWithTheColumnOrRow) {
    const UpdateCase& c = GetParam();
    Bare bare(Covering(true));
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    bare.program.integerChanges = {{-5, 1}};
    ModelRecord record = UpdateRecord(bare, c.useModelChanges);
    c.change(bare, record);
    ExpectRefused(bare, Request(bare, 2, record), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UpdateRefusals,
    ::testing::Values(
        UpdateCase{"ChangedColumnUpperNaN", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.changedColumns = {{1, 0.0, kNaN, 0x8000}};
                       r.changedColumnCount = 1;
                   },
                   "Upper bound of column 1 out of range (nan)"},
        UpdateCase{"ChangedColumnLowerBeyondInfinity", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.changedColumns = {{1, 1e308, 0.0, 0x10000}};
                       r.changedColumnCount = 1;
                   },
                   "Lower bound of column 1 out of range (1e+308)"},
        UpdateCase{"AddedColumnLowerBeyondInfinity", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.addedColumns = {{-1, 1e308, kInf, 0}};
                       r.addedColumnCount = 1;
                   },
                   "Lower bound of column 2 out of range (1e+308)"},
        UpdateCase{"ObjectiveChangeNaN", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.objectiveChanges = {{0, kNaN}};
                       r.objectiveChangeCount = 1;
                   },
                   "Objective coefficient of column 0 out of range (nan)"},
        UpdateCase{"ObjectiveReadAgain1e25", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.model.objective[1] = 1e25;
                       r.changeFlags = kelvo::kChangeObjectiveRow;
                   },
                   "Objective coefficient of column 1 out of range (1e+25)"},
        UpdateCase{"AddedRowLowerBeyondInfinity", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.addedRows = {{-1, 1e308, kInf, 0}};
                       r.addedRowCount = 1;
                   },
                   "Lower bound of row 2 out of range (1e+308)"},
        UpdateCase{"ChangedRowLowerBeyondInfinity", 1,
                   [](Bare& b, ModelRecord& r) {
                       b.program.changes.changedRows = {{0, 1e308, kInf, 0x2}};
                       r.changedRowCount = 1;
                   },
                   "Lower bound of row 0 out of range (1e+308)"},
        UpdateCase{"ChangedOnlyObjectiveNaN", 0,
                   [](Bare& b, ModelRecord& r) {
                       b.program.model.objective[1] = kNaN;
                       b.program.changedColumnIndices = {1};
                       r.numChangedColumns = 1;
                   },
                   "Objective coefficient of column 1 out of range (nan)"},
        UpdateCase{"ChangedOnlyColumnLowerNaN", 0,
                   [](Bare& b, ModelRecord& r) {
                       b.program.model.columnLower[0] = kNaN;
                       b.program.changedColumnIndices = {0};
                       r.numChangedColumns = 1;
                   },
                   "Lower bound of column 0 out of range (nan)"},
        UpdateCase{"ChangedOnlyRowUpperBelowInfinity", 0,
                   [](Bare& b, ModelRecord& r) {
                       b.program.model.rowLower[1] = -kInf;
                       b.program.model.rowUpper[1] = -1e308;
                       b.program.changedRowIndices = {1};
                       r.numChangedRows = 1;
                   },
                   "Upper bound of row 1 out of range (-1e+308)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A changed-only delivery with a refused value changes nothing in the solver.
TEST(UpdateRefusalsChangedOnly, LeaveTheSolverUntouched) {
    Bare bare(Covering(true));
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    HostModel& host = bare.program.model;
    host.columnUpper[0] = 2.0;
    host.objective[1] = kNaN;
    bare.program.changedColumnIndices = {0, 1};
    const SolveOutcome out = Request(bare, 2, UpdateRecord(bare, 0));
    EXPECT_EQ(out.statistics[0], 13);
    const OsiClpSolverInterface& master = *bare.instance->MasterSolver();
    EXPECT_EQ(master.getColUpper()[0], 3.0);
    EXPECT_EQ(master.getObjCoefficients()[1], 3.0);
}

// Kind 11, ending a suspension, sets the host's bounds: one that CBC cannot
// take fails the request.
TEST(RestoredLimits, RefuseABoundCbcCannotTake) {
    Bare bare(Covering(true));
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    ASSERT_EQ(bare.Solve(10).statistics[0], 1);  // the suspension that kind 11 ends
    bare.program.model.columnLower[1] = kNaN;
    bare.program.integerChanges = {{-5, 1}};
    ExpectRefused(bare, bare.Solve(11), "Lower bound of column 1 out of range (nan)");
}

// ---------------------------------------------------------------- failed loads

using standin::TempDir;

// The static library's process state: project directory and solve counter.
struct ProjectDirectory {
    TempDir dir;
    standin::Host host;
    kelvo::CbcSolverInfo* info;
    ProjectDirectory() : info(new kelvo::CbcSolverInfo(&host)) {
        host.projectValue = dir.path.string();
        EXPECT_TRUE(standin::Handshake(info));
    }
    ~ProjectDirectory() { info->Release(); }
    bool Empty() const { return fs::is_empty(dir.path); }
};

struct FailedLoadCase {
    const char* name;
    std::function<void(Bare&)> fault;
};

void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class FailedLoads : public ::testing::TestWithParam<FailedLoadCase> {};

// After a failed full load no update reaches a solver: "No model loaded for
// update" on both roads and with every model-file option, no file written;
// the next full load solves.
TEST_P(FailedLoads, LeaveNoModelForAnUpdate) {
    ProjectDirectory project;
    Bare bare(Covering(false));
    bare.program.integerChanges = {{-5, 1}};
    GetParam().fault(bare);
    EXPECT_EQ(bare.Solve(1).statistics[0], 13);
    bare.program.shortColumns = bare.program.shortRows = bare.program.shortNonzeros = false;
    bare.program.failAllocation = -1;
    bare.program.model = Covering(false);
    for (int32_t road : {1, 0}) {
        for (int32_t mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE("road " + std::to_string(road) + ", MPS " + std::to_string(mode));
            bare.host.Clear();
            bare.program.integerChanges = {{-5, 1}, {kMps, mode}};
            const SolveOutcome out = Request(bare, 2, UpdateRecord(bare, road));
            standin::ExpectFailedRequest(out);
            EXPECT_TRUE(bare.host.Received(kNoModel));
        }
    }
    EXPECT_TRUE(project.Empty());
    const SolveOutcome out = bare.Solve(1);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], 9.0, 1e-9);
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedLoads,
    ::testing::Values(
        FailedLoadCase{"ShortColumns", [](Bare& b) { b.program.shortColumns = true; }},
        FailedLoadCase{"ShortRows", [](Bare& b) { b.program.shortRows = true; }},
        FailedLoadCase{"ShortNonzeros", [](Bare& b) { b.program.shortNonzeros = true; }},
        FailedLoadCase{"NoHostBlock", [](Bare& b) { b.program.failAllocation = 0; }},
        FailedLoadCase{"SosRefused", [](Bare& b) { b.program.model.numSos1 = 1; }},
        FailedLoadCase{"ValueRefused", [](Bare& b) { b.program.model.objective[0] = kNaN; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A full reload that fails leaves no model either.
TEST(FailedLoadsReload, LeaveNoModelForAnUpdate) {
    Bare bare(Covering(false));
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    bare.program.shortColumns = true;
    ModelRecord reload = UpdateRecord(bare, 1);
    reload.changeFlags = kelvo::kChangeFullReload;
    EXPECT_EQ(Request(bare, 2, reload).statistics[0], 13);
    EXPECT_EQ(bare.instance->MasterSolver(), nullptr);
    bare.program.shortColumns = false;
    bare.program.integerChanges = {{-5, 1}};
    standin::ExpectFailedRequest(Request(bare, 2, UpdateRecord(bare, 1)));
    EXPECT_TRUE(bare.host.Received(kNoModel));
}

// A file that cannot be read leaves no model: the update that follows fails
// and writes no file, a full load of the host's model solves.
TEST(FailedFileRead, LeavesNoModelForAnUpdate) {
    ProjectDirectory project;
    Bare bare(Covering(false));
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    int64_t statistics[6];
    double objective[2];
    ModelRecord record = bare.program.model.Record();
    kelvo::SolveRecord parameters = bare.program.model.SolveParameters();
    const std::u16string missing = u"/nonexistent/kelvo/missing.mps";
    bare.instance->SolveFromFile(0, &record, &parameters, statistics, objective, nullptr,
                                 missing.c_str(), 0);
    EXPECT_EQ(statistics[0], 13);
    for (int32_t road : {1, 0}) {
        bare.host.Clear();
        bare.program.integerChanges = {{-5, 1}, {kMps, 2}};
        standin::ExpectFailedRequest(Request(bare, 2, UpdateRecord(bare, road)));
        EXPECT_TRUE(bare.host.Received(kNoModel));
    }
    EXPECT_TRUE(project.Empty());
    EXPECT_EQ(bare.Solve(1).statistics[0], 1);
}

// ---------------------------------------------------------------- scale factors

// One row, one column and no element: Clp crashes in its clean-up after a
// run with a scale factor.
HostModel WithoutElements(double lower = 4, double upper = 5, double element = 0.0) {
    HostModel model;
    const int32_t row = model.AddRow(-kInf, 10);
    model.AddColumn(lower, upper, 1, element == 0.0 ? std::vector<std::pair<int32_t, double>>{}
                                                    : std::vector<std::pair<int32_t, double>>{
                                                          {row, element}});
    model.objectiveSense = -1;
    return model;
}

TEST(ScaleFactors, CrashCbcOnAMatrixWithoutElements) {
    EXPECT_DEATH(DirectRun(WithoutElements(), {"-objectiveScale", "2"}), "");
    EXPECT_DEATH(DirectRun(WithoutElements(), {"-rhsScale", "2"}), "");
    // Clp drops elements below 1e-20.
    EXPECT_DEATH(DirectRun(WithoutElements(4, 5, 1e-21), {"-objectiveScale", "2"}), "");
}

// Clp refuses a matrix with an element beyond 1e20 in magnitude: no row
// arrays either, and the same crash.
TEST(ScaleFactors, CrashCbcOnAnElementBeyondClpsLimit) {
    EXPECT_DEATH(DirectRun(WithoutElements(4, 5, 1.0000001e20), {"-objectiveScale", "2"}), "");
    EXPECT_DEATH(DirectRun(WithoutElements(4, 5, -kInf), {"-rhsScale", "2"}), "");
}

// -40 x = -20 and an empty row fixed at -20, -18 <= x <= 1, y = -19 integer,
// min -20 y: infeasible; the model on which the fuzz target found the fault.
HostModel FixedInteger() {
    HostModel model;
    const int32_t r0 = model.AddRow(-20, -20);
    model.AddRow(-20, -20);
    model.AddColumn(-18, 1, 0, {{r0, -40}});
    model.AddColumn(-19, -19, -20, {}, true);
    model.objectiveSense = -1;
    return model;
}

// Clp divides by the scale factors when it unscales the run: a factor of 0
// drives the objective of an integer run past 1e100.
TEST(ScaleFactors, OfZeroCrashCbc) {
    EXPECT_DEATH(DirectRun(FixedInteger(), {"-objectiveScale", "0"}), "1.0e100");
    EXPECT_DEATH(DirectRun(Covering(true), {"-rhsScale", "0"}), "1.0e100");
}

// A negative factor turns what it scales around: with a right-hand-side
// factor each lower bound becomes an upper one, every sample model comes back
// infeasible and some abort in ClpNonLinearCost on the crossed bounds (the
// fuzz target's regression case negative-rhs-scale-factor); with an objective
// factor CBC solves the opposite sense and calls the covering LP unbounded.
TEST(ScaleFactors, BelowZeroGiveWrongAnswers) {
    for (const bool integer : {false, true}) {
        EXPECT_TRUE(DirectVerdict(Covering(integer), {"-rhsScale", "-1"}).infeasible);
        EXPECT_TRUE(DirectVerdict(Covering(integer), {"-rhsScale", "-0.5"}).infeasible);
    }
    EXPECT_FALSE(DirectVerdict(Covering(false), {"-objectiveScale", "-1"}).optimal);
}

// A factor of 0 scales nothing, a negative one turns the model around: the
// model answers as it does without one, and the host is told.
TEST(ScaleFactors, NotAboveZeroAreLeftOut) {
    for (const auto& model : {Covering(false), Covering(true), FixedInteger()}) {
        Bare plain(model);
        const SolveOutcome expected = plain.Solve(1);
        for (const RealPairs& factor : {RealPairs{{kObjectiveScale, 0.0}}, RealPairs{{kRhsScale, 0.0}},
                                        RealPairs{{kObjectiveScale, -1.0}}, RealPairs{{kRhsScale, -1.0}},
                                        RealPairs{{kRhsScale, -1e20}}}) {
            SCOPED_TRACE(testing::Message() << "integer " << model.HasIntegers() << " columns "
                                            << model.NumColumns() << ", factor "
                                            << factor[0].first << " " << factor[0].second);
            Bare bare(model);
            bare.program.realChanges = factor;
            const SolveOutcome out = bare.Solve(1);
            const char* name = factor[0].first == kRhsScale ? "RHS_scale_factor" : "Objective_scale_factor";
            const std::vector<std::string> notices = bare.host.TextsAt(3);
            EXPECT_EQ(std::count(notices.begin(), notices.end(),
                                 std::string(name) +
                                     " must be above 0 for CBC: the option is left at its default."),
                      1);
            EXPECT_EQ(out.statistics[0], expected.statistics[0]);
            EXPECT_EQ(out.statistics[1], expected.statistics[1]);
            if (expected.statistics[0] == 1) {
                EXPECT_NEAR(out.objective[0], expected.objective[0], 1e-9);
            }
        }
    }
}

struct ScaleCase {
    const char* name;
    std::function<HostModel()> model;
    std::function<void(Bare&, ModelRecord&)> update;  // applied by a kind-2 request, if any
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleFactorAnswers : public ::testing::TestWithParam<ScaleCase> {};

// With either scale factor the model gives the answer it gives without one.
TEST_P(ScaleFactorAnswers, AreThoseWithoutTheScaleFactor) {
    const ScaleCase& c = GetParam();
    auto solve = [&](RealPairs scale) {
        Bare bare(c.model());
        bare.program.realChanges = scale;
        SolveOutcome out = bare.Solve(1);
        if (c.update) {
            ModelRecord record = UpdateRecord(bare, 1);
            c.update(bare, record);
            bare.program.realChanges = scale;
            out = Request(bare, 2, record);
        }
        return out;
    };
    const SolveOutcome plain = solve({});
    for (const RealPairs& scale : {RealPairs{{kObjectiveScale, 2.0}}, RealPairs{{kRhsScale, 2.0}}}) {
        const SolveOutcome scaled = solve(scale);
        EXPECT_EQ(scaled.statistics[0], plain.statistics[0]);
        EXPECT_EQ(scaled.statistics[1], plain.statistics[1]);
        if (plain.statistics[0] == 1) {
            EXPECT_NEAR(scaled.objective[0], plain.objective[0], 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, ScaleFactorAnswers,
    ::testing::Values(
        ScaleCase{"NoElements", [] { return WithoutElements(); }, nullptr},
        ScaleCase{"OnlyElementsClpDrops", [] { return WithoutElements(4, 5, 1e-21); }, nullptr},
        ScaleCase{"NoElementsCrossedColumn", [] { return WithoutElements(5, 4); }, nullptr},
        ScaleCase{"ElementBeyondClpsLimit", [] { return WithoutElements(4, 5, 1.0000001e20); },
                  nullptr},
        ScaleCase{"ElementAtClpsLimit", [] { return WithoutElements(4, 5, 1e20); }, nullptr},
        ScaleCase{"InfiniteElement", [] { return WithoutElements(4, 5, -kInf); }, nullptr},
        ScaleCase{"ElementBeyondClpsLimitFromAnUpdate", [] { return Covering(false); },
                  [](Bare& b, ModelRecord& r) {
                      b.program.changes.changedElements = {{0, 1, 1e21}};
                      r.changedElementCount = 1;
                  }},
        ScaleCase{"CrossedColumn",
                  [] { return With(Covering(false), [](HostModel& m) { m.columnLower[0] = 5; }); },
                  nullptr},
        ScaleCase{"CrossedIntegerColumn",
                  [] { return With(Covering(true), [](HostModel& m) { m.columnLower[0] = 5; }); },
                  nullptr},
        ScaleCase{"ElementsRemovedByAnUpdate", [] { return Covering(false); },
                  [](Bare& b, ModelRecord& r) {
                      b.program.changes.changedElements = {
                          {0, 0, 0.0}, {1, 0, 0.0}, {0, 1, 0.0}, {1, 1, 0.0}};
                      r.changedElementCount = 4;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- one bound rule

// A change to the host's model, delivered by the change object or in
// changed-only form, answers as a full load of the changed model does.
struct RuleCase {
    const char* name;
    std::function<HostModel()> model, changed;
    std::function<void(Bare&, ModelRecord&)> delivery;  // by the change object
    std::vector<int32_t> changedColumns, changedRows;  // in changed-only form
    bool changedOnly;                                   // that form can carry it
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class OneBoundRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OneBoundRule, EveryRoadAnswersAsTheFullLoad) {
    const RuleCase& c = GetParam();
    const HostModel changed = c.changed();
    Bare fresh(changed);
    const SolveOutcome full = fresh.Solve(1);
    for (int32_t road : {1, 0}) {
        if (road == 0 && !c.changedOnly) continue;
        SCOPED_TRACE(road == 1 ? "change object" : "changed-only");
        Bare bare(c.model());
        ASSERT_EQ(bare.Solve(1).statistics[0], 1);
        bare.program.model = changed;
        bare.program.changedColumnIndices = c.changedColumns;
        bare.program.changedRowIndices = c.changedRows;
        ModelRecord record = UpdateRecord(bare, road);
        if (road == 1) c.delivery(bare, record);
        const SolveOutcome out = Request(bare, 2, record);
        EXPECT_EQ(out.statistics[0], full.statistics[0]);
        EXPECT_EQ(out.statistics[1], full.statistics[1]);
        EXPECT_NEAR(out.objective[0], full.objective[0], 1e-6 * std::fabs(full.objective[0]));
    }
}

// max x for an integer x <= 10 below a row x <= 1e12.
HostModel IntegerUnderARow() {
    HostModel model;
    const int32_t row = model.AddRow(-kInf, 1e12);
    model.AddColumn(0, 10, 1, {{row, 1}}, true);
    model.objectiveSense = 1;
    return model;
}

// Covering with a third row 6 <= x + y <= 3.5.
HostModel CoveringWithCrossedRow() {
    HostModel model;
    const int32_t r0 = model.AddRow(4, kInf);
    const int32_t r1 = model.AddRow(5, kInf);
    const int32_t r2 = model.AddRow(6, 3.5);
    model.AddColumn(0, 3, 2, {{r0, 1}, {r1, 1}, {r2, 1}});
    model.AddColumn(0, kInf, 3, {{r0, 1}, {r1, 3}, {r2, 1}});
    model.objectiveSense = -1;
    return model;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OneBoundRule,
    ::testing::Values(
        // 5e9 is beyond the integer columns' infinity: the row bounds x.
        RuleCase{"IntegerUpperBeyondTheIntegerInfinity", IntegerUnderARow,
                 [] { return With(IntegerUnderARow(), [](HostModel& m) { m.columnUpper[0] = 5e9; }); },
                 [](Bare& b, ModelRecord& r) {
                     b.program.changes.changedColumns = {{0, 0.0, 5e9, 0x8000}};
                     r.changedColumnCount = 1;
                 },
                 {0}, {}, true},
        // Lower bound above the upper: an equality at the upper bound, 7.75.
        RuleCase{"RowUpperBelowItsLower", [] { return Covering(false); },
                 [] { return With(Covering(false), [](HostModel& m) { m.rowUpper[0] = 3.5; }); },
                 [](Bare& b, ModelRecord& r) {
                     b.program.changes.changedRows = {{0, 0.0, 3.5, 0x1}};
                     r.changedRowCount = 1;
                 },
                 {}, {0}, true},
        RuleCase{"RowCrossedBothBounds", [] { return Covering(false); },
                 [] {
                     return With(Covering(false), [](HostModel& m) {
                         m.rowLower[0] = 6;
                         m.rowUpper[0] = 3.5;
                     });
                 },
                 [](Bare& b, ModelRecord& r) {
                     b.program.changes.changedRows = {{0, 6.0, 3.5, 0x3}};
                     r.changedRowCount = 1;
                 },
                 {}, {0}, true},
        RuleCase{"AddedRowCrossed", [] { return Covering(false); }, CoveringWithCrossedRow,
                 [](Bare& b, ModelRecord& r) {
                     b.program.changes.addedRows = {{-1, 6.0, 3.5, 0}};
                     b.program.changes.changedElements = {{2, 0, 1.0}, {2, 1, 1.0}};
                     r.addedRowCount = 1;
                     r.changedElementCount = 2;
                 },
                 {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- plain answers

// Models whose meaning is plain get CBC's answer: a crossed column or an
// integer column fixed at a fractional value makes the model infeasible.
TEST(PlainModels, InfeasibleAsCbcFindsThem) {
    const std::function<void(HostModel&)> changes[] = {
        [](HostModel& m) { m.columnLower[1] = 5; m.columnUpper[1] = 4; },
        [](HostModel& m) { m.columnLower[1] = m.columnUpper[1] = 2.5; },
        [](HostModel& m) { m.columnLower[1] = 2.3; m.columnUpper[1] = 2.7; },
    };
    for (const auto& change : changes) {
        for (int32_t start : {0, 1}) {
            Bare bare(With(Covering(true), change));
            bare.program.model.columnLevel = {3, 3};
            bare.program.integerChanges = {{kelvo::option::kMipStart, start}};
            const SolveOutcome out = bare.Solve(1);
            EXPECT_EQ(out.statistics[0], 4) << "infeasible";
            EXPECT_EQ(out.statistics[1], 1);
        }
    }
}

// A cutoff that is not a number is no cutoff, and gaps that are not numbers
// are the default ones: the integer optimum is found.
TEST(PlainModels, NaNCutoffCutsNothingOff) {
    Bare bare(standin::SmallMipMin());
    bare.program.realChanges = {{-4, kNaN}, {-2, kNaN}, {-3, kNaN}};
    const SolveOutcome out = bare.Solve(1);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], 6.0, 1e-9);
}

}  // namespace
