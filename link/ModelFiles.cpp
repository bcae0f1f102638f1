// Numbered model files in the project directory, as the MPS option asks.
#include <cstdio>
#include <string>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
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
    // The file holds the model as it is run: changed, relaxed, with its sense.
    auto* run = cbcModel != nullptr ? dynamic_cast<OsiClpSolverInterface*>(cbcModel->solver())
                                    : nullptr;
    if ((mps || lp) && run != nullptr) {
        char name[kProjectDirectorySize];
        const int written = std::snprintf(name, sizeof name, "%scbc%05ld", projectDirectory,
                                          static_cast<long>(solveCounter));
        // A name that does not fit is not written: a cut name could be another file.
        if (written > 0 && written < static_cast<int>(sizeof name)) {
            // The writers negate the objective where this direction and the
            // solver's own differ: a maximisation is written as the
            // minimisation of its negated objective.
            const double minimise = 1.0;
            const std::string path = std::string(name) + (mps ? ".mps" : ".lp");
            // The writers cannot be told that a file cannot be made: the MPS
            // writer throws and the LP writer ends the process. They are given
            // a file that could be opened, and nothing else is written.
            std::FILE* file = std::fopen(path.c_str(), "w");
            if (file != nullptr) {
                if (mps) {
                    std::fclose(file);
                    // Clp's writer, uncompressed; the solver interface's own
                    // writes the same text gzipped under "<name>.mps.gz".
                    run->getModelPtr()->writeMps(path.c_str(), 0, 2, minimise);
                } else {
                    run->writeLp(file, 1e-5, 10, 8, minimise, true);
                    std::fclose(file);
                }
            }
        }
    }
    ++solveCounter;
    return 0;
}

}  // namespace kelvo
