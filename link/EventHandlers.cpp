// Progress handlers installed into the run.
#include "Instance.h"

namespace kelvo {

void CbcMathProgramInstance::InstallEventHandlers() {
    if (progressInterval <= 0) return;
    // No handler yet: the run goes without reports and interrupt checks.
}

}  // namespace kelvo
