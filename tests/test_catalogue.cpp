// The option catalogue: static tables, the four catalogue queries, the
// alphabetical positions and the name order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OptionCatalogue.h"
#include "SolverInfo.h"
#include "StandInHost.h"

namespace {

using Texts = std::vector<std::string>;

// An entry at place k stands for the option value min + k, so a list's order is part of the
// expected data. For an option running from 0 to 1, "Off" is value 0 and "On" is value 1.
const Texts kOffOn{"Off", "On"};
const Texts kCut{"Off", "On", "Root only", "If promising", "Always"};
// Paired with kCut by place: entry k here is what CBC gets when entry k there is shown, so "Root
// only" goes out as "root". Both lists must be changed together.
const Texts kCutCbc{"off", "on", "root", "ifmove", "forceOn"};
// "Often" sits ahead of "Always", so value 4 reads "Often" here but "Always" in kCut. An option
// pointing to the wrong one of the two lists would differ only from value 4 on.
const Texts kLongCut{"Off", "On", "Root only", "If promising", "Often", "Always"};
// Here "forceOn" belongs to "Often" and "forceLongOn" to "Always", whereas in the short list
// "forceOn" belongs to "Always".
const Texts kLongCutCbc{"off", "on", "root", "ifmove", "forceOn", "forceLongOn"};
const Texts kHeuristic{"Off", "On", "Before", "Both"};
const Texts kHeuristicCbc{"off", "on", "before", "both"};
// An empty shown list marks a row as numeric. The tests read that emptiness instead of a separate
// flag, so a keyword row must not use it.
const Texts kNumeric{};
const Texts kAsShown{};

// The values 0 to 7 are compared with the category numbers in the descriptors and also index
// kCategoryNames, so the order matters. The enum is unscoped so that its names convert to the int
// fields of the rows.
enum { General, Barrier, Mip, MipCuts, MipHeuristics, Presolve, Simplex, Logging };

// One expected integer option, written out by hand so that the catalogue's tables are checked
// against an independent copy and not against themselves.
struct IntegerRow {
    const char* name;
    int category;
    // These also fix how many shown texts count: max - min + 1 of them for a keyword option.
    int32_t min, def, max;
    Texts shown;  // the list the option points to; it uses the first max - min + 1 entries
    Texts cbc;    // empty: the shown texts are passed to CBC
    // Null for an option that has no CBC keyword; such a value has to go through Nullable before
    // it becomes a string.
    const char* cbcKeyword;
    // Rank in the merged name order of integer and real options together, counted from 0. The
    // integer rows therefore skip numbers: Cut_passes_tree is 7 and Dual_pivot is 9, because the
    // real option Dual_feasibility_tolerance takes 8.
    int position;
};

// Row i has value index i.
const std::vector<IntegerRow> kIntegerRows = {
    {"Barrier_crossover", Barrier, 0, 1, 1, kOffOn, kAsShown, "-crossover", 0},
    {"Barrier_scaling", Barrier, 0, 0, 1, kOffOn, kAsShown, "-bscale", 1},
    {"Clique_cuts", MipCuts, 0, 3, 4, kCut, kCutCbc, "-cliqueCuts", 2},
    {"Combine_solutions", MipHeuristics, 0, 1, 3, kHeuristic, kHeuristicCbc, "-combineSolutions", 3},
    {"Crash", Simplex, 0, 0, 3, {"Off", "On", "Solow-Halim", "Modified Solow-Halim"},
     {"off", "on", "solow_halim", "halim_solow"}, "-crash", 4},
    {"Cut_depth", MipCuts, -1, -1, 999999, kNumeric, kAsShown, "-cutDepth", 5},
    {"Cut_passes_root_node", MipCuts, -999999, -1, 999999, kNumeric, kAsShown, "-passCuts", 6},
    {"Cut_passes_tree", MipCuts, -999999, 1, 999999, kNumeric, kAsShown, "-passTree", 7},
    {"Dual_pivot", Simplex, -1, -1, 1, {"Automatic", "Partial", "Steepest"}, kAsShown,
     "-dualPivot", 9},
    {"Feasibility_pump", MipHeuristics, 0, 1, 3, kHeuristic, kHeuristicCbc, "-feasibilityPump", 10},
    {"Feasibility_pump_passes", MipHeuristics, 0, 20, 10000, kNumeric, kAsShown,
     "-passFeasibilityPump", 11},
    {"Flow_cover_cuts", MipCuts, 0, 3, 4, kCut, kCutCbc, "-flowCoverCuts", 12},
    {"Global_cut_control", MipCuts, 0, 1, 4, kCut, kCutCbc, "-cuts", 13},
    {"Gomory_cuts", MipCuts, 0, 3, 5, kLongCut, kLongCutCbc, "-gomoryCuts", 14},
    {"Greedy_heuristic", MipHeuristics, 0, 1, 3, kHeuristic, kHeuristicCbc, "-greedyHeuristic", 15},
    {"Heuristics", MipHeuristics, 0, 1, 1, kOffOn, kAsShown, "-heuristicsOnOff", 16},
    {"Idiot_crash", Simplex, -1, -1, 999999, kNumeric, kAsShown, "-idiotCrash", 17},
    {"Knapsack_cuts", MipCuts, 0, 3, 4, kCut, kCutCbc, "-knapsackCuts", 20},
    {"Lift_and_project_cuts", MipCuts, 0, 0, 4, kCut, kCutCbc, "-liftAndProjectCuts", 21},
    {"Local_tree_search", MipHeuristics, 0, 0, 1, kOffOn, kAsShown, "-localTreeSearch", 22},
    {"LP_method", General, 0, 1, 2, {"Primal simplex", "Dual simplex", "Barrier"}, kAsShown,
     nullptr, 23},
    {"MIP_basis", Mip, 0, 0, 1, kOffOn, kAsShown, nullptr, 24},
    {"MIP_calculate_basis_and_marginals", Mip, 0, 0, 1, kOffOn, kAsShown, nullptr, 25},
    {"MIP_presolve", Mip, 0, 1, 8,
     {"Off", "On", "Clique inequalities", "SOS", "Try SOS", "All inequalities", "Strategy",
      "Aggregate", "Force SOS"},
     {"off", "on", "equal", "sos", "trysos", "equalall", "strategy", "aggregate", "forcesos"},
     "-preprocess", 26},
    {"MIP_print_frequency", Logging, 0, 0, 999999, kNumeric, kAsShown, nullptr, 27},
    {"MIP_start", Mip, 0, 0, 1, kOffOn, kAsShown, nullptr, 28},
    {"MIR_cuts", MipCuts, 0, 3, 4, kCut, kCutCbc, "-mixedIntegerRoundingCuts", 29},
    {"MPS", General, 0, 0, 4,
     {"Never", "At the first solve (MPS format)", "At every solve (MPS format)",
      "At the first solve (LP format)", "At every solve (LP format)"},
     kAsShown, nullptr, 30},
    {"Node_selection", Mip, 0, 1, 6,
     {"Hybrid", "Fewest infeasibilities", "Depth first", "Up branch fewest infeasibilities",
      "Down branch fewest infeasibilities", "Up branch depth first", "Down branch depth first"},
     {"hybrid", "fewest", "depth", "upfewest", "downfewest", "updepth", "downdepth"},
     "-nodeStrategy", 31},
    {"Output_level", Logging, -1, 1, 63, kNumeric, kAsShown, "-slogLevel", 33},
    {"Perturbation", General, 0, 1, 1, kOffOn, kAsShown, "-perturbation", 34},
    {"Postsolve_continuous_variables", General, 0, 0, 2,
     {"No rounding", "Round to nearest bound", "Round to nearest bound, resolve LP"}, kAsShown,
     nullptr, 35},
    {"Postsolve_integer_variables", Mip, 0, 0, 2,
     {"No rounding", "Round to integer", "Round integers and resolve LP"}, kAsShown, nullptr, 36},
    {"Presolve", Presolve, 0, 1, 2, {"Off", "On", "More"}, kAsShown, "-presolve", 37},
    {"Primal_pivot", Simplex, -1, -1, 4,
     {"Automatic", "Exact", "Partial", "Steepest", "Change", "Sprint"}, kAsShown, "-primalPivot",
     40},
    {"Probing_cuts", MipCuts, 0, 3, 4, kCut, kCutCbc, "-probingCuts", 41},
    {"Reduce_and_split_cuts", MipCuts, 0, 0, 4, kCut, kCutCbc, "-reduceAndSplitCuts", 42},
    {"Refactorization_interval", General, 1, 200, 999999, kNumeric, kAsShown, "-maxFactor", 43},
    {"Residual_capacity_cuts", MipCuts, 0, 0, 4, kCut, kCutCbc, "-residualCapacityCuts", 44},
    {"RINS_heuristic", MipHeuristics, 0, 0, 2, {"Off", "On", "Often"}, kAsShown, "-Rins", 46},
    {"Rounding_heuristic", MipHeuristics, 0, 1, 3, kHeuristic, kHeuristicCbc,
     "-roundingHeuristic", 47},
    {"Scaling", General, -1, -1, 2, {"Automatic", "Off", "Equilibrium", "Geometric"}, kAsShown,
     "-scaling", 48},
    {"Sifting", General, -1, -1, 5000000, kNumeric, kAsShown, "-sprintCrash", 49},
    {"Status_file", Logging, 0, 0, 2, {"Off", "File", "Stdout"}, kAsShown, nullptr, 50},
    {"Strong_branching", Mip, 0, 5, 999999, kNumeric, kAsShown, "-strongbranching", 51},
    {"Trust_pseudo_costs", Mip, -3, 5, 2000000, kNumeric, kAsShown, "-trustPseudoCosts", 52},
    {"Two_mir_cuts", MipCuts, 0, 3, 4, kLongCut, kLongCutCbc, "-twoMirCuts", 53},
    {"Variable_selection", Mip, 0, 0, 2, {"Off", "Absolute cost", "Column order"},
     {"off", "priorities", "columnOrder"}, "-costStrategy", 54},
};

// The real counterpart of IntegerRow. It has no keyword lists, since the tests expect the real
// descriptors to be numeric with null list pointers.
struct RealRow {
    const char* name;
    int category;
    double min, def, max;
    const char* cbcKeyword;
    // Shares one numbering with IntegerRow::position; the seven values here are the gaps left by
    // the integer rows.
    int position;
};

// Row i has value index i here too, counted separately from the integer table, so index 0 means a
// different option in each table.
const std::vector<RealRow> kRealRows = {
    {"Dual_feasibility_tolerance", General, 1e-20, 1e-7, 1e12, "-dualTolerance", 8},
    {"Increment", Mip, -1e20, 1e-5, 1e20, "-increment", 18},
    {"Integrality", Mip, 1e-20, 1e-6, 0.5, "-integerTolerance", 19},
    {"Objective_scale_factor", General, -1e20, 1, 1e20, "-objectiveScale", 32},
    {"Presolve_tolerance", Presolve, 1e-20, 1e-8, 1e12, "-preTolerance", 38},
    {"Primal_feasibility_tolerance", General, 1e-20, 1e-7, 1e12, "-primalTolerance", 39},
    {"RHS_scale_factor", General, -1e20, 1, 1e20, "-rhsScale", 45},
};

// Indexed by the category enum, so entry 3 must be the name for MipCuts.
const std::vector<std::string> kCategoryNames = {
    "General", "Barrier", "MIP", "MIP cuts", "MIP heuristics", "Presolve", "Simplex", "Logging"};

// Gives the number of texts in use, which can be less than the list holds. Two_mir_cuts runs from
// 0 to 4 and yields 5 from a list of six; Scaling runs from -1 to 2 and yields 4. The test for an
// empty list comes first because a numeric range says nothing about keywords: Cut_depth would
// otherwise yield 1000001.
int KeywordsOf(const IntegerRow& row) {
    return row.shown.empty() ? 0 : row.max - row.min + 1;
}

// Building a std::string from a null pointer is undefined, so null gets a visible placeholder. Two
// nulls then compare equal, and a null against a real keyword fails with a readable message.
std::string Nullable(const char* text) { return text ? text : "(null)"; }

constexpr char kFill = 0x5A;
// Well above the largest limit in the integer rows, 5000000, so a slot holding it cannot be
// mistaken for one that received a table value.
constexpr int32_t kIntFill = 0x5A5A5A5A;
// Exactly representable in binary, so comparing with == is reliable, and it is not a minimum,
// default or maximum of any real row.
constexpr double kRealFill = -8.125;

// Output buffers of one query, filled with a sentinel.
struct Outputs {
    char text[96];
    int32_t ints[5];
    double reals[5];
    int32_t info[5];

