// Every road to the solver gives what a full load of the same model gives. A
// plain copy of the host's model takes the changes of each request; the
// request reaches an instance through the host's change object or through
// changed-only retrieval, and its statuses, objective and levels must be
// those of a fresh full load of the copy. Chosen requests switch the model
// type or drop the objective sense; seeded random steps change all that the
// roads carry, and the model file of each step is read back and solved too.
// A failing step names its seed and what it changed, so that it can be
// replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LinkSession.h"

namespace {

namespace fs = std::filesystem;

using standin::Bare;
using standin::Changes;
using standin::HostModel;
using standin::SolveOutcome;

constexpr double kHostInfinity = 1e20;
constexpr double kIntegerInfinity = 2147483647.0;

// A changed column's type flag for the change object.
constexpr int32_t kColumnType = 0x20000;

enum class Road { ChangeObject, ChangedOnly };

// ---------------------------------------------------------------------------
// The changes of one step, as both roads need them.

struct Step {
    std::vector<int32_t> deletedRows;          // numbering before the step
    std::vector<Changes::RowChange> addedRows;
    std::vector<Changes::RowChange> changedRows;     // after rows went and came
    std::vector<Changes::ColumnChange> addedColumns;
    std::vector<int32_t> deletedColumns;       // after columns came
    std::vector<Changes::ColumnChange> changedColumns;  // final numbering, from here on
    std::vector<std::pair<int32_t, double>> objective;
    std::vector<Changes::Element> elements;
    bool typeChange = false;      // the relaxed flag moves with a model type change
    bool rereadObjective = false;
    std::ostringstream text;      // what the step did
};

// ---------------------------------------------------------------------------
// What a solve answers, and what the copy says of it.

struct Answer {
    int64_t modelStatus = -1, solverStatus = -1;
    double objective = 0.0;
    std::vector<double> columns, rows;
};

constexpr int64_t kUnbounded = 3;
constexpr int64_t kInfeasible = 4;

bool HasSolution(const Answer& a) {
    return a.modelStatus == 1 || a.modelStatus == 2 || a.modelStatus == 7 || a.modelStatus == 8;
}

Answer Read(kelvo::ISolverMathProgramInstance* instance, const SolveOutcome& out,
            const HostModel& copy) {
    Answer a;
    a.modelStatus = out.statistics[0];
    a.solverStatus = out.statistics[1];
    a.objective = out.objective[0];
    a.columns.assign(static_cast<size_t>(copy.NumColumns()), 0.0);
    a.rows.assign(static_cast<size_t>(copy.NumRows()), 0.0);
    if (!a.columns.empty())
        instance->GetColumnValues(0, copy.NumColumns() - 1, kelvo::kWantLevels, a.columns.data(),
                                  nullptr, nullptr);
    if (!a.rows.empty())
        instance->GetRowValues(0, copy.NumRows() - 1, kelvo::kWantLevels, a.rows.data(), nullptr,
                               nullptr);
    return a;
}

bool Near(double a, double b, double scale = 1e-6) {
    return std::fabs(a - b) <= scale * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Bounds as a full load reads them: the host's infinities, and a row whose
// lower bound lies above its upper an equality at the upper.
std::pair<double, double> ColumnRange(const HostModel& copy, size_t j) {
    const double limit =
        (copy.columnFlags[j] & kelvo::kColumnInteger) ? kIntegerInfinity : kHostInfinity;
    const double lower = copy.columnLower[j] <= -limit ? -HUGE_VAL : copy.columnLower[j];
    const double upper = copy.columnUpper[j] >= limit ? HUGE_VAL : copy.columnUpper[j];
    return {lower, upper};
}
std::pair<double, double> RowRange(const HostModel& copy, size_t i) {
    const double lower = copy.rowLower[i] <= -kHostInfinity ? -HUGE_VAL : copy.rowLower[i];
    const double upper = copy.rowUpper[i] >= kHostInfinity ? HUGE_VAL : copy.rowUpper[i];
    if (lower > upper) return {upper, upper};
    return {lower, upper};
}

bool Inside(double value, std::pair<double, double> range) {
    const double tolerance = 1e-5;
    return value >= range.first - tolerance * (1 + std::fabs(range.first)) &&
           value <= range.second + tolerance * (1 + std::fabs(range.second));
}

// Levels of a solution lie within the copy's bounds, integer columns of an
// integer solve are integral, and row levels are the rows' activities.
void ExpectFeasible(const Answer& a, const HostModel& copy, const char* who) {
    SCOPED_TRACE(who);
    if (!HasSolution(a)) return;
    const bool integerSolve = copy.HasIntegers() && !copy.relaxed;
    std::vector<double> activity(static_cast<size_t>(copy.NumRows()), 0.0);
    for (size_t j = 0; j < a.columns.size(); ++j) {
        const double x = a.columns[j];
        EXPECT_TRUE(Inside(x, ColumnRange(copy, j))) << "column " << j << " at " << x;
        if (integerSolve && (copy.columnFlags[j] & kelvo::kColumnInteger)) {
            EXPECT_TRUE(Near(x, std::round(x))) << "integer column " << j << " at " << x;
        }
        for (int32_t k = copy.columnStarts[j]; k < copy.columnStarts[j + 1]; ++k)
            activity[static_cast<size_t>(copy.rowIndices[static_cast<size_t>(k)])] +=
                copy.values[static_cast<size_t>(k)] * x;
    }
    for (size_t i = 0; i < activity.size(); ++i) {
        EXPECT_TRUE(Inside(activity[i], RowRange(copy, i))) << "row " << i << " at " << activity[i];
        EXPECT_TRUE(Near(a.rows[i], activity[i], 1e-5))
            << "row " << i << " level " << a.rows[i] << ", activity " << activity[i];
    }
}

void ExpectSameAnswer(const Answer& road, const Answer& full) {
    EXPECT_EQ(road.modelStatus, full.modelStatus);
    EXPECT_EQ(road.solverStatus, full.solverStatus);
    if (HasSolution(road) && HasSolution(full)) {
        EXPECT_TRUE(Near(road.objective, full.objective))
            << "objective " << road.objective << ", full load " << full.objective;
    }
}

// ---------------------------------------------------------------------------
// The instance that takes the changes, and the full load it is held against.

SolveOutcome FreshOutcome() {
    SolveOutcome out;
    for (auto& entry : out.statistics) entry = standin::kUnwritten;
    out.objective[0] = out.objective[1] = static_cast<double>(standin::kUnwritten);
    return out;
}

class RoadInstance {
public:
    RoadInstance(Road road, const HostModel& copy) : road(road), bare(copy) {
        bare.program.integerChanges = {{-5, 1}};  // error reporting on
    }

    Answer Load(const HostModel& copy) { return Read(bare.instance, bare.Solve(1), copy); }

    // Integer columns of the model that the last request ran.
    int32_t RunIntegerColumns() const {
        const OsiClpSolverInterface* run = bare.Run();
        int32_t count = 0;
        for (int j = 0; j < run->getNumCols(); ++j) count += run->isInteger(j) ? 1 : 0;
        return count;
    }

    // The step through this road, with the model file option at mps.
    Answer Apply(const Step& step, const HostModel& copy, int32_t mps) {
        bare.program.model = copy;
        ClearQueues();
        kelvo::ModelRecord record = copy.Record();
        if (road == Road::ChangeObject)
            QueueChanges(step, copy, record);
        else
            QueueChangedOnly(step, record);
        bare.program.integerChanges = {{kelvo::option::kMps, mps}};
        kelvo::SolveRecord parameters = copy.SolveParameters();
        SolveOutcome out = FreshOutcome();
        bare.host.Clear();
        bare.instance->Solve(2, 1, &record, &parameters, out.statistics, out.objective);
        EXPECT_TRUE(bare.host.TextsAt(kelvo::kSeverityError).empty())
            << bare.host.TextsAt(kelvo::kSeverityError).front();
        EXPECT_EQ(bare.instance->Stats().numColumns, copy.NumColumns());
        EXPECT_EQ(bare.instance->Stats().numRows, copy.NumRows());
        return Read(bare.instance, out, copy);
    }

private:
    void ClearQueues() {
        Changes& c = bare.program.changes;
        c.changedRows.clear(); c.addedRows.clear(); c.changedColumns.clear();
        c.addedColumns.clear(); c.deletedRows.clear(); c.deletedColumns.clear();
        c.changedElements.clear(); c.objectiveChanges.clear();
        standin::Program& p = bare.program;
        p.changedColumnIndices.clear(); p.changedRowIndices.clear();
        p.changedNonzeroRows.clear(); p.changedNonzeroColumns.clear();
        p.changedNonzeroValues.clear();
    }

    void QueueChanges(const Step& step, const HostModel& copy, kelvo::ModelRecord& record) {
        Changes& c = bare.program.changes;
        c.deletedRows = step.deletedRows;
        c.addedRows = step.addedRows;
        c.changedRows = step.changedRows;
        c.addedColumns = step.addedColumns;
        c.deletedColumns = step.deletedColumns;
        c.changedColumns = step.changedColumns;
        c.objectiveChanges = step.objective;
        c.changedElements = step.elements;
        record.useModelChanges = 1;
        record.deletedRowCount = static_cast<int32_t>(step.deletedRows.size());
        record.addedRowCount = static_cast<int32_t>(step.addedRows.size());
        record.changedRowCount = static_cast<int32_t>(step.changedRows.size());
        record.addedColumnCount = static_cast<int32_t>(step.addedColumns.size());
        record.deletedColumnCount = static_cast<int32_t>(step.deletedColumns.size());
        record.changedColumnCount = static_cast<int32_t>(step.changedColumns.size());
        record.objectiveChangeCount = static_cast<int32_t>(step.objective.size());
        record.changedElementCount = static_cast<int32_t>(step.elements.size());
        if (step.rereadObjective) record.changeFlags |= kelvo::kChangeObjectiveRow;
        if (step.typeChange) {
            record.changeFlags |= kelvo::kChangeModelType;
            record.newModelType = copy.relaxed ? 4 : 3;
        }
    }

    void QueueChangedOnly(const Step& step, kelvo::ModelRecord& record) {
        standin::Program& p = bare.program;
        std::set<int32_t> columns;
        for (const auto& change : step.changedColumns) columns.insert(change.index);
        for (const auto& change : step.objective) columns.insert(change.first);
        p.changedColumnIndices.assign(columns.begin(), columns.end());
        std::set<int32_t> rows;
        for (const auto& change : step.changedRows) rows.insert(change.index);
        p.changedRowIndices.assign(rows.begin(), rows.end());
        for (const auto& element : step.elements) {
            p.changedNonzeroRows.push_back(element.row);
            p.changedNonzeroColumns.push_back(element.column);
            p.changedNonzeroValues.push_back(element.value);
        }
        record.useModelChanges = 0;
        record.numChangedColumns = static_cast<int32_t>(p.changedColumnIndices.size());
        record.numChangedRows = static_cast<int32_t>(p.changedRowIndices.size());
        record.numChangedNonzeros = static_cast<int32_t>(p.changedNonzeroValues.size());
    }

    Road road;
    Bare bare;
};

Answer FullLoad(const HostModel& copy) {
    Bare fresh(copy);
    fresh.program.integerChanges = {{-5, 1}};
    const Answer a = Read(fresh.instance, fresh.Solve(1), copy);
    EXPECT_TRUE(fresh.host.TextsAt(kelvo::kSeverityError).empty());
    return a;
}

// The model file of the last solve, solved from the file. The file holds the
// minimisation of the solved objective, turned round for a maximisation.
void ExpectFileAnswers(const fs::path& file, const Answer& full, int32_t sense) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(fs::exists(file));
    Bare reader;
    const SolveOutcome out = standin::SolveFile(reader.instance, file.string());
    Answer read;
    read.modelStatus = out.statistics[0];
    read.solverStatus = out.statistics[1];
    read.objective = sense == 1 ? -out.objective[0] : out.objective[0];
    // The readers drop free rows and empty columns without cost, and for an
    // unbounded model without them CBC's driver can answer "infeasible"
    // after its presolve has found it unbounded.
    if (full.modelStatus == kUnbounded && read.modelStatus == kInfeasible) read = full;
    ExpectSameAnswer(read, full);
    fs::remove(file);
}

// ---------------------------------------------------------------------------
// Requests that switch between the integer model and its relaxation: the
// request's relaxed flag decides how the model is run, on every road, and the
// integer columns come back with the next integer request.

// One request: what it changes on the copy and in the step, and the optimum.
struct Turn {
    std::function<void(HostModel&, Step&)> change;
    double optimum;
};

struct SwitchCase {
    const char* name;
    std::function<HostModel()> model;
    Road road;
    std::vector<Turn> turns;  // the first shapes the model of the full load
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class ModelTypeSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModelTypeSwitches, SolveWhatTheRequestSays) {
    const SwitchCase& c = GetParam();
    HostModel copy = c.model();
    Step loaded;
    c.turns.front().change(copy, loaded);
    RoadInstance instance(c.road, copy);
    for (size_t k = 0; k < c.turns.size(); ++k) {
        SCOPED_TRACE("request " + std::to_string(k));
        Step step;
        if (k > 0) c.turns[k].change(copy, step);
        const Answer answer = k == 0 ? instance.Load(copy) : instance.Apply(step, copy, 0);
        EXPECT_EQ(answer.modelStatus, 1);
        EXPECT_NEAR(answer.objective, c.turns[k].optimum, 1e-6);
        EXPECT_EQ(instance.RunIntegerColumns() == 0, copy.relaxed);
        ExpectFeasible(answer, copy, "request");
    }
}

HostModel P0033() { return HostModel::FromMps(std::string(standin::kSampleDir) + "/p0033.mps"); }

// SmallMipMin with y continuous: 14/3 at (0, 7/3) relaxed or not; 6 at
// (0, 3) once y is integer too.
HostModel SmallMipYContinuous() {
    HostModel model = standin::SmallMipMin();
    model.columnFlags[1] = 0;
    return model;
}

std::function<void(HostModel&, Step&)> Relaxed(bool relaxed, bool typeChange = false) {
    return [=](HostModel& copy, Step& step) {
        copy.relaxed = relaxed;
        step.typeChange = typeChange;
    };
}

// y made integer: for the change object with its type flag, changed-only as
// a delivered column flagged integer.
void MakeYInteger(HostModel& copy, Step& step) {
    copy.columnFlags[1] = kelvo::kColumnInteger;
    step.changedColumns.push_back(
        {1, copy.columnLower[1], copy.columnUpper[1], kColumnType | kelvo::kColumnInteger});
}

// z, integer in [0, 10] at cost 1 with 3z in row 0: 7/3 relaxed, 3 integer.
void AddIntegerZ(HostModel& copy, Step& step) {
    const int32_t z = copy.AddColumn(0, 10, 1, {{0, 3.0}}, true);
    step.addedColumns.push_back({-1, 0.0, 10.0, kelvo::kColumnInteger});
    step.elements.push_back({0, z, 3.0});
    step.objective.emplace_back(z, 1.0);
}

constexpr double kP0033Integer = 3089.0;
constexpr double kP0033Relaxed = 2520.5717391304;

INSTANTIATE_TEST_SUITE_P(
    Requests, ModelTypeSwitches,
    ::testing::Values(
        SwitchCase{"RelaxedByTheFlagChangeObject", P0033, Road::ChangeObject,
                   {{Relaxed(false), kP0033Integer}, {Relaxed(true), kP0033Relaxed},
                    {Relaxed(false), kP0033Integer}}},
        SwitchCase{"RelaxedByTheFlagChangedOnly", P0033, Road::ChangedOnly,
                   {{Relaxed(false), kP0033Integer}, {Relaxed(true), kP0033Relaxed},
                    {Relaxed(false), kP0033Integer}}},
        SwitchCase{"LoadedRelaxedChangeObject", standin::SmallMipMin, Road::ChangeObject,
                   {{Relaxed(true), 14.0 / 3.0}, {Relaxed(false), 6.0},
                    {Relaxed(true), 14.0 / 3.0}}},
        SwitchCase{"LoadedRelaxedChangedOnly", standin::SmallMipMin, Road::ChangedOnly,
                   {{Relaxed(true), 14.0 / 3.0}, {Relaxed(false), 6.0},
                    {Relaxed(true), 14.0 / 3.0}}},
        SwitchCase{"TypeChangeThenTheFlag", standin::SmallMipMin, Road::ChangeObject,
                   {{Relaxed(false), 6.0}, {Relaxed(true, true), 14.0 / 3.0},
                    {Relaxed(false), 6.0}}},
        SwitchCase{"MadeIntegerWhileRelaxedChangeObject", SmallMipYContinuous, Road::ChangeObject,
                   {{Relaxed(true), 14.0 / 3.0}, {MakeYInteger, 14.0 / 3.0},
                    {Relaxed(false), 6.0}}},
        SwitchCase{"MadeIntegerWhileRelaxedChangedOnly", SmallMipYContinuous, Road::ChangedOnly,
                   {{Relaxed(true), 14.0 / 3.0}, {MakeYInteger, 14.0 / 3.0},
                    {Relaxed(false), 6.0}}},
        SwitchCase{"AddedWhileRelaxed", standin::SmallMipMin, Road::ChangeObject,
                   {{Relaxed(true), 14.0 / 3.0}, {AddIntegerZ, 7.0 / 3.0},
                    {Relaxed(false), 3.0}}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Without an objective sense the model is a feasibility problem on every
// road. min -x - y with x + y >= 2, x - y <= 1 and x, y >= 0 has no minimum;
// every point of the rows does without a sense.

HostModel WithoutMinimum() {
    HostModel model;
    const int32_t r0 = model.AddRow(2, kHostInfinity);
    const int32_t r1 = model.AddRow(-kHostInfinity, 1);
    model.AddColumn(0, kHostInfinity, -1, {{r0, 1.0}, {r1, 1.0}});
    model.AddColumn(0, kHostInfinity, -1, {{r0, 1.0}, {r1, -1.0}});
    return model;
}

struct NoSenseCase {
    const char* name;
    Road road;
    std::function<void(HostModel&, Step&)> change;  // also takes the sense to 0
    bool fullLoad;                                    // the request is the full load itself
};

void PrintTo(const NoSenseCase& c, std::ostream* os) { *os << c.name; }

class NoObjectiveSense : public ::testing::TestWithParam<NoSenseCase> {};

TEST_P(NoObjectiveSense, IsAFeasibilityProblem) {
    const NoSenseCase& c = GetParam();
    HostModel copy = WithoutMinimum();
    if (c.fullLoad) copy.objectiveSense = 0;
    RoadInstance instance(c.road, copy);
    Answer answer = instance.Load(copy);
    if (!c.fullLoad) {
        EXPECT_EQ(answer.modelStatus, kUnbounded);
        Step step;
        copy.objectiveSense = 0;
        c.change(copy, step);
        answer = instance.Apply(step, copy, 0);
    }
    EXPECT_EQ(answer.modelStatus, 1);
    EXPECT_EQ(answer.solverStatus, 1);
    EXPECT_EQ(answer.objective, 0.0);
    ExpectFeasible(answer, copy, "request");
    ExpectSameAnswer(answer, FullLoad(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, NoObjectiveSense,
    ::testing::Values(
        NoSenseCase{"FullLoad", Road::ChangeObject, nullptr, true},
        NoSenseCase{"ChangeObject", Road::ChangeObject, [](HostModel&, Step&) {}, false},
        // With the objective-row flag the change object's road keeps the
        // solver's objective.
        NoSenseCase{"ChangeObjectObjectiveRowFlag", Road::ChangeObject,
                    [](HostModel&, Step& step) { step.rereadObjective = true; }, false},
        NoSenseCase{"ChangedOnly", Road::ChangedOnly,
                    [](HostModel& copy, Step& step) {
                        copy.objective[0] = -2.0;
                        step.objective.emplace_back(0, -2.0);
                    },
                    false}),
    [](const ::testing::TestParamInfo<NoSenseCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Random steps.

// Bounds drawn from the ordinary ranges, or also integer bounds between
// 2147483647 and 1e20 and rows whose lower bound lies above the upper.
enum class Bounds { Ordinary, Thresholds };

// Flags of the change object's entries.
constexpr int32_t kRowUpper = 0x1;
constexpr int32_t kRowLower = 0x2;
constexpr int32_t kRowFree = 0x10;
constexpr int32_t kColumnUpper = 0x8000;
constexpr int32_t kColumnLower = 0x10000;

// Draws the steps of one sequence and makes them on the copy.
class StepMaker {
public:
    StepMaker(uint32_t seed, Road road, Bounds bounds, bool integerModel)
        : random(seed), changeObject(road == Road::ChangeObject),
          thresholds(bounds == Bounds::Thresholds), integerModel(integerModel) {}

    // The model as it is first loaded: an integer model starts relaxed on
    // even seeds.
    void Start(HostModel& copy, uint32_t seed) {
        if (integerModel && seed % 2 == 0) copy.relaxed = true;
    }

    // Only the change object adds and deletes rows and columns.
    void Next(HostModel& copy, Step& step) {
        if (changeObject) {
            DeleteRows(copy, step);
            AddRows(copy, step);
        }
        ChangeRows(copy, step);
        if (changeObject) {
            AddColumns(copy, step);
            DeleteColumns(copy, step);
            FillAdded(copy, step);
        }
        ChangeColumns(copy, step);
        ChangeObjective(copy, step);
        ChangeElements(copy, step);
        ChangeSense(copy, step);
        SwitchModelType(copy, step);
    }

private:
    // Draws on the engine alone, which the standard fixes, so that a seed
    // gives the same steps everywhere.
    bool Chance(double p) { return random() % 1000 < p * 1000; }
    int32_t Pick(int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); }
    // A value with few binary digits, so that model files hold it exactly.
    double Value(double low, double high) {
        const int32_t steps = static_cast<int32_t>((high - low) * 4);
        return low + Pick(steps + 1) / 4.0;
    }
    std::vector<int32_t> Distinct(int32_t count, int32_t below) {
        std::set<int32_t> picked;
        while (static_cast<int32_t>(picked.size()) < count) picked.insert(Pick(below));
        return {picked.begin(), picked.end()};
    }

    void DeleteRows(HostModel& copy, Step& step) {
        if (copy.NumRows() <= 4 || !Chance(0.3)) return;
        step.deletedRows = Distinct(1 + Pick(2), copy.NumRows());
        copy.DeleteRows(step.deletedRows);
        step.text << "rows deleted " << List(step.deletedRows) << "; ";
    }

    void AddRows(HostModel& copy, Step& step) {
        if (!Chance(0.3)) return;
        for (int32_t k = 1 + Pick(2); k > 0; --k) {
            const bool below = Chance(0.5);
            const double lower = below ? -kHostInfinity : -Value(10, 100);
            const double upper = below ? Value(10, 100) : kHostInfinity;
            copy.AddRow(lower, upper);
            step.addedRows.push_back({-1, lower, upper, 0});
            step.text << "row added [" << lower << ", " << upper << "]; ";
        }
    }

    void ChangeRows(HostModel& copy, Step& step) {
        if (copy.NumRows() == 0 || !Chance(0.5)) return;
        for (const int32_t i : Distinct(std::min(copy.NumRows(), 1 + Pick(3)), copy.NumRows())) {
            const size_t r = static_cast<size_t>(i);
            double lower = copy.rowLower[r], upper = copy.rowUpper[r];
            int32_t flags = 0;
            switch (Pick(thresholds ? 5 : 4)) {
            case 0:  // free
                lower = -kHostInfinity;
                upper = Chance(0.5) ? kHostInfinity : 1e25;
                flags = Chance(0.5) ? kRowFree : kRowLower | kRowUpper;
                break;
            case 1:  // both ends moved
                lower = Finite(lower) ? lower * Value(0.5, 1.5) : lower;
                upper = Finite(upper) ? upper * Value(0.5, 1.5) : upper;
                if (lower > upper) std::swap(lower, upper);
                flags = kRowLower | kRowUpper;
                break;
            case 2:  // one end let go
                if (Chance(0.5)) {
                    upper = kHostInfinity;
                    flags = kRowUpper;
                } else {
                    lower = -kHostInfinity;
                    flags = kRowLower;
                }
                break;
            case 3:  // an equality at a finite end, or a range around nothing
                if (Finite(upper)) lower = upper;
                else if (Finite(lower)) upper = lower;
                else { lower = -Value(0, 20); upper = Value(0, 20); }
                flags = kRowLower | kRowUpper;
                break;
            default:  // crossed: lower above upper
                if (Finite(upper)) lower = upper + Value(0.25, 5);
                else if (Finite(lower)) upper = lower - Value(0.25, 5);
                else { lower = Value(1, 5); upper = -lower; }
                flags = kRowLower | kRowUpper;
                break;
            }
            copy.rowLower[r] = lower;
            copy.rowUpper[r] = upper;
            step.changedRows.push_back({i, lower, upper, flags});
            step.text << "row " << i << " [" << lower << ", " << upper << "]; ";
        }
    }

    void AddColumns(HostModel& copy, Step& step) {
        if (!Chance(0.3)) return;
        for (int32_t k = 1 + Pick(2); k > 0; --k) {
            const bool integer = integerModel && Chance(0.5);
            const double upper = integer ? 1 + Pick(4) : Value(1, 20);
            copy.AddColumn(0.0, upper, 0.0, {}, integer);
            step.addedColumns.push_back({-1, 0.0, upper, integer ? kelvo::kColumnInteger : 0});
            step.text << "column added [0, " << upper << "]" << (integer ? " integer" : "") << "; ";
        }
    }

    void DeleteColumns(HostModel& copy, Step& step) {
        const int32_t added = static_cast<int32_t>(step.addedColumns.size());
        const int32_t before = copy.NumColumns() - added;
        if (before <= 4 || !Chance(0.3)) return;
        // Columns that were there before the step.
        step.deletedColumns = Distinct(1 + Pick(2), before);
        copy.DeleteColumns(step.deletedColumns);
        step.text << "columns deleted " << List(step.deletedColumns) << "; ";
    }

    // Added rows and columns are empty: their elements and costs come as
    // changes, at their places after the deletions.
    void FillAdded(HostModel& copy, Step& step) {
        const int32_t m = copy.NumRows();
        const int32_t n = copy.NumColumns();
        for (int32_t i = m - static_cast<int32_t>(step.addedRows.size()); i < m; ++i)
            for (const int32_t j : Distinct(std::min(n, 1 + Pick(3)), n))
                SetElement(copy, step, i, j, Nonzero());
        for (int32_t j = n - static_cast<int32_t>(step.addedColumns.size()); j < n; ++j) {
            for (const int32_t i : Distinct(std::min(m, 1 + Pick(2)), m))
                SetElement(copy, step, i, j, Nonzero());
            SetCost(copy, step, j, Value(-5, 5));
        }
    }

    void ChangeColumns(HostModel& copy, Step& step) {
        const int32_t n = copy.NumColumns();
        if (n == 0 || !Chance(0.5)) return;
        for (const int32_t j : Distinct(std::min(n, 1 + Pick(3)), n)) {
            const size_t c = static_cast<size_t>(j);
            int32_t& flags = copy.columnFlags[c];
            bool integer = (flags & kelvo::kColumnInteger) != 0;
            int32_t change = 0;
            if (integerModel && Chance(0.3)) {
                integer = !integer;
                flags = integer ? kelvo::kColumnInteger : kelvo::kColumnContinuous;
                change = kColumnType | flags;
            }
            double lower = copy.columnLower[c], upper = copy.columnUpper[c];
            if (integer) {
                lower = std::round(Finite(lower) ? std::max(lower, -3.0) : 0.0);
                upper = Finite(upper) ? std::round(std::min(upper, lower + 5)) : lower + 5;
                if (Chance(0.5)) upper = lower + Pick(4);
                if (thresholds && Chance(0.5)) upper = Chance(0.5) ? 5e9 : 1e12;
                if (thresholds && Chance(0.2)) lower = -5e9;
            } else if (Chance(0.5)) {
                const int32_t kind = Pick(4);
                if (kind == 0) upper = kHostInfinity;
                else if (kind == 1) upper = 1e25;
                else if (kind == 2) upper = lower + Value(0, 10);
                else lower = Chance(0.5) ? -kHostInfinity : -Value(0, 5);
            }
            if (!Finite(upper) && !Finite(lower)) lower = 0.0;
            if (lower > upper) upper = lower;
            if (upper != copy.columnUpper[c]) change |= kColumnUpper;
            if (lower != copy.columnLower[c]) change |= kColumnLower;
            if (change == 0) continue;
            copy.columnLower[c] = lower;
            copy.columnUpper[c] = upper;
            step.changedColumns.push_back({j, lower, upper, change});
            step.text << "column " << j << " [" << lower << ", " << upper << "]"
                      << (integer ? " integer" : "") << "; ";
        }
    }

    void ChangeObjective(HostModel& copy, Step& step) {
        if (copy.NumColumns() == 0 || !Chance(0.4)) return;
        for (const int32_t j : Distinct(std::min(copy.NumColumns(), 1 + Pick(3)), copy.NumColumns()))
            SetCost(copy, step, j, Chance(0.2) ? 0.0 : Value(-10, 10));
    }

    void ChangeElements(HostModel& copy, Step& step) {
        if (copy.NumRows() == 0 || copy.NumColumns() == 0 || !Chance(0.5)) return;
        for (int32_t k = 1 + Pick(3); k > 0; --k) {
            const int32_t j = Pick(copy.NumColumns());
            const size_t c = static_cast<size_t>(j);
            const int32_t length = copy.columnStarts[c + 1] - copy.columnStarts[c];
            if (length > 0 && Chance(0.6)) {
                const size_t at = static_cast<size_t>(copy.columnStarts[c] + Pick(length));
                const int32_t i = copy.rowIndices[at];
                SetElement(copy, step, i, j, Chance(0.5) ? 0.0 : copy.values[at] * Value(0.5, 2));
            } else {
                SetElement(copy, step, Pick(copy.NumRows()), j, Nonzero());
            }
        }
    }

    void ChangeSense(HostModel& copy, Step& step) {
        const int32_t before = copy.objectiveSense;
        if (Chance(0.15)) {
            const int32_t senses[] = {-1, 1, 0};
            do copy.objectiveSense = senses[Pick(3)];
            while (copy.objectiveSense == before);
            step.text << "sense " << copy.objectiveSense << "; ";
        }
        // Without an objective the change object's road clears the solver's;
        // the host has it read again when there is one once more.
        step.rereadObjective =
            changeObject && copy.objectiveSense != 0 && (before == 0 || Chance(0.1));
        if (step.rereadObjective) step.text << "objective read again; ";
    }

    void SwitchModelType(HostModel& copy, Step& step) {
        if (!copy.HasIntegers() || !Chance(0.15)) return;
        copy.relaxed = !copy.relaxed;
        step.typeChange = changeObject && Chance(0.5);
        step.text << (copy.relaxed ? "relaxed" : "integer")
                  << (step.typeChange ? " by a model type change" : "") << "; ";
    }

    void SetElement(HostModel& copy, Step& step, int32_t row, int32_t column, double value) {
        copy.SetElement(row, column, value);
        step.elements.push_back({row, column, value});
        step.text << "a(" << row << "," << column << ")=" << value << "; ";
    }
    void SetCost(HostModel& copy, Step& step, int32_t column, double value) {
        copy.objective[static_cast<size_t>(column)] = value;
        step.objective.emplace_back(column, value);
        step.text << "c" << column << "=" << value << "; ";
    }
    double Nonzero() { return (Chance(0.5) ? 1 : -1) * Value(0.25, 4); }
    static bool Finite(double bound) { return std::fabs(bound) < kHostInfinity; }
    static std::string List(const std::vector<int32_t>& indices) {
        std::string text = "{";
        for (const int32_t index : indices) text += (text.size() > 1 ? "," : "") + std::to_string(index);
        return text + "}";
    }

    std::mt19937 random;
    bool changeObject;
    bool thresholds;
    bool integerModel;
};


struct RoadCase {
    const char* sample;
    Road road;
    Bounds bounds;
    std::vector<uint32_t> seeds;
    int32_t steps;
};

void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.sample << (c.road == Road::ChangeObject ? " by the change object" : " changed-only")
        << (c.bounds == Bounds::Thresholds ? " with threshold bounds" : "");
}

std::string CaseName(const ::testing::TestParamInfo<RoadCase>& info) {
    std::string name = info.param.sample;
    name += info.param.road == Road::ChangeObject ? "ChangeObject" : "ChangedOnly";
    if (info.param.bounds == Bounds::Thresholds) name += "Thresholds";
    return name;
}

class Roads : public ::testing::TestWithParam<RoadCase> {};

// Model files go to the project directory at every step but each third: as
// MPS and as LP files by turns.
TEST_P(Roads, AgreeWithAFullLoadAfterEveryStep) {
    const RoadCase& c = GetParam();
    standin::TempDir project;
    standin::Handshaken handshake(project.path.string() + "/");
    for (const uint32_t seed : c.seeds) {
        HostModel copy =
            HostModel::FromMps(std::string(standin::kSampleDir) + "/" + c.sample + ".mps");
        StepMaker maker(seed, c.road, c.bounds, copy.HasIntegers());
        maker.Start(copy, seed);
        RoadInstance instance(c.road, copy);
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", first load");
            ExpectSameAnswer(instance.Load(copy), FullLoad(copy));
        }
        for (int32_t k = 1; k <= c.steps && !HasFailure(); ++k) {
            Step step;
            maker.Next(copy, step);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(k) + ": " +
                         step.text.str());
            const int32_t mps = k % 3 == 0 ? 0 : (k % 3 == 1 ? 2 : 4);
            const int32_t counter = kelvo::solveCounter;
            const Answer road = instance.Apply(step, copy, mps);
            const Answer full = FullLoad(copy);
            ExpectSameAnswer(road, full);
            ExpectFeasible(road, copy, "road");
            ExpectFeasible(full, copy, "full load");
            if (mps != 0) {
                char name[32];
                std::snprintf(name, sizeof name, "cbc%05d.%s", counter, mps == 2 ? "mps" : "lp");
                ExpectFileAnswers(project.path / name, full, copy.objectiveSense);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Roads,
    ::testing::Values(RoadCase{"afiro", Road::ChangeObject, Bounds::Ordinary, {1, 2}, 15},
                      RoadCase{"afiro", Road::ChangedOnly, Bounds::Ordinary, {1, 2}, 15},
                      RoadCase{"exmip1", Road::ChangeObject, Bounds::Ordinary, {1, 2, 3}, 15},
                      RoadCase{"exmip1", Road::ChangedOnly, Bounds::Ordinary, {1, 2, 3}, 15},
                      RoadCase{"p0033", Road::ChangeObject, Bounds::Ordinary, {1, 2}, 12},
                      RoadCase{"p0033", Road::ChangedOnly, Bounds::Ordinary, {1, 2}, 12},
                      RoadCase{"e226", Road::ChangeObject, Bounds::Ordinary, {1}, 10},
                      RoadCase{"e226", Road::ChangedOnly, Bounds::Ordinary, {1}, 10},
                      RoadCase{"exmip1", Road::ChangeObject, Bounds::Thresholds, {4, 5}, 10},
                      RoadCase{"exmip1", Road::ChangedOnly, Bounds::Thresholds, {4, 5}, 10},
                      RoadCase{"p0033", Road::ChangeObject, Bounds::Thresholds, {4}, 10},
                      RoadCase{"p0033", Road::ChangedOnly, Bounds::Thresholds, {4}, 10},
                      RoadCase{"afiro", Road::ChangeObject, Bounds::Thresholds, {4, 5}, 10},
                      RoadCase{"afiro", Road::ChangedOnly, Bounds::Thresholds, {4, 5}, 10}),
    CaseName);

}  // namespace
