// The process's available virtual memory, as the host's platform reports it.
#pragma once

#include <cstdint>

namespace kelvo {

// Address-space limit (RLIMIT_AS, else the 2^47-byte user space) minus the
// process's current virtual size, in bytes.
uint64_t AvailableVirtualMemory();

}  // namespace kelvo
