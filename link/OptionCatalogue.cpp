/*
 * Holds the option catalogue as plain tables, with the few functions that work on them. An
 * option's row number ties its descriptor to its entries in the minimum, default and maximum
 * arrays, so inserting or moving an option means changing all four alike. KeywordCount derives the
 * number of values of a keyword option from its limits. SortOptions merges the integer and double
 * tables into one sequence of positions, which needs both tables written in name order with case
 * ignored.
 */
#include "OptionCatalogue.h"

namespace kelvo {
namespace {

// The enumerators index categoryNames further down, so both keep the same order: General 0 to
// Logging 7.
enum Category { General, Barrier, Mip, MipCuts, MipHeuristics, Presolve, Simplex, Logging };

const char* const kOffOn[] = {"Off", "On"};
// Shown words and Cbc words pair up by position, here "If promising" with "ifmove"; a word added
// to one array has to go into the other at the same place.
const char* const kCutShown[] = {"Off", "On", "Root only", "If promising", "Always"};
const char* const kCutCbc[] = {"off", "on", "root", "ifmove", "forceOn"};
// Position 4 differs from the shorter list: here it reads "Often" and gives forceOn, while the
// five-word list shows "Always" for forceOn. "Always" is position 5 here, with forceLongOn.
const char* const kLongCutShown[] = {"Off", "On", "Root only", "If promising", "Often", "Always"};
const char* const kLongCutCbc[] = {"off", "on", "root", "ifmove", "forceOn", "forceLongOn"};
const char* const kHeuristic[] = {"Off", "On", "Before", "Both"};
const char* const kHeuristicCbc[] = {"off", "on", "before", "both"};
const char* const kCrashShown[] = {"Off", "On", "Solow-Halim", "Modified Solow-Halim"};
const char* const kCrashCbc[] = {"off", "on", "solow_halim", "halim_solow"};
// Three words for the values -1, 0 and 1, so the first belongs to the lowest value, not to 0. The
// primal pivot and scaling words start at -1 too.
const char* const kDualPivot[] = {"Automatic", "Partial", "Steepest"};
const char* const kLpMethod[] = {"Primal simplex", "Dual simplex", "Barrier"};
const char* const kMipPresolveShown[] = {"Off", "On", "Clique inequalities", "SOS", "Try SOS",
                                         "All inequalities", "Strategy", "Aggregate",
                                         "Force SOS"};
const char* const kMipPresolveCbc[] = {"off", "on", "equal", "sos", "trysos",
                                       "equalall", "strategy", "aggregate", "forcesos"};
const char* const kMps[] = {"Never", "At the first solve (MPS format)",
                            "At every solve (MPS format)", "At the first solve (LP format)",
                            "At every solve (LP format)"};
const char* const kNodeShown[] = {"Hybrid", "Fewest infeasibilities", "Depth first",
                                  "Up branch fewest infeasibilities",
                                  "Down branch fewest infeasibilities", "Up branch depth first",
                                  "Down branch depth first"};
const char* const kNodeCbc[] = {"hybrid", "fewest", "depth", "upfewest",
                                "downfewest", "updepth", "downdepth"};
const char* const kPostsolveContinuous[] = {"No rounding", "Round to nearest bound",
                                            "Round to nearest bound, resolve LP"};
const char* const kPostsolveInteger[] = {"No rounding", "Round to integer",
                                         "Round integers and resolve LP"};
const char* const kPresolveWords[] = {"Off", "On", "More"};
const char* const kPrimalPivot[] = {"Automatic", "Exact", "Partial", "Steepest", "Change", "Sprint"};
const char* const kRins[] = {"Off", "On", "Often"};
const char* const kScaling[] = {"Automatic", "Off", "Equilibrium", "Geometric"};
const char* const kStatusFileWords[] = {"Off", "File", "Stdout"};
const char* const kVariableShown[] = {"Off", "Absolute cost", "Column order"};
const char* const kVariableCbc[] = {"off", "priorities", "columnOrder"};

// Builds a row without words: the fourth entry is 0, where Words puts 1, and both word arrays are
// null. Some rows, such as MIP_print_frequency, have no keyword either.
constexpr OptionDescriptor Numeric(int row, int category, const char* name, const char* keyword) {
    return {row, category, 0, 0, nullptr, nullptr, 0, name, keyword};
}

constexpr OptionDescriptor Words(int row, int category, const char* const* shown,
                                 const char* const* cbc, const char* name, const char* keyword) {
    return {row, category, 0, 1, shown, cbc, 0, name, keyword};
}

}  // namespace

// Rows stand in name order with case ignored: Local_tree_search comes before LP_method, though
// plain byte order would swap them. The table is not const, because SortOptions writes each row's
// position.
OptionDescriptor integerOptions[kIntegerOptionCount] = {
    Words(0, Barrier, kOffOn, nullptr, "Barrier_crossover", "-crossover"),
    Words(1, Barrier, kOffOn, nullptr, "Barrier_scaling", "-bscale"),
    Words(2, MipCuts, kCutShown, kCutCbc, "Clique_cuts", "-cliqueCuts"),
    Words(3, MipHeuristics, kHeuristic, kHeuristicCbc, "Combine_solutions", "-combineSolutions"),
    Words(4, Simplex, kCrashShown, kCrashCbc, "Crash", "-crash"),
    Numeric(5, MipCuts, "Cut_depth", "-cutDepth"),
    Numeric(6, MipCuts, "Cut_passes_root_node", "-passCuts"),
    Numeric(7, MipCuts, "Cut_passes_tree", "-passTree"),
    Words(8, Simplex, kDualPivot, nullptr, "Dual_pivot", "-dualPivot"),
    Words(9, MipHeuristics, kHeuristic, kHeuristicCbc, "Feasibility_pump", "-feasibilityPump"),
    Numeric(10, MipHeuristics, "Feasibility_pump_passes", "-passFeasibilityPump"),
    Words(11, MipCuts, kCutShown, kCutCbc, "Flow_cover_cuts", "-flowCoverCuts"),
    Words(12, MipCuts, kCutShown, kCutCbc, "Global_cut_control", "-cuts"),
    Words(13, MipCuts, kLongCutShown, kLongCutCbc, "Gomory_cuts", "-gomoryCuts"),
    Words(14, MipHeuristics, kHeuristic, kHeuristicCbc, "Greedy_heuristic", "-greedyHeuristic"),
    Words(15, MipHeuristics, kOffOn, nullptr, "Heuristics", "-heuristicsOnOff"),
    Numeric(16, Simplex, "Idiot_crash", "-idiotCrash"),
    Words(17, MipCuts, kCutShown, kCutCbc, "Knapsack_cuts", "-knapsackCuts"),
    Words(18, MipCuts, kCutShown, kCutCbc, "Lift_and_project_cuts", "-liftAndProjectCuts"),
    Words(19, MipHeuristics, kOffOn, nullptr, "Local_tree_search", "-localTreeSearch"),
    Words(20, General, kLpMethod, nullptr, "LP_method", nullptr),
    Words(21, Mip, kOffOn, nullptr, "MIP_basis", nullptr),
    Words(22, Mip, kOffOn, nullptr, "MIP_calculate_basis_and_marginals", nullptr),
    Words(23, Mip, kMipPresolveShown, kMipPresolveCbc, "MIP_presolve", "-preprocess"),
    Numeric(24, Logging, "MIP_print_frequency", nullptr),
    Words(25, Mip, kOffOn, nullptr, "MIP_start", nullptr),
    Words(26, MipCuts, kCutShown, kCutCbc, "MIR_cuts", "-mixedIntegerRoundingCuts"),
    Words(27, General, kMps, nullptr, "MPS", nullptr),
    Words(28, Mip, kNodeShown, kNodeCbc, "Node_selection", "-nodeStrategy"),
    Numeric(29, Logging, "Output_level", "-slogLevel"),
    Words(30, General, kOffOn, nullptr, "Perturbation", "-perturbation"),
    Words(31, General, kPostsolveContinuous, nullptr, "Postsolve_continuous_variables", nullptr),
    Words(32, Mip, kPostsolveInteger, nullptr, "Postsolve_integer_variables", nullptr),
    Words(33, Presolve, kPresolveWords, nullptr, "Presolve", "-presolve"),
    Words(34, Simplex, kPrimalPivot, nullptr, "Primal_pivot", "-primalPivot"),
    Words(35, MipCuts, kCutShown, kCutCbc, "Probing_cuts", "-probingCuts"),
    Words(36, MipCuts, kCutShown, kCutCbc, "Reduce_and_split_cuts", "-reduceAndSplitCuts"),
    Numeric(37, General, "Refactorization_interval", "-maxFactor"),
    Words(38, MipCuts, kCutShown, kCutCbc, "Residual_capacity_cuts", "-residualCapacityCuts"),
    Words(39, MipHeuristics, kRins, nullptr, "RINS_heuristic", "-Rins"),
    Words(40, MipHeuristics, kHeuristic, kHeuristicCbc, "Rounding_heuristic", "-roundingHeuristic"),
    Words(41, General, kScaling, nullptr, "Scaling", "-scaling"),
    Numeric(42, General, "Sifting", "-sprintCrash"),
    Words(43, Logging, kStatusFileWords, nullptr, "Status_file", nullptr),
    Numeric(44, Mip, "Strong_branching", "-strongbranching"),
    Numeric(45, Mip, "Trust_pseudo_costs", "-trustPseudoCosts"),
    Words(46, MipCuts, kLongCutShown, kLongCutCbc, "Two_mir_cuts", "-twoMirCuts"),
    Words(47, Mip, kVariableShown, kVariableCbc, "Variable_selection", "-costStrategy"),
};

// Lowest value by row. A start below 0 counts towards the words: in row 34, Primal_pivot, -1 to 4
// makes room for six.
const int32_t integerOptionMin[kIntegerOptionCount] = {
    0, 0, 0, 0, 0, -1, -999999, -999999, -1, 0,   //  0- 9
    0, 0, 0, 0, 0, 0, -1, 0, 0, 0,                // 10-19
    0, 0, 0, 0, 0, 0, 0, 0, 0, -1,                // 20-29
    0, 0, 0, 0, -1, 0, 0, 1, 0, 0,                // 30-39
    0, -1, -1, 0, 0, -3, 0, 0,                    // 40-47
};

// Each default lies within the limits of its row. Entry 2 is 3, so Clique_cuts defaults to "If
// promising", and entry 20 is 1, the dual simplex.
const int32_t integerOptionDefault[kIntegerOptionCount] = {
    1, 0, 3, 1, 0, -1, -1, 1, -1, 1,              //  0- 9
    20, 3, 1, 3, 1, 1, -1, 3, 0, 0,               // 10-19
    1, 0, 0, 1, 0, 0, 3, 0, 1, 1,                 // 20-29
    1, 0, 0, 1, -1, 3, 0, 200, 0, 0,              // 30-39
    1, -1, -1, 0, 5, 5, 3, 0,                     // 40-47
};

// The highest values are inclusive, which is why KeywordCount adds 1.
const int32_t integerOptionMax[kIntegerOptionCount] = {
    1, 1, 4, 3, 3, 999999, 999999, 999999, 1, 3,  //  0- 9
    10000, 4, 4, 5, 3, 1, 999999, 4, 4, 1,        // 10-19
    2, 1, 1, 8, 999999, 1, 4, 4, 6, 63,           // 20-29
    1, 2, 2, 2, 4, 4, 4, 999999, 4, 2,            // 30-39
    3, 2, 5000000, 2, 999999, 2000000, 4, 2,      // 40-47
};

// Numbered from 0 on its own, apart from the integer table. Name order matters here as well, and
// no row has words.
OptionDescriptor doubleOptions[kDoubleOptionCount] = {
    Numeric(0, General, "Dual_feasibility_tolerance", "-dualTolerance"),
    Numeric(1, Mip, "Increment", "-increment"),
    Numeric(2, Mip, "Integrality", "-integerTolerance"),
    Numeric(3, General, "Objective_scale_factor", "-objectiveScale"),
    Numeric(4, Presolve, "Presolve_tolerance", "-preTolerance"),
    Numeric(5, General, "Primal_feasibility_tolerance", "-primalTolerance"),
    Numeric(6, General, "RHS_scale_factor", "-rhsScale"),
};

// The tolerances have a lowest value above 0, so 0 itself is out of range, while Increment and the
// two scale factors may be negative.
const double doubleOptionMin[kDoubleOptionCount] = {1e-20, -1e20, 1e-20, -1e20, 1e-20, 1e-20, -1e20};
const double doubleOptionDefault[kDoubleOptionCount] = {1e-7, 1e-5, 1e-6, 1, 1e-8, 1e-7, 1};
// Integrality stops at 0.5, the farthest a number can lie from its nearest integer.
const double doubleOptionMax[kDoubleOptionCount] = {1e12, 1e20, 0.5, 1e20, 1e12, 1e12, 1e20};

const char* const categoryNames[kCategoryCount] = {
    "General", "Barrier", "MIP", "MIP cuts", "MIP heuristics", "Presolve", "Simplex", "Logging",
};

// Answers the difference at the first place where the names differ, or 0. "LP_method" against
// "Local_tree_search" gives 'p' - 'o' = 1. Only A to Z are folded, whatever the locale, and
// neither pointer may be null.
int CompareOptionNames(const char* left, const char* right) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++left, ++right) {
        int a = lower(static_cast<unsigned char>(*left));
        int b = lower(static_cast<unsigned char>(*right));
        // A shorter name ends in 0 and so sorts first: Feasibility_pump before
        // Feasibility_pump_passes.
        if (a != b) return a - b;
        if (a == 0) return 0;
    }
}

// Primal_pivot, with -1 to 4, gives 4 - (-1) + 1 = 6. A numeric option and an index outside the
// table give 0; the index is tested first, so the table is not read out of bounds.
int KeywordCount(int index) {
    if (index < 0 || index >= kIntegerOptionCount || !integerOptions[index].isKeyword) return 0;
    return integerOptionMax[index] - integerOptionMin[index] + 1;
}

// Leaves both tables in place and only numbers their rows from 0 in common name order. Integer
// rows 0 to 7 get 0 to 7, Dual_feasibility_tolerance gets 8 because 'f' comes before 'p', and
// Dual_pivot gets 9. Calling it again changes nothing.
void SortOptions() {
    int i = 0, r = 0, p = 0;
    while (i < kIntegerOptionCount) {
        // The end of the double table is tested first, so no name past it is read. On equal names
        // the integer option comes first.
        if (r >= kDoubleOptionCount ||
            CompareOptionNames(integerOptions[i].name, doubleOptions[r].name) <= 0)
            integerOptions[i++].position = p++;
        else
            doubleOptions[r++].position = p++;
    }
    while (r < kDoubleOptionCount) doubleOptions[r++].position = p++;
}

}  // namespace kelvo
