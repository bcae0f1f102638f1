/*
 * Turns host bounds into solver bounds and refuses values COIN-OR cannot take. The two bounds
 * functions replace host infinities by the solver's 1e30, and the checks of columns and rows
 * expect bounds already converted that way. Each check returns a ValueFault that tests false when
 * the value is usable, and otherwise carries what the formatters need for the message. Nothing
 * here keeps state.
 */
#include "HostValues.h"

#include <cmath>
#include <cstdio>

namespace kelvo {
namespace {

// Largest objective coefficient magnitude that Clp's createRim accepts.
constexpr double kObjectiveLimit = 1e25;

constexpr ValueFault kUsable{Fault::kNone, 0.0};

}  // namespace

// The integer threshold is lower: an upper bound of 3e9 becomes 1e30 on an integer column but
// stays 3e9 on a continuous one.
Bounds ColumnBounds(double lower, double upper, bool integer) {
    const double limit = ColumnLimit(integer);
    return {SolverLower(lower, limit), SolverUpper(upper, limit)};
}

// The order matters: infinite sides are settled before the equality test, so lower 5 with upper
// 1e20 gives 'G' at 5. A NaN bound fails every comparison and ends as 'R'.
RowSense HostRowSense(double lower, double upper) {
    if (upper >= kHostInfinity && lower <= -kHostInfinity) return {'L', kInfinity, -kInfinity};
    if (upper >= kHostInfinity) return {'G', lower, 0.0};
    if (lower <= -kHostInfinity) return {'L', upper, 0.0};
    if (lower >= upper) return {'E', upper, 0.0};
    return {'R', upper, upper - lower};
}

// An 'R' row of -1 to 1e17 shows the rounding: its range becomes 1e17, which would put the lower
// bound at 0.
Bounds RowBounds(double lower, double upper) {
    const RowSense row = HostRowSense(lower, upper);
    switch (row.sense) {
    case 'G': return {row.rhs, kInfinity};
    case 'L': return {-kInfinity, row.rhs};
    case 'E': return {row.rhs, row.rhs};
    // The row's own bounds: the range form would round a lower bound far
    // below a large upper one.
    default: return {lower, upper};
    }
}

ValueFault CheckObjective(double coefficient) {
    // NaN fails this comparison too, and so is refused.
    if (std::fabs(coefficient) < kObjectiveLimit) return kUsable;
    return {Fault::kObjective, coefficient};
}

ValueFault CheckColumn(const Bounds& bounds) {
    // Written so that NaN fails.
    if (!(bounds.lower < kHostInfinity)) return {Fault::kColumnLower, bounds.lower};
    if (!(bounds.upper > -kHostInfinity)) return {Fault::kColumnUpper, bounds.upper};
    return kUsable;
}

ValueFault CheckRow(const Bounds& bounds) {
    // Written so that NaN fails: Clp takes it as it is and aborts on it.
    if (!(bounds.lower < kHostInfinity)) return {Fault::kRowLower, bounds.lower};
    if (!(bounds.upper > -kHostInfinity)) return {Fault::kRowUpper, bounds.upper};
    return kUsable;
}

ValueFault CheckElement(double value) {
    // Written so that NaN fails.
    if (std::fabs(value) <= kClpElementLimit) return kUsable;
    return {Fault::kElement, value};
}

// An element fault needs two indices, so it belongs to FormatElementFault; here it would leave the
// description empty.
void FormatFault(const ValueFault& fault, int32_t index, char* text, int size) {
    const char* what = "";
    switch (fault.fault) {
    case Fault::kObjective: what = "Objective coefficient of column"; break;
    case Fault::kColumnLower: what = "Lower bound of column"; break;
    case Fault::kColumnUpper: what = "Upper bound of column"; break;
    case Fault::kRowLower: what = "Lower bound of row"; break;
    case Fault::kRowUpper: what = "Upper bound of row"; break;
    case Fault::kElement:
    case Fault::kNone: break;
    }
    std::snprintf(text, static_cast<size_t>(size), "%s %d out of range (%g)", what,
                  static_cast<int>(index), fault.value);
}

void FormatElementFault(const ValueFault& fault, int32_t row, int32_t column, char* text,
                        int size) {
    std::snprintf(text, static_cast<size_t>(size),
                  "Matrix element of row %d and column %d out of range (%g)", static_cast<int>(row),
                  static_cast<int>(column), fault.value);
}

}  // namespace kelvo
