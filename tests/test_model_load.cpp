// Full load of a host model: the host block, bounds, row senses, matrix,
// integer marks, starting basis and starting solution, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinPackedVector.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"
#include "StandInHost.h"

namespace {

using kelvo::CbcMathProgramInstance;
using kelvo::ModelRecord;
using standin::HostModel;

// The link writes this value into the host block for a bound it treats as infinite, so block
// entries are compared with it exactly. The solver may keep a larger number for the same bound,
// which is why checks on the solver go through ExpectSolverBound instead.
constexpr double kInf = 1e30;
// The largest 32-bit signed integer, which a double holds exactly, so the tests can place a bound
// right on the threshold and one unit below it. It matters for integer columns only; a continuous
// column keeps 2147483647 as a finite bound.
constexpr double kIntLimit = 2147483647.0;

// A master solver that records the basis it is given and can refuse it.
class RecordingSolver : public OsiClpSolverInterface {
public:
    // Counts and copies the arrays before deciding, so a refused basis is recorded as well. The
    // copy lengths come from the solver's own dimensions, so the model must already be loaded when
    // the basis arrives; otherwise the recorded vectors would be empty or short.
    int setBasisStatus(const int* cstat, const int* rstat) override {
        ++calls;
        columnStatus.assign(cstat, cstat + getNumCols());
        rowStatus.assign(rstat, rstat + getNumRows());
        // A non-zero result tells the caller that the basis was not taken. The base class is not
        // called on this path, so the solver never sees the refused statuses.
        if (refuse) return 1;
        return OsiClpSolverInterface::setBasisStatus(cstat, rstat);
    }
    bool refuse = false;
    int calls = 0;
    std::vector<int> columnStatus, rowStatus;
};

// The host block of a loaded model, read at the byte offsets of its arrays.
struct BlockView {
    // Points into the host's block without owning it, so a view must not be used once the block
    // has gone back to the host, as happens in Rig::Prepare.
    const char* base;
    // Kept in 64 bits so that products such as 44 * n are formed without 32-bit overflow.
    int64_t n, m, z;

    const double* Doubles(int64_t offset) const {
        return reinterpret_cast<const double*>(base + offset);
    }
    const int32_t* Ints(int64_t offset) const {
        return reinterpret_cast<const int32_t*>(base + offset);
    }
    // The layout puts the doubles first, then the 32-bit integers, then the one-byte senses. For n
    // = 3, m = 2, z = 4 the column arrays start at 0, 24, 48 and 72, the row arrays at 96, 112 and
    // 128, and the values at 144. A change to one array's size moves every offset after it.
    const double* ColumnLower() const { return Doubles(0); }
    const double* ColumnUpper() const { return Doubles(8 * n); }
    const double* ColumnLevel() const { return Doubles(16 * n); }
    const double* Objective() const { return Doubles(24 * n); }
    const double* RowRange() const { return Doubles(32 * n); }
    const double* RowRhs() const { return Doubles(32 * n + 8 * m); }
    const double* RowLevel() const { return Doubles(32 * n + 16 * m); }
    const double* Values() const { return Doubles(32 * n + 24 * m); }
    // The integer part starts here, after 4n + 3m + z doubles. With n = 3, m = 2, z = 4 the row
    // indices start at 176, the column indices at 192, the lengths at 208, the column flags at 220
    // and the starts at 232.
    const int32_t* RowIndices() const { return Ints(32 * n + 24 * m + 8 * z); }
    const int32_t* ColumnIndices() const { return Ints(32 * n + 24 * m + 12 * z); }
    const int32_t* Lengths() const { return Ints(32 * n + 24 * m + 16 * z); }
    const int32_t* ColumnFlags() const { return Ints(36 * n + 24 * m + 16 * z); }
    // This array has n + 1 entries, the last being the end of the last column. That extra entry is
    // the lone 4 in the offsets of the row flags and senses: for n = 3 the starts take 16 bytes,
    // from 232 to 248.
    const int32_t* Starts() const { return Ints(40 * n + 24 * m + 16 * z); }
    const int32_t* RowFlags() const { return Ints(44 * n + 24 * m + 16 * z + 4); }
    // The senses are last and have no terminator: for n = 3, m = 2, z = 4 they are bytes 256 and
    // 257 of a 258-byte block. Readers have to pass the length themselves.
    const char* Senses() const { return base + 44 * n + 28 * m + 16 * z + 4; }
};

// One host with its model and one instance of the link over it.
struct Rig {
    // Members are initialised in declaration order, and the instance is built from the program
    // pointer and the host's address, so both have to be declared before it.
    standin::Host host;
    std::unique_ptr<standin::Program> program;
    CbcMathProgramInstance* instance;
    void* block = nullptr;
    RecordingSolver* recorder = nullptr;  // the master solver, when a test installs one

    explicit Rig(HostModel model)
        : program(std::make_unique<standin::Program>(std::move(model))),
          instance(new CbcMathProgramInstance(program.get(), &host)) {
        // Done in the constructor so that a test can set single options afterwards without the
        // defaults overwriting them.
        instance->ApplyDefaults();
    }
    // A test may stop after the load without calling Prepare; the model block is then still here
    // and is freed first. The checks come after Release, so blocks handed back during the release
    // are not counted as left over. Every test that builds a Rig gets this leak check.
    ~Rig() {
        if (block != nullptr) program->Free(block);
        instance->Release();
        EXPECT_TRUE(program->liveBlocks.empty()) << "blocks left with the host";
        EXPECT_EQ(program->badFrees, 0);
    }

    ModelRecord Record() const { return program->model.Record(); }

    // The load steps of a full load: new master solver, SOS check and kind, load.
    int Load(const ModelRecord& record, bool recording = false) {
        // The load steps expect the non-zero count in the statistics beforehand; a test that runs
        // the steps by hand has to set it too.
        instance->stats.numNonzeros = record.numNonzeros;
        if (instance->CreateSolver() != 0) return 1;
        if (recording) {
            // The instance holds the master solver by plain pointer, so the one just created is
            // deleted before it is replaced. The rig keeps recorder only for looking at it and
            // never deletes it. The swap has to come before LoadModel, which is what passes the
            // basis on.
            delete instance->solver;
            recorder = new RecordingSolver;
            instance->solver = recorder;
        }
        // CheckSos also sets stats.modelKind, so it has to run before the load even for a model
        // without sets. A refusal here ends the sequence before the host is asked for anything.
        if (instance->CheckSos(record) != 0) return 1;
        return instance->LoadModel(record, &block);
    }
    // Takes a fresh record from the program's current model at each call, so a test that replaces
    // program->model gets the new counts without further work.
    int Load(bool recording = false) { return Load(Record(), recording); }

