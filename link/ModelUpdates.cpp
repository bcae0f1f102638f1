// Changes applied from the host's change object.
#include "Instance.h"

namespace kelvo {

int CbcMathProgramInstance::UpdateModel(const ModelRecord&) {
    ReportError("Model updates are not available in this build");
    return 1;
}

}  // namespace kelvo
