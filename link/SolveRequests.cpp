// The host's solve requests, dispatched by kind.
#include <algorithm>
#include <cstdio>

#include "CoinPragma.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {

void CbcMathProgramInstance::Solve(int32_t requestKind, int32_t optionsChanged,
                                   ModelRecord* model, SolveRecord* solveRecord,
                                   int64_t* statisticsArray, double* objectivePair) {
    if (!defaultsApplied) {
        ApplyDefaults();
        defaultsApplied = true;
    }
    for (int i = 0; i < 6; ++i) statisticsArray[i] = 0;
    objectivePair[0] = NotAvailable();
    startTime = mathProgram->GetElapsedTime();
    interrupted = false;
    if (optionsChanged != 0) ReadOptionChanges();

    int failed = 0;
    switch (requestKind) {
    case 1: case 3: case 6:
        failed = SolveModel(*model, *solveRecord, 0);
        break;
    case 2: case 4: case 7:
        failed = SolveModel(*model, *solveRecord, 1);
        break;
    case 10:
        SuspendLimits();
        failed = SolveModel(*model, *solveRecord, 1);
        break;
    case 11:
        failed = RestoreLimits();
        break;
    case 5: case 8:
        break;
    default:
        ReportError("Illegal model type supplied");
        stats.solved = true;
        failed = 1;
        break;
    }

    statisticsArray[0] = stats.modelStatus;
    statisticsArray[1] = stats.solverStatus;
    if (failed != 0) return;

    const uint64_t memory = MemoryInUse();
    statisticsArray[2] = stats.iterations;
    statisticsArray[3] = stats.nodes;
    statisticsArray[4] = static_cast<int64_t>(memory);
    statisticsArray[5] = 0;
    statisticsArray[8] = intOptionValues[option::kPostsolveContinuousVariables];
    statisticsArray[9] = intOptionValues[option::kPostsolveIntegerVariables];
    statisticsArray[10] = intOptionValues[option::kMipCalculateBasisAndMarginals];

    WriteObjectivePair(objectivePair);
    if (requestKind == 1) SendMemoryNotice(statisticsArray[4]);
}

// There is one set of saved fields, so RestoreLimits has to run before the next suspension;
// otherwise the lifted limits would be saved over the real ones.
void CbcMathProgramInstance::SuspendLimits() {
    savedIterationLimit = iterationLimit;
    iterationLimit = kNoLimit;
    savedTimeLimit = timeLimit;
    timeLimit = kNoLimit;
    savedMpsOption = intOptionValues[option::kMps];
    intOptionValues[option::kMps] = 0;
    limitsSuspended = true;
}

int CbcMathProgramInstance::RestoreLimits() {
    // Without a suspension there is nothing to restore: the host's own
    // settings stand.
    if (!limitsSuspended) return 0;
    iterationLimit = savedIterationLimit;
    timeLimit = savedTimeLimit;
    limitsSuspended = false;
    intOptionValues[option::kMps] = savedMpsOption;
    if (solver == nullptr) return 0;
    // Never past the columns that the master solver holds.
    const int32_t columns = std::min(stats.numColumns, solver->getNumCols());
    for (int32_t c = 0; c < columns; ++c) {
        int32_t info[2] = {0, 0};
        modelChanges->GetColumnInfo(c, info);
        const bool integer = (info[0] & kColumnInteger) != 0;
        if (integer) solver->setInteger(c);
        double lower = 0.0, upper = 0.0;
        modelChanges->GetColumnBounds(c, &lower, &upper);
        // The full load's rule; a bound COIN-OR cannot take fails the request,
        // the columns before it restored.
        const Bounds bounds = ColumnBounds(lower, upper, integer);
        if (const ValueFault fault = CheckColumn(bounds)) return RefuseValue(fault, c);
        solver->setColBounds(c, bounds.lower, bounds.upper);
    }
    return 0;
}

}  // namespace kelvo
