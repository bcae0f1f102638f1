// The fixed option catalogue shown to the host and understood by the link.
#pragma once

#include <cstdint>

namespace kelvo {

struct OptionDescriptor {
    int32_t valueIndex;
    int32_t category;
    int32_t position;  // alphabetical position among all options, set by SortOptions
    int32_t isKeyword;
    const char* const* shownKeywords;
    const char* const* cbcKeywords;
    int32_t flags;
    const char* name;
    const char* cbcKeyword;
};

constexpr int kCategoryCount = 8;
constexpr int kIntegerOptionCount = 48;
constexpr int kDoubleOptionCount = 7;

extern OptionDescriptor integerOptions[kIntegerOptionCount];
extern OptionDescriptor doubleOptions[kDoubleOptionCount];
extern const int32_t integerOptionMin[kIntegerOptionCount];
extern const int32_t integerOptionDefault[kIntegerOptionCount];
extern const int32_t integerOptionMax[kIntegerOptionCount];
extern const double doubleOptionMin[kDoubleOptionCount];
extern const double doubleOptionDefault[kDoubleOptionCount];
extern const double doubleOptionMax[kDoubleOptionCount];
extern const char* const categoryNames[kCategoryCount];

// Merges the two name-ordered tables and numbers every option alphabetically.
void SortOptions();

// Case-insensitive order of option names ("_" before every letter).
int CompareOptionNames(const char* left, const char* right);

// Number of keywords of an integer option (0 for numeric options).
int KeywordCount(int index);

// Value indices of the options the link reads itself.
namespace option {
constexpr int kLpMethod = 20;
constexpr int kMipBasis = 21;
constexpr int kMipCalculateBasisAndMarginals = 22;
constexpr int kMipPrintFrequency = 24;
constexpr int kMipStart = 25;
constexpr int kMps = 27;
constexpr int kPostsolveContinuousVariables = 31;
constexpr int kPostsolveIntegerVariables = 32;
constexpr int kPresolve = 33;
constexpr int kStatusFile = 43;
// Real options.
constexpr int kObjectiveScaleFactor = 3;
constexpr int kRhsScaleFactor = 6;
}  // namespace option

}  // namespace kelvo
