/*
 * Subtracts the process's current virtual size from its address-space limit, measuring both afresh
 * on each call.
 */
#include "PlatformMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace kelvo {
namespace {

constexpr uint64_t kUserSpace = uint64_t{1} << 47;

uint64_t VirtualSize() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long long pages = 0;
    // The first number in statm is the total program size in pages: 25000 pages of 4096 bytes give
    // 102400000.
    const int read = std::fscanf(statm, "%llu", &pages);
    std::fclose(statm);
    if (read != 1) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages * static_cast<uint64_t>(pageSize > 0 ? pageSize : 4096);
}

}  // namespace

uint64_t AvailableVirtualMemory() {
    uint64_t limit = kUserSpace;
    struct rlimit addressSpace;
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        limit = addressSpace.rlim_cur;
    const uint64_t used = VirtualSize();
    // Unsigned subtraction would wrap to a huge number once usage passed the limit, so that case
    // gives 0.
    return limit > used ? limit - used : 0;
}

}  // namespace kelvo
