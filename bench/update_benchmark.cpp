// The link's UpdateModel against a full reload of the changed model
// (CreateSolver and LoadModel), for change sets that a host sends between two
// solves of a large model; then the host's road: a request of kind 2 against
// one of kind 1 on the changed model, with the driver stubbed. After every
// update the solver must hold exactly what the full load of the changed model
// holds; the program fails at once when it does not.
//
//   bench_update [--columns N] [--rows M] [--per-column K] [--seed S]
//                [--runs R] [--slow-runs S] [--set NAME]...
#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "BenchSupport.h"
#include "Instance.h"
#include "StandInHost.h"

namespace {

using bench::kInfinite;
using bench::Timings;
using standin::Changes;
using standin::HostModel;

constexpr double kRatioGoal = 50.0;
constexpr double kSlowMs = 1000.0;    // a first update slower than this: --slow-runs in all
constexpr int32_t kSmallCount = 100;  // added or deleted rows or columns of a set
constexpr int32_t kLargeCount = 200;  // bounds, coefficients or elements of a set
constexpr int32_t kAddedLength = 10;  // elements of an added row or column

// Flags of the delivered entries.
constexpr int32_t kRowUpper = 0x1;
constexpr int32_t kRowLower = 0x2;
constexpr int32_t kRowFree = 0x10;
constexpr int32_t kColumnUpper = 0x8000;
constexpr int32_t kColumnLower = 0x10000;
constexpr int32_t kTypeRelaxed = 4;

struct Options {
    bench::ModelSize size;
    int runs = 5;
    int slowRuns = 1;
    std::vector<std::string> sets;  // names of the change sets to run; all when empty
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// The random choices of one change set.
class Random {
public:
    explicit Random(uint64_t seed) : engine(seed) {}

    int32_t Below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(engine); }
    double Between(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(engine);
    }
    // Whole numbers: a load's range (upper - lower) gives the lower bound back exactly.
    double Whole(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine);
    }
    // Like the generated coefficients: 0.1 to 5 in size, either sign.
    double Coefficient() { return Between(0.1, 5.0) * (Below(2) ? -1.0 : 1.0); }
    // count distinct indices below n, in random order.
    std::vector<int32_t> Distinct(int32_t count, int32_t n) {
        std::set<int32_t> seen;
        std::vector<int32_t> chosen;
        while (static_cast<int32_t>(chosen.size()) < count) {
            const int32_t k = Below(n);
            if (seen.insert(k).second) chosen.push_back(k);
        }
        return chosen;
    }

private:
    std::mt19937_64 engine;
};

// New bounds of a row, of any sense; both bounds marked changed, or the row freed.
Changes::RowChange RowBounds(int32_t row, Random& random) {
    const double low = random.Whole(-50, 50);
    const double high = low + random.Whole(1, 50);
    const int32_t both = kRowLower | kRowUpper;
    switch (random.Below(5)) {
    case 0: return {row, -kInfinite, high, both};
    case 1: return {row, low, kInfinite, both};
    case 2: return {row, low, low, both};
    case 3: return {row, low, high, both};
    default: return {row, -kInfinite, kInfinite, kRowFree};
    }
}

Changes::ColumnChange ColumnBounds(int32_t column, Random& random, int32_t flags) {
    const double low = random.Whole(-10, 0);
    const double high = random.Below(4) == 0 ? kInfinite : low + random.Whole(1, 20);
    return {column, low, high, flags};
}

using Column = std::vector<std::pair<int32_t, double>>;

// The entry at the row takes the value; an absent one is added.
void SetEntry(Column& column, int32_t row, double value) {
    for (auto& entry : column) {
        if (entry.first != row) continue;
        entry.second = value;
        return;
    }
    column.emplace_back(row, value);
}

