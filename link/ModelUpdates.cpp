// Changes applied from the host's change object: rows and columns deleted,
// added and changed, objective and matrix changes, the objective row and the
// model type. Each step moves its entries through one host block; added rows
// and columns and changed elements reach the solver together at the step's end.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinPackedVector.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "MatrixElements.h"

namespace kelvo {
namespace {

// The batch loops ask for this many entries and call again only after a full answer. The block
// sizes below are worked out from it by hand and must change with it: 100 * (8 + 8 + 4 + 4) =
// 2400, 100 * (8 + 4) = 1200, 100 * (8 + 4 + 4) = 1600.
constexpr int32_t kBatch = 100;
constexpr double kTinyCoefficient = 1e-150;

// Blocks of the batch steps: parallel arrays of kBatch entries.
constexpr int32_t kBoundBlockBytes = 2400;      // lower, upper, indices, flags
constexpr int32_t kObjectiveBlockBytes = 1200;  // coefficients, columns
constexpr int32_t kMatrixBlockBytes = 1600;     // values, columns, rows

// New model types of a type change.
constexpr int32_t kTypeInteger = 3;
constexpr int32_t kTypeRelaxed = 4;

// Flags of changed rows.
constexpr int32_t kRowUpperChanged = 0x1;
constexpr int32_t kRowLowerChanged = 0x2;
constexpr int32_t kRowFree = 0x10;

// Flags of changed columns (with kColumnInteger or kColumnContinuous).
constexpr int32_t kColumnUpperChanged = 0x8000;
constexpr int32_t kColumnLowerChanged = 0x10000;
constexpr int32_t kColumnTypeChanged = 0x20000;


bool Inside(int32_t index, int count) { return index >= 0 && index < count; }

// Entries of a host answer that the link reads: none for a negative answer,
// never more than the block holds.
int32_t Readable(int32_t answer, int32_t capacity) { return std::clamp(answer, 0, capacity); }

// A count moved by added minus deleted entries, kept inside 32 bits.
int32_t Adjusted(int32_t count, int32_t added, int32_t deleted) {
    // 2,147,483,600 plus 100 would wrap in 32 bits; here it ends at INT32_MAX.
    const int64_t value = static_cast<int64_t>(count) + added - deleted;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A host block held for one step and handed back on every path out of it.
class TransferBlock {
public:
    // A size outside 32 bits and a refused allocation both leave block null, so callers test the
    // object before they ask it for arrays.
    TransferBlock(IMathProgram* program, int64_t bytes)
        : program(program),
          block(bytes >= 0 && bytes <= INT32_MAX
                    ? program->Allocate(static_cast<int32_t>(bytes))
                    : nullptr) {}
    ~TransferBlock() {
        if (block != nullptr) program->Free(block);
    }
    TransferBlock(const TransferBlock&) = delete;
    TransferBlock& operator=(const TransferBlock&) = delete;

    explicit operator bool() const { return block != nullptr; }
    // The offset counts bytes, not entries. Doubles are placed ahead of integers in the blocks so
    // that they stay aligned.
    double* Reals(int32_t offset) const {
        return reinterpret_cast<double*>(static_cast<char*>(block) + offset);
    }
    int32_t* Integers(int32_t offset) const {
        return reinterpret_cast<int32_t*>(static_cast<char*>(block) + offset);
    }

private:
    IMathProgram* program;
    void* block;
};

// The four arrays of a bound block.
struct BoundBatch {
    double* lower;
    double* upper;
    int32_t* indices;
    int32_t* flags;

    // The pointers are valid only as long as the TransferBlock lives. With kBatch = 100 the arrays
    // start at bytes 0, 800, 1600 and 2000.
    explicit BoundBatch(const TransferBlock& block)
        : lower(block.Reals(0)),
          upper(block.Reals(8 * kBatch)),
          indices(block.Integers(16 * kBatch)),
          flags(block.Integers(20 * kBatch)) {}
};

// Deleted indices as the solver takes them: each once, in order. Answers -1
// when one lies outside the solver's count.
int32_t DistinctIndices(int32_t* indices, int32_t count, int limit) {
    // Checks the whole list before anything is sorted, so one bad index refuses the deletion as a
    // whole.
    for (int32_t k = 0; k < count; ++k)
        if (!Inside(indices[k], limit)) return -1;
    // std::unique only drops equal neighbours, hence the sort: 7, 3, 7 becomes 3, 7 and the answer
    // is 2.
    std::sort(indices, indices + count);
    return static_cast<int32_t>(std::unique(indices, indices + count) - indices);
}

// The rows or columns that a step adds, gathered from its batches: the
// solver takes them in one call.
struct AddedEntries {
    void Add(const Bounds& bounds, bool integer = false) {
        lower.push_back(bounds.lower);
        upper.push_back(bounds.upper);
        integers.push_back(integer);
    }
    int Count() const { return static_cast<int>(lower.size()); }

    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<bool> integers;  // columns marked integer
};

// Empty vectors, one for each entry.
std::vector<const CoinPackedVectorBase*> EmptyVectors(const CoinPackedVector& empty, int count) {
    return std::vector<const CoinPackedVectorBase*>(static_cast<size_t>(count), &empty);
}

// Appends the rows, empty and with their bounds.
void AppendRows(OsiClpSolverInterface& solver, const AddedEntries& rows) {
    if (rows.Count() == 0) return;
    const CoinPackedVector empty;
    solver.addRows(rows.Count(), EmptyVectors(empty, rows.Count()).data(), rows.lower.data(),
                   rows.upper.data());
}

// Appends the columns, empty, with their bounds and objective coefficient 0;
// integer ones are marked.
void AppendColumns(OsiClpSolverInterface& solver, const AddedEntries& columns) {
    if (columns.Count() == 0) return;
    const int base = solver.getNumCols();
    const CoinPackedVector empty;
    solver.addCols(columns.Count(), EmptyVectors(empty, columns.Count()).data(),
                   columns.lower.data(), columns.upper.data(), nullptr);
    for (int k = 0; k < columns.Count(); ++k)
        if (columns.integers[static_cast<size_t>(k)]) solver.setInteger(base + k);
}

// The element changes of a step, gathered from its batches and set in order.
class ElementChanges {
public:
    void Add(int32_t row, int32_t column, double value) {
        rows.push_back(row);
        columns.push_back(column);
        values.push_back(value);
    }
    void SetOn(OsiClpSolverInterface& solver) const {
        SetElements(solver, rows.data(), columns.data(), values.data(),
                    static_cast<int32_t>(values.size()));
    }

private:
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    std::vector<double> values;
};

}  // namespace

// Runs the steps in a fixed order and stops at the first failure with 1. Nothing is rolled back:
// changes already made stay in the solver, and the counts in stats may have moved by then.
int CbcMathProgramInstance::UpdateModel(const ModelRecord& model) {
    if (solver == nullptr) {
        // Changes need the model of an earlier load.
        ReportError("No model loaded for update");
        return 1;
    }
    const bool typeChange = (model.changeFlags & kChangeModelType) != 0;
    // Tested before anything is changed, so an invalid type leaves solver and stats as they were.
    if (typeChange && model.newModelType != kTypeInteger && model.newModelType != kTypeRelaxed) {
        ReportError("Encountered invalid model type change");
        return 1;
    }
    // A full reload has just loaded the model as it now stands.
    if ((model.changeFlags & kChangeFullReload) == 0) {
        // The counts move by the host's figures before the steps run, 10 columns with 3 added and
        // 2 deleted becoming 11. The steps therefore check indices against the solver's own
        // counts, which follow the work actually done.
        stats.numRows = Adjusted(stats.numRows, model.addedRowCount, model.deletedRowCount);
        stats.numColumns =
            Adjusted(stats.numColumns, model.addedColumnCount, model.deletedColumnCount);
        // Rows go before rows come; columns come before columns go.
        if (model.deletedRowCount != 0 && DeleteRows(model) != 0) return 1;
        if (model.addedRowCount != 0 && AddRows() != 0) return 1;
        if (model.changedRowCount != 0 && UpdateRows() != 0) return 1;
        if (model.addedColumnCount != 0 && AddColumns() != 0) return 1;
        // Deleted column indices count the added columns too: with 10 columns and 3 added, 0 to 12
        // are accepted.
        if (model.deletedColumnCount != 0 && DeleteColumns(model) != 0) return 1;
    }
    // From here on the steps run after a full reload as well. Column indices refer to the final
    // numbering, with additions and deletions done.
    if (model.changedColumnCount != 0 && UpdateColumns() != 0) return 1;
    if (model.objectiveChangeCount != 0 && UpdateObjective() != 0) return 1;
    // Matrix changes come late because added rows and columns enter the solver empty and get their
    // coefficients here.
    if (model.changedElementCount != 0 && UpdateMatrix() != 0) return 1;
    if (UpdateObjectiveRow(model) != 0) return 1;
    // Comes last, so AddColumns and UpdateColumns still work with the old model kind; this call
    // then sets the marks of the integer columns anew.
    if (typeChange) ChangeModelType(model.newModelType);
    return 0;
}

// Removes rows in one solver call, after which the remaining rows close up: deleting 1 and 3 of
// five rows turns 0, 2, 4 into 0, 1, 2. A count of zero or less is no error.
int CbcMathProgramInstance::DeleteRows(const ModelRecord& model) {
    const int32_t n = model.deletedRowCount;
    if (n <= 0) return 0;
    // From 536,870,912 rows on the size passes INT32_MAX; TransferBlock then allocates nothing and
    // the step ends as a memory failure.
    const int64_t bytes = 4 * static_cast<int64_t>(n);
    TransferBlock block(mathProgram, bytes);
    if (!block) return ReportMemoryFailure("deleting rows", bytes);
    int32_t* indices = block.Integers(0);
    const int32_t delivered = Readable(modelChanges->GetDeletedRows(n, indices), n);
    const int32_t count = DistinctIndices(indices, delivered, solver->getNumRows());
    if (count < 0) {
        ReportError("Retrieving deleted rows failed");
        return 1;
    }
    if (count > 0) solver->deleteRows(count, indices);
    return 0;
}

int CbcMathProgramInstance::AddRows() {
    TransferBlock block(mathProgram, kBoundBlockBytes);
    if (!block) return ReportMemoryFailure("adding rows", kBoundBlockBytes);
    const BoundBatch batch(block);
    const int base = solver->getNumRows();
    AddedEntries rows;
    int32_t answer;
    do {
        answer = modelChanges->GetAddedRows(kBatch, batch.indices, batch.lower, batch.upper,
                                            batch.flags);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            const Bounds row = RowBounds(batch.lower[k], batch.upper[k]);
            if (const ValueFault fault = CheckRow(row)) {
                // The rows before it are added.
                AppendRows(*solver, rows);
                return RefuseValue(fault, base + rows.Count());
            }
            rows.Add(row);
        }
    } while (answer == kBatch);
    AppendRows(*solver, rows);
    return 0;
}

int CbcMathProgramInstance::UpdateRows() {
    TransferBlock block(mathProgram, kBoundBlockBytes);
    if (!block) return ReportMemoryFailure("updating rows", kBoundBlockBytes);
    const BoundBatch batch(block);
    int32_t answer;
    do {
        answer = modelChanges->GetChangedRows(kBatch, batch.indices, batch.lower, batch.upper,
                                              batch.flags);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = batch.indices[k];
            const int32_t f = batch.flags[k];
            if (!Inside(i, solver->getNumRows())) {
                ReportError("Retrieving changed rows failed");
                return 1;
            }
            if (f & kRowFree) {
                solver->setRowUpper(i, kInfinity);
                solver->setRowLower(i, -kInfinity);
                continue;
            }
            if (!(f & (kRowUpperChanged | kRowLowerChanged))) continue;
            // The flagged bounds replace the solver's; the pair then takes the
            // full load's row rule.
            double lower = solver->getRowLower()[i];
            double upper = solver->getRowUpper()[i];
            if (f & kRowUpperChanged) upper = batch.upper[k];
            if (f & kRowLowerChanged) lower = batch.lower[k];
            const Bounds row = RowBounds(lower, upper);
            if (const ValueFault fault = CheckRow(row)) return RefuseValue(fault, i);
            solver->setRowBounds(i, row.lower, row.upper);
        }
    } while (answer == kBatch);
    return 0;
}

