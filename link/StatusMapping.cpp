// CBC's outcome in the host's status codes and objective values.
#include <algorithm>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

// Solver status of a stopped solve: interrupt, iteration limit, other limits.
int32_t StopStatus(bool interrupted, bool iterationLimitReached) {
    // An interrupt outranks the iteration limit, and that outranks the rest: a solve that was
    // interrupted at its iteration limit reports 7, not 2.
    if (interrupted) return 7;
    return iterationLimitReached ? 2 : 3;
}

// An unbounded model runs off to plus infinity when maximizing (sense 1), otherwise to minus
// infinity.
double UnboundedObjective(int32_t sense) { return sense == 1 ? kInfinity : -kInfinity; }

// CBC's own word that it ended the run on a limit: stopped, on nodes, time,
// solutions or iterations. The driver says "stopped on nodes" also for the LP
// that it solves before any search when the simplex stopped on a limit.
bool StoppedOnALimit(const CbcModel& model) {
    if (model.status() != 1) return false;
    const int secondary = model.secondaryStatus();
    return secondary == 3 || secondary == 4 || secondary == 6 || secondary == 8;
}

// CBC's integer preprocessing, when the time limit cuts it short, declares the
// model infeasible: such a verdict, given past the limit, is the limit's stop.
bool InfeasibleByTimeOut(const CbcModel& model) {
    const bool infeasible = model.secondaryStatus() == 1 || model.isProvenInfeasible();
    return infeasible && model.getCurrentSeconds() >= model.getMaximumSeconds();
}

}  // namespace

// Computes the objective from the run's column levels instead of asking CBC. A negative objective
// indicator or missing arrays give 0.
double CbcMathProgramInstance::LpObjectiveValue() {
    if (stats.objectiveIndicator < 0) return 0.0;
    const OsiSolverInterface* run = cbcModel->solver();
    const double* levels = run->getColSolution();
    const double* costs = run->getObjCoefficients();
    if (levels == nullptr || costs == nullptr) return 0.0;
    // Never past the columns that the run's solver holds.
    const int columns = std::min(stats.numColumns, run->getNumCols());
    double value = 0.0;
    // Costs 3 and -1 with levels 2 and 4 give 6 - 4 = 2. The objective constant is not part of
    // this sum.
    for (int j = 0; j < columns; ++j) value += costs[j] * levels[j];
    return value;
}

int CbcMathProgramInstance::CollectLpResults() {
    OsiSolverInterface* run = cbcModel->solver();
    stats.objectiveValue = run->getObjValue();
    stats.nodes = 0;
    // Without a handler nothing was counted during the run: the simplex's own count.
    if (!HandlersInstalled()) stats.iterations = run->getIterationCount();
    const bool iterationLimitReached = stats.iterations >= iterationLimit;
    const bool stopped = interrupted || iterationLimitReached ||
                         cbcModel->isSecondsLimitReached() || StoppedOnALimit(*cbcModel);

    if (stopped) {
        stats.solverStatus = StopStatus(interrupted, iterationLimitReached);
        if (cbcModel->bestSolution() != nullptr) {
            stats.modelStatus = 7;
            stats.hasSolution = true;
        } else {
            stats.modelStatus = 6;
            stats.objectiveValue = NotAvailable();
        }
    } else if (run->isProvenOptimal()) {
        stats.modelStatus = 1;
        stats.solverStatus = 1;
        stats.hasSolution = true;
    } else if (run->isProvenPrimalInfeasible()) {
        stats.modelStatus = 4;
        stats.solverStatus = 1;
        stats.objectiveValue = NotAvailable();
    } else if (run->isProvenDualInfeasible()) {
        stats.modelStatus = 3;
        stats.solverStatus = 1;
        stats.objectiveValue = UnboundedObjective(stats.objectiveSense);
    } else {
        stats.modelStatus = 13;
        stats.solverStatus = 6;
        stats.objectiveValue = NotAvailable();
        if (run->isAbandoned())
            host->Message(kSeverityInfo, "The solve is abandoned due to numerical difficulties.");
        else if (run->isPrimalObjectiveLimitReached())
            host->Message(kSeverityInfo, "Primal objective limit reached.");
        else if (run->isDualObjectiveLimitReached())
            host->Message(kSeverityInfo, "Dual objective limit reached.");
    }
    return 0;
}

int CbcMathProgramInstance::CollectMipResults() {
    if (stats.phase != kPhaseBranchAndBound) {
        stats.phase = kPhaseBranchAndBound;
        solveCallback->SetPhase(kPhaseBranchAndBound);
    }
    stats.objectiveValue = stats.fileSolveKind != 0 ? cbcModel->getObjValue() : LpObjectiveValue();
    stats.nodes = cbcModel->getNodeCount();
    stats.bestBound = cbcModel->getBestPossibleObjValue();
    // When no search ran, the only iterations are those of the LP that the
    // driver solved first, and only its simplex can have met the limit.
    const bool searched = cbcModel->getIterationCount() > 0 || stats.nodes > 0;
    stats.iterations =
        searched ? cbcModel->getIterationCount() : cbcModel->solver()->getIterationCount();
    const bool iterationLimitReached =
        stoppedAtIterationLimit || (!searched && stats.iterations >= iterationLimit);

    // Every limit is asked, as CBC reports them.
    const bool secondsLimit = cbcModel->isSecondsLimitReached() || InfeasibleByTimeOut(*cbcModel);
    const bool solutionLimit = cbcModel->isSolutionLimitReached();
    const bool nodeLimit = cbcModel->isNodeLimitReached();
    const bool stopped = interrupted || iterationLimitReached || secondsLimit || solutionLimit ||
                         nodeLimit || StoppedOnALimit(*cbcModel);

    auto solvedWithIncumbent = [&](int32_t modelStatus, int32_t solverStatus) {
        stats.modelStatus = modelStatus;
        stats.solverStatus = solverStatus;
        stats.hasSolution = true;
        stats.hasIncumbent = true;
        stats.bestInteger = stats.objectiveValue;
    };
    auto noSolution = [&](int32_t modelStatus, int32_t solverStatus) {
        stats.modelStatus = modelStatus;
        stats.solverStatus = solverStatus;
        stats.objectiveValue = NotAvailable();
    };

    const int secondary = cbcModel->secondaryStatus();
    const int status = cbcModel->status();
    if (stopped) {
        const int32_t solverStatus = StopStatus(interrupted, iterationLimitReached);
        if (cbcModel->bestSolution() != nullptr)
            solvedWithIncumbent(8, solverStatus);
        else
            noSolution(6, solverStatus);
    } else if (secondary == 1 && cbcModel->bestSolution() == nullptr) {
        // CBC says the same of a root that its solution cut off; that solution
        // is then the optimum, as CBC's driver reads it.
        noSolution(4, 1);
    } else if (secondary == 2) {
        solvedWithIncumbent(1, 1);
    } else if (secondary == 7) {
        stats.modelStatus = 3;
        stats.solverStatus = 1;
        stats.objectiveValue = UnboundedObjective(stats.objectiveSense);
    } else if (status == 2) {
        noSolution(13, 6);
        host->Message(kSeverityInfo, "The solve is abandoned due to numerical difficulties.");
    } else if (status != 0) {
        noSolution(13, 6);
    } else if (cbcModel->isProvenOptimal()) {
        solvedWithIncumbent(1, 1);
    } else if (cbcModel->isProvenInfeasible()) {
        noSolution(4, 1);
    }
    return 0;
}

}  // namespace kelvo
