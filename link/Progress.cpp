// Progress and solution records sent to the host during a solve.
#include "Instance.h"

namespace kelvo {
namespace {

// The objective constant is added only to finite, available values.
double WithConstant(double value, double constant) {
    // The bounds are strict, so the 1e20 and -1e20 starting values pass through unchanged, while 5
    // with a constant of 2 becomes 7. The negated test also lets a NaN through untouched.
    if (IsNotAvailable(value) || !(value > -1e20 && value < 1e20)) return value;
    return value + constant;
}

// Stands in for an objective while there is no solution: plus infinity for sense 1, minus infinity
// for sense -1, and the stored value for any other sense.
double NoSolutionValue(int32_t sense, double objectiveValue) {
    if (sense == 1) return kInfinity;
    if (sense == -1) return -kInfinity;
    return objectiveValue;
}

}  // namespace

// Turns the current statistics into one progress record. SolveModel sends it once before the run
// and once, with final set, after the results are collected.
void CbcMathProgramInstance::SendProgress(bool final) {
    bool integerSolve = stats.modelKind == kModelInteger;
    // SolveModel turns an integer request without integer columns into a relaxed one. The closing
    // record still presents it as a finished branch and bound, with the LP solution as incumbent.
    if (final && stats.noIntegerColumns) {
        stats.phase = kPhaseBranchAndBound;
        stats.hasIncumbent = stats.hasSolution;
        stats.bestInteger = stats.objectiveValue;
        integerSolve = true;
    }
    int64_t state;
    double best, bound;
    // States 3 and 4 belong to branch and bound without and with an incumbent, 0 and 1 to the LP
    // phase without and with a solution.
    if (stats.phase == kPhaseBranchAndBound) {
        state = stats.hasIncumbent ? 4 : 3;
        best = stats.bestInteger;
        bound = stats.hasIncumbent ? stats.bestBound : NotAvailable();
    } else if (stats.hasSolution) {
        state = 1;
        best = bound = stats.objectiveValue;
    } else {
        state = 0;
        best = bound = NoSolutionValue(stats.objectiveSense, stats.objectiveValue);
    }
    // Model status 3 is what the collectors store for an unbounded model; it overrides the state
    // chosen above, but only in the closing record.
    if (final && stats.modelStatus == 3) state = integerSolve ? 5 : 2;

    const int64_t integers[kProgressIntegers] = {
        state, stats.iterations, integerSolve ? stats.nodes : 0, -1, final ? 1 : 0,
        static_cast<int64_t>(MemoryInUse()), 0, 1, static_cast<int64_t>(stats.fileSolveKind)};
    const double constant = stats.objectiveConstant;
    const double reals[kProgressReals] = {WithConstant(stats.objectiveValue, constant),
                                          WithConstant(best, constant),
                                          WithConstant(bound, constant), 0.0};
    solveCallback->ReportProgress(integers, reals);
}

// Hands the callback's return value back to the caller. The code is 8 or 9 in branch and bound,
// with or without an incumbent, and 6 before that phase.
int CbcMathProgramInstance::SendSolution(int kind) {
    int32_t code;
    double reals[kSolutionReals];
    const double na = NotAvailable();
    if (stats.phase == kPhaseBranchAndBound) {
        code = stats.hasIncumbent ? 8 : 9;
        reals[0] = reals[1] = stats.bestInteger;
        reals[2] = stats.hasIncumbent ? stats.bestBound : na;
    } else {
        code = 6;
        reals[0] = stats.objectiveValue;
        reals[1] = reals[2] = NoSolutionValue(stats.objectiveSense, stats.objectiveValue);
    }
    reals[3] = na;
    // Unsigned subtraction stays right when the 32-bit clock wraps: a start of 4294967290 and a
    // current reading of 10 give 16.
    const int32_t elapsed = static_cast<int32_t>(
        static_cast<uint32_t>(mathProgram->GetElapsedTime()) - static_cast<uint32_t>(startTime));
    const int32_t integers[kSolutionIntegers] = {
        code, 6, stats.iterations, elapsed, -1,
        stats.modelKind == kModelInteger ? stats.nodes : 0, -1, -1};
    return solveCallback->ReportSolution(kind, integers, reals);
}

}  // namespace kelvo
