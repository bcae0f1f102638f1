// Branching priorities of the host, scaled into 1 to 1000.
#include <cmath>
#include <new>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"

#include "Instance.h"

namespace kelvo {
namespace {

// 1 for the smallest positive priority up to 1000 for the largest, whatever
// the host's values: a product beyond the doubles takes the quotient first,
// and a quotient without order (infinity over infinity) counts as the largest.
int Scaled(double x, double low, double high) {
    double t = (x - low) * -999.0 / (high - low);
    if (!std::isfinite(t)) t = (x - low) / (high - low) * -999.0;
    if (!(t >= -999.0)) t = -999.0;
    if (t > 0.0) t = 0.0;
    return 1 - static_cast<int>(t);
}

}  // namespace

int CbcMathProgramInstance::SetPriorities() {
    const int32_t n = stats.numColumns;
    try {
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
        if (!(high > 0)) return 0;

        std::vector<int> scaled;
        scaled.reserve(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j) {
            if (!(flags[j] & kColumnInteger)) continue;
            const double x = priorities[j];
            if (!(x > 0))
                scaled.push_back(1000);
            else if (high == low)
                scaled.push_back(1);  // a single positive priority ranks first
            else
                scaled.push_back(Scaled(x, low, high));
        }
        // CBC takes one value per integer column, in column order.
        if (static_cast<int>(scaled.size()) == cbcModel->numberIntegers())
            cbcModel->passInPriorities(scaled.data(), false);
    } catch (const std::bad_alloc&) {
        // The priorities, the flags and the scaled values.
        return ReportMemoryFailure("setting branching priorities", 16 * static_cast<int64_t>(n));
    }
    return 0;
}

}  // namespace kelvo
