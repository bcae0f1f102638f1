// One solve of the host's model: load or change, build, run, collect.
#include <new>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "PlatformMemory.h"

namespace kelvo {

// Replaces cbcModel with a fresh copy of the master solver. The old model is deleted first because
// overwriting the pointer would leak it, and after a failure the pointer is null rather than
// dangling.
int CbcMathProgramInstance::BuildCbcModel() {
    DeleteCbcModel();
    // The model copies the solver: memory can run out there as well.
    try {
        cbcModel = new CbcModel(*solver);
    } catch (const std::bad_alloc&) {
        cbcModel = nullptr;
    }
    if (cbcModel == nullptr) {
        ReportError("Failed to create optimization task");
        return 1;
    }
    return 0;
}

void CbcMathProgramInstance::InitSolveStatistics(const ModelRecord& model,
                                                 const SolveRecord& solveRecord) {
    stats.modelStatus = 0;
    stats.solverStatus = 0;
    stats.numNonzeros = model.numNonzeros;
    stats.numChangedRows = model.numChangedRows;
    stats.numChangedColumns = model.numChangedColumns;
    stats.numChangedNonzeros = model.numChangedNonzeros;
    stats.objectiveSense = model.objectiveSense;
    stats.objectiveIndicator = model.objectiveIndicator;
    stats.zeroMarginalValue = solveRecord.zeroMarginalValue;
    stats.objectiveConstant = solveRecord.objectiveConstant;
    const double start = stats.objectiveSense == -1 ? 1e20 : -1e20;
    stats.objectiveValue = start;
    stats.bestInteger = start;
    stats.bestBound = start;
    stats.iterations = 0;
    stats.nodes = 0;
    stats.phase = -1;
    stats.hasSolution = false;
    stats.hasIncumbent = false;
    stats.solved = false;
    stats.noIntegerColumns = false;
    lastSolution = nullptr;
    lastSolutionColumns = 0;
    lastColumnMap = nullptr;
    nextReport = progressInterval;
    stoppedAtIterationLimit = false;
    stats.baselineAvailableMemory = AvailableVirtualMemory();
}

uint64_t CbcMathProgramInstance::MemoryInUse() const {
    // Growth shows as a drop in available memory: a baseline of 100 MB and 70 MB now mean 30 MB in
    // use. If more is available than at the start, the result is 0 instead of a wrapped unsigned
    // number.
    const uint64_t available = AvailableVirtualMemory();
    return stats.baselineAvailableMemory > available ? stats.baselineAvailableMemory - available
                                                     : 0;
}

int CbcMathProgramInstance::SolveModel(const ModelRecord& model, const SolveRecord& solveRecord,
                                       int update) {
    const bool fullReload =
        model.useModelChanges != 0 && (model.changeFlags & kChangeFullReload) != 0;
    const bool newSolver = update == 0 || fullReload;
    if (newSolver) {
        if (CreateSolver() != 0) return 1;
    }
    InitSolveStatistics(model, solveRecord);
    if (solver == nullptr) {
        // An update needs the model of an earlier load.
        ReportError("No model loaded for update");
        return 1;
    }
    // A new master solver that a failure leaves without the model is dropped:
    // a later update then finds no model instead of an empty solver.
    auto failBeforeLoad = [&]() {
        if (newSolver) DropMasterSolver();
        return 1;
    };
    if (CheckSos(model) != 0) return failBeforeLoad();
    // The last request's run model goes. A new master solver is still empty
    // and cheap to copy; one that holds the loaded model is copied once, with
    // the changes applied.
    if (!newSolver)
        DeleteCbcModel();
    else if (BuildCbcModel() != 0)
        return failBeforeLoad();

    void* hostBlock = nullptr;
    bool fullLoad = false;
    int failed = 0;
    if (update == 0) {
        if (LoadModel(model, &hostBlock) != 0) return failBeforeLoad();
        fullLoad = true;
    } else if (model.useModelChanges == 0) {
        failed = LoadChanges();
    } else {
        if (fullReload) {
            if (LoadModel(model, &hostBlock) != 0) return failBeforeLoad();
            fullLoad = true;
        }
        if (model.skipChanges == 0) failed = UpdateModel(model);
    }
    if (failed != 0 || BuildCbcModel() != 0) {
        FreeHostBlock(hostBlock);
        return 1;
    }
    FitRunModel();
    if (fullLoad) PrepareCbcModel(hostBlock);

    if (stats.modelKind == kModelInteger && fullLoad && SetPriorities() != 0) return 1;
    if (stats.modelKind == kModelInteger && cbcModel->numberIntegers() == 0) {
        stats.modelKind = kModelRelaxed;
        stats.noIntegerColumns = true;
    }

    ItemList items;
    if (BuildArguments(items) != 0) return 1;
    SendProgress(false);
    if (RunSolve(items) != 0) return 1;
    SendProgress(true);
    return 0;
}

int CbcMathProgramInstance::RunSolve(const ItemList& items) {
    cbcModel->setObjSense(SolverDirection(stats.objectiveSense));
    WriteModelFile();
    if (GiveEmptyModelAColumn() != 0) return 1;
    if (RunCbc(items) != 0) return 1;
    SettleRowsWithoutElements();
    const int collected =
        stats.modelKind == kModelInteger ? CollectMipResults() : CollectLpResults();
    if (collected != 0) return 1;
    stats.solved = true;
    return 0;
}

}  // namespace kelvo
