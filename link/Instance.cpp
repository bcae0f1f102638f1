/*
 * Builds, resets and tears down the model instance, and turns failures into host messages and
 * status codes. Settings and statistics live in the object itself, and the load and solve methods
 * read and write them there. Failure helpers format a reason into the shared messageBuffer and
 * pass it through ReportError, so the next message overwrites it. Reset drops the CBC objects but
 * keeps the instance usable, whereas Release also ends its lifetime.
 */
#include "Instance.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CoinMessageHandler.hpp"
#include "OsiClpSolverInterface.hpp"

#include "SolverInfo.h"

namespace kelvo {

CbcMathProgramInstance::CbcMathProgramInstance(IMathProgram* mathProgram, ISolverHost* host)
    : host(host),
      mathProgram(mathProgram),
      modelChanges(nullptr),
      solveCallback(nullptr),
      stats(),
      defaultsApplied(false),
      intOptionValues(),
      doubleOptionValues(),
      statistics(&stats),
      cbcModel(nullptr),
      solver(nullptr),
      messageBuffer(),
      interrupted(false),
      stoppedAtIterationLimit(false),
      nextReport(0),
      startTime(0),
      progressInterval(0),
      lastSolution(nullptr),
      lastSolutionColumns(0),
      lastColumnMap(nullptr),
      errorReporting(1),
      statusFileMode(0),
      iterationLimit(kNoLimit),
      timeLimit(kNoLimit),
      solutionLimit(-1),
      absoluteGap(0.0),
      relativeGap(0.0),
      cutoff(0.0),
      argv(nullptr),
      argvSlots(0),
      algorithmPhase(kPhaseDualSimplex),
      limitsSuspended(false),
      savedIterationLimit(kNoLimit),
      savedTimeLimit(kNoLimit),
      savedMpsOption(0),
      statusHandler(nullptr),
      runDriver(DefaultDriver()) {
    // Both interfaces are fetched once here, so mathProgram must be non-null on construction.
    modelChanges = mathProgram->GetChanges();
    solveCallback = mathProgram->GetCallback();
}

// Bit 0 of flags also frees the storage, which must then come from plain new. The destructor is
// defaulted and frees neither the CBC objects nor argv, so Release drops them first. After a
// freeing call the returned pointer is only an address.
void* CbcMathProgramInstance::Destroy(uint32_t flags) {
    this->~CbcMathProgramInstance();
    if (flags & 1u) ::operator delete(static_cast<void*>(this));
    return this;
}

void CbcMathProgramInstance::ApplyDefaults() {
    std::memcpy(intOptionValues, integerOptionDefault, sizeof intOptionValues);
    std::memcpy(doubleOptionValues, doubleOptionDefault, sizeof doubleOptionValues);
    statusFileMode = integerOptionDefault[option::kStatusFile];
    ApplyGeneralDefaults();
}

void CbcMathProgramInstance::ApplyGeneralDefaults() {
    progressInterval = 100;
    iterationLimit = kNoLimit;
    timeLimit = kNoLimit;
    solutionLimit = -1;
    // Mutes error text: the constructor starts at 1, so errors raised before the defaults are
    // applied still reach the host.
    errorReporting = 0;
    absoluteGap = kDefaultAbsoluteGap;
    relativeGap = kDefaultRelativeGap;
    // The constructor's 0.0 would be a possible objective value, so the absence of a cutoff needs
    // its own marker.
    cutoff = NotAvailable();
    algorithmPhase = kPhaseDualSimplex;
}

void CbcMathProgramInstance::ClearStatistics() {
    // These two values outlive the wipe, so a cleared instance still knows its model kind.
    const int32_t modelKind = stats.modelKind;
    const double zeroMarginalValue = stats.zeroMarginalValue;
    stats = SolveStatistics();
    stats.modelKind = modelKind;
    stats.zeroMarginalValue = zeroMarginalValue;
    stats.objectiveSense = -1;
    stats.objectiveIndicator = -1;
    // At 1e20 the bound counts as unavailable in WriteObjectivePair, which then adds no constant.
    stats.objectiveValue = 1e20;
    stats.bestInteger = 1e20;
    stats.bestBound = 1e20;
    stats.phase = -1;
}

void CbcMathProgramInstance::ReportError(const char* reason) {
    if (errorReporting > 0) {
        // Callers pass messageBuffer as the reason, so the text needs its own buffer: formatting a
        // buffer into itself is undefined. With the prefix and newline, a reason of up to 243
        // characters fits whole.
        char text[kMessageBufferSize];
        // A long reason is cut to fit the text, which stays terminated.
        if (std::snprintf(text, sizeof text, "CBC error: %s\n", reason) >= 0)
            host->Message(kSeverityError, text);
    }
    // The statuses are set even when the message is muted.
    stats.modelStatus = 13;
    stats.solverStatus = 9;
}

int CbcMathProgramInstance::ReportMemoryFailure(const char* what, int64_t bytes) {
    std::snprintf(messageBuffer, sizeof messageBuffer,
                  "Not enough memory for %s\nRequired amount of memory: %" PRId64 " bytes", what,
                  bytes);
    ReportError(messageBuffer);
    return 1;
}

int CbcMathProgramInstance::RefuseValue(const ValueFault& fault, int32_t index) {
    FormatFault(fault, index, messageBuffer, sizeof messageBuffer);
    ReportError(messageBuffer);
    return 1;
}

int CbcMathProgramInstance::RefuseElement(const ValueFault& fault, int32_t row, int32_t column) {
    FormatElementFault(fault, row, column, messageBuffer, sizeof messageBuffer);
    ReportError(messageBuffer);
    return 1;
}

void CbcMathProgramInstance::WriteObjectivePair(double* objectivePair) const {
    // The value is copied as stored, and only the bound is shifted here: a bound of 40 with a
    // constant of 2.5 gives 42.5.
    objectivePair[0] = stats.objectiveValue;
    const double bound = stats.bestBound;
    // An infinite or unavailable bound gets no constant.
    objectivePair[1] = (bound > -1e20 && bound < 1e20) ? bound + stats.objectiveConstant : bound;
}

int32_t CbcMathProgramInstance::SendMemoryNotice(int64_t bytes) {
    std::snprintf(messageBuffer, sizeof messageBuffer,
                  "Memory in use by CBC %s: %" PRId64 " bytes.", kSolverVersion, bytes);
    return host->Message(kSeverityInfo, messageBuffer);
}

void CbcMathProgramInstance::DeleteCbcModel() {
    // The model goes before the handler it points to. Nulling both pointers makes a repeated call
    // harmless.
    delete cbcModel;
    cbcModel = nullptr;
    delete statusHandler;
    statusHandler = nullptr;
}

void CbcMathProgramInstance::DropMasterSolver() {
    delete solver;
    solver = nullptr;
}

void CbcMathProgramInstance::DeleteCbcObjects() {
    DeleteCbcModel();
    DropMasterSolver();
}

void CbcMathProgramInstance::Reset() {
    DeleteCbcObjects();
    ClearStatistics();
    ApplyDefaults();
    // Cleared last, because the flag ends false even though the defaults have just been copied.
    defaultsApplied = false;
    interrupted = false;
}

void CbcMathProgramInstance::Release() {
    DeleteCbcObjects();
    std::free(argv);
    argv = nullptr;
    // Must stay last: the object is gone afterwards, and no member may be touched.
    Destroy(1);
}

int32_t CbcMathProgramInstance::SetCallbackMask(int32_t mask, const int32_t* iterationCount) {
    stats.callbackMask = mask;
    // The count is read once, at this call, and a null pointer counts as 0.
    stats.callbackIterationCount = iterationCount ? *iterationCount : 0;
    return 0;
}

int32_t CbcMathProgramInstance::GetCounts(int32_t* first, int32_t* second) {
    if (first) *first = 0;
    if (second) *second = 0;
    return 0;
}

int32_t CbcMathProgramInstance::Unsupported6() { return 1; }
int32_t CbcMathProgramInstance::Unsupported7() { return 1; }
int32_t CbcMathProgramInstance::Unsupported12() { return 1; }
void CbcMathProgramInstance::Reserved10() {}

}  // namespace kelvo