    Outputs() {
        // The fill holds no zero byte, so a terminator found later in the buffer was put there by
        // the query.
        std::memset(text, kFill, sizeof text);
        for (auto& v : ints) v = kIntFill;
        for (auto& v : reals) v = kRealFill;
        for (auto& v : info) v = kIntFill;
    }
    bool TextUntouched() const {
        for (char c : text)
            if (c != kFill) return false;
        return true;
    }
    bool IntsUntouched() const {
        for (auto v : ints)
            if (v != kIntFill) return false;
        return true;
    }
    bool RealsUntouched() const {
        for (auto v : reals)
            if (v != kRealFill) return false;
        return true;
    }
    // The parameter from skips the entries a query is meant to write: 4 after GetIntegerOption, 3
    // after GetDoubleOption, and 0 when nothing may have been written.
    bool InfoUntouched(int from = 0) const {
        for (int i = from; i < 5; ++i)
            if (info[i] != kIntFill) return false;
        return true;
    }
    // The text is copied whole with its terminator and nothing after it.
    void ExpectText(const std::string& expected) const {
        EXPECT_EQ(std::string(text), expected);
        // Index of the first byte after the terminator. For "MPS" the length is 3, so end is 4 and
        // bytes 4 to 95 must still hold the fill.
        const size_t end = std::strlen(text) + 1;
        for (size_t i = end; i < sizeof text; ++i) ASSERT_EQ(text[i], kFill) << "byte " << i;
    }
};

// Restores the process-wide positions after a test that disturbs them.
struct PositionGuard {
    ~PositionGuard() { kelvo::SortOptions(); }
};

// Puts the tables back to the state of a process that has not sorted, so that correct positions
// seen afterwards must come from a new sort. Tests calling it need a PositionGuard, because later
// tests in the same process read the same tables.
void ClearPositions() {
    for (auto& option : kelvo::integerOptions) option.position = 0;
    for (auto& option : kelvo::doubleOptions) option.position = 0;
}

// Returns false for cleared tables, since just one option has the expected position 0. That lets
// the tests use it as proof that a sort took place.
bool PositionsMatchTable() {
    for (int i = 0; i < kelvo::kIntegerOptionCount; ++i)
        if (kelvo::integerOptions[i].position != kIntegerRows[i].position) return false;
    for (int i = 0; i < kelvo::kDoubleOptionCount; ++i)
        if (kelvo::doubleOptions[i].position != kRealRows[i].position) return false;
    return true;
}

// --- before any sort ------------------------------------------------------

// A fresh process (the death-test child is a new execution of this program)
// reads every position as 0, in the static tables and through the queries of
// both the linked copy and the loaded library.
TEST(CatalogueFreshProcess, PositionsAreZeroBeforeAnySort) {
    // In this style the child runs the program anew. A child that was merely forked would inherit
    // positions already set by tests that ran earlier in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child counts mismatches and reports them through its exit code, because a failed
    // expectation inside it would not be recorded in the parent. Any nonzero count becomes exit
    // code 1 and fails the test.
    EXPECT_EXIT(
        {
            int bad = 0;
            for (const auto& option : kelvo::integerOptions) bad += option.position != 0;
            for (const auto& option : kelvo::doubleOptions) bad += option.position != 0;

            standin::Host host;
            kelvo::CbcSolverInfo* linked = new kelvo::CbcSolverInfo(&host);
            standin::LinkLibrary library;
            kelvo::ISolverInfo* loaded = library.GetSolverInfo(&host);
            for (kelvo::ISolverInfo* info : {static_cast<kelvo::ISolverInfo*>(linked), loaded}) {
                // These calls must come before any GetOptionCounts, which sorts. The position slot
                // info[1] starts with a nonzero fill, so a query that leaves it unwritten is
                // counted as bad as well.
                for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
                    Outputs out;
                    info->GetIntegerOption(i, out.text, out.ints, out.info);
                    bad += out.info[1] != 0;
                }
                for (int i = 0; i < kelvo::kDoubleOptionCount; ++i) {
                    // A new buffer for each option, so a zero left by the previous call cannot
                    // pass for this one's position.
                    Outputs out;
                    info->GetDoubleOption(i, out.text, out.reals, out.info);
                    bad += out.info[1] != 0;
                }
            }
            bad += linked->OptionsSorted();
            loaded->Release();
            linked->Release();
            std::exit(bad == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- static tables --------------------------------------------------------

TEST(CatalogueTables, IntegerDescriptorsAndRanges) {
    // Fatal on mismatch, because the loop below indexes the expected rows by the catalogue's own
    // count.
    ASSERT_EQ(kIntegerRows.size(), static_cast<size_t>(kelvo::kIntegerOptionCount));
    for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
        const IntegerRow& row = kIntegerRows[i];
        const kelvo::OptionDescriptor& option = kelvo::integerOptions[i];
        SCOPED_TRACE(row.name);
        // The value index has to equal the place in the table, as the same i also selects the
        // minimum, default and maximum from the parallel arrays below.
        EXPECT_EQ(option.valueIndex, i);
        EXPECT_STREQ(option.name, row.name);
        EXPECT_EQ(option.category, row.category);
        EXPECT_EQ(option.flags, 0);
        EXPECT_EQ(option.isKeyword, row.shown.empty() ? 0 : 1);
        // Compared as text, not by address, and with null allowed on either side.
        EXPECT_EQ(Nullable(option.cbcKeyword), Nullable(row.cbcKeyword));
        EXPECT_EQ(kelvo::integerOptionMin[i], row.min);
        EXPECT_EQ(kelvo::integerOptionDefault[i], row.def);
        EXPECT_EQ(kelvo::integerOptionMax[i], row.max);
        // Checks that the default lies within its own limits. This and the next line look at the
        // expected rows, whose numbers the three lines above have just compared with the
        // catalogue.
        EXPECT_LE(row.min, row.def);
        EXPECT_LE(row.def, row.max);
        // A numeric option must have neither list; the continue keeps the list checks below from
        // reading through null pointers.
        if (row.shown.empty()) {
            EXPECT_EQ(option.shownKeywords, nullptr);
            EXPECT_EQ(option.cbcKeywords, nullptr);
            continue;
        }
        const int count = KeywordsOf(row);
        // Less or equal, not equal, because an option may use just the front of a shared list, as
        // Two_mir_cuts does with 5 of 6. It is fatal because the loop reads row.shown up to count.
        ASSERT_LE(static_cast<size_t>(count), row.shown.size());
        ASSERT_NE(option.shownKeywords, nullptr);
        for (int k = 0; k < count; ++k)
            EXPECT_STREQ(option.shownKeywords[k], row.shown[k].c_str()) << "k " << k;
        // No separate CBC list is shown by a null pointer, not by a copy of the shown texts.
        if (row.cbc.empty()) {
            EXPECT_EQ(option.cbcKeywords, nullptr);
        } else {
            ASSERT_NE(option.cbcKeywords, nullptr);
            for (int k = 0; k < count; ++k)
                EXPECT_STREQ(option.cbcKeywords[k], row.cbc[k].c_str()) << "k " << k;
        }
    }
}

TEST(CatalogueTables, RealDescriptorsAndRanges) {
    // Fatal for the same reason as in the integer test: the rows are indexed by the catalogue's
    // count.
    ASSERT_EQ(kRealRows.size(), static_cast<size_t>(kelvo::kDoubleOptionCount));
    for (int i = 0; i < kelvo::kDoubleOptionCount; ++i) {
        const RealRow& row = kRealRows[i];
        const kelvo::OptionDescriptor& option = kelvo::doubleOptions[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(option.valueIndex, i);
        EXPECT_STREQ(option.name, row.name);
        EXPECT_EQ(option.category, row.category);
        EXPECT_EQ(option.flags, 0);
        EXPECT_EQ(option.isKeyword, 0);
        EXPECT_EQ(option.shownKeywords, nullptr);
        EXPECT_EQ(option.cbcKeywords, nullptr);
        EXPECT_EQ(Nullable(option.cbcKeyword), Nullable(row.cbcKeyword));
        // Exact comparison is intended for these doubles. They are stored constants and not
        // results of arithmetic, so no tolerance is needed.
        EXPECT_EQ(kelvo::doubleOptionMin[i], row.min);
        EXPECT_EQ(kelvo::doubleOptionDefault[i], row.def);
        EXPECT_EQ(kelvo::doubleOptionMax[i], row.max);
    }
}

// The names are gathered in table order and the vectors compared whole, so an option that gains or
// loses its CBC keyword fails the test, and so does a changed order.
TEST(CatalogueTables, NinePrivateOptionsHaveNoCbcKeyword) {
    std::vector<std::string> names;
    for (const auto& option : kelvo::integerOptions)
        if (option.cbcKeyword == nullptr) names.push_back(option.name);
    EXPECT_EQ(names, (Texts{"LP_method", "MIP_basis", "MIP_calculate_basis_and_marginals",
                            "MIP_print_frequency",
                            "MIP_start", "MPS", "Postsolve_continuous_variables",
                            "Postsolve_integer_variables", "Status_file"}));
}

// The merge relies on both tables being stored in ascending name order.
TEST(CatalogueTables, TablesAreInAscendingNameOrder) {
    // Starts at 1 because each entry is compared with the one before it. The strict comparison
    // also rejects two names in a table that differ only in case.
    for (int i = 1; i < kelvo::kIntegerOptionCount; ++i)
        EXPECT_LT(kelvo::CompareOptionNames(kelvo::integerOptions[i - 1].name,
                                            kelvo::integerOptions[i].name),
                  0)
            << kelvo::integerOptions[i].name;
    for (int i = 1; i < kelvo::kDoubleOptionCount; ++i)
        EXPECT_LT(kelvo::CompareOptionNames(kelvo::doubleOptions[i - 1].name,
                                            kelvo::doubleOptions[i].name),
                  0)
            << kelvo::doubleOptions[i].name;
}

// --- name order and positions ---------------------------------------------

int Sign(int value) { return (value > 0) - (value < 0); }

// Only the sign of the result is checked, since callers need the order and not the size of the
// difference. Several pairs appear in both directions to show that swapping the arguments flips
// the sign.
TEST(CatalogueOrder, CompareOptionNames) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"Presolve", "Presolve", 0},
        {"presolve", "PRESOLVE", 0},
        {"LP_method", "lp_METHOD", 0},
        {"abc", "abd", -1},
        {"Abc", "abd", -1},       // case ignored: 'c' < 'd'
        {"abd", "ABC", 1},
        {"a", "B", -1},           // by code 'a' > 'B'; mapped, 'a' < 'b'
        {"B", "a", 1},
        {"Presolve", "Presolve_tolerance", -1},  // a prefix sorts first
        {"Presolve_tolerance", "Presolve", 1},
        {"", "a", -1},
        {"a", "", 1},
        {"", "", 0},
        {"RHS_scale_factor", "RINS_heuristic", -1},  // '_' before every letter, also 'I'
        {"RINS_heuristic", "RHS_scale_factor", 1},
        {"Cut_passes_tree", "Dual_feasibility_tolerance", -1},
        {"Dual_feasibility_tolerance", "Dual_pivot", -1},
        {"MIP_start", "MIR_cuts", -1},  // 'P' maps to 'p' < 'r'
        {"MPS", "MIR_cuts", 1},
        {"Z", "_", 1},                  // 'z' after '_'; 'Z' itself is below '_'
        {"[", "A", -1},                 // '[' is above 'A' by code, below its mapping 'a'
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(kelvo::CompareOptionNames(c.left, c.right)), c.sign)
            << c.left << " vs " << c.right;
}

// Clearing first makes sure the positions come from this call and not from an object that sorted
// earlier in the process.
TEST(CatalogueOrder, SortGivesTheTablePositions) {
    PositionGuard guard;
    ClearPositions();
    kelvo::SortOptions();
    EXPECT_TRUE(PositionsMatchTable());

    // Every position 0..54 once, and the names ascend in position order.
    std::vector<const char*> byPosition(55, nullptr);
    // at() throws for a position outside 0 to 54. Two integer options on one position are not
    // noticed here, but 55 options then leave one of the 55 slots empty, which the null check
    // below finds.
    for (const auto& option : kelvo::integerOptions) byPosition.at(option.position) = option.name;
    for (const auto& option : kelvo::doubleOptions) {
        // Catches a real option placed on a position already taken, which would mean that the two
        // tables were not merged into one numbering.
        ASSERT_EQ(byPosition.at(option.position), nullptr);
        byPosition.at(option.position) = option.name;
    }
    // Must run before the comparison loop, which hands neighbouring entries to CompareOptionNames
    // and needs them all to be non-null.
    for (int p = 0; p < 55; ++p) ASSERT_NE(byPosition[p], nullptr) << p;
    for (int p = 1; p < 55; ++p)
        EXPECT_LE(kelvo::CompareOptionNames(byPosition[p - 1], byPosition[p]), 0) << byPosition[p];
}

// Positions are process-wide, the sorted mark belongs to each object: a second
// object sorts again, an object that has sorted does not.
TEST(CatalogueOrder, EveryNewObjectSortsOnce) {
    PositionGuard guard;
    standin::Host host;
    kelvo::CbcSolverInfo* first = new kelvo::CbcSolverInfo(&host);
    kelvo::HandshakeRecord record{};
    // Called for its side effect: the first call on an object sorts the options and sets that
    // object's mark. The record's contents are not examined.
    first->GetOptionCounts(&record);
    EXPECT_TRUE(first->OptionsSorted());
    EXPECT_TRUE(PositionsMatchTable());

    // Makes a repeated sort visible. If the first object sorted again, the entries would get their
    // real positions back.
    ClearPositions();
    first->GetOptionCounts(&record);
    // Index 47 is Variable_selection, whose sorted position is 54, so a zero here can only be the
    // cleared value.
    EXPECT_EQ(kelvo::integerOptions[47].position, 0);  // not sorted again

    kelvo::CbcSolverInfo* second = new kelvo::CbcSolverInfo(&host);
    EXPECT_FALSE(second->OptionsSorted());
    second->GetOptionCounts(&record);
    EXPECT_TRUE(second->OptionsSorted());
    // The tables were still cleared when the second object was made, so matching positions show
    // that its own call did the sort.
    EXPECT_TRUE(PositionsMatchTable());
    // The objects are created with new but given up through Release, not delete.
    second->Release();
    first->Release();
    EXPECT_TRUE(host.messages.empty());
}

// --- the queries, on the linked copy and on the loaded library -------------

class CatalogueQueries : public ::testing::Test {
protected:
    void SetUp() override {
        linked = new kelvo::CbcSolverInfo(&host);
        loaded = library.GetSolverInfo(&host);
        kelvo::HandshakeRecord record{};
        // Needed before the queries, because the position they report stays 0 until a sort, and
        // the tests expect the sorted positions.
        for (kelvo::ISolverInfo* info : Infos()) info->GetOptionCounts(&record);
    }
    // Runs before the members are destroyed, so both objects are released while the host and the
    // library they came from still exist.
    void TearDown() override {
        loaded->Release();
        linked->Release();
    }
    // The order must agree with Which: place 0 is the linked object and place 1 the loaded one.
    // Otherwise failure traces would name the wrong object.
    std::vector<kelvo::ISolverInfo*> Infos() { return {linked, loaded}; }
    static const char* Which(int k) { return k == 0 ? "linked" : "loaded"; }

