// Host values as the solver takes them: the bound rules that every road
// shares, and the checks of values that COIN-OR cannot take.
#pragma once

#include <cstdint>

namespace kelvo {

constexpr double kInfinity = 1e30;
constexpr double kHostInfinity = 1e20;
constexpr double kIntegerInfinity = 2147483647.0;  // threshold of integer columns
// Largest element magnitude that Clp's matrix check accepts.
constexpr double kClpElementLimit = 1e20;

// A host bound at or beyond the threshold is infinite on the solver's side.
inline double SolverUpper(double value, double limit = kHostInfinity) {
    return value >= limit ? kInfinity : value;
}
inline double SolverLower(double value, double limit = kHostInfinity) {
    return value <= -limit ? -kInfinity : value;
}
inline double ColumnLimit(bool integer) { return integer ? kIntegerInfinity : kHostInfinity; }

struct Bounds {
    double lower;
    double upper;
};

// A column's bounds on the solver's side.
Bounds ColumnBounds(double lower, double upper, bool integer);

// A row as the full load hands it to the solver: sense, right-hand side and
// range. A row whose lower bound lies above its upper bound is an equality
// at its upper bound.
struct RowSense {
    char sense;
    double rhs;
    double range;
};
RowSense HostRowSense(double lower, double upper);

// The solver bounds that the full load's row sense stands for; the roads
// that set row bounds directly use these. A range row keeps its own bounds.
Bounds RowBounds(double lower, double upper);

// A value that would abort or crash COIN-OR, and the value itself.
enum class Fault { kNone, kObjective, kColumnLower, kColumnUpper, kRowLower, kRowUpper, kElement };
struct ValueFault {
    Fault fault;
    double value;
    explicit operator bool() const { return fault != Fault::kNone; }
};

// Clp asserts on an objective coefficient that is not below 1e25 in magnitude.
ValueFault CheckObjective(double coefficient);
// Solver bounds of a column: no undefined bound, no lower bound at or above
// the host's infinity, no upper bound at or below minus it.
ValueFault CheckColumn(const Bounds& bounds);
// Solver bounds of a row: no undefined bound, no lower bound at or above the
// host's infinity, no upper bound at or below minus it.
ValueFault CheckRow(const Bounds& bounds);

// Clp refuses a matrix with an element beyond 1e20 in magnitude, or not a
// number: such a model solves as if it had no matrix.
ValueFault CheckElement(double value);

// The reason for a refused value of the column or row with this index.
void FormatFault(const ValueFault& fault, int32_t index, char* text, int size);
// The reason for a refused matrix element.
void FormatElementFault(const ValueFault& fault, int32_t row, int32_t column, char* text,
                        int size);

}  // namespace kelvo