// Sets elements of the matrix: an absent entry is inserted at its row, a
// value of 0 removes the entry. Each column stays in row order.
void SetElements(HostModel& model, std::vector<Changes::Element> elements) {
    std::stable_sort(elements.begin(), elements.end(),
                     [](const Changes::Element& a, const Changes::Element& b) {
                         return std::tie(a.column, a.row) < std::tie(b.column, b.row);
                     });
    std::vector<int32_t> starts{0}, rows;
    std::vector<double> values;
    rows.reserve(model.rowIndices.size() + elements.size());
    values.reserve(rows.capacity());
    Column column;
    auto next = elements.begin();
    for (int32_t j = 0; j < model.NumColumns(); ++j) {
        column.clear();
        for (int32_t k = model.columnStarts[j]; k < model.columnStarts[j + 1]; ++k)
            column.emplace_back(model.rowIndices[k], model.values[k]);
        for (; next != elements.end() && next->column == j; ++next)
            SetEntry(column, next->row, next->value);
        std::sort(column.begin(), column.end());
        for (const auto& entry : column) {
            if (entry.second == 0.0) continue;
            rows.push_back(entry.first);
            values.push_back(entry.second);
        }
        starts.push_back(static_cast<int32_t>(rows.size()));
    }
    model.columnStarts.swap(starts);
    model.rowIndices.swap(rows);
    model.values.swap(values);
}

template <class T>
void Keep(std::vector<T>& values, const std::vector<bool>& gone) {
    size_t kept = 0;
    for (size_t k = 0; k < values.size(); ++k)
        if (!gone[k]) values[kept++] = std::move(values[k]);
    values.resize(kept);
}

template <class... Arrays>
void KeepEach(const std::vector<bool>& gone, Arrays&... arrays) {
    (Keep(arrays, gone), ...);
}

std::vector<bool> Marked(int32_t count, const std::vector<int32_t>& indices) {
    std::vector<bool> marked(static_cast<size_t>(count), false);
    for (int32_t k : indices) marked[static_cast<size_t>(k)] = true;
    return marked;
}

// The model without the marked rows and columns; those after them move up.
HostModel Without(const HostModel& base, const std::vector<bool>& rowGone,
                  const std::vector<bool>& columnGone) {
    HostModel model = base;
    KeepEach(rowGone, model.rowNames, model.rowLower, model.rowLevel, model.rowUpper,
             model.rowFlags);
    KeepEach(columnGone, model.columnNames, model.columnLower, model.columnLevel,
             model.columnUpper, model.objective, model.priority, model.columnFlags);
    std::vector<int32_t> newRow(rowGone.size(), -1);
    int32_t next = 0;
    for (size_t i = 0; i < rowGone.size(); ++i)
        if (!rowGone[i]) newRow[i] = next++;
    model.columnStarts.assign(1, 0);
    model.rowIndices.clear();
    model.values.clear();
    for (int32_t j = 0; j < base.NumColumns(); ++j) {
        if (columnGone[static_cast<size_t>(j)]) continue;
        for (int32_t k = base.columnStarts[j]; k < base.columnStarts[j + 1]; ++k) {
            const int32_t row = newRow[static_cast<size_t>(base.rowIndices[k])];
            if (row < 0) continue;
            model.rowIndices.push_back(row);
            model.values.push_back(base.values[k]);
        }
        model.columnStarts.push_back(static_cast<int32_t>(model.values.size()));
    }
    return model;
}

bool Holds(const HostModel& model, int32_t row, int32_t column) {
    const auto first = model.rowIndices.begin() + model.columnStarts[column];
    const auto last = model.rowIndices.begin() + model.columnStarts[column + 1];
    return std::find(first, last, row) != last;
}

// The column of the k-th non-zero.
int32_t ColumnOf(const HostModel& model, int32_t k) {
    const auto after = std::upper_bound(model.columnStarts.begin(), model.columnStarts.end(), k);
    return static_cast<int32_t>(after - model.columnStarts.begin()) - 1;
}

// One change set: what the host's queues hold and the model once the
// changes are made, with the records of the two requests.
struct ChangeSet {
    Changes queue;
    int32_t changeFlags = 0;
    int32_t newModelType = 0;
    HostModel changed;
    kelvo::ModelRecord reloadRecord{};
    kelvo::ModelRecord updateRecord{};
};

