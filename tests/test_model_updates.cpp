// Updates from the host's change object: solves of the changed model, the
// order of the steps, batches of 100, flags and infinite bounds, the objective
// row and the model type, deletions, allocation failures and host answers
// that must not reach the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

using kelvo::CbcMathProgramInstance;
using kelvo::ModelRecord;
using standin::Changes;
using standin::HostModel;
using standin::kInf;
using standin::SmallLpMin;
using standin::SmallMipMin;
using standin::SolveOutcome;

// The largest 32-bit signed integer. The bound tables below take it as the infinite threshold of
// integer columns: an upper bound of 2147483647 is expected back as infinity, 2147483646 as
// itself. Continuous columns and rows are infinite from 1e20 only.
constexpr double kIntLimit = 2147483647.0;
constexpr int32_t kTypeChange = kelvo::kChangeModelType;
constexpr int32_t kObjectiveRow = kelvo::kChangeObjectiveRow;
constexpr int32_t kFullReload = kelvo::kChangeFullReload;

// Flags of the delivered entries.
constexpr int32_t kRowUpper = 0x1;
constexpr int32_t kRowLower = 0x2;
// Wins over the two bound flags in the same entry: a row flagged free, upper and lower at once is
// expected to end with infinite bounds, whatever values came with it.
constexpr int32_t kRowFree = 0x10;
// Shares the value 0x2 with kRowLower, so a flag word means something only together with the kind
// of entry it came in. For a changed column the integer and continuous marks count only beside
// kColType; an added column is marked by kColInteger alone.
constexpr int32_t kColInteger = 0x2;
constexpr int32_t kColContinuous = 0x4;
constexpr int32_t kColUpper = 0x8000;
constexpr int32_t kColLower = 0x10000;
constexpr int32_t kColType = 0x20000;

// The host's change object seen through a tap: every call by name with its
// answer, in order; an answer can be scripted in place of the queue's own
// (the queue still fills the arrays).
class ChangeTap final : public kelvo::IModelChanges {
public:
    // Keeps a reference, not a copy, so entries a test queues after the tap is built are still
    // delivered, and the queue has to outlive the tap.
    explicit ChangeTap(Changes& queue) : queue(queue) {}

    // The queue runs first, because its call is an argument of Note; Note then logs the call and
    // may replace the number returned. The arrays therefore hold the queue's entries even when the
    // returned count disagrees with them, which is what the scripted cases rely on.
    int32_t GetChangedRows(int32_t max, int32_t* i, double* l, double* u, int32_t* f) override {
        return Note("ChangedRows", max, queue.GetChangedRows(max, i, l, u, f));
    }
    int32_t GetAddedRows(int32_t max, int32_t* i, double* l, double* u, int32_t* f) override {
        return Note("AddedRows", max, queue.GetAddedRows(max, i, l, u, f));
    }
    int32_t GetDeletedRows(int32_t max, int32_t* i) override {
        return Note("DeletedRows", max, queue.GetDeletedRows(max, i));
    }
    // One host call serves two steps, told apart by the sign of max: -100 asks for up to 100
    // objective changes, 100 for up to 100 matrix elements. The log gives them separate names so
    // that tests can count them apart. Objective calls that still pass a row array are counted,
    // and the step order test expects none.
    int32_t GetChangedElements(int32_t max, int32_t* r, int32_t* c, double* v) override {
        if (max < 0 && r != nullptr) ++objectiveCallsWithRows;
        return Note(max < 0 ? "ObjectiveChanges" : "ChangedElements", max,
                    queue.GetChangedElements(max, r, c, v));
    }
    // The upper bound array comes before the lower one here, the reverse of the row calls. The
    // queued entries list lower before upper for rows and columns alike, so {0, 0.0, 1.0,
    // kColUpper} means lower 0 and upper 1.
    int32_t GetChangedColumns(int32_t max, int32_t* i, double* u, double* l, int32_t* f) override {
        return Note("ChangedColumns", max, queue.GetChangedColumns(max, i, u, l, f));
    }
    int32_t GetAddedColumns(int32_t max, int32_t* i, double* u, double* l, int32_t* f) override {
        return Note("AddedColumns", max, queue.GetAddedColumns(max, i, u, l, f));
    }
    int32_t GetDeletedColumns(int32_t max, int32_t* i) override {
        return Note("DeletedColumns", max, queue.GetDeletedColumns(max, i));
    }
    // Column info and column bounds pass straight through without Note, so they do not appear in
    // calls. Otherwise the exact call lists compared below would also depend on how many columns a
    // step looks up; tests that care read columnInfoCalls of the queue instead.
    int32_t GetColumnInfo(int32_t column, int32_t* info) override {
        return queue.GetColumnInfo(column, info);
    }
    int32_t GetColumnBounds(int32_t column, double* lower, double* upper) override {
        return queue.GetColumnBounds(column, lower, upper);
    }

    // Leaves scripted and objectiveCallsWithRows as they are: a script stays in force until the
    // test removes it, and the counter runs over the whole life of the tap, the first load
    // included.
    void Clear() {
        calls.clear();
        answers.clear();
        maxima.clear();
    }

    Changes& queue;
    std::vector<std::string> calls;                          // every call, in order
    std::map<std::string, std::vector<int32_t>> answers;     // answers by call
    // The sign is kept, so an objective batch is logged as -100; comparisons for all steps
    // together have to take the absolute value.
    std::map<std::string, std::vector<int32_t>> maxima;      // the max argument by call
    std::map<std::string, int32_t> scripted;                 // answer given instead
    int objectiveCallsWithRows = 0;

private:
    // Replaces the answer before logging it, so answers holds what the instance was told rather
    // than what the queue had said. A scripted answer is not used up: it is given on every call of
    // that name. As batches are asked for again after exactly 100, a script of 100 would keep such
    // a loop going without end.
    int32_t Note(const std::string& name, int32_t max, int32_t answer) {
        const auto found = scripted.find(name);
        if (found != scripted.end()) answer = found->second;
        calls.push_back(name);
        answers[name].push_back(answer);
        maxima[name].push_back(max);
        return answer;
    }
};

// An instance of the static library over the stand-in host, its change
// object tapped; the ledger must be empty when the test ends.
struct Rig {
    // Has to stay the first member. The tap and the references below are bound to parts of it, and
    // C++ initialises members in the order of declaration, whatever order the constructor lists
    // them in.
    standin::Bare bare;
    ChangeTap tap;
    CbcMathProgramInstance* instance;
    standin::Program& program;
    standin::Host& host;

    explicit Rig(HostModel model)
        : bare(std::move(model)),
          tap(bare.program.changes),
          instance(bare.instance),
          program(bare.program),
          host(bare.host) {
        instance->modelChanges = &tap;
    }
    // Runs when the test body is left, also after an ASSERT that returned early, so every test
    // checks that the blocks taken from the host went back once. The members are still alive while
    // this body runs. EXPECT is used because the fatal form is not allowed in a destructor.
    ~Rig() {
        EXPECT_TRUE(program.liveBlocks.empty()) << "blocks left with the host";
        EXPECT_EQ(program.badFrees, 0);
    }

    // A full load and solve with error messages on; the logs start empty after it.
    void Load() {
        program.integerChanges = {{-5, 1}};
        const SolveOutcome out = bare.Solve(1);
        // ASSERT leaves only this function. When the first load fails, the test body still goes
        // on, and its later failures then follow from this one.
        ASSERT_EQ(out.statistics[0], 1) << "the first load must solve";
        // The logs are emptied after the solve, so what a test counts afterwards comes from its
        // update alone. Emptied before it, they would hold the blocks, prepare calls and column
        // lookups of the full load as well.
        host.Clear();
        tap.Clear();
        // Only the list of sizes is emptied. The running number program.allocations goes on
        // counting from the load, and the allocation tests build the number of the block to refuse
        // from it.
        program.allocationSizes.clear();
        program.prepareModes.clear();
        program.changes.columnInfoCalls.clear();
    }

    // The host's record of an update by the change object.
    ModelRecord Record() const {
        // Built from the host's model as it stands at the time of the call. A test calls this
        // again for each new update, since a count left in an old record would open its step a
        // second time.
        ModelRecord record = program.model.Record();
        record.useModelChanges = 1;
        return record;
    }

    // The record comes by value and the instance gets the address of that copy, so the caller's
    // record is unchanged by the solve and can be edited and sent again, as the model type test
    // does.
    SolveOutcome Solve(ModelRecord record, int32_t kind = 2) {
        kelvo::SolveRecord parameters = program.model.SolveParameters();
        SolveOutcome out;
        // Every output gets a marker value first, so an entry the solve did not write can be told
        // from a real answer of 0.
        for (auto& entry : out.statistics) entry = standin::kUnwritten;
        out.objective[0] = out.objective[1] = static_cast<double>(standin::kUnwritten);
        instance->Solve(kind, 1, &record, &parameters, out.statistics,
                        out.objective);
        return out;
    }

    // Sizes the array by the instance's own column count, and the range passed is inclusive, 0 to
    // n - 1. A caller should check numColumns first, because the length of the result says nothing
    // about what the solver holds. The -1.0 shows a level that was not written, as the models here
    // have no negative optimum levels.
    std::vector<double> Levels() {
        const int32_t n = instance->Stats().numColumns;
        std::vector<double> levels(static_cast<size_t>(n), -1.0);
        instance->GetColumnValues(0, n - 1, kelvo::kWantLevels, levels.data(), nullptr, nullptr);
        return levels;
    }

    // Dereferences the solver pointer without a check, so it belongs after Load; the test that
    // never loads a model does not call it.
    OsiClpSolverInterface& Master() const { return *instance->MasterSolver(); }
    // Uses find because operator[] would add an entry and cannot be used on a const map. A name
    // that was not called gives 0, and so does a misspelt name, so an expectation of 0 calls
    // proves something only when the name matches one given to Note.
    int32_t Calls(const std::string& name) const {
        const auto found = tap.answers.find(name);
        return found == tap.answers.end() ? 0 : static_cast<int32_t>(found->second.size());
    }
    std::vector<int32_t> Answers(const std::string& name) const {
        const auto found = tap.answers.find(name);
        return found == tap.answers.end() ? std::vector<int32_t>{} : found->second;
    }
    // The one error message of a failed step.
    void ExpectFailure(int result, const std::string& reason) {
        // Takes the return value of UpdateModel. Tests that go through Solve do not see that value
        // and pass 1 themselves, leaving the statuses and the message to be checked. The reason is
        // given without the prefix and the final newline, but with any newline inside it.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(instance->Stats().modelStatus, 13);
        EXPECT_EQ(instance->Stats().solverStatus, 9);
        // Exactly one message is wanted, so a test that provokes two failures has to clear the
        // host between them. It is fatal because the next lines index the first message.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].severity, kelvo::kSeverityError);
        EXPECT_EQ(host.messages[0].text, "CBC error: " + reason + "\n");
    }
};

// Table cases print as their names.
template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    // The trailing return type names c.name, so the template drops out of overload resolution for
    // types without such a member. Without that it would take part in printing any type in this
    // namespace; BatchCount, which has no name, has its own PrintTo.
    return os << c.name;
}

// The solver keeps an infinite bound as its own infinity; NaN stays NaN.
void ExpectSolverBound(double actual, double expected) {
    // NaN has to be tested first: every ordered comparison with it is false, so it would fall
    // through to the equality check, which fails even for NaN against NaN. Infinite values are
    // compared by range, so any solver value at or beyond kInf passes.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else if (expected >= kInf)
        EXPECT_GE(actual, kInf);
    else if (expected <= -kInf)
        EXPECT_LE(actual, -kInf);
    else
        EXPECT_EQ(actual, expected);
}

// n columns 0 <= x_j <= 10 with cost 1 and n rows x_j >= 1: a model wide
// enough for several batches of every kind.
HostModel Wide(int32_t n) {
    // The matrix is the identity, so a row or column can be recognised by the place of its single
    // 1 after others were deleted, and every off-diagonal element must come from the update. Rows
    // go in first because the columns name them by index. The optimum has every x_j at 1, with
    // objective n.
    HostModel model;
    for (int32_t i = 0; i < n; ++i) model.AddRow(1, kInf);
    for (int32_t j = 0; j < n; ++j) model.AddColumn(0, 10, 1, {{j, 1.0}});
    model.objectiveSense = -1;
    return model;
}

// ---------------------------------------------------------------------------
// Solves of the changed model. SmallLpMin: min 2x + 3y, x + y >= 4,
// x + 3y >= 5, 0 <= x <= 3, y >= 0; optimum 9 at (3, 1).