int CbcMathProgramInstance::AddColumns() {
    TransferBlock block(mathProgram, kBoundBlockBytes);
    if (!block) return ReportMemoryFailure("adding columns", kBoundBlockBytes);
    const BoundBatch batch(block);
    const int base = solver->getNumCols();
    AddedEntries columns;
    int32_t answer;
    do {
        answer = modelChanges->GetAddedColumns(kBatch, batch.indices, batch.upper, batch.lower,
                                               batch.flags);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            const bool integer = (batch.flags[k] & kColumnInteger) != 0;
            const Bounds column = ColumnBounds(batch.lower[k], batch.upper[k], integer);
            if (const ValueFault fault = CheckColumn(column)) {
                // The columns before it are added.
                AppendColumns(*solver, columns);
                return RefuseValue(fault, base + columns.Count());
            }
            columns.Add(column, integer);
        }
    } while (answer == kBatch);
    AppendColumns(*solver, columns);
    return 0;
}

int CbcMathProgramInstance::DeleteColumns(const ModelRecord& model) {
    const int32_t n = model.deletedColumnCount;
    if (n <= 0) return 0;
    const int64_t bytes = 4 * static_cast<int64_t>(n);
    TransferBlock block(mathProgram, bytes);
    if (!block) return ReportMemoryFailure("deleting columns", bytes);
    int32_t* indices = block.Integers(0);
    const int32_t delivered = Readable(modelChanges->GetDeletedColumns(n, indices), n);
    const int32_t count = DistinctIndices(indices, delivered, solver->getNumCols());
    if (count < 0) {
        ReportError("Retrieving deleted columns failed");
        return 1;
    }
    if (count > 0) {
        solver->deleteCols(count, indices);
        // The deletion leaves an object for each integer column, which the
        // next deletion drops without freeing once a column has turned
        // continuous. A loaded model holds none: neither does this one.
        solver->deleteObjects();
        // Deleting every column leaves CoinPackedMatrix without rows as well,
        // and the next column added then stops the process in Osi's check
        // that the matrix has the model's rows: they are given back.
        if (solver->getNumCols() == 0)
            solver->getModelPtr()->matrix()->setDimensions(solver->getNumRows(), 0);
    }
    return 0;
}