void BoundChanges(const HostModel& base, Random& random, ChangeSet& set) {
    set.changed = base;
    HostModel& model = set.changed;
    for (int32_t j : random.Distinct(kLargeCount / 2, base.NumColumns())) {
        const Changes::ColumnChange change =
            ColumnBounds(j, random, kColumnLower | kColumnUpper);
        set.queue.changedColumns.push_back(change);
        model.columnLower[static_cast<size_t>(j)] = change.lower;
        model.columnUpper[static_cast<size_t>(j)] = change.upper;
    }
    for (int32_t i : random.Distinct(kLargeCount / 2, base.NumRows())) {
        const Changes::RowChange change = RowBounds(i, random);
        set.queue.changedRows.push_back(change);
        model.rowLower[static_cast<size_t>(i)] = change.lower;
        model.rowUpper[static_cast<size_t>(i)] = change.upper;
    }
}

void ObjectiveChanges(const HostModel& base, Random& random, ChangeSet& set) {
    set.changed = base;
    for (int32_t j : random.Distinct(kLargeCount, base.NumColumns())) {
        const double cost = random.Between(-10.0, 10.0);
        set.queue.objectiveChanges.emplace_back(j, cost);
        set.changed.objective[static_cast<size_t>(j)] = cost;
    }
}

void ChangedElements(const HostModel& base, Random& random, ChangeSet& set) {
    set.changed = base;
    for (int32_t k : random.Distinct(kLargeCount, base.NumNonzeros())) {
        const double value = random.Coefficient();
        set.queue.changedElements.push_back({base.rowIndices[k], ColumnOf(base, k), value});
        set.changed.values[static_cast<size_t>(k)] = value;
    }
}

void NewElements(const HostModel& base, Random& random, ChangeSet& set) {
    std::set<std::pair<int32_t, int32_t>> chosen;
    while (static_cast<int32_t>(set.queue.changedElements.size()) < kLargeCount) {
        const int32_t i = random.Below(base.NumRows());
        const int32_t j = random.Below(base.NumColumns());
        if (!Holds(base, i, j) && chosen.insert({i, j}).second)
            set.queue.changedElements.push_back({i, j, random.Coefficient()});
    }
    set.changed = base;
    SetElements(set.changed, set.queue.changedElements);
}

// Rows come empty; their elements follow as changed elements.
void AddedRows(const HostModel& base, Random& random, ChangeSet& set) {
    set.changed = base;
    for (int32_t k = 0; k < kSmallCount; ++k) {
        const int32_t i = base.NumRows() + k;
        Changes::RowChange row = RowBounds(i, random);
        row.flags = 0;
        set.queue.addedRows.push_back(row);
        set.changed.AddRow(row.lower, row.upper);
        for (int32_t j : random.Distinct(kAddedLength, base.NumColumns()))
            set.queue.changedElements.push_back({i, j, random.Coefficient()});
    }
    SetElements(set.changed, set.queue.changedElements);
}

// Columns come empty; their costs follow as objective changes and their
// elements as changed elements. A tenth of them are integer.
void AddedColumns(const HostModel& base, Random& random, ChangeSet& set) {
    set.changed = base;
    Column entries;
    for (int32_t k = 0; k < kSmallCount; ++k) {
        const int32_t j = base.NumColumns() + k;
        const bool integer = random.Below(10) == 0;
        const Changes::ColumnChange column =
            ColumnBounds(j, random, integer ? kelvo::kColumnInteger : 0);
        const double cost = random.Between(-10.0, 10.0);
        entries.clear();
        for (int32_t i : random.Distinct(kAddedLength, base.NumRows()))
            entries.emplace_back(i, random.Coefficient());
        std::sort(entries.begin(), entries.end());
        set.queue.addedColumns.push_back(column);
        set.queue.objectiveChanges.emplace_back(j, cost);
        for (const auto& entry : entries)
            set.queue.changedElements.push_back({entry.first, j, entry.second});
        set.changed.AddColumn(column.lower, column.upper, cost, entries, integer);
    }
}

