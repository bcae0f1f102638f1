// ISolveCallback of the stand-in host: records every report.
#include <algorithm>

#include "StandInHost.h"

namespace standin {

// Appends each report to a list for later inspection and answers from preset fields; when an
// answer is 1, onStop runs first if one is set.
int32_t Callback::ReportProgress(const int64_t* integers, const double* reals) {
    Progress record{};
    std::copy(integers, integers + kelvo::kProgressIntegers, record.integers);
    std::copy(reals, reals + kelvo::kProgressReals, record.reals);
    progress.push_back(record);
    return 0;
}

int32_t Callback::SetPhase(int32_t phase) {
    phases.push_back(phase);
    return 0;
}

int32_t Callback::CheckInterrupt() {
    const int32_t check = interruptChecks++;
    // Checks count from 0: with interruptAfterChecks at 2 the third check and later ones answer 1.
    // Earlier checks, and a negative setting, fall back to interruptAnswer.
    const int32_t answer =
        interruptAfterChecks >= 0 && check >= interruptAfterChecks ? 1 : interruptAnswer;
    if (answer == 1 && onStop) onStop();
    return answer;
}

int32_t Callback::ReportSolution(int32_t kind, const int32_t* integers, const double* reals) {
    Solution record{};
    record.kind = kind;
    std::copy(integers, integers + kelvo::kSolutionIntegers, record.integers);
    std::copy(reals, reals + kelvo::kSolutionReals, record.reals);
    solutions.push_back(record);
    if (onSolution) onSolution(record);
    if (solutionAnswer == 1 && onStop) onStop();
    return solutionAnswer;
}

}  // namespace standin