    // Builds the CBC model of the run on the loaded solver and prepares it.
    void Prepare() {
        // CbcModel clones the solver it is given, so the CBC model has to be built after the load;
        // later changes to the master would not reach it.
        instance->cbcModel = new CbcModel(*instance->solver);
        instance->PrepareCbcModel(block);
        // PrepareCbcModel has handed the block back to the host by now. If the pointer stayed, the
        // destructor would free the block a second time and badFrees would no longer be 0.
        block = nullptr;
    }

    BlockView View(const ModelRecord& record) const {
        // The counts come from the record and not from the host model, because the record is what
        // the load lays the block out by; a test may have changed the record.
        return {static_cast<const char*>(block), record.numColumns, record.numRows,
                record.numNonzeros};
    }
    OsiClpSolverInterface& Solver() const { return *instance->solver; }
};

// The solver keeps an infinite bound as its own infinity.
void ExpectSolverBound(double actual, double expected) {
    // Anything at or beyond 1e30 in the right direction passes as infinite, so a solver that
    // answers the largest double for an expected 1e30 is accepted. Finite bounds have to match
    // exactly, without tolerance.
    if (expected >= kInf)
        EXPECT_GE(actual, kInf);
    else if (expected <= -kInf)
        EXPECT_LE(actual, -kInf);
    else
        EXPECT_EQ(actual, expected);
}

// Per column four doubles and three integers (44 bytes), per row three doubles, one integer and
// one character (29), per non-zero one double and two integers (16), and 4 bytes for the extra
// start. The 64-bit parameters keep the result right even when all three counts are 2147483647.
int64_t BlockSize(int64_t n, int64_t m, int64_t z) { return 44 * n + 29 * m + 16 * z + 4; }

// ---------------------------------------------------------------- block

TEST(ModelLoad, HostBlockHoldsEveryArrayAtItsOffset) {
    HostModel model;
    // Two finite, different bounds make a range row: the right-hand side is the upper bound 3 and
    // the range is 3 - 1 = 2.
    model.AddRow(1, 3);
    model.AddRow(-1e20, 7);
    model.AddColumn(0, 4, 1.5, {{0, 2.0}, {1, -1.0}}, true);
    // An empty column in the middle, so that two neighbouring starts are equal and the column
    // numbers of the non-zeros skip from 0 to 2.
    model.AddColumn(-2, 2, -0.5, {});
    // The rows are given out of order on purpose: the block must keep the host's order of entries,
    // even if the solver later stores them differently.
    model.AddColumn(1, 9, 3.0, {{1, 4.0}, {0, 5.0}});
    model.columnLevel = {1.0, -0.5, 2.0};
    model.rowLevel = {2.5, 6.0};
    model.columnFlags[1] |= kelvo::kColumnBasic;
    model.rowFlags[1] = kelvo::kRowBasic;

    Rig rig(model);
    const ModelRecord record = rig.Record();
    ASSERT_EQ(rig.Load(record), 0);
    ASSERT_NE(rig.block, nullptr);
    ASSERT_EQ(rig.program->allocationSizes.size(), 1u);
    EXPECT_EQ(rig.program->allocationSizes[0], 44 * 3 + 29 * 2 + 16 * 4 + 4);
    EXPECT_EQ(rig.program->prepareModes, std::vector<int32_t>{2});
    EXPECT_EQ(rig.instance->stats.numColumns, 3);
    EXPECT_EQ(rig.instance->stats.numRows, 2);

    const BlockView b = rig.View(record);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(b.ColumnLower()[j], model.columnLower[j]) << j;
        EXPECT_EQ(b.ColumnUpper()[j], model.columnUpper[j]) << j;
        EXPECT_EQ(b.ColumnLevel()[j], model.columnLevel[j]) << j;
        EXPECT_EQ(b.Objective()[j], model.objective[j]) << j;
        EXPECT_EQ(b.Lengths()[j], model.columnStarts[j + 1] - model.columnStarts[j]) << j;
        EXPECT_EQ(b.ColumnFlags()[j], model.columnFlags[j]) << j;
    }
    // The starts are running sums of the lengths 2, 0 and 2, with the total as the closing entry.
    EXPECT_EQ(std::vector<int32_t>(b.Starts(), b.Starts() + 4), (std::vector<int32_t>{0, 2, 2, 4}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b.Values()[k], model.values[k]) << k;
        EXPECT_EQ(b.RowIndices()[k], model.rowIndices[k]) << k;
    }
    EXPECT_EQ(std::vector<int32_t>(b.ColumnIndices(), b.ColumnIndices() + 4),
              (std::vector<int32_t>{0, 0, 2, 2}));
    EXPECT_EQ(b.RowLevel()[0], 2.5);
    EXPECT_EQ(b.RowLevel()[1], 6.0);
    EXPECT_EQ(b.RowFlags()[0], 0);
    EXPECT_EQ(b.RowFlags()[1], kelvo::kRowBasic);
    // Built with an explicit length because the block ends right after the second sense.
    EXPECT_EQ(std::string(b.Senses(), 2), "RL");
    EXPECT_EQ(b.RowRhs()[0], 3.0);
    EXPECT_EQ(b.RowRange()[0], 2.0);
    EXPECT_EQ(b.RowRhs()[1], 7.0);
    EXPECT_EQ(b.RowRange()[1], 0.0);
}

// ---------------------------------------------------------------- bounds

struct BoundCase {
    const char* what;
    // Selects the threshold: an integer column's bound becomes infinite from 2147483647 in
    // magnitude, a continuous column's from 1e20.
    bool integer;
    double lower, upper;
    double expectLower, expectUpper;
};

// Each threshold is tried on the value itself and just inside it, for lower and upper bounds. The
// index of a case is also the index of its column in the test's model. The value 2147483647
// appears for both column types: it becomes 1e30 for the integer column and stays as it is for the
// continuous one.
const BoundCase kBoundCases[] = {
    {"integer upper at the integer limit", true, 0, kIntLimit, 0, kInf},
    {"integer upper just below the limit", true, 0, 2147483646.0, 0, 2147483646.0},
    {"integer upper far beyond the limit", true, 0, 1e20, 0, kInf},
    {"integer lower at minus the limit", true, -kIntLimit, 5, -kInf, 5},
    {"integer lower just above minus the limit", true, -2147483646.0, 5, -2147483646.0, 5},
    {"integer lower at -1e20", true, -1e20, 1, -kInf, 1},
    {"continuous upper at 1e20", false, 0, 1e20, 0, kInf},
    {"continuous upper just below 1e20", false, 0, 9.9e19, 0, 9.9e19},
    {"continuous upper at the integer limit", false, 0, kIntLimit, 0, kIntLimit},
    {"continuous lower at -1e20", false, -1e20, 0, -kInf, 0},
    {"continuous lower just above -1e20", false, -9.9e19, 0, -9.9e19, 0},
    {"continuous lower at minus the integer limit", false, -kIntLimit, 0, -kIntLimit, 0},
    {"continuous, both far beyond", false, -1e25, 1e25, -kInf, kInf},
    {"finite bounds stay", false, -3.25, 8.5, -3.25, 8.5},
};

