// Changes delivered by the host's retrieval operations in changed-only mode,
// applied in place to the master solver.
#include <climits>
#include <cstdio>

#include "CoinPragma.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "MatrixElements.h"

namespace kelvo {
namespace {

// Updates an existing solver model with edited columns, rows and matrix elements, in that order.
// One host-allocated block holds all the delivered arrays. For each group the host fills its
// arrays, the delivered count and indices are checked, then the values, and only then is the
// solver touched. A failure reports its reason, frees the block and ends the load.
constexpr const char* kColumnsFailed = "Retrieving column updates failed";
constexpr const char* kRowsFailed = "Retrieving row updates failed";
constexpr const char* kNonzerosFailed = "Retrieving matrix non-zeros failed";

// The transfer block: eleven arrays back to back, laid out for n changed
// columns, m changed rows and z changed non-zeros.
struct ChangeBlock {
    // The doubles come first, so each of their offsets is a multiple of 8 and they stay aligned
    // whatever the counts; the 4-byte arrays follow.
    double* columnLower;
    double* columnUpper;
    double* objective;
    double* rowLower;
    double* rowUpper;
    double* values;
    int32_t* columnFlags;
    int32_t* columns;
    int32_t* rows;
    int32_t* valueRows;
    int32_t* valueColumns;

    // Must match the offsets in the constructor: a column takes three doubles and two integers, a
    // row two and one, a non-zero one and two. Counts must not be negative, since n = -1 with m =
    // 2 would still give a plausible 8.
    static int64_t Size(int64_t n, int64_t m, int64_t z) { return 32 * n + 20 * m + 16 * z; }