struct SolveCase {
    const char* name;
    // Called after the load. It fills the host's queue and raises the matching counts in the
    // record; both are needed, because a queued change whose count is 0 is not asked for.
    std::function<void(Rig&, ModelRecord&)> change;
    double objective;
    std::vector<double> levels;
    // Expected of the instance's statistics and of the solver alike. The number of columns has no
    // field of its own; it is the length of levels.
    int32_t rows;
};

class ChangedModelSolves : public ::testing::TestWithParam<SolveCase> {};

// Loads the small model, lets the case change it, then solves through the instance's normal entry,
// so a case fails when a change is lost, misapplied or applied to the wrong index. The instance
// keeps row and column counts apart from those of the solver, hence the paired checks.
TEST_P(ChangedModelSolves, GiveTheOptimumOfTheChangedModel) {
    const SolveCase& c = GetParam();
    Rig rig(SmallLpMin());
    rig.Load();
    ModelRecord record = rig.Record();
    c.change(rig, record);
    const SolveOutcome out = rig.Solve(record);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_NEAR(out.objective[0], c.objective, 1e-7);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.instance->Stats().numRows, c.rows);
    EXPECT_EQ(rig.Master().getNumRows(), c.rows);
    // Fatal, because the loop below indexes the levels by the expected length; a wrong column
    // count would otherwise read past the shorter array.
    ASSERT_EQ(rig.instance->Stats().numColumns, static_cast<int32_t>(c.levels.size()));
    EXPECT_EQ(rig.Master().getNumCols(), static_cast<int32_t>(c.levels.size()));
    const std::vector<double> levels = rig.Levels();
    for (size_t j = 0; j < c.levels.size(); ++j) EXPECT_NEAR(levels[j], c.levels[j], 1e-7) << j;
}

INSTANTIATE_TEST_SUITE_P(
    Updates, ChangedModelSolves,
    ::testing::Values(
        SolveCase{"ColumnUpperBound",
                  [](Rig& rig, ModelRecord& r) {
                      // With x <= 1 the first row needs y >= 3, giving 2 + 9 = 11. The lower bound
                      // 0.0 in the entry is not flagged and plays no part.
                      rig.program.changes.changedColumns = {{0, 0.0, 1.0, kColUpper}};
                      r.changedColumnCount = 1;
                  },
                  11.0, {1, 3}, 2},
        SolveCase{"RowLowerBound",
                  [](Rig& rig, ModelRecord& r) {
                      // x + y >= 6 with x at its bound 3 leaves y = 3, so 6 + 9 = 15. The 1e20 is
                      // the unflagged upper side.
                      rig.program.changes.changedRows = {{0, 6.0, 1e20, kRowLower}};
                      r.changedRowCount = 1;
                  },
                  15.0, {3, 3}, 2},
        SolveCase{"FreedRow",
                  [](Rig& rig, ModelRecord& r) {
                      // Only x + 3y >= 5 still binds. A unit of that row costs 2 through x but 1
                      // through y, so y = 5/3 at cost 5. The freed row stays in the model, hence
                      // two rows, unlike the deleted row further down with the same optimum.
                      rig.program.changes.changedRows = {{0, 4.0, 1e20, kRowFree}};
                      r.changedRowCount = 1;
                  },
                  5.0, {0, 5.0 / 3.0}, 2},
        SolveCase{"ObjectiveCoefficient",
                  [](Rig& rig, ModelRecord& r) {
                      // At cost 4, x is dearer than y in both rows, so y = 4 covers them alone: 3
                      // * 4 = 12.
                      rig.program.changes.objectiveChanges = {{0, 4.0}};
                      r.objectiveChangeCount = 1;
                  },
                  12.0, {0, 4}, 2},
        SolveCase{"MatrixElement",
                  [](Rig& rig, ModelRecord& r) {
                      // 2x + y >= 4 and x + 3y >= 5 meet at (1.4, 1.2).
                      rig.program.changes.changedElements = {{0, 0, 2.0}};
                      // At the meeting point the cost is 2 * 1.4 + 3 * 1.2 = 2.8 + 3.6 = 6.4.
                      r.changedElementCount = 1;
                  },
                  6.4, {1.4, 1.2}, 2},
        SolveCase{"AddedRowTakesItsElements",
                  [](Rig& rig, ModelRecord& r) {
                      // y - x >= 0 cuts off (3, 1): optimum (2, 2).
                      rig.program.changes.addedRows = {{-1, 0.0, 1e20, 0}};
                      // Row 2 does not exist in the loaded model; it is the row appended by this
                      // same update. A new row arrives with bounds only, so its coefficients have
                      // to come as element changes, and the element step has to run after the row
                      // step. The new optimum costs 4 + 6 = 10.
                      rig.program.changes.changedElements = {{2, 0, -1.0}, {2, 1, 1.0}};
                      r.addedRowCount = 1;
                      r.changedElementCount = 2;
                  },
                  10.0, {2, 2}, 3},
        SolveCase{"AddedColumnTakesElementAndCost",
                  [](Rig& rig, ModelRecord& r) {
                      // z at cost 1 covers row 0 alone: y = 5/3 covers row 1.
                      rig.program.changes.addedColumns = {{-1, 0.0, 1e20, 0}};
                      // Column 2 is the one added in this update, which brings neither elements
                      // nor a cost of its own. With y = 5/3 the first row still needs z = 4 - 5/3
                      // = 7/3, so the objective is 5 + 7/3 = 22/3.
                      rig.program.changes.changedElements = {{0, 2, 1.0}};
                      rig.program.changes.objectiveChanges = {{2, 1.0}};
                      r.addedColumnCount = 1;
                      r.changedElementCount = 1;
                      r.objectiveChangeCount = 1;
                  },
                  22.0 / 3.0, {0, 5.0 / 3.0, 7.0 / 3.0}, 2},
        SolveCase{"DeletedRow",
                  [](Rig& rig, ModelRecord& r) {
                      // Leaves x + 3y >= 5 alone, so y = 5/3 at cost 5 as with the freed row, but
                      // now with one row left.
                      rig.program.changes.deletedRows = {0};
                      r.deletedRowCount = 1;
                  },
                  5.0, {0, 5.0 / 3.0}, 1},
        SolveCase{"DeletedColumn",
                  [](Rig& rig, ModelRecord& r) {
                      // The former column 1 moves to index 0, so the single level is that of y: y
                      // >= 4 from the first row, at cost 12.
                      rig.program.changes.deletedColumns = {0};
                      r.deletedColumnCount = 1;
                  },
                  12.0, {4}, 2},
        SolveCase{"ObjectiveRowReadAgain",
                  [](Rig& rig, ModelRecord& r) {
                      // The host's model is edited and no objective change is queued: only the
                      // flag tells the instance to read the costs again. With 4x + 3y the optimum
                      // moves to (0, 4).
                      rig.program.model.objective = {4.0, 3.0};
                      r.changeFlags = kObjectiveRow;
                  },
                  12.0, {0, 4}, 2},
        SolveCase{"FullReloadThenObjectiveChange",
                  [](Rig& rig, ModelRecord& r) {
                      // Reloaded with x <= 1; then y costs 1: (0, 4). The
                      // structural counts are not applied to the reloaded model.
                      rig.program.model.columnUpper[0] = 1.0;
                      // Costs become 2x + y, so y = 4 gives 4. An applied deletion would leave one
                      // level and an applied row addition three rows, so the expected two of each
                      // also show that the structural steps were passed over.
                      rig.program.changes.objectiveChanges = {{1, 1.0}};
                      rig.program.changes.deletedColumns = {0};
                      rig.program.changes.addedRows = {{-1, 0.0, 1.0, 0}};
                      r.changeFlags = kFullReload;
                      r.objectiveChangeCount = 1;
                      r.deletedColumnCount = 1;
                      r.addedRowCount = 1;
                  },
                  4.0, {0, 4}, 2}),
    [](const ::testing::TestParamInfo<SolveCase>& info) { return info.param.name; });

// The model type switch decides how the changed model is solved.
// SmallMipMin: integer optimum 6 at (0, 3), as an LP 14/3 at (0, 7/3).
TEST(ModelTypeSolves, RelaxedModelMadeIntegerAndBack) {
    // Starts from the same data without integrality, so the two type changes can be told by the
    // objective alone: 6 needs the integer model and 14/3 the relaxed one.
    Rig rig(standin::Relaxed(SmallMipMin()));
    rig.Load();
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelRelaxed);
    ModelRecord record = rig.Record();
    record.changeFlags = kTypeChange;
    // Type 3 asks for the integer model and type 4, further down, for the relaxed one; the
    // resulting modelKind is checked each time.
    record.newModelType = 3;
    SolveOutcome out = rig.Solve(record);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_NEAR(out.objective[0], 6.0, 1e-9);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelInteger);
    EXPECT_TRUE(rig.Master().isInteger(0));
    EXPECT_TRUE(rig.Master().isInteger(1));

    // The same record is sent again with only the type altered; its kTypeChange flag is still set,
    // so the switch is made anew.
    record.newModelType = 4;
    out = rig.Solve(record);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], 14.0 / 3.0, 1e-9);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelRelaxed);
    // The run is relaxed; the master keeps the host's marks.
    EXPECT_FALSE(rig.bare.Run()->isInteger(0));
    // The master and the solver of the run are compared separately. Were the marks removed from
    // the master to relax it, a later switch back would have lost which columns are integer.
    EXPECT_FALSE(rig.bare.Run()->isInteger(1));
    EXPECT_TRUE(rig.Master().isInteger(0));
    EXPECT_TRUE(rig.Master().isInteger(1));
    EXPECT_TRUE(rig.host.messages.empty());
}

// Changes pile up in the master solver from one request to the next.
TEST(ChangedModelSolves, SuccessiveUpdatesBuildOnEachOther) {
    // Each request queues one change and relies on what the solver kept from the one before. A
    // full load in between would bring back the second row and the old bound of x, and the
    // expected values would no longer hold.
    Rig rig(SmallLpMin());
    rig.Load();
    ModelRecord record = rig.Record();
    rig.program.changes.changedColumns = {{0, 0.0, 1.0, kColUpper}};
    record.changedColumnCount = 1;
    EXPECT_NEAR(rig.Solve(record).objective[0], 11.0, 1e-9);
    // A fresh record drops the column count of the first request; only the row deletion is asked
    // for now.
    record = rig.Record();
    rig.program.changes.deletedRows = {1};
    record.deletedRowCount = 1;
    // min 2x + 3y with x + y >= 4 and x <= 1 alone: (1, 3).
    EXPECT_NEAR(rig.Solve(record).objective[0], 11.0, 1e-9);
    record = rig.Record();
    rig.program.changes.changedColumns = {{0, 0.0, 4.0, kColUpper}};
    record.changedColumnCount = 1;
    // Column 0 had upper bound 3, then 1, now 4. With the second row still gone, x = 4 covers the
    // first one alone: 2 * 4 = 8. A restored second row, x + 3y >= 5, would rule out (4, 0).
    EXPECT_NEAR(rig.Solve(record).objective[0], 8.0, 1e-9);
    EXPECT_EQ(rig.instance->Stats().numRows, 1);
}

// Every update kind takes the change object's road.
class UpdateRequestKinds : public ::testing::TestWithParam<int32_t> {};

