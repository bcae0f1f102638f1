// Branching priorities of the host, scaled into 1 to 1000.
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"

#include "Instance.h"

namespace kelvo {

// Returns 1 only when the retrieval does not deliver exactly n columns; having no usable
// priorities counts as success. The values go into the current cbcModel, so a later rebuild of
// that model would lose them.
int CbcMathProgramInstance::SetPriorities() {
    const int32_t n = stats.numColumns;
    std::vector<double> priorities(n);
    std::vector<int32_t> flags(n);
    mathProgram->PrepareRetrieval(4);
    int32_t scratch = 0;
    if (mathProgram->GetColumns(0, n, &scratch, nullptr, nullptr, nullptr, nullptr,
                                priorities.data(), nullptr, nullptr, flags.data()) != n) {
        ReportError("Retrieving branching priorities failed");
        return 1;
    }
    double low = 1e20, high = -1e20;
    for (int32_t j = 0; j < n; ++j) {
        if (!(flags[j] & kColumnInteger) || !(priorities[j] > 0)) continue;
        if (priorities[j] < low) low = priorities[j];
        if (priorities[j] > high) high = priorities[j];
    }
    // If high never moved from -1e20, no integer column has a positive priority and CBC keeps its
    // own.
    if (!(high > 0)) return 0;

    std::vector<int> scaled;
    for (int32_t j = 0; j < n; ++j) {
        if (!(flags[j] & kColumnInteger)) continue;
        const double x = priorities[j];
        if (!(x > 0)) {
            // CBC branches on lower numbers first, so columns without a positive priority share
            // the last rank.
            scaled.push_back(1000);
        } else if (high == low) {
            scaled.push_back(1);  // a single positive priority ranks first
        } else {
            // Maps low to 1 and high to 1000. With low 2 and high 12, a priority of 7 gives t =
            // -499.5, which the cast cuts to -499, so the result is 500.
            const double t = (x - low) * -999.0 / (high - low);
            scaled.push_back(1 - static_cast<int>(t));
        }
    }
    // CBC takes one value per integer column, in column order.
    if (static_cast<int>(scaled.size()) == cbcModel->numberIntegers())
        cbcModel->passInPriorities(scaled.data(), false);
    return 0;
}

}  // namespace kelvo
