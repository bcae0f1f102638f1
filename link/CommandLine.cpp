// The CBC command line of a run and the settings made on the CBC model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

// Turns the options and limits of a run into driver arguments and into settings made directly on
// the CBC model. BuildArguments fills the item list, formatting numbers with the two Format
// overloads and finding keyword values with KeywordText; RunCbc later adds the program name,
// "-solve" and "-quit". The argv array made here points into the item texts once RunCbc fills it,
// so the list must stay alive and unchanged until the driver returns.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The argument's type picks the overload, so "%d" must go with an int32 and "%g" with a double.
// The longest int32, -2147483648, needs 11 characters.
std::string Format(const char* format, int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Where a keyword value stands in its option's list, or -1 outside it.
int64_t KeywordPlace(int index, int32_t value) {
    const int64_t place = static_cast<int64_t>(value) - integerOptionMin[index];
    return place >= 0 && place < KeywordCount(index) ? place : -1;
}

const char* CbcWord(int index, int64_t place) {
    const OptionDescriptor& option = integerOptions[index];
    return (option.cbcKeywords ? option.cbcKeywords : option.shownKeywords)[place];
}

// Words of the catalogue that the installed CBC does not have: its driver
// would print its choices, keep its own value and tell the host nothing.
struct MissingWord {
    const char* keyword;
    const char* word;
};
constexpr MissingWord kMissingWords[] = {{"-crash", "halim_solow"}};

bool CbcLacks(const char* keyword, const char* word) {
    for (const MissingWord& missing : kMissingWords)
        if (std::strcmp(missing.keyword, keyword) == 0 && std::strcmp(missing.word, word) == 0)
            return true;
    return false;
}

// Clp makes no row arrays for a matrix that keeps no element or that it
// refuses, yet after a run with an objective or right-hand-side scale factor
// ClpSimplex::deleteRim unscales every row of them. A model with rows and such
// a matrix is therefore run without the scale factors, which do not change its
// answer.
bool ScalingBreaksRun(const OsiSolverInterface& run) {
    if (run.getNumRows() == 0) return false;
    const ClpMatrixView matrix = ClpMatrixOf(run, true);
    return matrix.refused || matrix.keepsNone;
}

bool IsScaleFactor(int valueIndex) {
    return valueIndex == option::kObjectiveScaleFactor || valueIndex == option::kRhsScaleFactor;
}

// Clp divides by a scale factor when it unscales the run: a factor of 0, which
// scales nothing, drives the objective past 1e100. A negative one turns the
// model around: each lower bound becomes an upper one, on which Clp aborts, or
// the objective is solved in the other sense. Such factors are left off the line.
bool ScaleFactorBreaksRun(int valueIndex, double value) {
    return IsScaleFactor(valueIndex) && !(value > 0.0);
}

}  // namespace

// Grows the array and never shrinks it, so repeated runs reuse it.
void CbcMathProgramInstance::EnsureArgv(size_t entries) {
    if (argv != nullptr && static_cast<size_t>(argvSlots) >= entries) return;
    const size_t slots = entries < kArgvSlots ? kArgvSlots : entries;
    // Acts as malloc while argv is null. On failure the old block stays valid and argv still
    // points to it, because the result is held apart until checked.
    void* grown = std::realloc(static_cast<void*>(argv), slots * sizeof(const char*));
    if (grown == nullptr) throw std::bad_alloc();
    argv = static_cast<const char**>(grown);
    argvSlots = static_cast<int32_t>(slots);
}

int CbcMathProgramInstance::BuildArguments(ItemList& items) {
    const int32_t statusFile = intOptionValues[option::kStatusFile];
    statusFileMode = statusFile == 2 ? 0 : statusFile;
    EnsureArgv(kArgvSlots);

    for (int i = 0; i < kIntegerOptionCount; ++i) {
        const OptionDescriptor& option = integerOptions[i];
        const int32_t value = intOptionValues[option.valueIndex];
        if (option.cbcKeyword == nullptr || value == integerOptionDefault[option.valueIndex])
            continue;
        if (!option.isKeyword) {
            items.emplace_back(option.cbcKeyword);
            items.push_back(Format("%d", value));
            continue;
        }
        const int64_t place = KeywordPlace(i, value);
        if (place < 0) continue;  // outside the option's list: nothing is defined
        const char* word = CbcWord(i, place);
        if (CbcLacks(option.cbcKeyword, word)) {
            std::snprintf(messageBuffer, sizeof messageBuffer,
                          "This CBC has no value \"%s\" for %s: the option is left at its default.",
                          option.shownKeywords[place], option.name);
            host->Message(kSeverityInfo, messageBuffer);
            continue;
        }
        items.emplace_back(option.cbcKeyword);
        items.emplace_back(word);
    }
    for (int i = 0; i < kDoubleOptionCount; ++i) {
        const OptionDescriptor& option = doubleOptions[i];
        const double value = doubleOptionValues[option.valueIndex];
        if (option.cbcKeyword == nullptr || value == doubleOptionDefault[option.valueIndex])
            continue;
        // Only a scale factor that is set costs the look at the matrix.
        if (IsScaleFactor(option.valueIndex) && ScalingBreaksRun(*cbcModel->solver())) continue;
        if (ScaleFactorBreaksRun(option.valueIndex, value)) {
            std::snprintf(messageBuffer, sizeof messageBuffer,
                          "%s must be above 0 for CBC: the option is left at its default.",
                          option.name);
            host->Message(kSeverityInfo, messageBuffer);
            continue;
        }
        items.emplace_back(option.cbcKeyword);
        items.push_back(Format("%g", value));
    }

    switch (intOptionValues[option::kLpMethod]) {
    case 0:
        algorithmPhase = kPhasePrimalSimplex;
        items.emplace_back("-primalSimplex");
        break;
    case 2:
        algorithmPhase = kPhaseBarrier;
        items.emplace_back("-barrier");
        break;
    default:  // dual simplex; a value outside the list adds nothing either
        algorithmPhase = kPhaseDualSimplex;
        break;
    }

    cbcModel->setPrintFrequency(intOptionValues[option::kMipPrintFrequency]);
    // The driver takes a first item without "-" for a file name, so the limit
    // commands carry the dash. It refuses a limit below 0, which allows no
    // iteration, as 0 does.
    if (iterationLimit < kNoLimit) {
        items.emplace_back("-maxIter");
        items.push_back(Format("%d", iterationLimit < 0 ? 0 : iterationLimit));
    }
    if (solutionLimit > 0) {
        items.emplace_back("-maxSolutions");
        items.push_back(Format("%d", solutionLimit));
    }

    cbcModel->setMaximumSeconds(timeLimit < kNoLimit ? static_cast<double>(timeLimit) : kInfinity);
    cbcModel->setAllowableGap(absoluteGap);
    cbcModel->setAllowableFractionGap(relativeGap);

    double cutoffValue = kInfinity;
    if (!IsNotAvailable(cutoff))
        cutoffValue = stats.objectiveSense == 1 ? stats.objectiveConstant - cutoff
                                                : cutoff - stats.objectiveConstant;
    cbcModel->setCutoff(cutoffValue);

    // Room for "CBC", every item, "-solve" and "-quit".
    EnsureArgv(items.size() + 3);
    return 0;
}

}  // namespace kelvo