// The objective 12 shows that the change took effect, and the single logged call shows that it
// came through the change object for this request kind.
TEST_P(UpdateRequestKinds, ApplyTheChangesAndSolve) {
    Rig rig(SmallLpMin());
    rig.Load();
    ModelRecord record = rig.Record();
    rig.program.changes.objectiveChanges = {{0, 4.0}};
    record.objectiveChangeCount = 1;
    const SolveOutcome out = rig.Solve(record, GetParam());
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], 12.0, 1e-9);
    EXPECT_EQ(rig.Calls("ObjectiveChanges"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdateRequestKinds, ::testing::Values(2, 4, 7, 10),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Test names may hold letters, digits and underscores only, so the
                             // number gets a word in front for readable output.
                             return "Kind" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// Order of the steps and what gates them.

TEST(UpdateSteps, RunInOrderEachOnTheNumberingTheStepsBeforeLeft) {
    Rig rig(SmallLpMin());
    rig.Load();
    // Each queue is numbered for the state its step should meet, not for the loaded model. Running
    // the row change before the row addition, or the column change before the deletion, would hit
    // another row or column or none, so the final matrix tells the order as surely as the call log
    // does.
    Changes& q = rig.program.changes;
    q.deletedRows = {0};                         // row 1 becomes row 0
    q.addedRows = {{-1, 2.0, 1e20, 0}};          // appended as row 1
    q.changedRows = {{1, 3.0, 1e20, kRowLower}}; // the added row
    q.addedColumns = {{-1, 0.0, 5.0, 0}};        // appended as column 2
    q.deletedColumns = {0};                      // y and the added one remain
    q.changedColumns = {{1, 0.0, 4.0, kColUpper}};  // the added column, now 1
    q.objectiveChanges = {{1, 7.0}};
    q.changedElements = {{1, 1, 2.0}};
    ModelRecord record = rig.Record();
    record.deletedRowCount = 1;
    record.addedRowCount = 1;
    record.changedRowCount = 1;
    record.addedColumnCount = 1;
    record.deletedColumnCount = 1;
    record.changedColumnCount = 1;
    record.objectiveChangeCount = 1;
    record.changedElementCount = 1;
    // The objective row is asked for again on top of a queued cost change for the same column,
    // which lets the test see which of the two is applied last.
    record.changeFlags = kObjectiveRow | kTypeChange;
    record.newModelType = 4;
    rig.program.model.objective = {2.0, 3.0};  // the re-read sees the host's two columns
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);

    EXPECT_EQ(rig.tap.calls,
              (std::vector<std::string>{"DeletedRows", "AddedRows", "ChangedRows", "AddedColumns",
                                        "DeletedColumns", "ChangedColumns", "ObjectiveChanges",
                                        "ChangedElements"}));
    EXPECT_EQ(rig.program.prepareModes, std::vector<int32_t>{4});
    // Two columns remain after one was added and one deleted, and each is looked up once.
    EXPECT_EQ(rig.program.changes.columnInfoCalls, (std::vector<int32_t>{0, 1}));
    const OsiClpSolverInterface& m = rig.Master();
    // These are fatal because the lines below read rows and columns 0 and 1 straight from the
    // solver's arrays.
    ASSERT_EQ(m.getNumRows(), 2);
    ASSERT_EQ(m.getNumCols(), 2);
    EXPECT_EQ(rig.instance->Stats().numRows, 2);
    EXPECT_EQ(rig.instance->Stats().numColumns, 2);
    // Row 0 was x + 3y >= 5, so its lower bound 5 shows that the old row 0 with its 4 is the one
    // that went.
    EXPECT_EQ(m.getRowLower()[0], 5.0);  // the former row 1
    EXPECT_EQ(m.getRowLower()[1], 3.0);
    EXPECT_EQ(m.getColUpper()[1], 4.0);
    // The matrix: y keeps its 3 in the former row 1, the added column has 2
    // in the added row.
    const CoinPackedMatrix* byColumn = m.getMatrixByCol();
    EXPECT_EQ(byColumn->getCoefficient(0, 0), 3.0);
    // The added row came without elements, and the one element change put its 2 in the other
    // column, so y has nothing here.
    EXPECT_EQ(byColumn->getCoefficient(1, 0), 0.0);
    EXPECT_EQ(byColumn->getCoefficient(1, 1), 2.0);
    // The objective row read again last: the host's coefficients win over
    // the change of step 4.
    EXPECT_EQ(m.getObjCoefficients()[0], 2.0);
    // The queued change had set this cost to 7; finding the host's 3 shows the later read replaced
    // it.
    EXPECT_EQ(m.getObjCoefficients()[1], 3.0);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelRelaxed);
    EXPECT_EQ(rig.tap.objectiveCallsWithRows, 0);
    // A single full-size request is enough for one queued entry: the answer 1 is below 100, so the
    // step does not ask again.
    EXPECT_EQ(rig.tap.maxima["ObjectiveChanges"], std::vector<int32_t>{-100});
    EXPECT_EQ(rig.tap.maxima["ChangedElements"], std::vector<int32_t>{100});
    // A deletion is not batched: it asks once, for as many indices as the record counts, and takes
    // 4 bytes for each, here 4. The closing 24 in the list below is the read of the objective row,
    // 12 bytes for each of the two columns.
    EXPECT_EQ(rig.tap.maxima["DeletedRows"], std::vector<int32_t>{1});
    // One block per step, each of its size.
    EXPECT_EQ(rig.program.allocationSizes,
              (std::vector<int32_t>{4, 2400, 2400, 2400, 4, 2400, 1200, 1600, 24}));
}

// The model type is judged before the first step. Valid row and column changes are queued and
// counted as well, so any trace of them in the solver, the call log or the block list would show
// that a step had run ahead of the check.
TEST(UpdateSteps, InvalidModelTypeTouchesNothing) {
    Rig rig(SmallLpMin());
    rig.Load();
    rig.program.changes.addedRows = {{-1, 0.0, 1.0, 0}};
    rig.program.changes.changedColumns = {{0, 0.0, 1.0, kColUpper}};
    ModelRecord record = rig.Record();
    record.changeFlags = kTypeChange;
    record.newModelType = 5;
    record.addedRowCount = 1;
    record.changedColumnCount = 1;
    const SolveOutcome out = rig.Solve(record);
    standin::ExpectFailedRequest(out);
    // Solve does not hand back the result of the update, so the 1 is passed in and only the
    // statuses and the message are really tested here.
    rig.ExpectFailure(1, "Encountered invalid model type change");
    EXPECT_TRUE(rig.tap.calls.empty());
    EXPECT_TRUE(rig.program.allocationSizes.empty());
    EXPECT_EQ(rig.instance->Stats().numRows, 2);
    EXPECT_EQ(rig.instance->Stats().numColumns, 2);
    EXPECT_EQ(rig.Master().getNumRows(), 2);
    EXPECT_EQ(rig.Master().getColUpper()[0], 3.0);
}

TEST(UpdateSteps, TypeChangeWithAddedRows) {
    Rig rig(standin::Relaxed(SmallMipMin()));
    rig.Load();
    // Two entries in one batch. The loaded model has two rows, so these become rows 2 and 3; the
    // second has both bounds infinite and is a free row.
    rig.program.changes.addedRows = {{-1, 1.0, 2.0, 0}, {-1, -1e20, 1e20, 0}};
    ModelRecord record = rig.Record();
    record.changeFlags = kTypeChange;
    record.newModelType = 3;
    record.addedRowCount = 2;
    // The update is called without a solve, so the checks see the master as the steps left it.
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.instance->Stats().numRows, 4);
    ASSERT_EQ(rig.Master().getNumRows(), 4);
    EXPECT_EQ(rig.Master().getRowLower()[2], 1.0);
    EXPECT_EQ(rig.Master().getRowUpper()[2], 2.0);
    // The loaded model was relaxed. That column 1 is integer now shows the type change was made in
    // the same update as the row additions.
    EXPECT_TRUE(rig.Master().isInteger(1));
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelInteger);
}

// All eight kinds of change are queued and counted, so only the reload flag can keep a step from
// running. The five that would add, delete or change rows, or add or delete columns, must leave no
// trace; bounds, costs and elements are still applied on top of the reloaded model.
TEST(UpdateSteps, FullReloadSkipsStructuralStepsAndCounts) {
    Rig rig(SmallLpMin());
    rig.Load();
    Changes& q = rig.program.changes;
    q.deletedRows = {0};
    q.addedRows = {{-1, 0.0, 1.0, 0}};
    q.changedRows = {{0, 9.0, 1e20, kRowLower}};
    q.addedColumns = {{-1, 0.0, 1.0, 0}};
    q.deletedColumns = {1};
    q.changedColumns = {{1, 0.0, 8.0, kColUpper}};
    q.objectiveChanges = {{0, 5.0}};
    q.changedElements = {{1, 1, 4.0}};
    ModelRecord record = rig.Record();
    record.changeFlags = kFullReload | kTypeChange;
    record.newModelType = 4;
    record.deletedRowCount = record.addedRowCount = record.changedRowCount = 1;
    record.addedColumnCount = record.deletedColumnCount = record.changedColumnCount = 1;
    record.objectiveChangeCount = record.changedElementCount = 1;
    // Goes through Solve because the reload belongs to the request as a whole; the log then shows
    // just the three steps that are still due.
    const SolveOutcome out = rig.Solve(record);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(rig.tap.calls, (std::vector<std::string>{"ChangedColumns", "ObjectiveChanges",
                                                       "ChangedElements"}));
    EXPECT_EQ(rig.instance->Stats().numRows, 2);
    EXPECT_EQ(rig.instance->Stats().numColumns, 2);
    const OsiClpSolverInterface& m = rig.Master();
    EXPECT_EQ(m.getNumRows(), 2);
    EXPECT_EQ(m.getNumCols(), 2);
    // The queued row change wanted 9 here; 4 is the value from the reload.
    EXPECT_EQ(m.getRowLower()[0], 4.0);
    // Index 1 still means y, since the queued deletion of column 1 did not happen and no column
    // moved.
    EXPECT_EQ(m.getColUpper()[1], 8.0);
    EXPECT_EQ(m.getObjCoefficients()[0], 5.0);
    EXPECT_EQ(m.getMatrixByCol()->getCoefficient(1, 1), 4.0);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelRelaxed);
    // min 5x + 3y, x + y >= 4, x + 4y >= 5, y <= 8: y = 4.
    EXPECT_NEAR(out.objective[0], 12.0, 1e-9);
}

// A count of 0 skips its step although the host holds such changes.
struct GateCase {
    const char* name;
    // Fills only the queue of the step under test, so that an unwanted call would find something
    // to deliver.
    std::function<void(Changes&)> queue;
    std::function<void(ModelRecord&)> otherCounts;  // the other counts set, this one 0
    const char* call;
};

class ZeroCountSkips : public ::testing::TestWithParam<GateCase> {};

