// Full load of the host's model into a new master solver.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

// The host block: fifteen arrays back to back, laid out for n columns, m rows
// and z non-zeros.
struct HostBlock {
    double* columnLower;
    double* columnUpper;
    double* columnLevel;
    double* objective;
    double* rowRange;  // delivered as row lower bounds
    double* rowRhs;    // delivered as row upper bounds
    double* rowLevel;
    double* values;
    int32_t* rowIndices;
    int32_t* columnIndices;
    int32_t* columnLengths;
    int32_t* columnFlags;
    int32_t* columnStarts;
    int32_t* rowFlags;
    char* rowSenses;

    // A column takes four doubles and three 32-bit integers (44 bytes), a row three doubles, an
    // integer and a char (29), a non-zero a double and two integers (16). The last 4 bytes are the
    // closing entry of columnStarts. For n = 2, m = 3, z = 4 this gives 88 + 87 + 64 + 4 = 243.
    // The arithmetic is 64-bit so that LoadModel can test the result before narrowing it.
    static int64_t Size(int64_t n, int64_t m, int64_t z) { return 44 * n + 29 * m + 16 * z + 4; }

    // Only computes pointers into a block that the caller owns, so the same view can be rebuilt
    // later from the same n, m and z. Doubles come first, then integers, then chars, which keeps
    // the arrays aligned without padding.
    HostBlock(void* block, int64_t n, int64_t m, int64_t z) {
        char* base = static_cast<char*>(block);
        columnLower = reinterpret_cast<double*>(base);
        columnUpper = reinterpret_cast<double*>(base + 8 * n);
        columnLevel = reinterpret_cast<double*>(base + 16 * n);
        objective = reinterpret_cast<double*>(base + 24 * n);
        rowRange = reinterpret_cast<double*>(base + 32 * n);
        rowRhs = reinterpret_cast<double*>(base + 32 * n + 8 * m);
        rowLevel = reinterpret_cast<double*>(base + 32 * n + 16 * m);
        values = reinterpret_cast<double*>(base + 32 * n + 24 * m);
        rowIndices = reinterpret_cast<int32_t*>(base + 32 * n + 24 * m + 8 * z);
        columnIndices = reinterpret_cast<int32_t*>(base + 32 * n + 24 * m + 12 * z);
        columnLengths = reinterpret_cast<int32_t*>(base + 32 * n + 24 * m + 16 * z);
        columnFlags = reinterpret_cast<int32_t*>(base + 36 * n + 24 * m + 16 * z);
        columnStarts = reinterpret_cast<int32_t*>(base + 40 * n + 24 * m + 16 * z);
        rowFlags = reinterpret_cast<int32_t*>(base + 44 * n + 24 * m + 16 * z + 4);
        rowSenses = base + 44 * n + 28 * m + 16 * z + 4;
    }
};

// Basis status codes of the solver interface.
constexpr int32_t kStatusFree = 0;
constexpr int32_t kStatusBasic = 1;
constexpr int32_t kStatusAtUpper = 2;
constexpr int32_t kStatusAtLower = 3;

// The basic flag wins over the level, and the lower bound is tested first, so a fixed column or
// row at its bound counts as at lower. With bounds 0 and 10, level 10 gives 2, level 0 gives 3 and
// level 4 gives 0.
int32_t BoundStatus(bool basic, double level, double lower, double upper) {
    if (basic) return kStatusBasic;
    if (level <= lower) return kStatusAtLower;
    if (level >= upper) return kStatusAtUpper;
    return kStatusFree;
}

// The host's matrix must describe z non-zeros grouped by column with row
// indices inside the model before it reaches the solver.
bool MatrixConsistent(const HostBlock& block, int32_t n, int32_t m, int32_t z) {
    // 64 bits, so that a long sum of lengths cannot wrap round and match z by accident.
    int64_t total = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (block.columnLengths[j] < 0) return false;
        total += block.columnLengths[j];
    }
    // LoadModel sums the column starts from these lengths, so a different total would send the
    // solver outside the z entries.
    if (total != z) return false;
    for (int32_t k = 0; k < z; ++k)
        if (block.rowIndices[k] < 0 || block.rowIndices[k] >= m) return false;
    return true;
}

// Entries of one column in the same row are summed into the first of them, as
// Clp sums them when it runs the model: the master then holds the model that
// is solved, its model files and updates included (CoinMpsIO's writer takes
// no column longer than the model has rows). A column whose rows ascend has
// none; for the others the first place of each row is kept, in m entries.
void SumRepeatedEntries(const HostBlock& block, int32_t n, int32_t m) {
    std::vector<int32_t> at;
    int32_t kept = 0;
    for (int32_t j = 0, k = 0; j < n; ++j) {
        const int32_t end = k + block.columnLengths[j];
        const int32_t first = kept;
        bool ascending = true;
        for (int32_t p = k + 1; p < end && ascending; ++p)
            ascending = block.rowIndices[p - 1] < block.rowIndices[p];
        if (!ascending && at.empty()) at.assign(static_cast<size_t>(m), -1);
        for (; k < end; ++k) {
            const int32_t row = block.rowIndices[k];
            if (!ascending && at[static_cast<size_t>(row)] >= first) {
                block.values[at[static_cast<size_t>(row)]] += block.values[k];
                continue;
            }
            if (!ascending) at[static_cast<size_t>(row)] = kept;
            block.rowIndices[kept] = row;
            block.values[kept++] = block.values[k];
        }
        block.columnLengths[j] = kept - first;
    }
}

