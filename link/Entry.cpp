// The library's only export.
#include "SolverInfo.h"

extern "C" __attribute__((visibility("default"))) kelvo::ISolverInfo* GetSolverInfo(
    kelvo::ISolverHost* host) {
    return new kelvo::CbcSolverInfo(host);
}