// All eight counts are raised and then the one under test is put back to 0. The other seven steps
// each call the host once although their queues are empty, so the log must have exactly seven
// entries.
TEST_P(ZeroCountSkips, ItsStep) {
    const GateCase& c = GetParam();
    Rig rig(SmallLpMin());
    rig.Load();
    c.queue(rig.program.changes);
    ModelRecord record = rig.Record();
    record.deletedRowCount = record.addedRowCount = record.changedRowCount = 1;
    record.addedColumnCount = record.deletedColumnCount = record.changedColumnCount = 1;
    record.objectiveChangeCount = record.changedElementCount = 1;
    // Has to come after the counts were set to 1, or its 0 would be overwritten.
    c.otherCounts(record);
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Calls(c.call), 0);
    EXPECT_EQ(rig.tap.calls.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, ZeroCountSkips,
    ::testing::Values(
        GateCase{"DeletedRows", [](Changes& q) { q.deletedRows = {0}; },
                 [](ModelRecord& r) { r.deletedRowCount = 0; }, "DeletedRows"},
        GateCase{"AddedRows", [](Changes& q) { q.addedRows = {{-1, 0, 1, 0}}; },
                 [](ModelRecord& r) { r.addedRowCount = 0; }, "AddedRows"},
        GateCase{"ChangedRows", [](Changes& q) { q.changedRows = {{0, 0, 1, kRowUpper}}; },
                 [](ModelRecord& r) { r.changedRowCount = 0; }, "ChangedRows"},
        GateCase{"AddedColumns", [](Changes& q) { q.addedColumns = {{-1, 0, 1, 0}}; },
                 [](ModelRecord& r) { r.addedColumnCount = 0; }, "AddedColumns"},
        GateCase{"DeletedColumns", [](Changes& q) { q.deletedColumns = {0}; },
                 [](ModelRecord& r) { r.deletedColumnCount = 0; }, "DeletedColumns"},
        GateCase{"ChangedColumns", [](Changes& q) { q.changedColumns = {{0, 0, 1, kColUpper}}; },
                 [](ModelRecord& r) { r.changedColumnCount = 0; }, "ChangedColumns"},
        GateCase{"ObjectiveChanges", [](Changes& q) { q.objectiveChanges = {{0, 1.0}}; },
                 [](ModelRecord& r) { r.objectiveChangeCount = 0; }, "ObjectiveChanges"},
        GateCase{"ChangedElements", [](Changes& q) { q.changedElements = {{0, 0, 1.0}}; },
                 [](ModelRecord& r) { r.changedElementCount = 0; }, "ChangedElements"}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// With a count of 0 the step takes no block either; a negative count reaches
// no host call for a deletion and still moves the count.
TEST(UpdateSteps, DeletionCountsOfZeroOrBelowTakeNothing) {
    Rig rig(SmallLpMin());
    rig.Load();
    rig.program.changes.deletedColumns = {0};
    rig.program.changes.deletedRows = {0};
    ModelRecord record = rig.Record();
    // The counts are 0 while both deletion queues hold an index, so it is the count in the record,
    // not the queue, that decides whether a step runs.
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_TRUE(rig.tap.calls.empty());
    EXPECT_TRUE(rig.program.allocationSizes.empty());
    record.deletedColumnCount = -1;
    record.deletedRowCount = -2;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_TRUE(rig.tap.calls.empty());
    EXPECT_TRUE(rig.program.allocationSizes.empty());
    EXPECT_EQ(rig.Master().getNumCols(), 2);
    // The instance's own count goes down by the count in the record: 2 - (-1) = 3 columns and 2 -
    // (-2) = 4 rows. The solver's two columns stay, as no index was delivered.
    EXPECT_EQ(rig.instance->Stats().numColumns, 3);
    EXPECT_EQ(rig.instance->Stats().numRows, 4);
}

// ---------------------------------------------------------------------------
// Batches of 100: asked again while a call answers exactly 100.

struct BatchCase {
    const char* name;
    std::function<void(Changes&, int32_t)> queue;  // queues count entries
    // Sets the count to 1 however many entries are queued. For the batched steps the count only
    // opens the step; how much is read is decided by the answers, so a loop that stopped at the
    // count would fail the larger cases.
    std::function<void(ModelRecord&)> gate;
    const char* call;
    // The size of one block for 100 entries. Index, two bounds and flags make 4 + 8 + 8 + 4 = 24
    // bytes, so 2400; an objective change has an index and a value, 12 bytes, so 1200; an element
    // has two indices and a value, 16 bytes, so 1600.
    int32_t blockBytes;
    // Every entry reached the solver, the last one too.
    std::function<void(const OsiClpSolverInterface&, int32_t)> check;
};

// The checks look at two places: index count - 1, the last one changed, and index count, the first
// one that must keep its loaded value. Wide(260) with at most 250 entries always has both.
const BatchCase kBatchCases[] = {
    {"ChangedRows",
     [](Changes& q, int32_t count) {
         for (int32_t i = 0; i < count; ++i) q.changedRows.push_back({i, 2.0, 1e20, kRowLower});
     },
     [](ModelRecord& r) { r.changedRowCount = 1; }, "ChangedRows", 2400,
     [](const OsiClpSolverInterface& m, int32_t count) {
         EXPECT_EQ(m.getRowLower()[count - 1], 2.0);
         EXPECT_EQ(m.getRowLower()[count], 1.0);
     }},
    {"AddedRows",
     [](Changes& q, int32_t count) {
         for (int32_t i = 0; i < count; ++i) q.addedRows.push_back({-1, 0.0, 1.0, 0});
     },
     [](ModelRecord& r) { r.addedRowCount = 1; }, "AddedRows", 2400,
     [](const OsiClpSolverInterface& m, int32_t count) {
         // Additions have no old value to compare, so the total is checked: 260 loaded plus count.
         EXPECT_EQ(m.getNumRows(), 260 + count);
     }},
    {"AddedColumns",
     [](Changes& q, int32_t count) {
         for (int32_t i = 0; i < count; ++i) q.addedColumns.push_back({-1, 0.0, 1.0, 0});
     },
     [](ModelRecord& r) { r.addedColumnCount = 1; }, "AddedColumns", 2400,
     [](const OsiClpSolverInterface& m, int32_t count) {
         EXPECT_EQ(m.getNumCols(), 260 + count);
     }},
    {"ChangedColumns",
     [](Changes& q, int32_t count) {
         for (int32_t j = 0; j < count; ++j) q.changedColumns.push_back({j, 0.0, 5.0, kColUpper});
     },
     [](ModelRecord& r) { r.changedColumnCount = 1; }, "ChangedColumns", 2400,
     [](const OsiClpSolverInterface& m, int32_t count) {
         EXPECT_EQ(m.getColUpper()[count - 1], 5.0);
         EXPECT_EQ(m.getColUpper()[count], 10.0);
     }},
    {"ObjectiveChanges",
     [](Changes& q, int32_t count) {
         for (int32_t j = 0; j < count; ++j) q.objectiveChanges.push_back({j, 2.0});
     },
     [](ModelRecord& r) { r.objectiveChangeCount = 1; }, "ObjectiveChanges", 1200,
     [](const OsiClpSolverInterface& m, int32_t count) {
         EXPECT_EQ(m.getObjCoefficients()[count - 1], 2.0);
         EXPECT_EQ(m.getObjCoefficients()[count], 1.0);
     }},
    {"ChangedElements",
     [](Changes& q, int32_t count) {
         // Changes the diagonal, where Wide already has its ones, so each entry replaces a value
         // and the number of stored elements does not grow.
         for (int32_t j = 0; j < count; ++j) q.changedElements.push_back({j, j, 2.0});
     },
     [](ModelRecord& r) { r.changedElementCount = 1; }, "ChangedElements", 1600,
     [](const OsiClpSolverInterface& m, int32_t count) {
         EXPECT_EQ(m.getMatrixByCol()->getCoefficient(count - 1, count - 1), 2.0);
         EXPECT_EQ(m.getMatrixByCol()->getCoefficient(count, count), 1.0);
     }},
};

struct BatchCount {
    int32_t count;
    // The answers expected in order, one for each call, so the length of the list is also the
    // number of calls.
    std::vector<int32_t> answers;
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// BatchCount. It keeps failure output to the count in place of a dump of the bytes.
void PrintTo(const BatchCount& b, std::ostream* os) { *os << b.count << " entries"; }

class Batches : public ::testing::TestWithParam<std::tuple<BatchCase, BatchCount>> {};

// Joins every step with every count. A full batch cannot tell whether more follows, so 100 entries
// take a second call that answers 0, while 99 take one. 250 entries arrive as 100, 100 and 50, and
// the 50 ends the loop.
TEST_P(Batches, AskAgainOnlyAfterAFullBatch) {
    const BatchCase& c = std::get<0>(GetParam());
    const BatchCount& b = std::get<1>(GetParam());
    Rig rig(Wide(260));
    rig.Load();
    c.queue(rig.program.changes, b.count);
    ModelRecord record = rig.Record();
    c.gate(record);
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Answers(c.call), b.answers);
    // The objective step passes -100, so the size is compared without its sign.
    for (int32_t max : rig.tap.maxima[c.call]) EXPECT_EQ(std::abs(max), 100);
    // One size in the list means that the block is taken once and used again for every batch; a
    // block taken for each batch would list three at 250 entries.
    EXPECT_EQ(rig.program.allocationSizes, std::vector<int32_t>{c.blockBytes});
    c.check(rig.Master(), b.count);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Batches,
    ::testing::Combine(::testing::ValuesIn(kBatchCases),
                       ::testing::Values(BatchCount{1, {1}}, BatchCount{99, {99}},
                                         BatchCount{100, {100, 0}},
                                         BatchCount{250, {100, 100, 50}})),
    [](const ::testing::TestParamInfo<std::tuple<BatchCase, BatchCount>>& info) {
        // Gives names such as ChangedRows_250; both parts are needed because every step occurs
        // with each count.
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param).count);
    });

// ---------------------------------------------------------------------------
// Flags and bounds of the delivered entries.

struct ColumnTypeCase {
    const char* name;
    // Written into the instance after the load, so a case can pair any kind with any column type
    // without depending on what the load makes of the model.
    int32_t modelKind;
    bool integerBefore;
    int32_t flags;
    bool integerAfter;
};

class ChangedColumnTypes : public ::testing::TestWithParam<ColumnTypeCase> {};

// Sends one entry for column 0 and looks at the type the master gives it. The bounds 0 and 10
// travel along without their flags, so only the type bits can act. Column 1 is a control: it must
// stay integer.
TEST_P(ChangedColumnTypes, FollowTheFlagsAndTheModelKind) {
    const ColumnTypeCase& c = GetParam();
    HostModel model = SmallMipMin();
    model.columnFlags[0] = c.integerBefore ? kelvo::kColumnInteger : 0;
    Rig rig(model);
    rig.Load();
    rig.instance->stats.modelKind = c.modelKind;
    // Sets the mark on the master directly, so the starting type holds whatever the load did.
    if (c.integerBefore) rig.Master().setInteger(0);
    rig.program.changes.changedColumns = {{0, 0.0, 10.0, c.flags}};
    ModelRecord record = rig.Record();
    record.changedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Master().isInteger(0), c.integerAfter);
    EXPECT_TRUE(rig.Master().isInteger(1));  // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ChangedColumnTypes,
    ::testing::Values(
        ColumnTypeCase{"IntegerOnIntegerModel", kelvo::kModelInteger, false, kColType | kColInteger,
                       true},
        // The master takes the host's type whatever the kind; the run relaxes it.
        ColumnTypeCase{"IntegerOnRelaxedModel", kelvo::kModelRelaxed, false,
                       kColType | kColInteger, true},
        ColumnTypeCase{"IntegerOnContinuousModel", kelvo::kModelContinuous, false,
                       kColType | kColInteger, true},
        ColumnTypeCase{"BothMarksTakeTheIntegerRule", kelvo::kModelInteger, false,
                       kColType | kColInteger | kColContinuous, true},
        ColumnTypeCase{"Continuous", kelvo::kModelInteger, true, kColType | kColContinuous, false},
        ColumnTypeCase{"MarkWithoutTypeFlagIgnored", kelvo::kModelInteger, false, kColInteger,
                       false},
        ColumnTypeCase{"ContinuousMarkWithoutTypeFlagIgnored", kelvo::kModelInteger, true,
                       kColContinuous, true}),
    [](const ::testing::TestParamInfo<ColumnTypeCase>& info) { return info.param.name; });

// A plain TEST under the name of a fixture with parameters: it runs once and has no GetParam. The
// instantiated cases run under their own prefix, so the two do not clash.
TEST(ChangedColumnTypes, TypeFlagWithoutMarkFailsAfterTheEarlierEntries) {
    Rig rig(SmallMipMin());
    rig.Load();
    rig.program.changes.changedColumns = {{0, 0.0, 4.0, kColUpper},
                                          {1, 0.0, 6.0, kColType | kColUpper},
                                          {1, 0.0, 7.0, kColUpper}};
    rig.program.changes.objectiveChanges = {{0, 9.0}};
    ModelRecord record = rig.Record();
    record.changedColumnCount = 1;
    record.objectiveChangeCount = 1;
    rig.ExpectFailure(rig.instance->UpdateModel(record), "Encountered invalid column type");
    EXPECT_EQ(rig.Master().getColUpper()[0], 4.0);
    // Column 1 keeps 10, neither 6 nor 7: the type of an entry is judged before its bounds are
    // written, and the entries after it are not read. The first entry had already been applied and
    // stays.
    EXPECT_EQ(rig.Master().getColUpper()[1], 10.0);
    // The failure ends the whole update, so the objective step that follows is not reached and
    // cost 3 remains.
    EXPECT_EQ(rig.Calls("ObjectiveChanges"), 0);
    EXPECT_EQ(rig.Master().getObjCoefficients()[0], 3.0);
}

// Which bound reaches the solver for a delivered bound.
enum class Target {
    ChangedColumn,            // integer
    ChangedContinuousColumn,  // made continuous in the solver first
    AddedColumn,
    AddedIntegerColumn,
    ChangedRow,
    AddedRow
};

struct BoundCase {
    const char* name;
    Target target;
    // Chooses the side that carries the delivered value and also the side that is read back from
    // the solver.
    bool upper;
    double delivered;
    double expected;
};

class DeliveredBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DeliveredBounds, BecomeSolverBounds) {
    const BoundCase& c = GetParam();
    Rig rig(SmallMipMin());  // both columns integer
    rig.Load();
    Changes& q = rig.program.changes;
    ModelRecord record = rig.Record();
    // The other side gets a plain 0. A changed entry does not flag it, but an added row or column
    // takes both sides, so it has to be a valid value there.
    const double lower = c.upper ? 0.0 : c.delivered;
    const double upper = c.upper ? c.delivered : 0.0;
    double actual = 0.0;
    // ASSERT returns from the lambda only, so after a failed update the code below still reads the
    // solver and compares. The lambda has to return void for the macro to compile.
    auto apply = [&]() { ASSERT_EQ(rig.instance->UpdateModel(record), 0); };
    // Taken before the update and read after it, which works because the update changes this
    // solver object in place.
    const OsiClpSolverInterface& m = rig.Master();
    switch (c.target) {
    case Target::ChangedColumn:
    case Target::ChangedContinuousColumn:
        // The host's model still marks the column integer; only the solver is altered. The
        // continuous cases expect 2147483647 to stay finite, so for an entry without a type flag
        // it is the solver's present type that picks the threshold.
        if (c.target == Target::ChangedContinuousColumn) rig.Master().setContinuous(0);
        q.changedColumns = {{0, lower, upper, c.upper ? kColUpper : kColLower}};
        record.changedColumnCount = 1;
        apply();
        actual = c.upper ? m.getColUpper()[0] : m.getColLower()[0];
        break;
    case Target::AddedColumn:
    case Target::AddedIntegerColumn:
        // The loaded model has two columns, so the added one is read back at index 2. Its
        // threshold comes from the integer flag in its own entry.
        q.addedColumns = {{-1, lower, upper,
                           c.target == Target::AddedIntegerColumn ? kColInteger : 0}};
        record.addedColumnCount = 1;
        apply();
        actual = c.upper ? m.getColUpper()[2] : m.getColLower()[2];
        break;
    case Target::ChangedRow:
        q.changedRows = {{0, lower, upper, c.upper ? kRowUpper : kRowLower}};
        record.changedRowCount = 1;
        apply();
        actual = c.upper ? m.getRowUpper()[0] : m.getRowLower()[0];
        break;
    case Target::AddedRow:
        // The small model has two rows, so the new one is at index 2. Rows have no type, and 1e20
        // is their only threshold.
        q.addedRows = {{-1, lower, upper, 0}};
        record.addedRowCount = 1;
        apply();
        actual = c.upper ? m.getRowUpper()[2] : m.getRowLower()[2];
        break;
    }
    ExpectSolverBound(actual, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, DeliveredBounds,
    ::testing::Values(
        BoundCase{"ChangedColumnUpperAt1e20", Target::ChangedColumn, true, 1e20, kInf},
        BoundCase{"ChangedColumnLowerAtMinus1e20", Target::ChangedColumn, false, -1e20, -kInf},
        // A changed integer column takes the integer thresholds, as in the full load.
        BoundCase{"ChangedIntegerColumnUpperAtIntLimit", Target::ChangedColumn, true, kIntLimit,
                  kInf},
        BoundCase{"ChangedIntegerColumnUpperBelowIntLimit", Target::ChangedColumn, true,
                  kIntLimit - 1, kIntLimit - 1},
        BoundCase{"ChangedIntegerColumnUpperBetweenIntLimitAnd1e20", Target::ChangedColumn, true,
                  5e9, kInf},
        BoundCase{"ChangedIntegerColumnLowerAtMinusIntLimit", Target::ChangedColumn, false,
                  -kIntLimit, -kInf},
        BoundCase{"ChangedContinuousColumnUpperAt1e20", Target::ChangedContinuousColumn, true,
                  1e20, kInf},
        BoundCase{"ChangedContinuousColumnUpperBelow1e20", Target::ChangedContinuousColumn, true,
                  9.9e19, 9.9e19},
        BoundCase{"ChangedContinuousColumnUpperAtIntLimitStays", Target::ChangedContinuousColumn,
                  true, kIntLimit, kIntLimit},
        BoundCase{"ChangedContinuousColumnLowerAtMinusIntLimitStays",
                  Target::ChangedContinuousColumn, false, -kIntLimit, -kIntLimit},
        BoundCase{"AddedIntegerUpperAtIntLimit", Target::AddedIntegerColumn, true, kIntLimit,
                  kInf},
        BoundCase{"AddedIntegerUpperBelowIntLimit", Target::AddedIntegerColumn, true,
                  kIntLimit - 1, kIntLimit - 1},
        BoundCase{"AddedIntegerLowerAtMinusIntLimit", Target::AddedIntegerColumn, false,
                  -kIntLimit, -kInf},
        BoundCase{"AddedContinuousUpperAtIntLimitStays", Target::AddedColumn, true, kIntLimit,
                  kIntLimit},
        BoundCase{"AddedContinuousUpperAt1e20", Target::AddedColumn, true, 1e20, kInf},
        BoundCase{"AddedContinuousLowerAtMinus1e20", Target::AddedColumn, false, -1e20, -kInf},
        BoundCase{"ChangedRowUpperAt1e20", Target::ChangedRow, true, 1e20, kInf},
        BoundCase{"ChangedRowLowerAtMinus1e20", Target::ChangedRow, false, -1e20, -kInf},
        BoundCase{"ChangedRowLowerFinite", Target::ChangedRow, false, -7.5, -7.5},
        BoundCase{"AddedRowUpperAt1e20", Target::AddedRow, true, 1e20, kInf},
        BoundCase{"AddedRowLowerAtMinus1e20", Target::AddedRow, false, -1e20, -kInf},
        BoundCase{"AddedRowUpperFinite", Target::AddedRow, true, 3.25, 3.25}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// Each entry carries values for both sides but flags only some of them, and every unflagged value
// differs from the loaded one, so writing it by mistake would show. Row 1 is sent with lower 6 and
// must keep 5; column 0 is sent with upper 2 and must keep 3.
TEST(DeliveredBounds, OnlyTheFlaggedBoundsChange) {
    Rig rig(SmallLpMin());
    rig.Load();
    rig.program.changes.changedRows = {{0, 1.0, 2.0, kRowFree | kRowUpper | kRowLower},
                                       {1, 6.0, 8.0, kRowUpper}};
    rig.program.changes.changedColumns = {{0, -1.0, 2.0, kColLower}, {1, -2.0, 5.0, kColUpper}};
    ModelRecord record = rig.Record();
    record.changedRowCount = 1;
    record.changedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    const OsiClpSolverInterface& m = rig.Master();
    // The free row takes only the free bounds.
    ExpectSolverBound(m.getRowLower()[0], -kInf);
    ExpectSolverBound(m.getRowUpper()[0], kInf);
    EXPECT_EQ(m.getRowLower()[1], 5.0);
    EXPECT_EQ(m.getRowUpper()[1], 8.0);
    EXPECT_EQ(m.getColLower()[0], -1.0);
    EXPECT_EQ(m.getColUpper()[0], 3.0);
    EXPECT_EQ(m.getColLower()[1], 0.0);
    EXPECT_EQ(m.getColUpper()[1], 5.0);
}

// A type change without a bound change takes the column's bounds from the
// host by the thresholds of its new type, as a full load takes them: an
// integer column's 5e9 is infinite, a continuous column's finite.
struct TypedBoundCase {
    const char* name;
    // The type before the change; the update always switches to the other one.
    bool integerBefore;
    double lower, upper;                  // the host's bounds, kept through the change
    double expectedLower, expectedUpper;  // the solver's after it
};

class TypeChangeBounds : public ::testing::TestWithParam<TypedBoundCase> {};

// Loads column 0 with one type and sends an entry that only changes the type. The bounds the load
// stored were judged by the old type, so leaving them alone would give the wrong result: 5e9 is
// infinite for an integer column, since it exceeds 2147483647, but must become finite again when
// the column turns continuous.
TEST_P(TypeChangeBounds, FollowTheNewType) {
    const TypedBoundCase& c = GetParam();
    HostModel model = SmallMipMin();
    model.columnFlags[0] = c.integerBefore ? kelvo::kColumnInteger : 0;
    model.columnLower[0] = c.lower;
    model.columnUpper[0] = c.upper;
    Rig rig(model);
    rig.Load();
    const int32_t type = c.integerBefore ? kColContinuous : kColInteger;
    // The host's model is brought in line with the change, so the host gives the same type
    // wherever the instance asks.
    rig.program.model.columnFlags[0] = type;
    // Neither bound flag is set, so the expected bounds can come only from the handling of the
    // type change.
    rig.program.changes.changedColumns = {{0, c.lower, c.upper, kColType | type}};
    ModelRecord record = rig.Record();
    record.changedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    ExpectSolverBound(rig.Master().getColLower()[0], c.expectedLower);
    ExpectSolverBound(rig.Master().getColUpper()[0], c.expectedUpper);
    EXPECT_EQ(rig.Master().isInteger(0), !c.integerBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, TypeChangeBounds,
    ::testing::Values(
        TypedBoundCase{"IntegerMadeContinuous", true, -5e9, 5e9, -5e9, 5e9},
        TypedBoundCase{"ContinuousMadeInteger", false, -5e9, 5e9, -kInf, kInf},
        TypedBoundCase{"ContinuousMadeIntegerBelowTheLimit", false, -3.0, kIntLimit - 1, -3.0,
                       kIntLimit - 1}),
    [](const ::testing::TestParamInfo<TypedBoundCase>& info) { return info.param.name; });

// Added columns are empty, cost 0, and integer by their place in the batch,
// whatever the kind: a relaxed run drops the marks.
class AddedIntegerColumns : public ::testing::TestWithParam<int32_t> {};

// 150 columns arrive as batches of 100 and 50, so a mark is placed by the columns present before
// the batch plus the position in it. The column with k = 120 is position 20 of the second batch: 2
// + 100 + 20 = 122. A base not moved on after the first batch would mark 22 instead.
TEST_P(AddedIntegerColumns, AreMarkedAtBasePlusPosition) {
    const int32_t kind = GetParam();
    Rig rig(SmallMipMin());
    rig.Load();
    // Set by hand after the load, so the same integer model is tested under each kind; the marks
    // and thresholds are expected to be the same in all three.
    rig.instance->stats.modelKind = kind;
    std::vector<Changes::ColumnChange>& added = rig.program.changes.addedColumns;
    for (int32_t k = 0; k < 150; ++k)
        added.push_back({-1, 0.0, kIntLimit, (k == 1 || k == 120 || k == 149) ? kColInteger : 0});
    ModelRecord record = rig.Record();
    record.addedColumnCount = 150;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    const OsiClpSolverInterface& m = rig.Master();
    ASSERT_EQ(m.getNumCols(), 152);
    EXPECT_EQ(rig.instance->Stats().numColumns, 152);
    // Starts at 2 to pass over the two loaded columns. Every added column is checked, marked or
    // not, so a mark in the wrong place fails twice: where it is missing and where it landed.
    for (int32_t j = 2; j < 152; ++j) {
        const int32_t k = j - 2;
        const bool flagged = k == 1 || k == 120 || k == 149;
        EXPECT_EQ(m.isInteger(j), flagged) << j;
        // Integer thresholds follow the flag, whatever the model kind.
        if (flagged)
            EXPECT_GE(m.getColUpper()[j], kInf) << j;
        else
            EXPECT_EQ(m.getColUpper()[j], kIntLimit) << j;
        EXPECT_EQ(m.getObjCoefficients()[j], 0.0) << j;
        EXPECT_EQ(m.getMatrixByCol()->getVectorSize(j), 0) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AddedIntegerColumns,
                         ::testing::Values(kelvo::kModelContinuous, kelvo::kModelInteger,
                                           kelvo::kModelRelaxed),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Kind" + std::to_string(info.param);
                         });

TEST(ChangedElements, ZeroRemovesAnElementAndAValueInsertsOne) {
    Rig rig(SmallLpMin());
    rig.Load();
    rig.program.changes.changedElements = {{0, 0, 0.0}, {1, 1, -2.5}};
    rig.program.changes.addedRows = {{-1, 0.0, 1.0, 0}};
    // Row 2 is the one added by this update, so an element change may name it although the loaded
    // model ends at row 1.
    rig.program.changes.changedElements.push_back({2, 1, 4.0});
    ModelRecord record = rig.Record();
    record.addedRowCount = 1;
    record.changedElementCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    const CoinPackedMatrix* byColumn = rig.Master().getMatrixByCol();
    EXPECT_EQ(byColumn->getVectorSize(0), 1);  // no stored zero
    EXPECT_EQ(byColumn->getCoefficient(1, 0), 1.0);
    EXPECT_EQ(byColumn->getCoefficient(1, 1), -2.5);
    EXPECT_EQ(byColumn->getCoefficient(2, 1), 4.0);
    // The loaded matrix has 4 elements. One is removed at (0, 0), one is replaced at (1, 1) and
    // one is new at (2, 1), so the total is 4 again. The count matters because a stored zero reads
    // back as 0 just like a missing element.
    EXPECT_EQ(byColumn->getNumElements(), 4);
}

// The elements of one step as the host sends them: a new row and column and
// their crossing, the same element twice, an element removed and set again,
// one set and removed again. SmallLpMin gains row 2 and column 2.
TEST(ChangedElements, OfOneStepEndAsTheLastChangeOfEachSays) {
    Rig rig(SmallLpMin());
    rig.Load();
    Changes& q = rig.program.changes;
    q.addedRows = {{-1, 0.0, 1.0, 0}};
    q.addedColumns = {{-1, 0.0, 1.0, 0}};
    // Element (2, 0) is set to 1 and then -1, (0, 0) is removed and then set to 6, (1, 2) is set
    // and then removed, and (2, 1) is removed though it never existed. Collecting a step's changes
    // without keeping the last one for each position would add values up or store an element
    // twice.
    q.changedElements = {{2, 2, 5.0}, {2, 0, 1.0}, {0, 2, 2.0}, {2, 0, -1.0}, {0, 0, 0.0},
                         {0, 0, 6.0}, {1, 2, 4.0}, {1, 2, 0.0}, {2, 1, 0.0}};
    ModelRecord record = rig.Record();
    record.addedRowCount = 1;
    record.addedColumnCount = 1;
    record.changedElementCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    const CoinPackedMatrix& m = *rig.Master().getMatrixByCol();
    // Before: x + y in row 0, x + 3y in row 1.
    const std::vector<std::tuple<int, int, double>> held = {
        {0, 0, 6.0}, {1, 0, 1.0}, {2, 0, -1.0}, {0, 1, 1.0}, {1, 1, 3.0}, {0, 2, 2.0}, {2, 2, 5.0}};
    // Reading coefficients one by one would miss an extra or duplicate entry, so the total is
    // compared as well: 7 elements.
    EXPECT_EQ(m.getNumElements(), static_cast<CoinBigIndex>(held.size()));
    for (const auto& [row, column, value] : held)
        EXPECT_EQ(m.getCoefficient(row, column), value) << row << ", " << column;
    EXPECT_EQ(m.getVectorSize(1), 2);
    // Column 2 was empty when added and holds only (0, 2) and (2, 2); its third change, at (1, 2),
    // must have left nothing behind.
    EXPECT_EQ(m.getVectorSize(2), 2);
}

TEST(ObjectiveChanges, ToZeroSetsZero) {
    Rig rig(SmallLpMin());
    rig.Load();
    // An objective change is written as it comes, even 1e-200. The read of the whole objective row
    // behaves differently: there the tests expect a coefficient as small as 1e-151 to become 0.
    rig.program.changes.objectiveChanges = {{0, 0.0}, {1, 1e-200}};
    ModelRecord record = rig.Record();
    record.objectiveChangeCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Master().getObjCoefficients()[0], 0.0);
    EXPECT_EQ(rig.Master().getObjCoefficients()[1], 1e-200);
}

// ---------------------------------------------------------------------------
// The objective row at the end of every update.

struct ObjectiveRowCase {
    const char* name;
    // Written into the instance after the load. The cases take -1 as minimise and 1 as maximise;
    // other values mean that there is no objective.
    int32_t sense;
    bool reread;
    std::vector<double> expected;  // from solver {2, 3, 1e-200}, host {5, 1e-151, -4}
    bool readsHost;
};

class ObjectiveRow : public ::testing::TestWithParam<ObjectiveRowCase> {};

// Runs an update without any queued change, so whatever happens to the objective comes from the
// closing step alone. The solver and the host hold different costs in all three columns, which
// makes each outcome, read again, kept or cleared, visible.
TEST_P(ObjectiveRow, BySenseAndFlag) {
    const ObjectiveRowCase& c = GetParam();
    HostModel model = SmallLpMin();
    // A third column without elements, with a cost so small that the cases can see whether
    // clearing touches it.
    model.AddColumn(0, 1, 1e-200, {});
    Rig rig(model);
    rig.Load();
    // Changed after the load, so these values reach the solver only if the row is read again.
    rig.program.model.objective = {5.0, 1e-151, -4.0};
    rig.instance->stats.objectiveSense = c.sense;
    ModelRecord record = rig.Record();
    record.changeFlags = c.reread ? kObjectiveRow : 0;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    const double* objective = rig.Master().getObjCoefficients();
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(objective[j], c.expected[j]) << j;
    if (c.readsHost) {
        EXPECT_EQ(rig.program.prepareModes, std::vector<int32_t>{4});
        // 12 bytes for each of the three columns. The cases that keep or clear the row must reach
        // their result without a block and without a prepare call.
        EXPECT_EQ(rig.program.allocationSizes, std::vector<int32_t>{36});
    } else {
        EXPECT_TRUE(rig.program.prepareModes.empty());
        EXPECT_TRUE(rig.program.allocationSizes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Senses, ObjectiveRow,
    ::testing::Values(
        // Read again: tiny host coefficients count as 0.
        ObjectiveRowCase{"MinimiseReadAgain", -1, true, {5.0, 0.0, -4.0}, true},
        ObjectiveRowCase{"MaximiseReadAgain", 1, true, {5.0, 0.0, -4.0}, true},
        ObjectiveRowCase{"MinimiseKept", -1, false, {2.0, 3.0, 1e-200}, false},
        ObjectiveRowCase{"MaximiseKept", 1, false, {2.0, 3.0, 1e-200}, false},
        // No objective: cleared, but a tiny coefficient is left.
        ObjectiveRowCase{"NoSenseCleared", 0, false, {0.0, 0.0, 1e-200}, false},
        ObjectiveRowCase{"OtherSenseCleared", 7, false, {0.0, 0.0, 1e-200}, false},
        ObjectiveRowCase{"NoSenseWithFlagKept", 0, true, {2.0, 3.0, 1e-200}, false}),
    [](const ::testing::TestParamInfo<ObjectiveRowCase>& info) { return info.param.name; });

TEST(ObjectiveRow, ShortReadAgainFails) {
    Rig rig(SmallLpMin());
    rig.Load();
    // Set after the load, so only the second read of the columns meets it.
    rig.program.shortColumns = true;
    rig.program.model.objective = {7.0, 8.0};
    ModelRecord record = rig.Record();
    record.changeFlags = kObjectiveRow;
    const SolveOutcome out = rig.Solve(record);
    standin::ExpectFailedRequest(out);
    rig.ExpectFailure(1, "Retrieving columns failed");
    // The host offers 7, yet the solver still has 2: the failed read must not leave part of the
    // new costs in place.
    EXPECT_EQ(rig.Master().getObjCoefficients()[0], 2.0);
}

// The re-read counts the columns of this update, not of the load.
TEST(ObjectiveRow, ReadAgainCoversAddedColumns) {
    HostModel model = SmallLpMin();
    Rig rig(model);
    rig.Load();
    // The host's model gets the column too. The queue tells the instance to append it, but the
    // read of the objective goes to the model itself and needs the cost 6 there.
    rig.program.model.AddColumn(0, 1, 6.0, {});
    rig.program.changes.addedColumns = {{-1, 0.0, 1.0, 0}};
    ModelRecord record = rig.Record();
    record.addedColumnCount = 1;
    record.changeFlags = kObjectiveRow;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    // The last block in the list, as the block for adding columns came first. 36 bytes are 12 for
    // each of three columns; a count taken before the addition would give 24.
    EXPECT_EQ(rig.program.allocationSizes.back(), 36);
    EXPECT_EQ(rig.Master().getObjCoefficients()[2], 6.0);
}

// ---------------------------------------------------------------------------
// The model type switch.

TEST(ChangeModelType, ActsOnlyOnColumnsTheHostMarksInteger) {
    // The master's marks are put out of step with the host's on purpose, once in each direction,
    // so the test can tell columns the switch set from columns it left alone. ChangeModelType is
    // called directly, which keeps the other update steps out of it.
    HostModel model = SmallMipMin();
    model.AddColumn(0, 5, 1, {{0, 1.0}});
    model.columnFlags = {kelvo::kColumnInteger, 0, kelvo::kColumnInteger};
    Rig rig(model);
    rig.Load();
    OsiClpSolverInterface& m = rig.Master();
    m.setInteger(1);      // the host does not mark it: left integer
    m.setContinuous(2);   // marked: made integer
    ASSERT_EQ(rig.instance->ChangeModelType(3), 0);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelInteger);
    EXPECT_TRUE(m.isInteger(0));
    EXPECT_TRUE(m.isInteger(1));
    EXPECT_TRUE(m.isInteger(2));
    // Every column is asked about once, in order, the unmarked one included, since only the host's
    // answer says whether the column is to be set.
    EXPECT_EQ(rig.program.changes.columnInfoCalls, (std::vector<int32_t>{0, 1, 2}));

    // Relaxed, the master takes the host's marks all the same: the run drops them.
    m.setContinuous(1);
    m.setContinuous(2);
    ASSERT_EQ(rig.instance->ChangeModelType(4), 0);
    EXPECT_EQ(rig.instance->Stats().modelKind, kelvo::kModelRelaxed);
    EXPECT_TRUE(m.isInteger(0));
    EXPECT_FALSE(m.isInteger(1));
    EXPECT_TRUE(m.isInteger(2));
}

// Counts out of step with the solver never take the walk past its columns.
TEST(ChangeModelType, StopsAtTheSolversColumns) {
    Rig rig(SmallMipMin());
    rig.Load();
    // The instance now claims five columns while the solver has two. The lookups end at column 1;
    // going by the claimed count would set marks on columns 2 to 4, which do not exist.
    rig.instance->stats.numColumns = 5;
    ASSERT_EQ(rig.instance->ChangeModelType(3), 0);
    EXPECT_EQ(rig.program.changes.columnInfoCalls, (std::vector<int32_t>{0, 1}));
}

// ---------------------------------------------------------------------------
// Deletions.

TEST(Deletions, FewerIndicesThanCountedDeleteOnlyThose) {
    Rig rig(Wide(6));
    rig.Load();
    // Two indices, not sorted, for a count of three, and one row for a count of two, so in both
    // steps the answer is smaller than the number asked for.
    rig.program.changes.deletedColumns = {4, 1};
    rig.program.changes.deletedRows = {5};
    ModelRecord record = rig.Record();
    record.deletedColumnCount = 3;
    record.deletedRowCount = 2;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.tap.maxima["DeletedColumns"], std::vector<int32_t>{3});
    EXPECT_EQ(rig.tap.maxima["DeletedRows"], std::vector<int32_t>{2});
    // Sized by the counts at 4 bytes an index, 2 * 4 and 3 * 4, not by what was delivered. The row
    // deletion comes first.
    EXPECT_EQ(rig.program.allocationSizes, (std::vector<int32_t>{8, 12}));
    const OsiClpSolverInterface& m = rig.Master();
    EXPECT_EQ(m.getNumCols(), 4);
    EXPECT_EQ(m.getNumRows(), 5);
    // The instance's counts go down by the counts in the record, 6 - 3 = 3 and 6 - 2 = 4, while
    // the solver loses only what was delivered and keeps 4 columns and 5 rows.
    EXPECT_EQ(rig.instance->Stats().numColumns, 3);
    EXPECT_EQ(rig.instance->Stats().numRows, 4);
    // Columns 0, 2, 3, 5 remain, each with its own row.
    const CoinPackedMatrix* byColumn = m.getMatrixByCol();
    EXPECT_EQ(byColumn->getCoefficient(0, 0), 1.0);
    EXPECT_EQ(byColumn->getCoefficient(2, 1), 1.0);
    EXPECT_EQ(byColumn->getCoefficient(3, 2), 1.0);
    EXPECT_EQ(byColumn->getVectorSize(3), 0);  // column 5 lost row 5
}

// Deleting columns of an integer model leaves the solver no branching objects:
// those it makes for the integer columns are dropped unfreed by the next
// deletion once one of their columns has turned continuous (the sanitizer
// build reports the leak).
TEST(Deletions, ColumnsOfAnIntegerModelLeaveNoObjects) {
    // Takes three updates, since the objects are made in one deletion and would be dropped in a
    // later one, and the column that turns continuous has to come in between.
    HostModel model = Wide(4);
    for (int32_t& flags : model.columnFlags) flags = kelvo::kColumnInteger;
    Rig rig(model);
    rig.Load();
    ModelRecord record = rig.Record();
    rig.program.changes.deletedColumns = {0};
    record.deletedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Master().numberObjects(), 0);

    record = rig.Record();
    // Index 0 is the former column 1, as the first deletion moved the others down. It is the
    // column whose type no longer matches any object kept for it.
    rig.program.changes.changedColumns = {{0, 0.0, 10.0, kColType | kColContinuous}};
    record.changedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);

    record = rig.Record();
    // Removes the former column 3. What stays is the former column 1, now continuous, and the
    // former column 2, still integer, as the last two checks show.
    rig.program.changes.deletedColumns = {2};
    record.deletedColumnCount = 1;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Master().numberObjects(), 0);
    EXPECT_EQ(rig.Master().getNumCols(), 2);
    EXPECT_FALSE(rig.Master().isInteger(0));
    EXPECT_TRUE(rig.Master().isInteger(1));
}

