// Progress handlers installed into the run.
#include "EventHandlers.h"

#include <cmath>
#include <limits>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

constexpr int kClpGoOn = -1;
constexpr int kClpStop = 5;  // Clp ends the simplex on any answer of 0 or more

// Ends the simplex that raised the event. Clp's stop answer leaves the model
// with the event as its secondary status, and the driver of this CBC version
// picks its result text by that status, reading past its table. The simplex
// is ended by its own iteration limit instead: set at the count it has
// reached, it stops at its next check as a run stopped on a limit.
int StopSimplex(ClpSimplex* simplex) {
    if (simplex == nullptr) return kClpStop;
    simplex->setMaximumIterations(simplex->numberIterations());
    return kClpGoOn;
}

// Ends the search that raised the event at CBC's next look. CBC acts on a
// stop answer only at some of its events, and its root cut loop raises none of
// those; but the cut loop, the heuristics and the search all end once the
// time limit has passed, as CBC itself gives up a search whose solver failed
// (it sets the limit to -COIN_DBL_MAX).
CbcEventHandler::CbcAction StopSearch(CbcModel& search) {
    search.sayEventHappened();
    search.setMaximumSeconds(-COIN_DBL_MAX);
    return CbcEventHandler::stop;
}

}  // namespace

int32_t NextReportAfter(int32_t nextReport, int32_t iterations, int32_t interval) {
    int64_t next;
    if (iterations == nextReport) {
        next = int64_t{nextReport} + interval;
    } else {
        const double multiples = std::ceil(static_cast<double>(iterations) / interval);
        next = int64_t{interval} * static_cast<int64_t>(multiples);
    }
    // A due point past the count's range is never reached.
    return next > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(next);
}

// ---------------------------------------------------------------------------
// Simplex handler: counts end-of-iteration events.

MyEventHandler::MyEventHandler() : ClpEventHandler(), instance(nullptr) {}

MyEventHandler::MyEventHandler(CbcMathProgramInstance* instance)
    : ClpEventHandler(), instance(instance) {}

MyEventHandler::MyEventHandler(const MyEventHandler& other)
    : ClpEventHandler(other), instance(other.instance) {}

MyEventHandler& MyEventHandler::operator=(const MyEventHandler& other) {
    if (this != &other) ClpEventHandler::operator=(other);
    return *this;
}

MyEventHandler::~MyEventHandler() = default;

ClpEventHandler* MyEventHandler::clone() const { return new MyEventHandler(*this); }

int MyEventHandler::event(Event whichEvent) {
    if (whichEvent != endOfIteration) return kClpGoOn;
    CbcMathProgramInstance& link = *instance;
    SolveStatistics& stats = *link.statistics;
    // A stopped run stays stopped: after a stopped presolved simplex Clp
    // cleans up on the original model, and the driver may solve again.
    if (link.interrupted || link.stoppedAtIterationLimit) return StopSimplex(model_);

    // The dual simplex ends at its own iteration limit (the driver's maxIter)
    // without raising that last iteration's event: the simplex's limit is kept
    // beyond the link's, so that this handler sees the iteration and stops.
    if (link.iterationLimit < kNoLimit && model_ != nullptr &&
        model_->maximumIterations() <= link.iterationLimit)
        model_->setMaximumIterations(link.iterationLimit + 1);

    if (stats.phase != link.algorithmPhase) {
        stats.phase = link.algorithmPhase;
        link.solveCallback->SetPhase(link.algorithmPhase);
    }
    ++stats.iterations;

    if (stats.iterations >= link.nextReport) {
        link.SendProgress(false);
        link.nextReport = NextReportAfter(link.nextReport, stats.iterations, link.progressInterval);
        if (link.solveCallback->CheckInterrupt() == 1) {
            link.interrupted = true;
            return StopSimplex(model_);
        }
    }
    if (stats.iterations >= link.iterationLimit) {
        link.stoppedAtIterationLimit = true;
        return StopSimplex(model_);
    }

    if ((stats.callbackMask & kCallbackIterationRecords) != 0 &&
        stats.callbackIterationCount != 0 && stats.iterations >= stats.callbackIterationCount) {
        if (link.SendSolution(kCallbackIterationRecords) == 1) {
            link.interrupted = true;
            return StopSimplex(model_);
        }
    }
    return kClpGoOn;
}

// ---------------------------------------------------------------------------
// Branch-and-cut handler: takes CBC's counts at every CBC event.

