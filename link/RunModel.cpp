// The model that a request of the host's model runs. The master solver keeps
// the host's model as loaded or changed, integer marks and objective
// included; the run's copy of it is solved as the request asks.
#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiSolverInterface.hpp"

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

void CbcMathProgramInstance::FitRunModel() {
    // Solved as continuous. CBC counts the integer columns when it is given
    // its solver, so the relaxed solver is given to it again.
    OsiSolverInterface* run = cbcModel->solver();
    if (stats.modelKind != kModelInteger && Relax(*run)) cbcModel->assignSolver(run, false);
    // Without an objective the model is a feasibility problem.
    if (!HasObjective(stats.objectiveSense)) ClearObjective(*cbcModel->solver());
}

}  // namespace kelvo
