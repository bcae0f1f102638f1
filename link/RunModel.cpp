// The model that a request of the host's model runs. The master solver keeps
// the host's model as loaded or changed, integer marks included; the run's
// copy of it is solved as the request asks.
#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {

void CbcMathProgramInstance::FitRunModel() {
    if (stats.modelKind == kModelInteger) return;
    // Solved as continuous. CBC counts the integer columns when it is given
    // its solver, so the relaxed solver is given to it again.
    OsiSolverInterface* run = cbcModel->solver();
    bool relaxed = false;
    for (int j = 0; j < run->getNumCols(); ++j) {
        if (!run->isInteger(j)) continue;
        run->setContinuous(j);
        relaxed = true;
    }
    if (relaxed) cbcModel->assignSolver(run, false);
}

}  // namespace kelvo
