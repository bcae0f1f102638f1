// Solves of a model read from an MPS or LP file.
#include "Instance.h"

namespace kelvo {

int32_t CbcMathProgramInstance::SolveFromFile(int32_t, ModelRecord*, SolveRecord*, int64_t*,
                                              double*, void*, const char16_t*, int32_t) {
    return 0;
}

}  // namespace kelvo