int CbcMathProgramInstance::UpdateColumns() {
    TransferBlock block(mathProgram, kBoundBlockBytes);
    if (!block) return ReportMemoryFailure("updating columns", kBoundBlockBytes);
    const BoundBatch batch(block);
    int32_t answer;
    do {
        answer = modelChanges->GetChangedColumns(kBatch, batch.indices, batch.upper, batch.lower,
                                                 batch.flags);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t j = batch.indices[k];
            const int32_t f = batch.flags[k];
            if (!Inside(j, solver->getNumCols())) {
                ReportError("Retrieving changed columns failed");
                return 1;
            }
            // The full load's thresholds: integer ones for a column the entry
            // makes integer, or that the solver holds as integer.
            const bool integer = (f & kColumnTypeChanged) ? (f & kColumnInteger) != 0
                                                          : solver->isInteger(j);
            if (f & kColumnTypeChanged) {
                if (f & kColumnInteger) {
                    solver->setInteger(j);
                } else if (f & kColumnContinuous) {
                    solver->setContinuous(j);
                } else {
                    ReportError("Encountered invalid column type");
                    return 1;
                }
                // Bounds taken by the old type's thresholds are taken again
                // from the host by the new type's.
                double lower = 0.0, upper = 0.0;
                modelChanges->GetColumnBounds(j, &lower, &upper);
                const Bounds column = ColumnBounds(lower, upper, integer);
                if (const ValueFault fault = CheckColumn(column)) return RefuseValue(fault, j);
                solver->setColBounds(j, column.lower, column.upper);
            }
            const double limit = ColumnLimit(integer);
            if (f & kColumnUpperChanged) {
                const double upper = SolverUpper(batch.upper[k], limit);
                if (const ValueFault fault = CheckColumn({-kInfinity, upper}))
                    return RefuseValue(fault, j);
                solver->setColUpper(j, upper);
            }
            if (f & kColumnLowerChanged) {
                const double lower = SolverLower(batch.lower[k], limit);
                if (const ValueFault fault = CheckColumn({lower, kInfinity}))
                    return RefuseValue(fault, j);
                solver->setColLower(j, lower);
            }
        }
    } while (answer == kBatch);
    return 0;
}