TEST(ModelLoad, ColumnBoundsBecomeInfiniteAtTheirThresholds) {
    // Both kinds use the same expectations: relaxing the run does not move integer columns to the
    // threshold of continuous ones.
    for (const bool relaxed : {false, true}) {
        SCOPED_TRACE(relaxed ? "model kind 2" : "model kind 1");
        HostModel model;
        // One row without effective bounds, so that each column can have an entry without the row
        // adding a restriction.
        model.AddRow(-1e20, 1e20);
        for (const BoundCase& c : kBoundCases)
            model.AddColumn(c.lower, c.upper, 1.0, {{0, 1.0}}, c.integer);
        model.relaxed = relaxed;

        Rig rig(model);
        const ModelRecord record = rig.Record();
        ASSERT_EQ(rig.Load(record), 0);
        EXPECT_EQ(rig.instance->stats.modelKind, relaxed ? 2 : 1);
        const BlockView b = rig.View(record);
        const OsiClpSolverInterface& solver = rig.Solver();
        ASSERT_EQ(solver.getNumCols(), static_cast<int>(std::size(kBoundCases)));
        for (int j = 0; j < solver.getNumCols(); ++j) {
            const BoundCase& c = kBoundCases[j];
            SCOPED_TRACE(c.what);
            // What the link handed over, then what the solver holds.
            EXPECT_EQ(b.ColumnLower()[j], c.expectLower);
            EXPECT_EQ(b.ColumnUpper()[j], c.expectUpper);
            ExpectSolverBound(solver.getColLower()[j], c.expectLower);
            ExpectSolverBound(solver.getColUpper()[j], c.expectUpper);
            // The master keeps the host's marks; a relaxed run drops them.
            EXPECT_EQ(solver.isInteger(j), c.integer);
        }
    }
}

// ---------------------------------------------------------------- rows

struct RowCase {
    double lower, upper;
    // The sense as it stands in the block. The solver can answer a different one, since a row
    // without bounds goes in as 'L' and comes out as 'N'.
    char sense;
    double rhs, range;             // as handed to the solver
    double solverLower, solverUpper;
};

// A row with both bounds infinite is an 'L' row with right-hand side 1e30 and range -1e30. Crossed
// bounds such as (5, 4) give an equality at the upper bound, so the solver holds 4 on both sides.
// In the last case both bounds stay just inside 1e20 and the range is their distance, 1.98e20,
// although that number itself exceeds 1e20.
const RowCase kRowCases[] = {
    {-1e20, 1e20, 'L', kInf, -kInf, -kInf, kInf},
    {-1e25, 1e25, 'L', kInf, -kInf, -kInf, kInf},
    {5, 1e25, 'G', 5, 0, 5, kInf},
    {2, 1e20, 'G', 2, 0, 2, kInf},
    {-1e21, 3, 'L', 3, 0, -kInf, 3},
    {-1e20, 7, 'L', 7, 0, -kInf, 7},
    {4, 4, 'E', 4, 0, 4, 4},
    {5, 4, 'E', 4, 0, 4, 4},
    {1, 3, 'R', 3, 2, 1, 3},
    {-9.9e19, 9.9e19, 'R', 9.9e19, 1.98e20, -9.9e19, 9.9e19},
};

TEST(ModelLoad, RowBoundsBecomeSensesRightHandSidesAndRanges) {
    HostModel model;
    for (const RowCase& c : kRowCases) model.AddRow(c.lower, c.upper);
    // Entries only in the first row and in row 8, the (1, 3) range row; the remaining rows are
    // empty and still have to arrive with their bounds.
    model.AddColumn(0, 1, 1.0, {{0, 1.0}, {8, 1.0}});

    Rig rig(model);
    const ModelRecord record = rig.Record();
    ASSERT_EQ(rig.Load(record), 0);
    const BlockView b = rig.View(record);
    const OsiClpSolverInterface& solver = rig.Solver();
    ASSERT_EQ(solver.getNumRows(), static_cast<int>(std::size(kRowCases)));
    for (int i = 0; i < solver.getNumRows(); ++i) {
        const RowCase& c = kRowCases[i];
        SCOPED_TRACE("row (" + std::to_string(c.lower) + ", " + std::to_string(c.upper) + ")");
        EXPECT_EQ(b.Senses()[i], c.sense);
        EXPECT_EQ(b.RowRhs()[i], c.rhs);
        EXPECT_EQ(b.RowRange()[i], c.range);
        ExpectSolverBound(solver.getRowLower()[i], c.solverLower);
        ExpectSolverBound(solver.getRowUpper()[i], c.solverUpper);
        if (c.rhs < kInf) {  // the solver shows an 'L' row without bounds as free
            EXPECT_EQ(solver.getRowSense()[i], c.sense);
            EXPECT_EQ(solver.getRightHandSide()[i], c.rhs);
            // The range is compared for range rows only, because it has no meaning for the other
            // senses.
            if (c.sense == 'R') {
                EXPECT_EQ(solver.getRowRange()[i], c.range);
            }
        } else {
            EXPECT_EQ(solver.getRowSense()[i], 'N');
        }
    }
}

// ---------------------------------------------------------------- matrix