void DeletedRows(const HostModel& base, Random& random, ChangeSet& set) {
    set.queue.deletedRows = random.Distinct(kSmallCount, base.NumRows());
    set.changed = Without(base, Marked(base.NumRows(), set.queue.deletedRows),
                          std::vector<bool>(static_cast<size_t>(base.NumColumns()), false));
}

void DeletedColumns(const HostModel& base, Random& random, ChangeSet& set) {
    set.queue.deletedColumns = random.Distinct(kSmallCount, base.NumColumns());
    set.changed = Without(base, std::vector<bool>(static_cast<size_t>(base.NumRows()), false),
                          Marked(base.NumColumns(), set.queue.deletedColumns));
}

void IntegerToRelaxed(const HostModel& base, Random&, ChangeSet& set) {
    set.changed = base;
    set.changed.relaxed = true;
    set.changeFlags = kelvo::kChangeModelType;
    set.newModelType = kTypeRelaxed;
}

struct Kind {
    const char* name;   // for --set
    const char* title;  // as the tables show it
    bool goal;          // the set only adds or changes: the ratio goal applies
    void (*make)(const HostModel& base, Random& random, ChangeSet& set);
};

const Kind kKinds[] = {
    {"bounds", "200 bound changes (100 columns, 100 rows)", true, BoundChanges},
    {"objective", "200 objective changes", true, ObjectiveChanges},
    {"elements", "200 changed existing elements", true, ChangedElements},
    {"new-elements", "200 new elements (entries that were 0)", true, NewElements},
    {"added-rows", "100 added rows, 10 elements each", true, AddedRows},
    {"added-columns", "100 added columns, 10 elements each", true, AddedColumns},
    {"deleted-rows", "100 deleted rows", false, DeletedRows},
    {"deleted-columns", "100 deleted columns", false, DeletedColumns},
    {"relax", "integer to relaxed", false, IntegerToRelaxed},
};

template <class T>
int32_t Count(const std::vector<T>& entries) {
    return static_cast<int32_t>(entries.size());
}

// The set of kKinds[number], with a seed of its own: the same set whatever
// else runs.
ChangeSet Make(size_t number, const HostModel& base, uint64_t seed) {
    ChangeSet set;
    Random random(seed + 1 + number);
    kKinds[number].make(base, random, set);
    const Changes& queue = set.queue;
    set.reloadRecord = set.changed.Record();
    kelvo::ModelRecord& record = set.updateRecord = set.reloadRecord;
    record.useModelChanges = 1;
    record.changedRowCount = Count(queue.changedRows);
    record.addedRowCount = Count(queue.addedRows);
    record.deletedRowCount = Count(queue.deletedRows);
    record.changedColumnCount = Count(queue.changedColumns);
    record.addedColumnCount = Count(queue.addedColumns);
    record.deletedColumnCount = Count(queue.deletedColumns);
    record.objectiveChangeCount = Count(queue.objectiveChanges);
    record.changedElementCount = Count(queue.changedElements);
    record.changeFlags = set.changeFlags;
    record.newModelType = set.newModelType;
    return set;
}

// The set's entries in the host's queues, as the host holds them before an update.
void Enqueue(const Changes& from, Changes& into) {
    into.changedRows = from.changedRows;
    into.addedRows = from.addedRows;
    into.deletedRows = from.deletedRows;
    into.changedColumns = from.changedColumns;
    into.addedColumns = from.addedColumns;
    into.deletedColumns = from.deletedColumns;
    into.changedElements = from.changedElements;
    into.objectiveChanges = from.objectiveChanges;
    into.columnInfoCalls.clear();
}

bool Drained(const Changes& queue) {
    return queue.changedRows.empty() && queue.addedRows.empty() && queue.deletedRows.empty() &&
           queue.changedColumns.empty() && queue.addedColumns.empty() &&
           queue.deletedColumns.empty() && queue.changedElements.empty() &&
           queue.objectiveChanges.empty();
}

