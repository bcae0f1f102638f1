// The two interfaces that the link implements and the host calls.
// Position 0 of each is the one-slot deleting destructor of the host's platform.
#pragma once

#include <cstdint>

#include "HostInterfaces.h"
#include "Records.h"

namespace kelvo {

// Declares what the host can call in the link: GetSolverInfo hands out an ISolverInfo, whose
// CreateInstance takes the host's model object and answers an instance that solves. The records of
// Records.h carry the handshake, the model and the solve parameters; results go into arrays
// supplied by the caller. Both classes are bound by virtual-table position, so operations must
// keep their order and signatures, including the reserved and unsupported ones.
class ISolverMathProgramInstance;

class ISolverInfo {
public:
    // Runs the destructor, frees the memory when bit 0 is set, answers the object.
    virtual void* Destroy(uint32_t flags) = 0;                                              // 0
    virtual int32_t GetSolverName(char* name, int32_t* value) = 0;                          // 1
    // The record and values belong to the host and are laid out by byte offset; the checks in
    // Records.h hold those offsets.
    virtual int32_t Initialize(HandshakeRecord* record, HandshakeValues* values,
                               char* message) = 0;                                          // 2
    virtual int32_t GetOptionCounts(HandshakeRecord* record) = 0;                           // 3
    virtual void Reserved4() = 0;                                                           // 4
    // Returns nothing, so an index without an option cannot be reported through a status.
    virtual void GetIntegerOption(int32_t index, char* name, int32_t* values,
                                  int32_t* info) = 0;                                       // 5
    // Takes two indexes, the option and the keyword within that option's list.
    virtual void GetIntegerOptionKeyword(int32_t index, int32_t keyword, char* text) = 0;   // 6
    virtual void GetDoubleOption(int32_t index, char* name, double* values,
                                 int32_t* info) = 0;                                        // 7
    virtual void GetCategoryName(int32_t index, char* name) = 0;                            // 8
    virtual void GetVersionText(char* buffer, int32_t size) = 0;                            // 9
    virtual void GetHelpFileName(char* buffer, int32_t size) = 0;                           // 10
    virtual int32_t GetStatusFileName(char16_t* path) = 0;                                  // 11
    // The only operation here that leads to the second interface; the IMathProgram passed in is
    // where the instance gets model data and memory.
    virtual ISolverMathProgramInstance* CreateInstance(IMathProgram* mathProgram) = 0;      // 12
    virtual void Release() = 0;                                                             // 13

protected:
    // A public virtual destructor would add its own table entries, two of them under the Itanium
    // C++ ABI, and shift the numbered positions. Destroy at position 0 stands in for it, and the
    // protected destructor prevents delete through this type.
    ~ISolverInfo() = default;
};

class ISolverMathProgramInstance {
public:
    virtual void* Destroy(uint32_t flags) = 0;                                              // 0
    // The statistics array holds kSolveStatisticsEntries int64 values; no length is passed with
    // it.
    virtual void Solve(int32_t requestKind, int32_t optionsChanged, ModelRecord* model,
                       SolveRecord* solveRecord, int64_t* statistics,
                       double* objective) = 0;                                              // 1
    virtual int32_t SetCallbackMask(int32_t mask, const int32_t* iterationCount) = 0;       // 2
    // The mask what combines the kWant bits: 0x3 asks for levels and marginals without the basis.
    // Test each bit on its own.
    virtual void GetColumnValues(int32_t first, int32_t last, uint32_t what, double* levels,
                                 double* marginals, int32_t* basis) = 0;                    // 3
    virtual void GetRowValues(int32_t first, int32_t last, uint32_t what, double* levels,
                              double* marginals, int32_t* basis) = 0;                       // 4
    virtual int32_t GetCounts(int32_t* first, int32_t* second) = 0;                         // 5
    virtual int32_t Unsupported6() = 0;                                                     // 6
    virtual int32_t Unsupported7() = 0;                                                     // 7
    virtual void Reset() = 0;                                                               // 8
    virtual void Release() = 0;                                                             // 9
    virtual void Reserved10() = 0;                                                          // 10
    // Its statistics array has only kFileSolveStatisticsEntries entries, fewer than that of Solve.
    // The file name is in 16-bit units.
    virtual int32_t SolveFromFile(int32_t optionsChanged, ModelRecord* model,
                                  SolveRecord* solveRecord, int64_t* statistics,
                                  double* objective, void* unused,
                                  const char16_t* fileName, int32_t writeSolution) = 0;     // 11
    virtual int32_t Unsupported12() = 0;                                                    // 12

protected:
    ~ISolverMathProgramInstance() = default;
};

// Bits of the value mask of GetColumnValues and GetRowValues.
constexpr uint32_t kWantLevels = 0x1;
constexpr uint32_t kWantMarginals = 0x2;
// The basis array is int32, unlike the two double arrays chosen by the lower bits.
constexpr uint32_t kWantBasis = 0x4;

// Bits of the callback mask.
constexpr int32_t kCallbackIterationRecords = 0x1;
// Combines with kCallbackIterationRecords: a mask of 0x5 asks for both kinds of record.
constexpr int32_t kCallbackIncumbentRecords = 0x4;

// Interface version of the handshake.
constexpr int32_t kInterfaceVersion = 20090414;

}  // namespace kelvo

// C linkage keeps the exported name free of C++ mangling, so the host can look it up as plain
// GetSolverInfo. It also rules out an overload with other parameters.
extern "C" kelvo::ISolverInfo* GetSolverInfo(kelvo::ISolverHost* host);