std::vector<std::pair<int, double>> SolverColumn(const OsiClpSolverInterface& solver, int j) {
    // getVector returns a temporary; binding it to a const reference keeps it alive until the
    // function ends, so the index and element pointers stay valid during the copy.
    const CoinPackedVectorBase& column = solver.getMatrixByCol()->getVector(j);
    std::vector<std::pair<int, double>> entries;
    for (int k = 0; k < column.getNumElements(); ++k)
        entries.emplace_back(column.getIndices()[k], column.getElements()[k]);
    // Sorted by row, so that comparisons depend on the entries and not on the order in which the
    // solver stores them.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The same form as SolverColumn, taken from the host's starts, rows and values. Entries that
// repeat a row are not merged here, so the result equals the solver's column only for hosts
// without repeats.
std::vector<std::pair<int, double>> HostColumn(const HostModel& model, int j) {
    std::vector<std::pair<int, double>> entries;
    for (int32_t k = model.columnStarts[j]; k < model.columnStarts[j + 1]; ++k)
        entries.emplace_back(model.rowIndices[k], model.values[k]);
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ModelLoad, MatrixByColumnEqualsTheHosts) {
    HostModel model;
    for (int i = 0; i < 4; ++i) model.AddRow(-1e20, 10.0 + i);
    // Rows out of order, and a value of 1e-9 that has to survive: the load may drop zeros but not
    // small elements.
    model.AddColumn(0, 1, 1.0, {{3, 0.125}, {0, -7.0}, {2, 1e-9}});
    model.AddColumn(0, 1, 2.0, {});
    model.AddColumn(0, 1, -3.0, {{1, 123456.789}});
    model.AddColumn(0, 1, 0.0, {{0, 1.0}, {1, 2.0}, {2, 3.0}, {3, 4.0}});
    // The last column is empty as well, so its start equals the closing entry of the starts.
    model.AddColumn(0, 1, 5.0, {});

    Rig rig(model);
    ASSERT_EQ(rig.Load(), 0);
    const OsiClpSolverInterface& solver = rig.Solver();
    ASSERT_EQ(solver.getNumCols(), model.NumColumns());
    ASSERT_EQ(solver.getNumRows(), model.NumRows());
    // Eight elements: 3 + 0 + 1 + 4 + 0 by column.
    EXPECT_EQ(solver.getNumElements(), model.NumNonzeros());
    for (int j = 0; j < model.NumColumns(); ++j) {
        SCOPED_TRACE("column " + std::to_string(j));
        EXPECT_EQ(SolverColumn(solver, j), HostColumn(model, j));
        EXPECT_EQ(solver.getObjCoefficients()[j], model.objective[j]);
    }
}

// Entries of a column in the same row are one element, their sum, as Clp
// runs it: the master holds no column with a row twice.
TEST(ModelLoad, RepeatedRowsOfAColumnAreSummedIntoOneElement) {
    using Entries = std::vector<std::pair<int32_t, double>>;
    struct Case {
        const char* name;
        Entries host;
        std::vector<std::pair<int, double>> loaded;
    };
    // In the second case row 0 collects 4 + 1 = 5 and row 2 collects 1 - 0.5 = 0.5, from entries
    // that are not next to each other. All these sums are exact in binary, so the results can be
    // compared without a tolerance.
    const Case cases[] = {
        {"Twice", {{0, 1.0}, {0, 2.0}}, {{0, 3.0}}},
        {"ApartAndUnordered", {{2, 1.0}, {0, 4.0}, {2, -0.5}, {1, 1.0}, {0, 1.0}},
         {{0, 5.0}, {1, 1.0}, {2, 0.5}}},
        // The load keeps no zero element, as with a zero from the host.
        {"SummedToZero", {{1, 2.0}, {1, -2.0}}, {}},
        {"ThriceAmongOthers", {{0, 1.0}, {2, 1.0}, {0, 1.0}, {0, 1.0}}, {{0, 3.0}, {2, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostModel model;
        for (int i = 0; i < 3; ++i) model.AddRow(-1e20, 10.0);
        // Plain columns on both sides of the one under test show that merging its entries does not
        // shift or alter its neighbours.
        model.AddColumn(0, 1, 1.0, {{1, 7.0}});
        model.AddColumn(0, 1, 1.0, c.host);
        model.AddColumn(0, 1, 1.0, {{2, 1.0}, {0, 1.0}});
        Rig rig(model);
        ASSERT_EQ(rig.Load(), 0);
        EXPECT_EQ(SolverColumn(rig.Solver(), 0), (std::vector<std::pair<int, double>>{{1, 7.0}}));
        EXPECT_EQ(SolverColumn(rig.Solver(), 1), c.loaded);
        EXPECT_EQ(SolverColumn(rig.Solver(), 2), (std::vector<std::pair<int, double>>{{0, 1.0}, {2, 1.0}}));
        rig.Prepare();
    }
}

TEST(ModelLoad, ModelWithoutColumnsLoads) {
    // Zero rows gives the smallest block, 4 bytes for the single start; two rows give 29 * 2 + 4 =
    // 62 bytes.
    for (const int rows : {0, 2}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        HostModel model;
        for (int i = 0; i < rows; ++i) model.AddRow(0, 1);
        model.basisGiven = true;
        Rig rig(model);
        const ModelRecord record = rig.Record();
        ASSERT_EQ(rig.Load(record), 0);
        ASSERT_FALSE(rig.program->allocationSizes.empty());
        EXPECT_EQ(rig.program->allocationSizes[0], 29 * rows + 4);
        EXPECT_EQ(rig.View(record).Starts()[0], 0);
        EXPECT_EQ(rig.Solver().getNumCols(), 0);
        EXPECT_EQ(rig.Solver().getNumRows(), rows);
        // The basis arrays are asked for also when empty.
        EXPECT_EQ(rig.program->allocationSizes,
                  (std::vector<int32_t>{29 * rows + 4, 0, 4 * rows}));
        rig.Prepare();
    }
}

// ---------------------------------------------------------------- kinds

TEST(ModelLoad, ModelKindComesFromIntegersAndRelaxedFlag) {
    struct Case { int32_t hasIntegers, relaxed, kind; };
    // Any non-zero value counts as set, which the pair 5 and 7 shows. The relaxed flag alone has
    // no effect: without integers the kind stays 0.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}, {5, 7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("hasIntegers " + std::to_string(c.hasIntegers) + ", relaxed " +
                     std::to_string(c.relaxed));
        Rig rig(HostModel{});
        ModelRecord record{};
        record.hasIntegers = c.hasIntegers;
        record.relaxed = c.relaxed;
        // A preset that no case expects, so a kind that CheckSos left untouched would be noticed.
        rig.instance->stats.modelKind = 9;
        EXPECT_EQ(rig.instance->CheckSos(record), 0);
        EXPECT_EQ(rig.instance->stats.modelKind, c.kind);
    }
}

// The master holds the host's integer marks in every model kind; the run of
// a request of kind 0 or 2 is relaxed (test_roads.cpp).
TEST(ModelLoad, IntegerMarksInEveryModelKind) {
    HostModel model;
    model.AddRow(0, 10);
    model.AddColumn(0, 5, 1, {{0, 1}}, true);
    model.AddColumn(0, 5, 1, {{0, 1}}, false);
    model.AddColumn(0, 5, 1, {{0, 1}}, true);
    for (const int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE("model kind " + std::to_string(kind));
        Rig rig(model);
        ModelRecord record = rig.Record();
        // The kind is forced through the record while the column flags keep their marks, so the
        // expectations show that the marks come from the flags and not from the record.
        record.hasIntegers = kind == 0 ? 0 : 1;
        record.relaxed = kind == 2 ? 1 : 0;
        ASSERT_EQ(rig.Load(record), 0);
        EXPECT_TRUE(rig.Solver().isInteger(0));
        EXPECT_FALSE(rig.Solver().isInteger(1));
        EXPECT_TRUE(rig.Solver().isInteger(2));
    }
}

// ---------------------------------------------------------------- basis

// Columns and rows of every status, with exactly as many basic entries as
// rows and a non-singular basis, so that the solver keeps what it is given.
HostModel BasisModel() {
    HostModel model;
    model.AddRow(-1e20, 10);    // r0 basic
    model.AddRow(2, 1e20);      // r1 'G' row at its lower bound
    model.AddRow(-1e20, 5);     // r2 'L' row at its upper bound
    model.AddRow(1, 3);         // r3 range row strictly between
    model.AddRow(4, 4);         // r4 equality row at its value
    model.AddRow(-1e20, 10);    // r5 basic
    model.AddRow(1, 3);         // r6 range row whose level lies at its range, not a bound
    model.AddRow(-1e25, 1e25);  // r7 free row, level 0
    model.AddRow(-1e20, 5);     // r8 'L' row, level far below but above the infinite lower bound
    const int c0 = model.AddColumn(0, 5, 1, {{1, 1}});  // basic, between
    const int c1 = model.AddColumn(0, 5, 1, {{0, 1}});  // at lower
    const int c2 = model.AddColumn(0, 5, 1, {{0, 1}});  // at upper
    const int c3 = model.AddColumn(0, 5, 1, {{0, 1}});  // strictly between
    const int c4 = model.AddColumn(2, 2, 1, {{0, 1}});  // fixed at its value
    const int c5 = model.AddColumn(0, 5, 1, {{2, 1}});  // basic, at lower
    const int c6 = model.AddColumn(0, 5, 1, {{3, 1}});  // basic, at upper
    const int c7 = model.AddColumn(0, 5, 1, {{4, 1}});  // basic
    const int c8 = model.AddColumn(0, 5, 1, {{6, 1}});  // basic
    const int c9 = model.AddColumn(0, 5, 1, {{7, 1}});  // basic
    const int c10 = model.AddColumn(0, 5, 1, {{0, 1}});  // below its lower bound
    const int c11 = model.AddColumn(-1e20, 1e20, 1, {{0, 1}});  // free, level 0
    const int c12 = model.AddColumn(0, 5, 1, {{8, 1}});         // basic
    const int c13 = model.AddColumn(-1e20, 5, 1, {{0, 1}});     // level above the infinite lower bound
    // The levels decide the status of the non-basic columns. Column 4 is fixed at 2 and lies on
    // both bounds, and the lower one wins (3); column 10 lies below its lower bound and also
    // counts as at lower. Column 13 at -1e25 is below the host's -1e20, but the link has turned
    // that bound into -1e30, so the level is above it and the status is 0.
    model.columnLevel = {2.5, 0, 5, 1.5, 2, 0, 5, 1, 1, 1, -1, 0, 1, -1e25};
    // Seven basic columns and the two basic rows make nine, the number of rows. Each of these
    // columns has its only entry in a different row, and rows 0 and 5 supply the other two, so the
    // basis matrix is not singular. Keep both properties when adding a row or column.
    for (const int j : {c0, c5, c6, c7, c8, c9, c12}) model.columnFlags[j] |= kelvo::kColumnBasic;
    (void)c1; (void)c2; (void)c3; (void)c4; (void)c10; (void)c11; (void)c13;
    // Row 6 has bounds 1 and 3, so its range is 2, and its level is 2 too: comparing levels with
    // the range in place of the bounds would wrongly find it at a bound. Row 4 lies on both of its
    // equal bounds and, as with columns, the lower one is reported.
    model.rowLevel = {3, 2, 5, 2.5, 4, 1, 2, 0, -1e25};
    model.rowFlags[0] = kelvo::kRowBasic;
    model.rowFlags[5] = kelvo::kRowBasic;
    model.basisGiven = true;
    return model;
}

// The solver's status codes: 0 free, 1 basic, 2 at the upper bound, 3 at the lower bound. Both
// tables follow the order in which BasisModel adds its columns and rows and have to change with
// it.
const std::vector<int> kBasisColumnStatus = {1, 3, 2, 0, 3, 1, 1, 1, 1, 1, 3, 0, 1, 0};
const std::vector<int> kBasisRowStatus = {1, 3, 2, 0, 3, 1, 0, 0, 0};
constexpr int kBasisColumns = 14;
constexpr int kBasisRows = 9;

TEST(ModelLoad, HostBasisBecomesSolverStatuses) {
    const HostModel model = BasisModel();
    Rig rig(model);
    const ModelRecord record = rig.Record();
    // Loaded with the recording solver, because the statuses as handed over can be seen only on
    // the way into it.
    ASSERT_EQ(rig.Load(record, true), 0);
    EXPECT_TRUE(rig.host.messages.empty());

    // Two status arrays from the host, handed back before the load ends.
    EXPECT_EQ(rig.program->allocationSizes,
              (std::vector<int32_t>{
                  static_cast<int32_t>(BlockSize(kBasisColumns, kBasisRows, kBasisColumns)),
                  4 * kBasisColumns, 4 * kBasisRows}));
    // Only the model block is still out: both status arrays have gone back, while the block is
    // kept for PrepareCbcModel.
    EXPECT_EQ(rig.program->liveBlocks.size(), 1u);

    ASSERT_EQ(rig.recorder->calls, 1);
    EXPECT_EQ(rig.recorder->columnStatus, kBasisColumnStatus);
    EXPECT_EQ(rig.recorder->rowStatus, kBasisRowStatus);

    // The solver holds the basis: the columns by their codes (a bounded column
    // without a bound status is the solver's to place), the basic rows basic.
    // The solver answers non-basic row codes for the row's slack, so those
    // are checked above, as handed over.
    std::vector<int> columnStatus(kBasisColumns), rowStatus(kBasisRows);
    rig.Solver().getBasisStatus(columnStatus.data(), rowStatus.data());
    for (int j = 0; j < kBasisColumns; ++j) {
        if (kBasisColumnStatus[j] != 0) {
            EXPECT_EQ(columnStatus[j], kBasisColumnStatus[j]) << j;
        }
    }
    // The free column really stays free in the solver, unlike bounded columns with code 0, which
    // the loop above leaves out.
    EXPECT_EQ(columnStatus[11], 0);
    for (int i = 0; i < kBasisRows; ++i) EXPECT_EQ(rowStatus[i] == 1, kBasisRowStatus[i] == 1) << i;

    // The column levels are the solver's current values.
    const double* solution = rig.Solver().getColSolution();
    for (int j = 0; j < kBasisColumns; ++j) EXPECT_EQ(solution[j], model.columnLevel[j]) << j;
    rig.Prepare();
}

TEST(ModelLoad, BasisIsAppliedByKindOptionAndRecord) {
    struct Case { const char* what; int32_t kind; int32_t mipBasis; bool basisGiven; bool applied; };
    // An integer model needs both a basis from the host and MIP_basis 1. Continuous and relaxed
    // models need only the basis, as the last case shows with the option at 0.
    const Case cases[] = {
        {"continuous with a basis", 0, 0, true, true},
        {"continuous without a basis", 0, 0, false, false},
        {"integer, MIP_basis 0", 1, 0, true, false},
        {"integer, MIP_basis 1", 1, 1, true, true},
        {"integer, MIP_basis 1, no basis", 1, 1, false, false},
        {"relaxed, MIP_basis 0", 2, 0, true, true},
    };
    // The same columns, rows and levels serve all the kinds; the record alone makes the model
    // continuous, integer or relaxed.
    HostModel model = BasisModel();
    model.columnFlags[0] |= kelvo::kColumnInteger;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(model);
        rig.instance->intOptionValues[kelvo::option::kMipBasis] = c.mipBasis;
        ModelRecord record = rig.Record();
        record.hasIntegers = c.kind == 0 ? 0 : 1;
        record.relaxed = c.kind == 2 ? 1 : 0;
        record.basisGiven = c.basisGiven ? 1 : 0;
        ASSERT_EQ(rig.Load(record, true), 0);
        // One allocation for the model block and two more for the column and row statuses when the
        // basis is applied. Without it the status arrays are not even requested.
        EXPECT_EQ(rig.program->allocations, c.applied ? 3 : 1);
        EXPECT_EQ(rig.recorder->calls, c.applied ? 1 : 0);
        const double* solution = rig.Solver().getColSolution();
        // Column 0 lies strictly inside its bounds; only the host's levels put it there.
        EXPECT_EQ(solution[0] == model.columnLevel[0], c.applied);
        rig.Prepare();
    }
}

TEST(ModelLoad, RefusedBasisIsANoticeNotAFailure) {
    for (const int32_t reporting : {0, 1}) {
        SCOPED_TRACE("errorReporting " + std::to_string(reporting));
        const HostModel model = BasisModel();
        Rig rig(model);
        rig.instance->errorReporting = reporting;
        const ModelRecord record = rig.Record();
        // The steps of Rig::Load are written out here because the solver has to be told to refuse
        // before LoadModel runs, and Rig::Load creates its recorder and loads in one go.
        rig.instance->stats.numNonzeros = record.numNonzeros;
        ASSERT_EQ(rig.instance->CreateSolver(), 0);
        delete rig.instance->solver;
        auto* refusing = new RecordingSolver;
        refusing->refuse = true;
        rig.instance->solver = refusing;
        ASSERT_EQ(rig.instance->CheckSos(record), 0);
        ASSERT_EQ(rig.instance->LoadModel(record, &rig.block), 0);
        EXPECT_EQ(refusing->calls, 1);
        // The notice comes with errorReporting 0 as well, unlike the texts of a refused load, and
        // it has severity 3 where those have 1.
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].severity, 3);
        EXPECT_EQ(rig.host.messages[0].text, "Failed to set the basis.");
        // Both statuses stay at 0, so a refused basis cannot be mistaken for a failed load, which
        // sets them to 13 and 9.
        EXPECT_EQ(rig.instance->stats.modelStatus, 0);
        EXPECT_EQ(rig.instance->stats.solverStatus, 0);
        EXPECT_EQ(rig.program->liveBlocks.size(), 1u);  // only the model block remains
        // The host's levels reach the solver even though the basis did not: column 3 is at 1.5,
        // strictly between its bounds.
        EXPECT_EQ(rig.Solver().getColSolution()[3], model.columnLevel[3]);
        rig.Prepare();
    }
}