TEST(Deletions, AnIndexTwiceDeletesOnce) {
    Rig rig(Wide(4));
    rig.Load();
    // Rows 1 and 3 remain as rows 0 and 1, and their ones in columns 1 and 3 prove that the right
    // rows went. Taking the repeated 2 as a third deletion would leave a single row or shift the
    // wrong one.
    rig.program.changes.deletedRows = {2, 0, 2};
    ModelRecord record = rig.Record();
    record.deletedRowCount = 3;
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_EQ(rig.Master().getNumRows(), 2);
    EXPECT_EQ(rig.Master().getMatrixByCol()->getCoefficient(0, 1), 1.0);
    EXPECT_EQ(rig.Master().getMatrixByCol()->getCoefficient(1, 3), 1.0);
}

// Deleting every column left Clp's matrix without rows, and the next column
// added stopped the process in Osi's check that the matrix has the model's
// rows. Without columns x >= 1 and y >= 1 read 0 >= 1 (infeasible); a column
// added later with elements in both rows and cost 1 solves to 1.
TEST(Deletions, EveryColumnThenAColumnAdded) {
    for (const int32_t addedRows : {0, 1}) {
        // Adds the round to every failure message inside this scope, since both rounds run the
        // same lines.
        SCOPED_TRACE("rows added with the deletion: " + std::to_string(addedRows));
        Rig rig(Wide(2));
        rig.Load();
        Changes& changes = rig.program.changes;
        changes.deletedColumns = {0, 1};
        // With no columns the added row reads -1 <= 0 <= 1 and holds, so the emptied model is
        // infeasible in both rounds for the same reason. The extra row checks that the solver's
        // row count stays right while the matrix has no columns.
        if (addedRows) changes.addedRows = {{-1, -1, 1, 0}};
        ModelRecord record = rig.Record();
        record.deletedColumnCount = 2;
        record.addedRowCount = addedRows;
        const SolveOutcome emptied = rig.Solve(record);
        EXPECT_EQ(emptied.statistics[0], 4);
        EXPECT_EQ(emptied.statistics[1], 1);
        ASSERT_EQ(rig.Master().getNumCols(), 0);

        // Assigns a fresh queue into the same object instead of replacing it, because the tap
        // holds a reference to it. The assignment also resets the model pointer, so the next line
        // has to set it again.
        changes = Changes{};
        changes.model = &rig.program.model;
        changes.addedColumns = {{-1, 0, 10, 0}};
        // The new column takes index 0 in the emptied model. One element in each of the two old
        // rows makes both of them x >= 1, which is where the objective 1 comes from.
        changes.changedElements = {{0, 0, 1.0}, {1, 0, 1.0}};
        changes.objectiveChanges = {{0, 1.0}};
        record = rig.Record();
        record.addedColumnCount = 1;
        record.changedElementCount = 2;
        record.objectiveChangeCount = 1;
        const SolveOutcome added = rig.Solve(record);
        EXPECT_EQ(added.statistics[0], 1);
        EXPECT_EQ(added.statistics[1], 1);
        EXPECT_NEAR(added.objective[0], 1.0, 1e-9);
        EXPECT_EQ(rig.Master().getNumRows(), 2 + addedRows);
    }
}