// The host's model swapped with the changed one while the guard lives.
class ModelSwap {
public:
    ModelSwap(HostModel& held, HostModel& other) : held(held), other(other) {
        std::swap(held, other);
    }
    ~ModelSwap() { std::swap(held, other); }
    ModelSwap(const ModelSwap&) = delete;
    ModelSwap& operator=(const ModelSwap&) = delete;

private:
    HostModel& held;
    HostModel& other;
};

int SkipDriver(int, const char**, CbcModel&) { return 0; }

// An instance of the static library over the benchmark's host: defaults
// applied, errors reported to the host, the driver stubbed.
class Instance {
public:
    explicit Instance(standin::Program& program)
        : link(new kelvo::CbcMathProgramInstance(&program, &host)) {
        link->ApplyDefaults();
        link->defaultsApplied = true;
        link->errorReporting = 1;
        link->runDriver = &SkipDriver;
    }
    ~Instance() { link->Release(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    kelvo::CbcMathProgramInstance* operator->() const { return link; }
    const OsiClpSolverInterface& Solver() const { return *link->MasterSolver(); }
    // Fails with the host's messages.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string text = what;
        for (const standin::Message& message : host.messages) text += "; host got: " + message.text;
        throw std::runtime_error(text);
    }

    standin::Host host;
    kelvo::CbcMathProgramInstance* link;
};

const kelvo::SolveRecord kParameters{};

// CreateSolver (which drops a loaded model), CheckSos and LoadModel as a
// request of kind 1 runs them; the host block goes back untimed. Answers the
// milliseconds.
double LoadWhole(Instance& instance, const kelvo::ModelRecord& record) {
    instance->InitSolveStatistics(record, kParameters);
    void* block = nullptr;
    int failed = 0;
    const double ms = bench::TimeMs([&] {
        failed = instance->CreateSolver() || instance->CheckSos(record) ||
                 instance->LoadModel(record, &block);
    });
    if (block != nullptr) instance->mathProgram->Free(block);
    if (failed != 0) instance.Fail("the full load failed");
    return ms;
}

// UpdateModel with the set's changes in the host's queues, after the
// statistics and the model kind that a request of kind 2 sets first.
double Update(Instance& instance, standin::Program& program, const ChangeSet& set) {
    Enqueue(set.queue, program.changes);
    instance->InitSolveStatistics(set.updateRecord, kParameters);
    if (instance->CheckSos(set.updateRecord) != 0) instance.Fail("the update's model was refused");
    int failed = 0;
    const double ms = bench::TimeMs([&] { failed = instance->UpdateModel(set.updateRecord); });
    if (failed != 0) instance.Fail("the update failed");
    return ms;
}

// One Solve request with the driver stubbed; answers the milliseconds.
double Request(Instance& instance, int32_t kind, kelvo::ModelRecord record) {
    kelvo::SolveRecord parameters = kParameters;
    int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
    double objective[2] = {};
    const double ms = bench::TimeMs(
        [&] { instance->Solve(kind, 0, &record, &parameters, statistics, objective); });
    if (!instance->Stats().solved)
        instance.Fail("a request of kind " + std::to_string(kind) + " did not run to its end");
    return ms;
}

std::string Mismatch(const std::string& what, const std::string& updated,
                     const std::string& loaded) {
    return what + ": " + updated + " after the update, " + loaded + " after the full load";
}

std::string Exact(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string FirstMismatch(const char* what, const double* updated, const double* loaded,
                          int count) {
    for (int k = 0; k < count; ++k)
        if (updated[k] != loaded[k])
            return Mismatch(what + (" " + std::to_string(k)), Exact(updated[k]), Exact(loaded[k]));
    return "";
}

// Column j of the matrix in row order; empty past the matrix's columns.
void ColumnEntries(const CoinPackedMatrix& matrix, int j, Column& column) {
    column.clear();
    if (j >= matrix.getMajorDim()) return;
    const CoinBigIndex start = matrix.getVectorStarts()[j];
    const CoinBigIndex end = start + matrix.getVectorLengths()[j];
    for (CoinBigIndex k = start; k < end; ++k)
        column.emplace_back(matrix.getIndices()[k], matrix.getElements()[k]);
    std::sort(column.begin(), column.end());
}

std::string Entry(const Column& column, size_t k) {
    if (k >= column.size()) return "no entry";
    return "row " + std::to_string(column[k].first) + " value " + Exact(column[k].second);
}

std::string MatrixMismatch(const CoinPackedMatrix& updated, const CoinPackedMatrix& loaded,
                           int columns) {
    Column a, b;
    for (int j = 0; j < columns; ++j) {
        ColumnEntries(updated, j, a);
        ColumnEntries(loaded, j, b);
        if (a == b) continue;
        size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
        return Mismatch("column " + std::to_string(j) + ", entry " + std::to_string(k),
                        Entry(a, k), Entry(b, k));
    }
    return "";
}

// How the solver after the update differs from the one of the full load of
// the changed model; empty when they hold the same model.
std::string ModelMismatch(const OsiClpSolverInterface& updated,
                          const OsiClpSolverInterface& loaded) {
    const int n = loaded.getNumCols();
    const int m = loaded.getNumRows();
    if (updated.getNumCols() != n || updated.getNumRows() != m)
        return Mismatch("columns and rows",
                        std::to_string(updated.getNumCols()) + " and " +
                            std::to_string(updated.getNumRows()),
                        std::to_string(n) + " and " + std::to_string(m));
    const std::tuple<const char*, const double*, const double*, int> arrays[] = {
        {"column lower bound", updated.getColLower(), loaded.getColLower(), n},
        {"column upper bound", updated.getColUpper(), loaded.getColUpper(), n},
        {"objective coefficient", updated.getObjCoefficients(), loaded.getObjCoefficients(), n},
        {"row lower bound", updated.getRowLower(), loaded.getRowLower(), m},
        {"row upper bound", updated.getRowUpper(), loaded.getRowUpper(), m},
    };
    for (const auto& [what, a, b, count] : arrays) {
        const std::string found = FirstMismatch(what, a, b, count);
        if (!found.empty()) return found;
    }
    for (int j = 0; j < n; ++j)
        if (updated.isInteger(j) != loaded.isInteger(j))
            return Mismatch("column " + std::to_string(j),
                            updated.isInteger(j) ? "integer" : "continuous",
                            loaded.isInteger(j) ? "integer" : "continuous");
    return MatrixMismatch(*updated.getMatrixByCol(), *loaded.getMatrixByCol(), n);
}

// After an update: every change fetched, every block given back, and the
// model of the full load in the solver.
void CheckUpdate(const Instance& updated, const Instance& loaded, const standin::Program& program) {
    if (!Drained(program.changes)) Fail("the update left changes in the host's queues");
    if (!program.liveBlocks.empty()) Fail("host blocks were not given back");
    const std::string mismatch = ModelMismatch(updated.Solver(), loaded.Solver());
    if (!mismatch.empty())
        Fail("the solver after the update differs from the full load of the changed model: " +
             mismatch);
}

// The figures of one round, as a child process hands them back.
struct RoundResult {
    bool ok = false;
    double wholeMs = 0.0;
    double updateMs = 0.0;
    char failure[512] = "";
};

struct Bench {
    standin::Program& program;
    const kelvo::ModelRecord baseRecord;
};

// Two instances that have loaded the base model, untimed; then the changed
// model loaded whole into one and the other updated, in the order given; then
// the two compared.
void DirectRound(Bench& bench, ChangeSet& set, bool reloadFirst, RoundResult& result) {
    Instance updated(bench.program), reloaded(bench.program);
    LoadWhole(updated, bench.baseRecord);
    LoadWhole(reloaded, bench.baseRecord);
    const ModelSwap changed(bench.program.model, set.changed);
    if (reloadFirst) result.wholeMs = LoadWhole(reloaded, set.reloadRecord);
    result.updateMs = Update(updated, bench.program, set);
    if (!reloadFirst) result.wholeMs = LoadWhole(reloaded, set.reloadRecord);
    CheckUpdate(updated, reloaded, bench.program);
}

// Two instances that have solved the base model; then a request of kind 1
// on the changed model to one and of kind 2 with the changes to the other.
void HostRoadRound(Bench& bench, ChangeSet& set, bool reloadFirst, RoundResult& result) {
    Instance updated(bench.program), reloaded(bench.program);
    Request(updated, 1, bench.baseRecord);
    Request(reloaded, 1, bench.baseRecord);
    const ModelSwap changed(bench.program.model, set.changed);
    if (reloadFirst) result.wholeMs = Request(reloaded, 1, set.reloadRecord);
    Enqueue(set.queue, bench.program.changes);
    result.updateMs = Request(updated, 2, set.updateRecord);
    if (!reloadFirst) result.wholeMs = Request(reloaded, 1, set.reloadRecord);
    CheckUpdate(updated, reloaded, bench.program);
}

using Round = void (*)(Bench&, ChangeSet&, bool, RoundResult&);

// One round in a child process: every round starts from the same memory state.
RoundResult InChild(Round round, Bench& bench, ChangeSet& set, bool reloadFirst) {
    RoundResult result;
    const bool handed = bench::InChild(
        [&](RoundResult* child) {
            try {
                round(bench, set, reloadFirst, *child);
                child->ok = true;
            } catch (const std::exception& error) {
                std::snprintf(child->failure, sizeof child->failure, "%s", error.what());
            }
        },
        &result);
    if (!handed) Fail("the round's process broke down");
    if (!result.ok) Fail(result.failure);
    return result;
}

// The whole-model and the update figures of one change set.
struct Figures {
    Timings whole, update;
};

// The rounds of one change set, the order turning each round: --runs of
// them, or --slow-runs in all when the first update took over a second.
Figures RunRounds(const Options& options, Bench& bench, ChangeSet& set, Round round,
                  int* checked) {
    Figures figures;
    int rounds = options.runs;
    for (int r = 0; r < rounds; ++r) {
        const RoundResult result = InChild(round, bench, set, r % 2 == 0);
        figures.whole.Add(result.wholeMs);
        figures.update.Add(result.updateMs);
        ++*checked;
        if (r == 0 && result.updateMs > kSlowMs) rounds = std::min(options.runs, options.slowRuns);
    }
    return figures;
}

// Milliseconds with three significant digits or more.
std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10.0 ? "%.3f" : ms < 1000.0 ? "%.1f" : "%.0f", ms);
    return text;
}