// ---------------------------------------------------------------- starting solution

TEST(ModelLoad, MipStartGivesTheCbcModelTheHostLevels) {
    struct Case { const char* what; int32_t kind; int32_t mipStart; bool start; };
    const Case cases[] = {
        {"integer, MIP_start 1", 1, 1, true},
        {"integer, MIP_start 0", 1, 0, false},
        {"relaxed, MIP_start 1", 2, 1, false},
        {"continuous, MIP_start 1", 0, 1, false},
    };
    HostModel model;
    model.AddRow(-1e20, 8);
    model.AddColumn(0, 10, 2.0, {{0, 1}}, true);
    model.AddColumn(0, 10, -1.0, {{0, 1}}, true);
    model.AddColumn(0, 10, 0.5, {{0, 1}}, true);
    // The levels are integral and add up to 7, within the row's limit of 8, so they form a
    // feasible start.
    model.columnLevel = {3, 2, 2};
    model.objectiveConstant = 10;  // never part of the start's objective
    // The value is 6 - 2 + 1 = 5. If the constant of 10 were included, the CBC model would report
    // 15.
    const double expected = 2.0 * 3 - 1.0 * 2 + 0.5 * 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(model);
        // The option alone is not enough: the relaxed and the continuous case set it to 1 as well
        // and still get no start.
        rig.instance->intOptionValues[kelvo::option::kMipStart] = c.mipStart;
        rig.instance->stats.objectiveConstant = model.objectiveConstant;
        ModelRecord record = rig.Record();
        record.hasIntegers = c.kind == 0 ? 0 : 1;
        record.relaxed = c.kind == 2 ? 1 : 0;
        ASSERT_EQ(rig.Load(record), 0);
        rig.Prepare();
        EXPECT_TRUE(rig.program->liveBlocks.empty()) << "the block goes back after the start";
        CbcModel& cbc = *rig.instance->cbcModel;
        EXPECT_EQ(cbc.logLevel(), 1) << "the driver's defaults are set on the model";
        if (!c.start) {
            EXPECT_EQ(cbc.bestSolution(), nullptr);
            continue;
        }
        ASSERT_NE(cbc.bestSolution(), nullptr);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(cbc.bestSolution()[j], model.columnLevel[j]) << j;
        EXPECT_DOUBLE_EQ(cbc.getObjValue(), expected);
    }
}

