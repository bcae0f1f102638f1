// Levels, marginals and basis statuses handed back to the host.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

// Host basis code of a solver status: 1 basic, 2 free, 0 at a bound.
int32_t HostBasisCode(int status) {
    // Osi uses 2 for at upper and 3 for at lower bound; both fall through to 0, so the host cannot
    // tell the two bounds apart.
    if (status == 1) return 1;
    if (status == 0) return 2;
    return 0;
}

// Clears only arrays that are both asked for and non-null. n must not be negative; the range
// checks in GetColumnValues and GetRowValues see to that, and n = 0 writes nothing.
void ZeroOutputs(int64_t n, uint32_t what, double* levels, double* marginals, int32_t* basis) {
    if ((what & kWantLevels) && levels) std::fill(levels, levels + n, 0.0);
    if ((what & kWantMarginals) && marginals) std::fill(marginals, marginals + n, 0.0);
    if ((what & kWantBasis) && basis) std::fill(basis, basis + n, 0);
}

// Which of the two parts of the solver a retrieval reads.
enum class Part { Columns, Rows };

}  // namespace

// Shared road of GetColumnValues (finished solve) and GetRowValues.
static void RetrieveValues(CbcMathProgramInstance& self, Part part, int32_t first, int32_t last,
                           uint32_t what, double* levels, double* marginals, int32_t* basis) {
    // Widened before subtracting: first = 0 with last = INT32_MAX gives 2147483648 entries, which
    // overflows 32 bits.
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    // Zeroing comes before every early return below, so whatever cannot be read is a defined 0.
    ZeroOutputs(n, what, levels, marginals, basis);
    const int32_t count = part == Part::Columns ? self.stats.numColumns : self.stats.numRows;
    if (first >= count) return;
    // Integer solves give levels only, for columns and rows alike.
    if (self.stats.modelKind == kModelInteger) what &= kWantLevels;
    if (self.cbcModel == nullptr || self.cbcModel->solver() == nullptr) return;
    const OsiSolverInterface* run = self.cbcModel->solver();
    const int runColumns = run->getNumCols();
    const int runRows = run->getNumRows();
    // Only entries the run's solver holds are read; the rest stay zero.
    const int32_t held = std::min(count, part == Part::Columns ? runColumns : runRows);
    // Entries read: from 0 or first, to last or the end of what is held.
    const int32_t begin = std::max(first, 0);
    // With first = -2, last = 5 and 4 entries held, begin is 0 and end is 4. They land in slots 2
    // to 5, and slots 0, 1, 6 and 7 keep their zeros.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{last} + 1, held));

    if ((what & kWantLevels) && levels) {
        const double* source =
            part == Part::Columns ? run->getColSolution() : run->getRowActivity();
        if (source != nullptr)
            for (int32_t i = begin; i < end; ++i) levels[int64_t{i} - first] = source[i];
    }
    // Marginals need the statuses as well as the basis does, so only a request for levels alone
    // can skip the block.
    if (!(what & (kWantMarginals | kWantBasis))) return;

    // The statuses are written by the run's solver, so the block is sized by it.
    const int64_t bytes = 4 * (static_cast<int64_t>(runColumns) + runRows);
    // The host's allocator takes a 32-bit size, so a larger block counts as a failed allocation
    // instead of being truncated.
    void* block = bytes <= INT32_MAX ? self.mathProgram->Allocate(static_cast<int32_t>(bytes))
                                     : nullptr;
    // Levels already written stay valid here; marginals and basis keep their zeros.
    if (block == nullptr) {
        self.ReportError(part == Part::Columns ? "Failed to retrieve column basis"
                                               : "Failed to retrieve row basis");
        return;
    }
    // One block holds both parts, columns first and rows right behind them. getBasisStatus fills
    // both, whichever part was asked for.
    int32_t* columnStatus = static_cast<int32_t*>(block);
    int32_t* rowStatus = columnStatus + runColumns;
    run->getBasisStatus(columnStatus, rowStatus);
    const int32_t* status = part == Part::Columns ? columnStatus : rowStatus;

    if ((what & kWantBasis) && basis)
        for (int32_t i = begin; i < end; ++i)
            basis[int64_t{i} - first] = HostBasisCode(status[i]);
    if ((what & kWantMarginals) && marginals) {
        const double* source = part == Part::Columns ? run->getReducedCost() : run->getRowPrice();
        if (source != nullptr) {
            for (int32_t i = begin; i < end; ++i) {
                double value = source[i];
                // A basic entry's marginal is forced to exact zero, dropping rounding noise such
                // as 1e-12. A nonbasic zero becomes zeroMarginalValue, and a nonbasic -1 passes
                // unchanged.
                if (status[i] == 1)
                    value = 0.0;
                else if (value == 0.0)
                    value = self.stats.zeroMarginalValue;
                marginals[int64_t{i} - first] = value;
            }
        }
    }
    // No return lies between the successful allocation and this call, so the block is given back
    // on each path that obtained it.
    self.mathProgram->Free(block);
}

void CbcMathProgramInstance::GetColumnValues(int32_t first, int32_t last, uint32_t what,
                                             double* levels, double* marginals, int32_t* basis) {
    // A range that runs backwards is not a range: nothing is written.
    if (static_cast<int64_t>(last) - first + 1 < 0) return;
    // Before a finished solve, column values come from the last stored solution. Rows have no such
    // route.
    if (!stats.solved) {
        CurrentColumnValues(first, last, what, levels, marginals, basis);
        return;
    }
    RetrieveValues(*this, Part::Columns, first, last, what, levels, marginals, basis);
}

void CbcMathProgramInstance::GetRowValues(int32_t first, int32_t last, uint32_t what,
                                          double* levels, double* marginals, int32_t* basis) {
    // last = first - 1 gives an empty range and passes; anything further backwards stops here.
    if (static_cast<int64_t>(last) - first + 1 < 0) return;
    RetrieveValues(*this, Part::Rows, first, last, what, levels, marginals, basis);
}

void CbcMathProgramInstance::CurrentColumnValues(int32_t first, int32_t last, uint32_t what,
                                                 double* levels, double* marginals,
                                                 int32_t* basis) {
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    if ((what & kWantLevels) && levels) {
        // Without integer variables there is nothing to show mid-solve. The return leaves all
        // three arrays untouched, marginals and basis included.
        if (stats.modelKind != kModelInteger) {
            // The flag keeps repeated polling from flooding the host with the same message.
            if (!stats.warningGiven) {
                std::strcpy(messageBuffer,
                            "CBC warning: Retrieving current variable values is only possible "
                            "for problems with integer variables");
                host->Message(kSeverityWarning, messageBuffer);
                stats.warningGiven = true;
            }
            return;
        }
        // The stored solution covers only the columns in lastColumnMap; the others stay zero.
        std::fill(levels, levels + n, 0.0);
        if (lastSolution != nullptr && lastColumnMap != nullptr) {
            for (int32_t i = 0; i < lastSolutionColumns; ++i) {
                const int c = lastColumnMap[i];
                if (c < first) continue;
                // Stopping here relies on lastColumnMap being ascending. For first = 2, last = 5
                // and map 0, 2, 4, 7, column 0 is skipped, 2 and 4 fill slots 0 and 2, and 7 ends
                // the loop.
                if (c > last) break;
                levels[int64_t{c} - first] = lastSolution[i];
            }
        }
    }
    // The levels bit is masked out so the values just written are not wiped.
    ZeroOutputs(n, what & ~kWantLevels, levels, marginals, basis);
}

}  // namespace kelvo