std::string Ratio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 100.0 ? "%.3g" : "%.0f", ratio);
    return text;
}

// Median [min, max].
std::string Spread(const Timings& timings) {
    return Ms(timings.MedianMs()) + " [" + Ms(timings.MinMs()) + ", " + Ms(timings.MaxMs()) + "]";
}

void PrintHeader(const char* whole, const char* update, const char* ratio, const char* goal) {
    std::printf("%-42s %4s  %-26s %-26s %13s  %s\n", "change set", "runs", whole, update, ratio,
                goal);
}

void PrintRow(const Kind& kind, const Figures& figures, bool withGoal) {
    const double ratio = figures.whole.MedianMs() / figures.update.MedianMs();
    const char* verdict = !withGoal    ? ""
                          : !kind.goal ? "-"
                          : ratio >= kRatioGoal ? "met"
                                                : "NOT MET";
    std::printf("%-42s %4d  %-26s %-26s %13s  %s\n", kind.title, figures.update.Runs(),
                Spread(figures.whole).c_str(), Spread(figures.update).c_str(),
                Ratio(ratio).c_str(), verdict);
    std::fflush(stdout);
    if (withGoal)
        bench::Summarize("update against reload", kind.title, Ratio(ratio),
                         kind.goal ? bench::Figure(">= %.0f", kRatioGoal) : "-", verdict);
}

