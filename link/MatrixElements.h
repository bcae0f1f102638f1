// Changed elements set on the master solver's matrix in one go.
#pragma once

#include <cstdint>

class OsiClpSolverInterface;

namespace kelvo {

// Sets element (rows[k], columns[k]) to values[k] for k from 0 to count - 1,
// in that order: 0 removes an element, a value for an absent one inserts it,
// a later entry for the same element wins. The matrix ends as the same calls
// of modifyCoefficient one by one leave it, but the room for the inserted
// elements is made in at most one pass over the matrix. Every index must lie
// inside the solver's model.
void SetElements(OsiClpSolverInterface& solver, const int32_t* rows, const int32_t* columns,
                 const double* values, int32_t count);

}  // namespace kelvo