// CBC checks a start with its integer columns fixed at their rounded levels in
// place of their bounds: a level outside the bounds passes, and CBC keeps as
// its incumbent what is no solution.
bool IntegerLevelsWithinBounds(const OsiSolverInterface& solver, const double* levels, int n) {
    double tolerance = 0.0;
    solver.getDblParam(OsiPrimalTolerance, tolerance);
    for (int j = 0; j < n; ++j) {
        if (!solver.isInteger(j)) continue;
        const double level = std::floor(levels[j] + 0.5);
        if (level < solver.getColLower()[j] - tolerance ||
            level > solver.getColUpper()[j] + tolerance)
            return false;
    }
    return true;
}

// CBC values a checked start in its model's direction, so the start is given
// in the run's direction. With Clp, CBC keeps a cutoff right only when it is
// set on a minimising model: the model gets its direction back and the cutoff
// that the start brought is set again.
void GiveStart(CbcModel& model, const double* levels, int n, double value, double direction) {
    if (!IntegerLevelsWithinBounds(*model.solver(), levels, n)) return;
    const double own = model.getObjSense();
    model.setObjSense(direction);
    model.setBestSolution(levels, n, value, true);
    model.setObjSense(own);
    model.setCutoff(model.getCutoff());
}

}  // namespace

void CbcMathProgramInstance::FreeHostBlock(void*& block) {
    if (block != nullptr) mathProgram->Free(block);
    block = nullptr;
}

// The old solver goes before the new one is made. After a failure solver stays null, which
// UpdateModel tests before it touches the model.
int CbcMathProgramInstance::CreateSolver() {
    delete solver;
    solver = nullptr;
    try {
        solver = new OsiClpSolverInterface();
    } catch (const std::bad_alloc&) {
        solver = nullptr;
    }
    if (solver == nullptr) {
        ReportError("Failed to create optimization task");
        return 1;
    }
    return 0;
}

// Sets the model kind that LoadModel, PrepareCbcModel and the column updates read, so it has to
// run before them. Without integers the relaxed flag has no say.
int CbcMathProgramInstance::CheckSos(const ModelRecord& model) {
    if (static_cast<int64_t>(model.numSos1) + model.numSos2 != 0) {
        ReportError("SOS not supported");
        return 1;
    }
    if (model.hasIntegers == 0)
        stats.modelKind = kModelContinuous;
    else
        stats.modelKind = model.relaxed == 0 ? kModelInteger : kModelRelaxed;
    return 0;
}