// ---------------------------------------------------------------------------
// Host answers that the solver must never see.

struct HostFaultCase {
    const char* name;
    // Gets the queue and the record, so a case sets the faulty entry and opens its step in one
    // place.
    std::function<void(Changes&, ModelRecord&)> change;
    std::string reason;  // empty: the update goes through
    std::function<void(const OsiClpSolverInterface&)> check;
    // The default fits Untouched, which checks for three rows and columns. The cases with several
    // batches give 150 and their own check.
    int32_t width = 3;                // of the model loaded, Wide(width)
    const char* batched = nullptr;    // a call asked for this many times
    int32_t calls = 0;
};

class HostFaults : public ::testing::TestWithParam<HostFaultCase> {};

// Looks at three things after a faulty answer: the result with its one message, how often the host
// was asked where the case says so, and the state of the solver, which is checked whether the
// update failed or went through.
TEST_P(HostFaults, StayOutsideTheSolver) {
    const HostFaultCase& c = GetParam();
    Rig rig(Wide(c.width));
    rig.Load();
    ModelRecord record = rig.Record();
    c.change(rig.program.changes, record);
    const int result = rig.instance->UpdateModel(record);
    if (c.reason.empty()) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(rig.host.messages.empty());
    } else {
        rig.ExpectFailure(result, c.reason);
    }
    if (c.batched != nullptr) {
        EXPECT_EQ(rig.Calls(c.batched), c.calls);
    }
    c.check(rig.Master());
}

// Wide(3) as loaded: three rows x_j >= 1, three columns 0 <= x_j <= 10.
void Untouched(const OsiClpSolverInterface& m) {
    // Checks the diagonal and then the number of elements, so an element written outside the
    // diagonal is found as well.
    EXPECT_EQ(m.getNumRows(), 3);
    EXPECT_EQ(m.getNumCols(), 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(m.getColUpper()[j], 10.0);
        EXPECT_EQ(m.getRowLower()[j], 1.0);
        EXPECT_EQ(m.getObjCoefficients()[j], 1.0);
        EXPECT_EQ(m.getMatrixByCol()->getCoefficient(j, j), 1.0);
    }
    EXPECT_EQ(m.getMatrixByCol()->getNumElements(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostFaults,
    ::testing::Values(
        HostFaultCase{"ChangedRowPastTheRows",
                      [](Changes& q, ModelRecord& r) {
                          // Rows run from 0 to 2, so 3 is the first index outside.
                          q.changedRows = {{3, 0.0, 5.0, kRowUpper}};
                          r.changedRowCount = 1;
                      },
                      "Retrieving changed rows failed", Untouched},
        HostFaultCase{"ChangedRowNegative",
                      [](Changes& q, ModelRecord& r) {
                          // Flagged free, so the range of the index has to be checked before the
                          // free case is handled too, not only where bounds are written.
                          q.changedRows = {{-1, 0.0, 5.0, kRowFree}};
                          r.changedRowCount = 1;
                      },
                      "Retrieving changed rows failed", Untouched},
        HostFaultCase{"ChangedColumnPastTheColumns",
                      [](Changes& q, ModelRecord& r) {
                          q.changedColumns = {{3, 0.0, 5.0, kColUpper}};
                          r.changedColumnCount = 1;
                      },
                      "Retrieving changed columns failed", Untouched},
        HostFaultCase{"ChangedColumnNegative",
                      [](Changes& q, ModelRecord& r) {
                          q.changedColumns = {{-1, 0.0, 5.0, kColType | kColInteger}};
                          r.changedColumnCount = 1;
                      },
                      "Retrieving changed columns failed", Untouched},
        HostFaultCase{"ObjectiveColumnPastTheColumns",
                      [](Changes& q, ModelRecord& r) {
                          q.objectiveChanges = {{3, 5.0}};
                          r.objectiveChangeCount = 1;
                      },
                      "Retrieving objective changes failed", Untouched},
        HostFaultCase{"ElementRowPastTheRows",
                      [](Changes& q, ModelRecord& r) {
                          q.changedElements = {{3, 0, 5.0}};
                          r.changedElementCount = 1;
                      },
                      "Retrieving changed matrix elements failed", Untouched},
        HostFaultCase{"ElementColumnNegative",
                      [](Changes& q, ModelRecord& r) {
                          q.changedElements = {{0, -1, 5.0}};
                          r.changedElementCount = 1;
                      },
                      "Retrieving changed matrix elements failed", Untouched},
        // A deleted index outside: nothing is deleted, not even the valid ones.
        HostFaultCase{"DeletedRowPastTheRows",
                      [](Changes& q, ModelRecord& r) {
                          // The valid index comes first. All indices have to be checked before the
                          // first deletion, or row 0 would be gone when the 3 is found.
                          q.deletedRows = {0, 3};
                          r.deletedRowCount = 2;
                      },
                      "Retrieving deleted rows failed", Untouched},
        HostFaultCase{"DeletedColumnNegative",
                      [](Changes& q, ModelRecord& r) {
                          q.deletedColumns = {-1};
                          r.deletedColumnCount = 1;
                      },
                      "Retrieving deleted columns failed", Untouched},
        // A column added in this update is inside when it is deleted.
        HostFaultCase{"DeletedColumnAddedBefore",
                      [](Changes& q, ModelRecord& r) {
                          q.addedColumns = {{-1, 0.0, 1.0, 0}};
                          // Index 3 is outside the loaded model but inside once the column of this
                          // update is appended. It is that same column which goes again, so the
                          // model ends as it was loaded.
                          q.deletedColumns = {3};
                          r.addedColumnCount = 1;
                          r.deletedColumnCount = 1;
                      },
                      "", Untouched},
        // A fault in the second of three batches: what came before it reaches
        // the solver, nothing after it, and the third batch is not asked for.
        // Wide(150) has 150 rows and columns with x_j in row j.
        HostFaultCase{"AddedRowRefusedInTheSecondBatch",
                      [](Changes& q, ModelRecord& r) {
                          // Entry 120 is position 20 of the second batch. The 100 rows of the
                          // first batch and the 20 before the bad one are kept, 150 + 120 = 270,
                          // and the message names the index the refused row would have had. The
                          // last row kept is entry 119, with its number as lower bound.
                          for (int32_t k = 0; k < 250; ++k)
                              q.addedRows.push_back({-1, k == 120 ? 1e308 : k, kInf, 0});
                          r.addedRowCount = 250;
                      },
                      "Lower bound of row 270 out of range (1e+308)",
                      [](const OsiClpSolverInterface& m) {
                          EXPECT_EQ(m.getNumRows(), 270);
                          EXPECT_EQ(m.getRowLower()[269], 119.0);
                          EXPECT_GE(m.getRowUpper()[269], kInf);
                      },
                      150, "AddedRows", 2},
        HostFaultCase{"AddedColumnRefusedInTheSecondBatch",
                      [](Changes& q, ModelRecord& r) {
                          // Entry 130 is refused, so 130 columns are kept: 150 + 130 = 280. The
                          // last of them is entry 129 with upper bound 1 + 129 = 130. Entry 110
                          // lies in the second batch before the fault and becomes column 260, so
                          // its integer mark must be set although the batch was cut short.
                          for (int32_t k = 0; k < 250; ++k) {
                              const double lower = k == 130 ? 1e308 : 0.0;
                              const int32_t flags = k == 110 ? kColInteger : 0;
                              q.addedColumns.push_back({-1, lower, 1.0 + k, flags});
                          }
                          r.addedColumnCount = 250;
                      },
                      "Lower bound of column 280 out of range (1e+308)",
                      [](const OsiClpSolverInterface& m) {
                          EXPECT_EQ(m.getNumCols(), 280);
                          EXPECT_EQ(m.getColUpper()[279], 130.0);
                          EXPECT_TRUE(m.isInteger(260));
                          EXPECT_FALSE(m.isInteger(259));
                          EXPECT_EQ(m.getObjCoefficients()[279], 0.0);
                      },
                      150, "AddedColumns", 2},
        HostFaultCase{"ElementOutsideInTheSecondBatch",
                      [](Changes& q, ModelRecord& r) {
                          // Each element lies one place right of the diagonal, so each accepted
                          // one is new and the total grows by exactly the number applied. Entry
                          // 130 names row 150, the first outside, so entries 0 to 129 are applied
                          // and 130 elements are gained; entry 131 at (131, 132) must be missing.
                          for (int32_t k = 0; k < 250; ++k)
                              q.changedElements.push_back(
                                  {k == 130 ? 150 : k % 150, (k + 1) % 150, 2.0});
                          r.changedElementCount = 250;
                      },
                      "Retrieving changed matrix elements failed",
                      [](const OsiClpSolverInterface& m) {
                          const CoinPackedMatrix& byColumn = *m.getMatrixByCol();
                          EXPECT_EQ(byColumn.getNumElements(), 150 + 130);
                          EXPECT_EQ(byColumn.getCoefficient(129, 130), 2.0);
                          EXPECT_EQ(byColumn.getCoefficient(131, 132), 0.0);
                      },
                      150, "ChangedElements", 2}),
    [](const ::testing::TestParamInfo<HostFaultCase>& info) { return info.param.name; });

// Answers beyond what was asked or below zero never make the link read
// past its block or apply what was not delivered.
struct AnswerCase {
    const char* name;
    const char* call;
    // Returned to the instance in place of the queue's count on every call of that name; the
    // entries themselves are still the queue's.
    int32_t answer;
    int32_t calls;
    std::function<void(Changes&, ModelRecord&)> change;
    std::function<void(const OsiClpSolverInterface&)> check;
};

class ScriptedAnswers : public ::testing::TestWithParam<AnswerCase> {};

// A wrong count is not treated as an error: the update goes through without a message. What is
// checked is how many entries were taken from the block and that the host was not asked again.
TEST_P(ScriptedAnswers, ReadOnlyWhatTheBlockHolds) {
    const AnswerCase& c = GetParam();
    Rig rig(Wide(150));
    rig.Load();
    // Set after the load. Clear does not remove scripts, but each case has a rig of its own, so
    // none carries over.
    rig.tap.scripted[c.call] = c.answer;
    ModelRecord record = rig.Record();
    c.change(rig.program.changes, record);
    ASSERT_EQ(rig.instance->UpdateModel(record), 0);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.Calls(c.call), c.calls);
    c.check(rig.Master());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptedAnswers,
    ::testing::Values(
        AnswerCase{"DeletedRowsAboveTheCount", "DeletedRows", 7, 1,
                   [](Changes& q, ModelRecord& r) {
                       // The block has room for the two indices counted, so 7 is cut to 2 and 150
                       // - 2 = 148 rows remain, even though the queue holds four.
                       q.deletedRows = {0, 1, 2, 3};
                       r.deletedRowCount = 2;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumRows(), 148); }},
        AnswerCase{"DeletedColumnsAboveTheCount", "DeletedColumns", 1000, 1,
                   [](Changes& q, ModelRecord& r) {
                       q.deletedColumns = {5, 6, 7};
                       r.deletedColumnCount = 3;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumCols(), 147); }},
        AnswerCase{"DeletedRowsNegative", "DeletedRows", -3, 1,
                   [](Changes& q, ModelRecord& r) {
                       // A negative answer counts as nothing delivered: the indices that did
                       // arrive in the block are not used.
                       q.deletedRows = {0, 1};
                       r.deletedRowCount = 2;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumRows(), 150); }},
        AnswerCase{"DeletedColumnsNegative", "DeletedColumns", -1, 1,
                   [](Changes& q, ModelRecord& r) {
                       q.deletedColumns = {0};
                       r.deletedColumnCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumCols(), 150); }},
        // Above 100: the block's 100 entries, and no further call.
        AnswerCase{"ChangedColumnsAboveTheBatch", "ChangedColumns", 150, 1,
                   [](Changes& q, ModelRecord& r) {
                       // 150 is cut to the 100 entries of the block: column 99 is changed and
                       // column 100 is not. As the answer is not exactly 100, the step does not
                       // ask for the other 50.
                       for (int32_t j = 0; j < 150; ++j)
                           q.changedColumns.push_back({j, 0.0, 4.0, kColUpper});
                       r.changedColumnCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) {
                       EXPECT_EQ(m.getColUpper()[99], 4.0);
                       EXPECT_EQ(m.getColUpper()[100], 10.0);
                   }},
        AnswerCase{"AddedRowsAboveTheBatch", "AddedRows", 101, 1,
                   [](Changes& q, ModelRecord& r) {
                       // 101 is just past the block, the smallest answer that would read beyond
                       // it. 100 rows are added to the 150, giving 250.
                       for (int32_t i = 0; i < 120; ++i) q.addedRows.push_back({-1, 0, 1, 0});
                       r.addedRowCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumRows(), 250); }},
        AnswerCase{"ChangedRowsNegative", "ChangedRows", -1, 1,
                   [](Changes& q, ModelRecord& r) {
                       q.changedRows = {{0, 7.0, 1e20, kRowLower}};
                       r.changedRowCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getRowLower()[0], 1.0); }},
        AnswerCase{"AddedColumnsNegative", "AddedColumns", -100, 1,
                   [](Changes& q, ModelRecord& r) {
                       // The answer -100 has the size of a full batch with the wrong sign; it must
                       // neither add a column nor bring on another call.
                       q.addedColumns = {{-1, 0, 1, 0}};
                       r.addedColumnCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) { EXPECT_EQ(m.getNumCols(), 150); }},
        AnswerCase{"ObjectiveChangesNegative", "ObjectiveChanges", -100, 1,
                   [](Changes& q, ModelRecord& r) {
                       q.objectiveChanges = {{0, 7.0}};
                       r.objectiveChangeCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) {
                       EXPECT_EQ(m.getObjCoefficients()[0], 1.0);
                   }},
        AnswerCase{"ChangedElementsAboveTheBatch", "ChangedElements", 200, 1,
                   [](Changes& q, ModelRecord& r) {
                       for (int32_t j = 0; j < 150; ++j) q.changedElements.push_back({j, j, 3.0});
                       r.changedElementCount = 1;
                   },
                   [](const OsiClpSolverInterface& m) {
                       EXPECT_EQ(m.getMatrixByCol()->getCoefficient(99, 99), 3.0);
                       EXPECT_EQ(m.getMatrixByCol()->getCoefficient(100, 100), 1.0);
                   }}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// An instance that holds no model takes no changes.
