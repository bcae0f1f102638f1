// The model that a request of the host's model runs. The master solver keeps
// the host's model as loaded or changed, integer marks and objective
// included; the run's copy of it is solved as the request asks.
#include <algorithm>
#include <cmath>
#include <new>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "HostValues.h"
#include "Instance.h"

namespace kelvo {
namespace {

// Makes every integer column continuous; answers whether there was one.
bool Relax(OsiSolverInterface& run) {
    bool relaxed = false;
    for (int j = 0; j < run.getNumCols(); ++j) {
        if (!run.isInteger(j)) continue;
        run.setContinuous(j);
        relaxed = true;
    }
    return relaxed;
}

void ClearObjective(OsiSolverInterface& run) {
    const double* objective = run.getObjCoefficients();
    for (int j = 0; j < run.getNumCols(); ++j)
        if (objective[j] != 0.0) run.setObjCoeff(j, 0.0);
}

}  // namespace

ClpMatrixView ClpMatrixOf(const OsiSolverInterface& run, bool refusal) {
    const auto* clp = dynamic_cast<const OsiClpSolverInterface*>(&run);
    const double small = clp != nullptr ? clp->getModelPtr()->getSmallElementValue() : 1e-20;
    const CoinPackedMatrix* matrix = run.getMatrixByCol();
    const CoinBigIndex* starts = matrix->getVectorStarts();
    const int* lengths = matrix->getVectorLengths();
    const double* elements = matrix->getElements();
    ClpMatrixView view{false, true};
    for (int j = 0; j < matrix->getMajorDim(); ++j) {
        for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k) {
            const double size = std::fabs(elements[k]);
            if (size > kClpElementLimit) view.refused = true;
            if (size >= small) view.keepsNone = false;
            if (!view.keepsNone && (view.refused || !refusal)) return view;
        }
    }
    return view;
}

void CbcMathProgramInstance::FitRunModel() {
    // Solved as continuous. CBC counts the integer columns when it is given
    // its solver, so the relaxed solver is given to it again.
    OsiSolverInterface* run = cbcModel->solver();
    if (stats.modelKind != kModelInteger && Relax(*run)) cbcModel->assignSolver(run, false);
    // Without an objective the model is a feasibility problem.
    if (!HasObjective(stats.objectiveSense)) ClearObjective(*cbcModel->solver());
}

// CBC's driver runs nothing on a model without columns ("current model not
// valid") and the outcome read was an error. Such a model runs with one empty
// column fixed at 0, which adds nothing to a row or the objective: its rows are
// checked at 0. The host sees no more columns than it has; a model file holds
// the model without it.
int CbcMathProgramInstance::GiveEmptyModelAColumn() {
    if (cbcModel->solver()->getNumCols() != 0) return 0;
    OsiSolverInterface* run = nullptr;
    try {
        run = cbcModel->solver()->clone();
        run->addCol(0, nullptr, nullptr, 0.0, 0.0, 0.0);
    } catch (const std::bad_alloc&) {
        delete run;
        ReportError("Failed to create optimization task");
        return 1;
    }
    // Handed over as a new solver, so that CBC sizes its arrays for the column.
    cbcModel->assignSolver(run, true);
    return 0;
}

// Without row arrays Clp leaves each row's activity at a bound after the run,
// where the rows of such a matrix are at 0 whatever the columns.
void CbcMathProgramInstance::SettleRowsWithoutElements() {
    auto* clp = dynamic_cast<OsiClpSolverInterface*>(cbcModel->solver());
    if (clp == nullptr || clp->getNumRows() == 0 || !ClpMatrixOf(*clp, false).keepsNone) return;
    double* activity = clp->getModelPtr()->primalRowSolution();
    if (activity != nullptr) std::fill(activity, activity + clp->getNumRows(), 0.0);
}

}  // namespace kelvo