// Runs one table; false when an update did not hold the changed model.
bool RunTable(const Options& options, Bench& bench, const std::vector<size_t>& chosen,
              Round round, bool withGoal, int* checked) {
    for (size_t number : chosen) {
        try {
            ChangeSet set = Make(number, bench.program.model, options.size.seed);
            PrintRow(kKinds[number], RunRounds(options, bench, set, round, checked), withGoal);
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "bench_update: %s: %s\n", kKinds[number].title, error.what());
            return false;
        }
    }
    return true;
}

bool ParseArguments(int argc, char** argv, Options* options) {
    for (int k = 1; k < argc; ++k) {
        const std::string name = argv[k];
        if (k + 1 >= argc) return false;
        const char* value = argv[++k];
        if (name == "--set") {
            options->sets.push_back(value);
            continue;
        }
        const long long number = std::strtoll(value, nullptr, 10);
        if (number <= 0) return false;
        if (name == "--runs") options->runs = static_cast<int>(number);
        else if (name == "--slow-runs") options->slowRuns = static_cast<int>(number);
        else if (!bench::TakeSizeOption(name, number, &options->size)) return false;
    }
    // Room for the deletions, and an absent entry in every column.
    const bench::ModelSize& size = options->size;
    return size.rows >= 2 * kSmallCount && size.columns >= 2 * kSmallCount &&
           size.perColumn < size.rows;
}