// The prepared model minimises until the run gives it its direction, and the
// start (5, 5) leaves it ready for that run: run by CBC without the driver,
// it finds the optimum of either sense.
TEST(ModelLoad, MipStartLeavesTheModelReadyForEitherSense) {
    struct Case { const char* what; int32_t sense; double cost; double optimum; };
    // The start (5, 5) is worth -10 in the first case and 10 in the second, worse than the optimum
    // each time, so the run has to improve on it and cannot simply return the start.
    const Case cases[] = {{"max -x - y", 1, -1, -2}, {"min x + y", -1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostModel model = standin::TwoColumnCover(c.sense, c.cost);
        model.columnLevel = {5, 5};
        Rig rig(model);
        rig.instance->intOptionValues[kelvo::option::kMipStart] = 1;
        rig.instance->stats.objectiveSense = c.sense;
        ASSERT_EQ(rig.Load(), 0);
        rig.Prepare();
        CbcModel& cbc = *rig.instance->cbcModel;
        ASSERT_NE(cbc.bestSolution(), nullptr);
        // A direction of 1 means minimise, and it is expected for the maximisation too, since the
        // sense is not applied during preparation.
        EXPECT_EQ(cbc.getObjSense(), 1.0);
        // The direction has to be set before initialSolve, so that the first relaxation and the
        // search both use it.
        cbc.setObjSense(kelvo::SolverDirection(c.sense));
        cbc.initialSolve();
        cbc.branchAndBound();
        EXPECT_TRUE(cbc.isProvenOptimal());
        EXPECT_NEAR(cbc.getObjValue(), c.optimum, 1e-9);
    }
}

// ---------------------------------------------------------------- sample models

void ExpectSameModel(const OsiClpSolverInterface& loaded, const OsiClpSolverInterface& read) {
    // The dimensions are asserted first because the loops index both solvers with the counts of
    // one. A failed ASSERT leaves only this helper; the calling test continues.
    ASSERT_EQ(loaded.getNumCols(), read.getNumCols());
    ASSERT_EQ(loaded.getNumRows(), read.getNumRows());
    ASSERT_EQ(loaded.getNumElements(), read.getNumElements());
    for (int j = 0; j < read.getNumCols(); ++j) {
        SCOPED_TRACE("column " + std::to_string(j));
        EXPECT_EQ(loaded.getColLower()[j], read.getColLower()[j]);
        EXPECT_EQ(loaded.getColUpper()[j], read.getColUpper()[j]);
        EXPECT_EQ(loaded.getObjCoefficients()[j], read.getObjCoefficients()[j]);
        EXPECT_EQ(loaded.isInteger(j), read.isInteger(j));
        const CoinPackedVectorBase& a = loaded.getMatrixByCol()->getVector(j);
        const CoinPackedVectorBase& b = read.getMatrixByCol()->getVector(j);
        ASSERT_EQ(a.getNumElements(), b.getNumElements());
        for (int k = 0; k < a.getNumElements(); ++k) {
            // Entries are compared by position and without sorting, so this also requires both
            // solvers to store each column in the same order.
            EXPECT_EQ(a.getIndices()[k], b.getIndices()[k]) << k;
            EXPECT_EQ(a.getElements()[k], b.getElements()[k]) << k;
        }
    }
    for (int i = 0; i < read.getNumRows(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(loaded.getRowLower()[i], read.getRowLower()[i]);
        EXPECT_EQ(loaded.getRowUpper()[i], read.getRowUpper()[i]);
    }
}

TEST(ModelLoad, SampleModelsLoadAsTheMpsReaderReadsThem) {
    for (const char* name : {"afiro", "p0033", "p0201", "exmip1", "nw460", "brandy", "e226", "p0548"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KELVO_SAMPLE_DIR) + "/" + name + ".mps";
        HostModel model = HostModel::FromMps(path);
        // Neither a basis nor a MIP start goes in, so the load is compared on bounds, costs,
        // matrix and integer marks alone.
        model.basisGiven = false;
        Rig rig(model);
        rig.instance->intOptionValues[kelvo::option::kMipStart] = 0;
        ASSERT_EQ(rig.Load(), 0);
        EXPECT_EQ(rig.instance->stats.modelKind, model.HasIntegers() ? 1 : 0);

        OsiClpSolverInterface read;
        read.messageHandler()->setLogLevel(0);
        ASSERT_EQ(read.readMps(path.c_str(), ""), 0);
        ExpectSameModel(rig.Solver(), read);
        rig.Prepare();
    }
}

// ---------------------------------------------------------------- failures

std::string LoadMemoryText(int64_t bytes) {
    return "Not enough memory for loading model\nRequired amount of memory: " +
           std::to_string(bytes) + " bytes";
}

std::string BasisMemoryText(int64_t bytes) {
    return "Not enough memory for setting basis\nRequired amount of memory: " +
           std::to_string(bytes) + " bytes";
}

// Three columns, two rows, four non-zeros, with a basis.
HostModel SmallModel() {
    HostModel model;
    model.AddRow(1, 4);
    model.AddRow(-1e20, 6);
    model.AddColumn(0, 3, 1.0, {{0, 1.0}, {1, 2.0}});
    model.AddColumn(0, 3, 2.0, {{0, 1.0}});
    model.AddColumn(0, 3, 3.0, {{1, 1.0}});
    model.columnLevel = {1, 0, 3};
    // One basic column and one basic row for a model of two rows, so the basis is complete.
    model.columnFlags[0] |= kelvo::kColumnBasic;
    model.rowFlags[1] = kelvo::kRowBasic;
    model.basisGiven = true;
    return model;
}
constexpr int64_t kSmallBlock = 44 * 3 + 29 * 2 + 16 * 4 + 4;  // 258

// Holds for every refusal, whatever the reason: errorReporting decides only whether the text goes
// out, while the statuses and the return of memory are the same either way. The load has to free
// the block itself and leave the caller's pointer null.
void ExpectRefused(Rig& rig, int32_t reporting, const std::string& reason) {
    if (reporting > 0) {
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].severity, 1);
        EXPECT_EQ(rig.host.messages[0].text, "CBC error: " + reason + "\n");
    } else {
        EXPECT_TRUE(rig.host.messages.empty());
    }
    EXPECT_EQ(rig.instance->stats.modelStatus, 13);
    EXPECT_EQ(rig.instance->stats.solverStatus, 9);
    EXPECT_EQ(rig.block, nullptr);
    EXPECT_TRUE(rig.program->liveBlocks.empty());
    EXPECT_EQ(rig.program->badFrees, 0);
}

