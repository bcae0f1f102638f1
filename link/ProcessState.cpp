/*
 * Defines both values with static storage, starting at zero and empty.
 */
#include "ProcessState.h"

namespace kelvo {

int32_t solveCounter = 0;
char projectDirectory[kProjectDirectorySize] = {};

}  // namespace kelvo