int CbcMathProgramInstance::LoadModel(const ModelRecord& model, void** hostBlock) {
    *hostBlock = nullptr;
    const bool integerModel = stats.modelKind == kModelInteger;
    const bool basisWanted =
        !(integerModel && intOptionValues[option::kMipBasis] == 0) && model.basisGiven != 0;

    const int32_t m = model.numRows;
    const int32_t n = model.numColumns;
    stats.numRows = m;
    stats.numColumns = n;
    const int32_t z = stats.numNonzeros;
    // Negative counts cannot be delivered: each is refused like a short delivery.
    if (n < 0) { ReportError("Retrieving column values failed"); return 1; }
    if (m < 0) { ReportError("Retrieving row values failed"); return 1; }
    if (z < 0) { ReportError("Retrieving matrix non-zeros failed"); return 1; }

    // A model whose block does not fit a 32-bit size is refused, never cut.
    const int64_t size = HostBlock::Size(n, m, z);
    void* block = size <= INT32_MAX ? mathProgram->Allocate(static_cast<int32_t>(size)) : nullptr;
    if (block == nullptr) return ReportMemoryFailure("loading model", size);
    HostBlock b(block, n, m, z);

    mathProgram->PrepareRetrieval(2);
    int32_t scratch = 0;
    if (mathProgram->GetColumns(0, n, &scratch, b.columnLower, b.columnLevel, b.columnUpper,
                                b.objective, nullptr, b.columnLengths, nullptr,
                                b.columnFlags) != n) {
        FreeHostBlock(block);
        ReportError("Retrieving column values failed");
        return 1;
    }
    if (mathProgram->GetRows(0, m, &scratch, b.rowRange, b.rowLevel, b.rowRhs, nullptr, nullptr,
                             b.rowFlags) != m) {
        FreeHostBlock(block);
        ReportError("Retrieving row values failed");
        return 1;
    }
    if (mathProgram->GetNonzeros(0, z, b.rowIndices, b.columnIndices, b.values, nullptr) != z ||
        !MatrixConsistent(b, n, m, z)) {
        FreeHostBlock(block);
        ReportError("Retrieving matrix non-zeros failed");
        return 1;
    }

    for (int32_t j = 0; j < n; ++j) {
        const Bounds bounds = ColumnBounds(b.columnLower[j], b.columnUpper[j],
                                           (b.columnFlags[j] & kColumnInteger) != 0);
        b.columnLower[j] = bounds.lower;
        b.columnUpper[j] = bounds.upper;
        ValueFault fault = CheckObjective(b.objective[j]);
        if (!fault) fault = CheckColumn(bounds);
        if (fault) {
            FreeHostBlock(block);
            return RefuseValue(fault, j);
        }
    }
    for (int32_t i = 0; i < m; ++i) {
        if (const ValueFault fault = CheckRow(RowBounds(b.rowRange[i], b.rowRhs[i]))) {
            FreeHostBlock(block);
            return RefuseValue(fault, i);
        }
    }
    // A sum is checked as the element it becomes.
    try {
        SumRepeatedEntries(b, n, m);
    } catch (const std::bad_alloc&) {
        FreeHostBlock(block);
        return ReportMemoryFailure("loading model", 4 * static_cast<int64_t>(m));
    }
    for (int32_t j = 0, k = 0; j < n; ++j) {
        for (const int32_t end = k + b.columnLengths[j]; k < end; ++k) {
            if (const ValueFault fault = CheckElement(b.values[k])) {
                // The reason reads the block: it goes back afterwards.
                RefuseElement(fault, b.rowIndices[k], j);
                FreeHostBlock(block);
                return 1;
            }
        }
    }

    for (int32_t i = 0; i < m; ++i) {
        const double lower = b.rowRange[i];
        const double upper = b.rowRhs[i];
        // The row's status needs its bounds as delivered, which the senses
        // overwrite: it is kept in the row's flag word, whose only use it is.
        if (basisWanted) {
            b.rowFlags[i] = BoundStatus(b.rowFlags[i] & kRowBasic, b.rowLevel[i],
                                        SolverLower(lower), SolverUpper(upper));
        }
        const RowSense row = HostRowSense(lower, upper);
        b.rowSenses[i] = row.sense;
        b.rowRhs[i] = row.rhs;
        b.rowRange[i] = row.range;
    }

    b.columnStarts[0] = 0;
    for (int32_t j = 0; j < n; ++j) b.columnStarts[j + 1] = b.columnStarts[j] + b.columnLengths[j];

    solver->loadProblem(n, m, b.columnStarts, b.rowIndices, b.values, b.columnLower,
                        b.columnUpper, b.objective, b.rowSenses, b.rowRhs, b.rowRange);

    // The master keeps the host's integer marks whatever the kind; a request
    // that solves the model as continuous relaxes the model that it runs.
    for (int32_t j = 0; j < n; ++j)
        if (b.columnFlags[j] & kColumnInteger) solver->setInteger(j);

    if (basisWanted) {
        const int64_t basisBytes = 4 * (static_cast<int64_t>(n) + m);
        auto basisFailure = [&]() {
            FreeHostBlock(block);
            return ReportMemoryFailure("setting basis", basisBytes);
        };
        void* columnBlock = mathProgram->Allocate(4 * n);
        if (columnBlock == nullptr) return basisFailure();
        void* rowBlock = mathProgram->Allocate(4 * m);
        if (rowBlock == nullptr) {
            FreeHostBlock(columnBlock);
            return basisFailure();
        }
        int32_t* columnStatus = static_cast<int32_t*>(columnBlock);
        int32_t* rowStatus = static_cast<int32_t*>(rowBlock);
        for (int32_t j = 0; j < n; ++j)
            columnStatus[j] = BoundStatus(b.columnFlags[j] & kColumnBasic, b.columnLevel[j],
                                          b.columnLower[j], b.columnUpper[j]);
        for (int32_t i = 0; i < m; ++i) rowStatus[i] = b.rowFlags[i];
        if (solver->setBasisStatus(columnStatus, rowStatus) != 0) {
            std::strcpy(messageBuffer, "Failed to set the basis.");
            host->Message(kSeverityInfo, messageBuffer);
        }
        FreeHostBlock(columnBlock);
        FreeHostBlock(rowBlock);
        solver->setColSolution(b.columnLevel);
    }

    *hostBlock = block;
    return 0;
}

void CbcMathProgramInstance::PrepareCbcModel(void* hostBlock) {
    CbcMain0(*cbcModel);
    const int32_t n = stats.numColumns;
    if (stats.modelKind == kModelInteger && intOptionValues[option::kMipStart] == 1) {
        HostBlock b(hostBlock, n, stats.numRows, stats.numNonzeros);
        double value = 0.0;
        for (int32_t j = 0; j < n; ++j) value += b.objective[j] * b.columnLevel[j];
        GiveStart(*cbcModel, b.columnLevel, n, value, SolverDirection(stats.objectiveSense));
    }
    FreeHostBlock(hostBlock);
}

}  // namespace kelvo