// The same instance then loads the intact model.
void ExpectNextLoadWorks(Rig& rig, const HostModel& intact) {
    // Everything a case may have changed is put back before the load: the model, the
    // short-delivery switches, the failing allocation (-1 matches none, as they are counted from
    // 0), the messages and both statuses. The instance itself is kept, since its reuse after a
    // refusal is what is being tested.
    rig.program->model = intact;
    rig.program->shortColumns = rig.program->shortRows = rig.program->shortNonzeros = false;
    rig.program->failAllocation = -1;
    rig.host.Clear();
    rig.instance->stats.modelStatus = rig.instance->stats.solverStatus = 0;
    ASSERT_EQ(rig.Load(), 0);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.Solver().getNumCols(), intact.NumColumns());
    EXPECT_EQ(rig.Solver().getNumElements(), intact.NumNonzeros());
    rig.Prepare();
    EXPECT_TRUE(rig.program->liveBlocks.empty());
}

TEST(ModelLoad, EveryRefusalReportsItsReasonAndFreesTheBlock) {
    struct Case {
        const char* what;
        std::string reason;
        // Changes the program or the record after the rig is built, so each case starts from the
        // intact model.
        std::function<void(standin::Program&, ModelRecord&)> arm;
        bool fetches;  // the host is asked for the model at all
    };
    // With one non-zero fewer in the record, the lengths 2 + 1 + 1 = 4 exceed the announced 3. The
    // starts 0, 3, 2, 4 give lengths 3, -1 and 2, which still add up to 4, so the sum alone would
    // not reveal the negative one. Row index 2 is the first invalid one in a model of two rows.
    const Case cases[] = {
        {"one SOS1 set", "SOS not supported",
         [](standin::Program&, ModelRecord& r) { r.numSos1 = 1; }, false},
        {"two SOS2 sets", "SOS not supported",
         [](standin::Program&, ModelRecord& r) { r.numSos2 = 2; }, false},
        {"no block", LoadMemoryText(kSmallBlock),
         [](standin::Program& p, ModelRecord&) { p.failAllocation = 0; }, true},
        {"short columns", "Retrieving column values failed",
         [](standin::Program& p, ModelRecord&) { p.shortColumns = true; }, true},
        {"short rows", "Retrieving row values failed",
         [](standin::Program& p, ModelRecord&) { p.shortRows = true; }, true},
        {"short non-zeros", "Retrieving matrix non-zeros failed",
         [](standin::Program& p, ModelRecord&) { p.shortNonzeros = true; }, true},
        {"lengths add up to more than the non-zeros", "Retrieving matrix non-zeros failed",
         [](standin::Program&, ModelRecord& r) { r.numNonzeros -= 1; }, true},
        {"a negative column length", "Retrieving matrix non-zeros failed",
         [](standin::Program& p, ModelRecord&) { p.model.columnStarts = {0, 3, 2, 4}; }, true},
        {"a row index past the last row", "Retrieving matrix non-zeros failed",
         [](standin::Program& p, ModelRecord&) { p.model.rowIndices[2] = 2; }, true},
        {"a negative row index", "Retrieving matrix non-zeros failed",
         [](standin::Program& p, ModelRecord&) { p.model.rowIndices[3] = -1; }, true},
    };
    const HostModel intact = SmallModel();
    for (const Case& c : cases) {
        for (const int32_t reporting : {1, 0}) {
            SCOPED_TRACE(std::string(c.what) + ", errorReporting " + std::to_string(reporting));
            Rig rig(intact);
            rig.instance->errorReporting = reporting;
            // The record is taken before the case is armed, so damage to the host's arrays leaves
            // the announced counts as they were and the two disagree.
            ModelRecord record = rig.Record();
            c.arm(*rig.program, record);
            EXPECT_EQ(rig.Load(record), 1);
            ExpectRefused(rig, reporting, c.reason);
            if (!c.fetches) {
                EXPECT_EQ(rig.program->allocations, 0);
                EXPECT_TRUE(rig.program->prepareModes.empty());
            } else {
                // The dimensions are stored before the load can fail: they are there even when the
                // first allocation is refused.
                EXPECT_EQ(rig.instance->stats.numColumns, 3);
                EXPECT_EQ(rig.instance->stats.numRows, 2);
            }
            ExpectNextLoadWorks(rig, intact);
        }
    }
}

