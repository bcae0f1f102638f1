// Numbered model files in the project directory, as the MPS option asks.
#include <cstdio>

#include "CoinPragma.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "ProcessState.h"

namespace kelvo {

int CbcMathProgramInstance::WriteModelFile() {
    if (limitsSuspended) return 0;
    const int32_t mode = intOptionValues[option::kMps];
    const bool first = solveCounter == 0;
    const bool every = solveCounter < 1000000;
    const bool mps = (mode == 1 && first) || (mode == 2 && every);
    const bool lp = (mode == 3 && first) || (mode == 4 && every);
    if ((mps || lp) && solver != nullptr) {
        char name[kProjectDirectorySize];
        const int written = std::snprintf(name, sizeof name, "%scbc%05ld", projectDirectory,
                                          static_cast<long>(solveCounter));
        // A name that does not fit is not written: a cut name could be another file.
        if (written > 0 && written < static_cast<int>(sizeof name)) {
            const int32_t sense = stats.objectiveSense;
            const double objectiveSense = sense == 1 ? -1.0 : (sense == -1 ? 1.0 : 0.0);
            if (mps)
                solver->writeMps(name, "mps", objectiveSense);
            else
                solver->writeLp(name, "lp", 1e-5, 10, 8, objectiveSense, true);
        }
    }
    ++solveCounter;
    return 0;
}

}  // namespace kelvo