    standin::Host host;
    standin::LinkLibrary library;
    kelvo::CbcSolverInfo* linked = nullptr;
    kelvo::ISolverInfo* loaded = nullptr;
};

TEST_F(CatalogueQueries, IntegerOptions) {
    for (int w = 0; w < 2; ++w) {
        kelvo::ISolverInfo* info = Infos()[w];
        for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
            const IntegerRow& row = kIntegerRows[i];
            SCOPED_TRACE(std::string(Which(w)) + " " + row.name);
            // Made inside the loop so that each call starts from a full sentinel fill.
            Outputs out;
            info->GetIntegerOption(i, out.text, out.ints, out.info);
            out.ExpectText(row.name);
            EXPECT_EQ(out.ints[0], row.min);
            EXPECT_EQ(out.ints[1], row.def);
            EXPECT_EQ(out.ints[2], row.max);
            // Slot 3 is expected to hold the default again, as slot 1 does. For Cut_depth the four
            // slots read -1, -1, 999999, -1.
            EXPECT_EQ(out.ints[3], row.def);
            EXPECT_EQ(out.ints[4], kIntFill);
            EXPECT_EQ(out.info[0], row.category);
            EXPECT_EQ(out.info[1], row.position);
            EXPECT_EQ(out.info[2], 0);
            // Reports whether the option takes keywords, by the same emptiness rule that the table
            // test applies to isKeyword.
            EXPECT_EQ(out.info[3], row.shown.empty() ? 0 : 1);
            EXPECT_TRUE(out.InfoUntouched(4));
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

// Every shown text of every keyword option, in order; past either end of the
// list, and for numeric options at every k, the empty text.
TEST_F(CatalogueQueries, IntegerOptionKeywords) {
    for (int w = 0; w < 2; ++w) {
        kelvo::ISolverInfo* info = Infos()[w];
        for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
            const IntegerRow& row = kIntegerRows[i];
            SCOPED_TRACE(std::string(Which(w)) + " " + row.name);
            // Zero for a numeric option, so the first loop is skipped and each k in the second one
            // must give the empty text.
            const int count = KeywordsOf(row);
            for (int k = 0; k < count; ++k) {
                Outputs out;
                info->GetIntegerOptionKeyword(i, k, out.text);
                out.ExpectText(row.shown[k]);
            }
            // Tries both sides of the list and the extreme ints, where careless index arithmetic
            // could overflow. For numeric options 1000 may well be a legal value, as for
            // Strong_branching, yet it has no text.
            for (int k : {-1, count, count + 1, 1000, INT_MAX, INT_MIN}) {
                Outputs out;
                info->GetIntegerOptionKeyword(i, k, out.text);
                EXPECT_EQ(out.text[0], '\0') << "k " << k;
            }
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CatalogueQueries, KeywordExamples) {
    // The number k counts from the option's minimum, not from zero: k = value - min. Dual_pivot
    // starts at -1, so its value 1 is k 2, "Steepest".
    struct Case {
        int index, k;
        const char* text;
    };
    const Case cases[] = {
        {46, 4, "Often"},      {46, 5, ""},         // Two_mir_cuts: five of the long list
        {13, 5, "Always"},     {13, 4, "Often"},    // Gomory_cuts: all six
        {41, 0, "Automatic"},  {41, 1, "Off"},      // Scaling: k = value + 1
        {41, 3, "Geometric"},  {8, 2, "Steepest"},  {34, 5, "Sprint"},
        {28, 4, "Down branch fewest infeasibilities"},
        {5, 0, ""},            {5, -1, ""},         // Cut_depth is numeric
    };
    for (kelvo::ISolverInfo* info : Infos()) {
        for (const Case& c : cases) {
            Outputs out;
            info->GetIntegerOptionKeyword(c.index, c.k, out.text);
            EXPECT_STREQ(out.text, c.text) << c.index << "/" << c.k;
        }
    }
}

// The real query has no keyword flag to report, so its info ends after category, position and
// flags, one entry earlier than the integer query's.
TEST_F(CatalogueQueries, DoubleOptions) {
    for (int w = 0; w < 2; ++w) {
        kelvo::ISolverInfo* info = Infos()[w];
        for (int i = 0; i < kelvo::kDoubleOptionCount; ++i) {
            const RealRow& row = kRealRows[i];
            SCOPED_TRACE(std::string(Which(w)) + " " + row.name);
            Outputs out;
            info->GetDoubleOption(i, out.text, out.reals, out.info);
            out.ExpectText(row.name);
            EXPECT_EQ(out.reals[0], row.min);
            EXPECT_EQ(out.reals[1], row.def);
            EXPECT_EQ(out.reals[2], row.max);
            EXPECT_EQ(out.reals[3], row.def);
            EXPECT_EQ(out.reals[4], kRealFill);
            EXPECT_EQ(out.info[0], row.category);
            EXPECT_EQ(out.info[1], row.position);
            EXPECT_EQ(out.info[2], 0);
            EXPECT_TRUE(out.InfoUntouched(3));  // three info entries only
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

// A category index is the same number that the option queries return in info[0], so a caller can
// pass that entry straight on to get the name.
TEST_F(CatalogueQueries, CategoryNames) {
    for (kelvo::ISolverInfo* info : Infos()) {
        for (int i = 0; i < kelvo::kCategoryCount; ++i) {
            Outputs out;
            info->GetCategoryName(i, out.text);
            out.ExpectText(kCategoryNames[i]);
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

// An index outside a table sends its severity-1 message once and writes none
// of the outputs.
TEST_F(CatalogueQueries, InvalidIndicesSendMessageAndWriteNothing) {
    enum Query { Integer, Keyword, Double, Category };
    struct Case {
        Query query;
        int32_t index;
        const char* message;
    };
    const char* integerText = "Invalid integer option number encountered";
    const char* doubleText = "Invalid double option number encountered";
    const char* categoryText = "Invalid category number encountered";
    std::vector<Case> cases;
    // 48 is the first index past the integer table, whose last is 47. The other values cover the
    // negative side and the extremes of the type.
    for (int32_t index : {-1, 48, 49, INT_MIN, INT_MAX}) {
        cases.push_back({Integer, index, integerText});
        // The keyword query checks its option index like GetIntegerOption and shares its message.
        // That differs from a bad k, which gives the empty text and no message.
        cases.push_back({Keyword, index, integerText});
    }
    // The limit here is that of the real table, whose last index is 6. The category queries below
    // likewise start failing at 8.
    for (int32_t index : {-1, 7, 8, INT_MIN, INT_MAX}) cases.push_back({Double, index, doubleText});
    for (int32_t index : {-1, 8, 9, INT_MIN, INT_MAX})
        cases.push_back({Category, index, categoryText});

    for (int w = 0; w < 2; ++w) {
        kelvo::ISolverInfo* info = Infos()[w];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Which(w)) + " query " + std::to_string(c.query) + " index " +
                         std::to_string(c.index));
            // Drops the message of the previous case, so that the count of one below refers to
            // this call alone.
            host.Clear();
            Outputs out;
            switch (c.query) {
            case Integer: info->GetIntegerOption(c.index, out.text, out.ints, out.info); break;
            // k is 0, which is valid for a keyword option, so the option index is the only thing
            // wrong with the call.
            case Keyword: info->GetIntegerOptionKeyword(c.index, 0, out.text); break;
            case Double: info->GetDoubleOption(c.index, out.text, out.reals, out.info); break;
            case Category: info->GetCategoryName(c.index, out.text); break;
            }
            // Fatal, because the next lines read messages[0]. Exactly one is required, so a query
            // that reports the same error twice fails too.
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].severity, 1);
            EXPECT_EQ(host.messages[0].text, c.message);
            // All four buffers are checked for each query, which saves a case distinction; those
            // not passed to the query simply keep their fill.
            EXPECT_TRUE(out.TextUntouched());
            EXPECT_TRUE(out.IntsUntouched());
            EXPECT_TRUE(out.RealsUntouched());
            EXPECT_TRUE(out.InfoUntouched());
        }
    }
}

}  // namespace