    // With n = 2, m = 1, z = 3, values starts at byte 64, columnFlags at 88, rows at 104 and
    // valueColumns at 120, ending at 132, which is Size.
    ChangeBlock(void* block, int64_t n, int64_t m, int64_t z) {
        char* base = static_cast<char*>(block);
        columnLower = reinterpret_cast<double*>(base);
        columnUpper = reinterpret_cast<double*>(base + 8 * n);
        objective = reinterpret_cast<double*>(base + 16 * n);
        rowLower = reinterpret_cast<double*>(base + 24 * n);
        rowUpper = reinterpret_cast<double*>(base + 24 * n + 8 * m);
        values = reinterpret_cast<double*>(base + 24 * n + 16 * m);
        columnFlags = reinterpret_cast<int32_t*>(base + 24 * n + 16 * m + 8 * z);
        columns = reinterpret_cast<int32_t*>(base + 28 * n + 16 * m + 8 * z);
        rows = reinterpret_cast<int32_t*>(base + 32 * n + 16 * m + 8 * z);
        valueRows = reinterpret_cast<int32_t*>(base + 32 * n + 20 * m + 8 * z);
        valueColumns = reinterpret_cast<int32_t*>(base + 32 * n + 20 * m + 12 * z);
    }
};

// An empty list passes.
bool AllBelow(const int32_t* indices, int32_t count, int32_t limit) {
    for (int32_t k = 0; k < count; ++k)
        if (indices[k] < 0 || indices[k] >= limit) return false;
    return true;
}

}  // namespace

// Returns 0 once everything is applied. Groups are not rolled back: if the rows fail, the column
// changes are already in the solver.
int CbcMathProgramInstance::LoadChanges() {
    const int32_t n = stats.numChangedColumns;
    const int32_t m = stats.numChangedRows;
    const int32_t z = stats.numChangedNonzeros;
    // Negative counts cannot be delivered: each is refused like a short delivery.
    if (n < 0) { ReportError(kColumnsFailed); return 1; }
    if (m < 0) { ReportError(kRowsFailed); return 1; }
    if (z < 0) { ReportError(kNonzerosFailed); return 1; }

    // Changes whose block does not fit a 32-bit size are refused, never cut.
    const int64_t size = ChangeBlock::Size(n, m, z);
    // The size is compared in 64 bits before the cast: 134217728 non-zeros alone need 2147483648
    // bytes, one more than INT32_MAX.
    void* block = size <= INT32_MAX ? mathProgram->Allocate(static_cast<int32_t>(size)) : nullptr;
    if (block == nullptr) return ReportMemoryFailure("loading model", size);
    ChangeBlock b(block, n, m, z);
    // Every return after the allocation has to free the block, here or on its own path.
    auto fail = [&](const char* reason) {
        ReportError(reason);
        FreeHostBlock(block);
        return 1;
    };
    auto refuse = [&](const ValueFault& fault, int32_t index) {
        RefuseValue(fault, index);
        FreeHostBlock(block);
        return 1;
    };

    // Changes only edit existing columns and rows, so these limits hold for all three groups.
    const int32_t columnCount = solver->getNumCols();
    const int32_t rowCount = solver->getNumRows();
    mathProgram->PrepareRetrieval(2);

    // An index outside the solver's model fails its delivery before any entry of it is applied.
    if (mathProgram->GetColumns(1, n, b.columns, b.columnLower, nullptr, b.columnUpper,
                                b.objective, nullptr, nullptr, nullptr, b.columnFlags) != n ||
        !AllBelow(b.columns, n, columnCount))
        return fail(kColumnsFailed);
    // Used by both the check and the update, so the bounds that were checked are the ones set.
    auto bounds = [&](int32_t k) {
        return ColumnBounds(b.columnLower[k], b.columnUpper[k],
                            (b.columnFlags[k] & kColumnInteger) != 0);
    };
    // Values COIN-OR cannot take fail the request before any column is changed.
    for (int32_t k = 0; k < n; ++k) {
        ValueFault fault = CheckObjective(b.objective[k]);
        if (!fault) fault = CheckColumn(bounds(k));
        if (fault) return refuse(fault, b.columns[k]);
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t j = b.columns[k];
        const int32_t flags = b.columnFlags[k];
        // A column with neither flag keeps its present type.
        if (solver->isInteger(j)) {
            if (flags & kColumnContinuous) solver->setContinuous(j);
        } else if (flags & kColumnInteger) {
            solver->setInteger(j);
        }
        const Bounds column = bounds(k);
        // Entries are applied in order, so if a column is listed twice, its last bounds and
        // objective stand.
        solver->setColBounds(j, column.lower, column.upper);
        solver->setObjCoeff(j, b.objective[k]);
    }

    if (mathProgram->GetRows(1, m, b.rows, b.rowLower, nullptr, b.rowUpper, nullptr, nullptr,
                             nullptr) != m ||
        !AllBelow(b.rows, m, rowCount))
        return fail(kRowsFailed);
    for (int32_t k = 0; k < m; ++k) {
        if (const ValueFault fault = CheckRow(RowBounds(b.rowLower[k], b.rowUpper[k])))
            return refuse(fault, b.rows[k]);
    }
    for (int32_t k = 0; k < m; ++k) {
        const Bounds row = RowBounds(b.rowLower[k], b.rowUpper[k]);
        solver->setRowBounds(b.rows[k], row.lower, row.upper);
    }

    // The count is compared first, so the indices are not read after a short delivery.
    if (mathProgram->GetNonzeros(1, z, b.valueRows, b.valueColumns, b.values, nullptr) != z ||
        !AllBelow(b.valueRows, z, rowCount) || !AllBelow(b.valueColumns, z, columnCount))
        return fail(kNonzerosFailed);
    for (int32_t k = 0; k < z; ++k) {
        if (const ValueFault fault = CheckElement(b.values[k])) {
            // An element is reported by row and column, which refuse, with its single index,
            // cannot do.
            RefuseElement(fault, b.valueRows[k], b.valueColumns[k]);
            FreeHostBlock(block);
            return 1;
        }
    }
    // Reached only when every value has passed, so the elements are handed over as a whole or not
    // at all.
    SetElements(*solver, b.valueRows, b.valueColumns, b.values, z);

    FreeHostBlock(block);
    return 0;
}

}  // namespace kelvo