int CbcMathProgramInstance::UpdateObjective() {
    TransferBlock block(mathProgram, kObjectiveBlockBytes);
    if (!block) return ReportMemoryFailure("updating columns", kObjectiveBlockBytes);
    double* coefficients = block.Reals(0);
    int32_t* columns = block.Integers(8 * kBatch);
    int32_t answer;
    do {
        answer = modelChanges->GetChangedElements(-kBatch, nullptr, columns, coefficients);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            if (!Inside(columns[k], solver->getNumCols())) {
                ReportError("Retrieving objective changes failed");
                return 1;
            }
            if (const ValueFault fault = CheckObjective(coefficients[k]))
                return RefuseValue(fault, columns[k]);
            solver->setObjCoeff(columns[k], coefficients[k]);
        }
    } while (answer == kBatch);
    return 0;
}

int CbcMathProgramInstance::UpdateMatrix() {
    TransferBlock block(mathProgram, kMatrixBlockBytes);
    if (!block) return ReportMemoryFailure("updating matrix elements", kMatrixBlockBytes);
    double* values = block.Reals(0);
    int32_t* columns = block.Integers(8 * kBatch);
    int32_t* rows = block.Integers(12 * kBatch);
    ElementChanges elements;
    int32_t answer;
    do {
        answer = modelChanges->GetChangedElements(kBatch, rows, columns, values);
        const int32_t count = Readable(answer, kBatch);
        for (int32_t k = 0; k < count; ++k) {
            if (!Inside(rows[k], solver->getNumRows()) ||
                !Inside(columns[k], solver->getNumCols())) {
                // The elements before it are set.
                elements.SetOn(*solver);
                ReportError("Retrieving changed matrix elements failed");
                return 1;
            }
            if (const ValueFault fault = CheckElement(values[k])) {
                elements.SetOn(*solver);
                return RefuseElement(fault, rows[k], columns[k]);
            }
            elements.Add(rows[k], columns[k], values[k]);
        }
    } while (answer == kBatch);
    elements.SetOn(*solver);
    return 0;
}