// The numbers of the sets that --set names, in the table's order; all
// without --set. False for an unknown name.
bool Choose(const std::vector<std::string>& names, std::vector<size_t>* chosen) {
    for (const std::string& name : names)
        if (std::none_of(std::begin(kKinds), std::end(kKinds),
                         [&](const Kind& kind) { return name == kind.name; }))
            return false;
    for (size_t k = 0; k < std::size(kKinds); ++k)
        if (names.empty() || std::find(names.begin(), names.end(), kKinds[k].name) != names.end())
            chosen->push_back(k);
    return true;
}

void PrintUsage(const char* program) {
    std::fprintf(stderr, "usage: %s %s [--runs R] [--slow-runs S] [--set NAME]...\nsets:", program,
                 bench::kSizeUsage);
    for (const Kind& kind : kKinds) std::fprintf(stderr, " %s", kind.name);
    std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    // glibc's thresholds for large blocks, fixed where a long-running process
    // takes them by itself: no figure depends on what the program freed before.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    Options options;
    std::vector<size_t> chosen;
    if (!ParseArguments(argc, argv, &options) || !Choose(options.sets, &chosen)) {
        PrintUsage(argv[0]);
        return 2;
    }

    standin::Program program(bench::Generate(options.size));
    program.poisonBlocks = false;  // the fill pattern is a test aid, not a host's cost
    Bench bench{program, program.model.Record()};
    int checked = 0;  // updates found to hold the model of the full load
    std::printf("bench_update: %d columns, %d rows, %d non-zeros (seed %" PRIu64 "); %d runs, "
                "%d for a set whose first update takes over %.0f s\n\n",
                program.model.NumColumns(), program.model.NumRows(),
                program.model.NumNonzeros(), options.size.seed, options.runs,
                std::min(options.runs, options.slowRuns), kSlowMs / 1000.0);

    std::printf("reload (CreateSolver + LoadModel of the changed model) against UpdateModel, "
                "ms: median [min, max]\n");
    PrintHeader("reload", "update", "reload/update", "goal >= 50");
    if (!RunTable(options, bench, chosen, DirectRound, true, &checked)) return 1;

    std::printf("\nhost road, driver stubbed: Solve of kind 1 on the changed model against "
                "kind 2 with the changes, ms\n");
    PrintHeader("kind 1", "kind 2", "kind 1/kind 2", "");
    if (!RunTable(options, bench, chosen, HostRoadRound, false, &checked)) return 1;

    std::printf("\n%d updates checked: each held exactly the full load of the changed model\n",
                checked);
    return 0;
}