TEST(ModelLoad, BlockBeyondThirtyTwoBitsIsRefusedWithoutAllocation) {
    struct Case { int32_t n, m, z; };
    // The size has to be computed in 64 bits. For the last case it is 89 * 2147483647 + 4 =
    // 191126044587, whose low 32 bits are 2147483563, a positive number that would pass for a
    // valid size if the result were cut to 32 bits.
    const Case cases[] = {
        {0, 0, 134217728},                  // 2147483652 bytes, just past the limit
        {48806447, 0, 0},                   // 2147483672 bytes
        {40000000, 30000000, 100000000},    // past 2^32
        {2147483647, 2147483647, 2147483647},
    };
    const HostModel intact = SmallModel();
    for (const Case& c : cases) {
        const int64_t bytes = BlockSize(c.n, c.m, c.z);
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        ASSERT_GT(bytes, INT32_MAX);
        Rig rig(intact);
        rig.instance->errorReporting = 1;
        ModelRecord record = rig.Record();
        // Only the record claims the huge counts; the host's model stays small, so the refusal has
        // to come from the computed size alone.
        record.numColumns = c.n;
        record.numRows = c.m;
        record.numNonzeros = c.z;
        EXPECT_EQ(rig.Load(record), 1);
        ExpectRefused(rig, 1, LoadMemoryText(bytes));
        EXPECT_EQ(rig.program->allocations, 0) << "the host saw an allocation";
        EXPECT_EQ(rig.instance->stats.numColumns, c.n);
        EXPECT_EQ(rig.instance->stats.numRows, c.m);
        ExpectNextLoadWorks(rig, intact);
    }
}

TEST(ModelLoad, FaultInjectionWalksEveryAllocation) {
    for (const bool basis : {true, false}) {
        SCOPED_TRACE(basis ? "with a basis" : "without a basis");
        HostModel intact = SmallModel();
        intact.basisGiven = basis;
        // One reason per allocation, in the order in which they are made. The basis text gives the
        // size of both status arrays together, 4 * 3 + 4 * 2 = 20 bytes, whichever of the two
        // fails.
        const std::vector<std::string> reasons =
            basis ? std::vector<std::string>{LoadMemoryText(kSmallBlock), BasisMemoryText(20),
                                             BasisMemoryText(20)}
                  : std::vector<std::string>{LoadMemoryText(kSmallBlock)};
        // Each round makes a later allocation fail, until k is past the last one and the load
        // succeeds. With a basis the rounds 0, 1 and 2 fail and round 3 ends the loop; without
        // one, round 1 does. When the load gains an allocation, the list of reasons has to grow
        // with it.
        for (int32_t k = 0;; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
            Rig rig(intact);
            rig.instance->errorReporting = 1;
            rig.program->failAllocation = k;
            const int result = rig.Load();
            if (k == static_cast<int32_t>(reasons.size())) {
                // Past the last allocation: the load goes through.
                EXPECT_EQ(result, 0);
                // Exactly k allocations were made, which shows that the list of reasons covers all
                // of them.
                EXPECT_EQ(rig.program->allocations, k);
                EXPECT_TRUE(rig.host.messages.empty());
                rig.Prepare();
                break;
            }
            EXPECT_EQ(result, 1);
            ExpectRefused(rig, 1, reasons[static_cast<size_t>(k)]);
            // The load stops at the allocation that failed and does not ask for another. In round
            // 2 the model block and the first status array are already out, and ExpectRefused has
            // checked that both went back.
            EXPECT_EQ(rig.program->allocations, k + 1);
            ExpectNextLoadWorks(rig, intact);
        }
    }
}

}  // namespace
