// The two process-wide values of the link: the model-file counter and the
// host's project directory. Shared by all objects, not guarded.
#pragma once

#include <cstdint>

namespace kelvo {

constexpr int kProjectDirectorySize = 512;

extern int32_t solveCounter;
extern char projectDirectory[kProjectDirectorySize];

}  // namespace kelvo