TEST(HostFaults, UpdateWithoutALoadedModel) {
    Rig rig(SmallLpMin());
    // The setting Load would have made. This test skips Load to keep the instance without a model,
    // yet it still expects an error message.
    rig.program.integerChanges = {{-5, 1}};
    rig.program.changes.objectiveChanges = {{0, 1.0}};
    ModelRecord record = rig.Record();
    record.objectiveChangeCount = 1;
    standin::ExpectFailedRequest(rig.Solve(record));
    rig.ExpectFailure(1, "No model loaded for update");
    EXPECT_TRUE(rig.tap.calls.empty());
    // ExpectFailure wants exactly one message, so the one from the request has to go before the
    // second failure is tested.
    rig.host.Clear();
    // Called on its own it refuses alike.
    rig.ExpectFailure(rig.instance->UpdateModel(record), "No model loaded for update");
    EXPECT_TRUE(rig.tap.calls.empty());
}

// ---------------------------------------------------------------------------
// A step without its block fails with its own text and size.

struct AllocationCase {
    const char* name;
    std::function<void(Changes&, ModelRecord&)> change;
    // The reason without the common prefix. The required size is part of the text, so a wrong
    // block size fails here too.
    std::string text;
    const char* call;  // not made
};

class AllocationFailures : public ::testing::TestWithParam<AllocationCase> {};

// Every step takes its block before it calls the host, so with the block refused the call must be
// missing from the log and nothing has been read from the queue.
TEST_P(AllocationFailures, ReportTheBlockSize) {
    const AllocationCase& c = GetParam();
    Rig rig(Wide(5));
    rig.Load();
    ModelRecord record = rig.Record();
    c.change(rig.program.changes, record);
    // The number of allocations made so far, used as the number of the next one to refuse. The
    // load has taken blocks already, so a fixed number would not do.
    rig.program.failAllocation = rig.program.allocations;  // the update's first block
    const SolveOutcome out = rig.Solve(record);
    standin::ExpectFailedRequest(out);
    rig.ExpectFailure(1, c.text);
    EXPECT_EQ(rig.Calls(c.call), 0);
    // The refused request is listed as well, and it is the only one: the update stops at it and
    // takes no other block.
    EXPECT_EQ(rig.program.allocationSizes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AllocationFailures,
    ::testing::Values(
        AllocationCase{"DeletingRows",
                       [](Changes& q, ModelRecord& r) {
                           // One index is queued but three are counted, and the size follows the
                           // count: 3 * 4 = 12 bytes.
                           q.deletedRows = {0};
                           r.deletedRowCount = 3;
                       },
                       "Not enough memory for deleting rows\nRequired amount of memory: 12 bytes",
                       "DeletedRows"},
        AllocationCase{"AddingRows",
                       [](Changes& q, ModelRecord& r) {
                           q.addedRows = {{-1, 0, 1, 0}};
                           r.addedRowCount = 1;
                       },
                       "Not enough memory for adding rows\nRequired amount of memory: 2400 bytes",
                       "AddedRows"},
        AllocationCase{"UpdatingRows",
                       [](Changes& q, ModelRecord& r) {
                           q.changedRows = {{0, 0, 1, kRowUpper}};
                           r.changedRowCount = 1;
                       },
                       "Not enough memory for updating rows\nRequired amount of memory: 2400 "
                       "bytes",
                       "ChangedRows"},
        AllocationCase{"AddingColumns",
                       [](Changes& q, ModelRecord& r) {
                           q.addedColumns = {{-1, 0, 1, 0}};
                           r.addedColumnCount = 1;
                       },
                       "Not enough memory for adding columns\nRequired amount of memory: 2400 "
                       "bytes",
                       "AddedColumns"},
        AllocationCase{"DeletingColumns",
                       [](Changes& q, ModelRecord& r) {
                           q.deletedColumns = {0};
                           r.deletedColumnCount = 2;
                       },
                       "Not enough memory for deleting columns\nRequired amount of memory: 8 "
                       "bytes",
                       "DeletedColumns"},
        AllocationCase{"UpdatingColumns",
                       [](Changes& q, ModelRecord& r) {
                           q.changedColumns = {{0, 0, 1, kColUpper}};
                           r.changedColumnCount = 1;
                       },
                       "Not enough memory for updating columns\nRequired amount of memory: 2400 "
                       "bytes",
                       "ChangedColumns"},
        AllocationCase{"UpdatingObjective",
                       [](Changes& q, ModelRecord& r) {
                           q.objectiveChanges = {{0, 1.0}};
                           r.objectiveChangeCount = 1;
                       },
                       "Not enough memory for updating columns\nRequired amount of memory: 1200 "
                       "bytes",
                       "ObjectiveChanges"},
        AllocationCase{"UpdatingMatrix",
                       [](Changes& q, ModelRecord& r) {
                           q.changedElements = {{0, 0, 1.0}};
                           r.changedElementCount = 1;
                       },
                       "Not enough memory for updating matrix elements\nRequired amount of "
                       "memory: 1600 bytes",
                       "ChangedElements"},
        AllocationCase{"ReadingTheObjectiveAgain",
                       [](Changes&, ModelRecord& r) { r.changeFlags = kObjectiveRow; },
                       "Not enough memory for updating columns\nRequired amount of memory: 60 "
                       "bytes",
                       "none"}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });

// A failure in a later step leaves the earlier steps applied and the counts
// moved; its block goes back to the host.
TEST(AllocationFailures, EarlierStepsStayApplied) {
    Rig rig(Wide(5));
    rig.Load();
    rig.program.changes.addedRows = {{-1, 0, 1, 0}};
    rig.program.changes.changedColumns = {{0, 0, 1, kColUpper}};
    ModelRecord record = rig.Record();
    record.addedRowCount = 1;
    record.deletedColumnCount = 2;
    record.changedColumnCount = 1;
    // The row addition takes the first block of the update and gets it; the column deletion comes
    // next and is refused.
    rig.program.failAllocation = rig.program.allocations + 1;  // the deletion's block
    rig.ExpectFailure(rig.instance->UpdateModel(record),
                      "Not enough memory for deleting columns\nRequired amount of memory: 8 bytes");
    EXPECT_EQ(rig.Master().getNumRows(), 6);
    EXPECT_EQ(rig.instance->Stats().numRows, 6);
    // The count has moved to 5 - 2 = 3 although the deletion found no block, so after a failed
    // update the instance's numbers cannot be taken as those of the solver.
    EXPECT_EQ(rig.instance->Stats().numColumns, 3);
    EXPECT_EQ(rig.Calls("ChangedColumns"), 0);
    // The refused allocation is counted as made but gave no block to free, so everything else was
    // freed when the two numbers differ by one.
    EXPECT_EQ(rig.program.frees, rig.program.allocations - 1);
}

// Without error reporting a failure is silent and still fails the request.
TEST(AllocationFailures, SilentWithoutErrorReporting) {
    Rig rig(Wide(5));
    rig.Load();
    // Turned off after the load, which had switched it on. The result and both statuses must be
    // those of a reported failure, as the caller has nothing else to go by.
    rig.instance->errorReporting = 0;
    rig.program.changes.changedRows = {{0, 0, 1, kRowUpper}};
    ModelRecord record = rig.Record();
    record.changedRowCount = 1;
    rig.program.failNextAllocation = true;
    EXPECT_EQ(rig.instance->UpdateModel(record), 1);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.instance->Stats().modelStatus, 13);
    EXPECT_EQ(rig.instance->Stats().solverStatus, 9);
}

}  // namespace
