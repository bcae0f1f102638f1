// Changes delivered by the host's retrieval operations in changed-only mode.
#include "Instance.h"

namespace kelvo {

int CbcMathProgramInstance::LoadChanges() {
    ReportError("Model updates are not available in this build");
    return 1;
}

}  // namespace kelvo