int CbcMathProgramInstance::UpdateObjectiveRow(const ModelRecord& model) {
    const bool reread = (model.changeFlags & kChangeObjectiveRow) != 0;
    const int32_t sense = stats.objectiveSense;
    const int32_t n = stats.numColumns;
    // Never past the columns that the solver holds.
    const int32_t columns = std::max(0, std::min(n, solver->getNumCols()));
    if (HasObjective(sense)) {
        if (!reread || n <= 0) return 0;
        const int64_t bytes = 12 * static_cast<int64_t>(n);
        TransferBlock block(mathProgram, bytes);
        if (!block) return ReportMemoryFailure("updating columns", bytes);
        double* objective = block.Reals(0);
        mathProgram->PrepareRetrieval(4);
        int32_t scratch = 0;
        if (mathProgram->GetColumns(0, n, &scratch, nullptr, nullptr, nullptr, objective, nullptr,
                                    nullptr, nullptr, nullptr) != n) {
            ReportError("Retrieving columns failed");
            return 1;
        }
        // Nothing is set when one coefficient cannot be taken.
        for (int32_t j = 0; j < columns; ++j)
            if (const ValueFault fault = CheckObjective(objective[j])) return RefuseValue(fault, j);
        // Tiny coefficients are set as 0, so the solver ends with the host's objective.
        for (int32_t j = 0; j < columns; ++j)
            solver->setObjCoeff(j, std::fabs(objective[j]) <= kTinyCoefficient ? 0.0 : objective[j]);
        return 0;
    }
    if (reread) return 0;
    const double* objective = solver->getObjCoefficients();
    if (objective == nullptr) return 0;
    for (int32_t j = 0; j < columns; ++j)
        if (std::fabs(objective[j]) > kTinyCoefficient) solver->setObjCoeff(j, 0.0);
    return 0;
}

int CbcMathProgramInstance::ChangeModelType(int32_t newType) {
    stats.modelKind = newType == kTypeInteger ? kModelInteger : kModelRelaxed;
    // Either way the master takes the host's integer marks afresh; the kind
    // decides whether the run relaxes them.
    const int32_t columns = std::min(stats.numColumns, solver->getNumCols());
    for (int32_t j = 0; j < columns; ++j) {
        int32_t info[2] = {0, 0};
        modelChanges->GetColumnInfo(j, info);
        if (info[0] & kColumnInteger) solver->setInteger(j);
    }
    return 0;
}

}  // namespace kelvo
