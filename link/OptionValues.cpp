// Option values and general settings sent by the host.
#include "Instance.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelvo {
namespace {

// Room the host is told of, and the generous room actually provided so that a
// host writing more pairs cannot overrun the buffers.
constexpr int kIntegerPairs = 56;
constexpr int kRealPairs = 12;
constexpr int kPairRoom = 4096;

void ApplyIntegerSetting(CbcMathProgramInstance& instance, int32_t index, int32_t value) {
    switch (index) {
    case -1: instance.progressInterval = value; break;
    case -2: instance.iterationLimit = value; break;
    case -3: instance.timeLimit = value; break;
    case -4: instance.solutionLimit = value >= 9999999 ? -1 : value; break;
    case -5: instance.errorReporting = value == 0 ? 100 : value; break;
    default: break;
    }
}

void ApplyRealSetting(CbcMathProgramInstance& instance, int32_t index, double value) {
    switch (index) {
    // A value that is not a number sets the default: the default gap, no cutoff.
    case -2: instance.relativeGap = std::isnan(value) ? kDefaultRelativeGap : value; break;
    case -3: instance.absoluteGap = std::isnan(value) ? kDefaultAbsoluteGap : value; break;
    case -4:
        if (std::isnan(value))
            instance.cutoff = NotAvailable();
        else
            instance.cutoff = value < -1e30 ? -1e30 : (value > 1e30 ? 1e30 : value);
        break;
    default: break;
    }
}

}  // namespace

int CbcMathProgramInstance::ReadOptionChanges() {
    static_assert(kPairRoom >= kIntegerPairs && kPairRoom >= kRealPairs);
    // Slots the host leaves unwritten carry an index that every rule skips.
    constexpr int32_t kUnwritten = INT32_MIN;
    std::vector<int32_t> integerIndices(kPairRoom, kUnwritten), integerValues(kPairRoom);
    std::vector<int32_t> realIndices(kPairRoom, kUnwritten);
    std::vector<double> realValues(kPairRoom);
    int32_t integerCount = 0, realCount = 0;
    mathProgram->GetOptionChanges(&integerCount, integerIndices.data(), integerValues.data(),
                                  &realCount, realIndices.data(), realValues.data());

    // Never more pairs than the buffers hold; indices past the tables are skipped.
    const int integers = std::clamp<int32_t>(integerCount, 0, kPairRoom);
    for (int i = 0; i < integers; ++i) {
        const int32_t index = integerIndices[i];
        if (index >= kIntegerOptionCount) continue;
        if (index >= 0)
            intOptionValues[index] = integerValues[i];
        else
            ApplyIntegerSetting(*this, index, integerValues[i]);
    }
    const int reals = std::clamp<int32_t>(realCount, 0, kPairRoom);
    for (int i = 0; i < reals; ++i) {
        const int32_t index = realIndices[i];
        if (index >= kDoubleOptionCount) continue;
        if (index >= 0)
            doubleOptionValues[index] = realValues[i];
        else
            ApplyRealSetting(*this, index, realValues[i]);
    }
    return 0;
}

}  // namespace kelvo