MyEventHandler3::MyEventHandler3() : CbcEventHandler(), instance(nullptr) {}

MyEventHandler3::MyEventHandler3(CbcModel* model, CbcMathProgramInstance* instance)
    : CbcEventHandler(model), instance(instance) {}

MyEventHandler3::MyEventHandler3(const MyEventHandler3& other)
    : CbcEventHandler(other), instance(other.instance) {}

MyEventHandler3& MyEventHandler3::operator=(const MyEventHandler3& other) {
    if (this != &other) CbcEventHandler::operator=(other);
    return *this;
}

MyEventHandler3::~MyEventHandler3() = default;

CbcEventHandler* MyEventHandler3::clone() const { return new MyEventHandler3(*this); }

CbcEventHandler::CbcAction MyEventHandler3::event(CbcEvent whichEvent) {
    CbcMathProgramInstance& link = *instance;
    SolveStatistics& stats = *link.statistics;
    // The model whose search raised the event: the driver runs a copy of the
    // instance's model, and the copy's handler points at it.
    CbcModel& search = *model_;
    // A stopped run stays stopped, also in a search that starts afterwards.
    if (link.interrupted || link.stoppedAtIterationLimit) return StopSearch(search);
    const bool searchEvent = whichEvent == node || whichEvent == solution ||
                             whichEvent == heuristicSolution;
    const bool incumbentEvent = whichEvent == solution || whichEvent == heuristicSolution;

    if (searchEvent) {
        if (stats.phase != kPhaseBranchAndBound) {
            stats.phase = kPhaseBranchAndBound;
            link.solveCallback->SetPhase(kPhaseBranchAndBound);
        }
    } else if (stats.phase != kPhaseBranchAndBound && stats.phase != link.algorithmPhase) {
        stats.phase = link.algorithmPhase;
        link.solveCallback->SetPhase(link.algorithmPhase);
    }

    stats.iterations = search.getIterationCount();

    if (stats.iterations >= link.nextReport) {
        if (search.bestSolution() != nullptr) {
            stats.bestInteger = search.getObjValue();
            stats.hasIncumbent = true;
            stats.phase = kPhaseBranchAndBound;
        }
        stats.nodes = search.getNodeCount();
        stats.bestBound = search.getBestPossibleObjValue();
        link.SendProgress(false);
        link.nextReport = NextReportAfter(link.nextReport, stats.iterations, link.progressInterval);
        if (link.solveCallback->CheckInterrupt() == 1) {
            link.interrupted = true;
            return StopSearch(search);
        }
    }
    if (stats.iterations >= link.iterationLimit) {
        link.stoppedAtIterationLimit = true;
        return StopSearch(search);
    }

    if (incumbentEvent && (stats.callbackMask & kCallbackIncumbentRecords) != 0) {
        link.lastSolution = search.bestSolution();
        link.lastColumnMap = search.originalColumns();
        link.lastSolutionColumns = search.getNumCols();
        stats.bestInteger = search.getObjValue();
        stats.hasIncumbent = true;
        stats.phase = kPhaseBranchAndBound;
        stats.nodes = search.getNodeCount();
        stats.bestBound = search.getBestPossibleObjValue();
        if (link.SendSolution(kCallbackIncumbentRecords) == 1) {
            link.interrupted = true;
            return StopSearch(search);
        }
    }

    if ((stats.callbackMask & kCallbackIterationRecords) != 0 &&
        stats.callbackIterationCount != 0 && stats.iterations >= stats.callbackIterationCount) {
        stats.bestInteger = search.getObjValue();
        stats.nodes = search.getNodeCount();
        stats.bestBound = search.getBestPossibleObjValue();
        if (link.SendSolution(kCallbackIterationRecords) == 1) {
            link.interrupted = true;
            return StopSearch(search);
        }
    }
    return noAction;
}

// ---------------------------------------------------------------------------

void CbcMathProgramInstance::InstallEventHandlers() {
    if (!HandlersInstalled()) return;
    if (stats.modelKind == kModelInteger) {
        // The model keeps a clone; the local handler goes when this returns.
        const MyEventHandler3 handler(cbcModel, this);
        cbcModel->passInEventHandler(&handler);
        return;
    }
    ClpSimplex* simplex = dynamic_cast<OsiClpSolverInterface*>(cbcModel->solver())->getModelPtr();
    const MyEventHandler handler(this);
    simplex->passInEventHandler(&handler);
}

}  // namespace kelvo
