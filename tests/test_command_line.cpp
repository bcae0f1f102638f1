// The CBC command line of a run: items, per-run fields, the settings made on
// the CBC model and the argument array.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "StandInHost.h"

namespace {

using kelvo::CbcMathProgramInstance;
using Items = std::vector<std::string>;
using Setting = std::function<void(CbcMathProgramInstance&)>;

// Scans the table for an exact, case-sensitive match and returns the slot of intOptionValues that
// belongs to the name. This is the descriptor's valueIndex, not its position in the table.
int IntegerOption(const char* name) {
    for (const kelvo::OptionDescriptor& option : kelvo::integerOptions)
        if (std::strcmp(option.name, name) == 0) return option.valueIndex;
    // ADD_FAILURE marks the test as failed but lets it go on, so an unknown name still yields slot
    // 0 and the caller writes there. Later mismatches in the same case may only follow from this
    // one.
    ADD_FAILURE() << "no integer option " << name;
    return 0;
}

// Same lookup over the table of real options. Its result indexes doubleOptionValues and must not
// be mixed with a slot from IntegerOption, because the two arrays are numbered separately.
int DoubleOption(const char* name) {
    for (const kelvo::OptionDescriptor& option : kelvo::doubleOptions)
        if (std::strcmp(option.name, name) == 0) return option.valueIndex;
    ADD_FAILURE() << "no real option " << name;
    return 0;
}

// The lookup waits until the setting is applied, so a misspelled name is reported inside the
// running test and not while the static table kItemCases is being built. The closure keeps only
// the pointer to the name, so pass a string literal or other text that outlives it.
Setting Int(const char* name, int32_t value) {
    return [=](CbcMathProgramInstance& instance) {
        instance.intOptionValues[IntegerOption(name)] = value;
    };
}

Setting Real(const char* name, double value) {
    return [=](CbcMathProgramInstance& instance) {
        instance.doubleOptionValues[DoubleOption(name)] = value;
    };
}

// The limits are plain fields of the instance and not entries of the option tables, so they need
// no lookup by name.
Setting IterationLimit(int32_t value) {
    return [=](CbcMathProgramInstance& instance) { instance.iterationLimit = value; };
}

Setting SolutionLimit(int32_t value) {
    return [=](CbcMathProgramInstance& instance) { instance.solutionLimit = value; };
}

// An instance at its defaults with a CBC model to set.
struct Rig {
    // Host and program are declared before the instance pointer because the instance is built with
    // their addresses. Members are destroyed after the destructor body, so both still exist while
    // Release runs.
    standin::Host host;
    standin::Program program;
    CbcMathProgramInstance* instance;

    // The defaults are set first, so a case changes only what its own settings name. The model is
    // made here as well, so that a test can put values on it before the run.
    Rig() : instance(new CbcMathProgramInstance(&program, &host)) {
        instance->ApplyDefaults();
        NewCbcModel();
    }
    ~Rig() { instance->Release(); }

    // Gives the instance a fresh CBC model and creates the solver only if there is none. It serves
    // both the first set-up and the time after Reset; deleting a null model does nothing.
    void NewCbcModel() {
        if (instance->solver == nullptr) {
            EXPECT_EQ(instance->CreateSolver(), 0);
        }
        delete instance->cbcModel;
        instance->cbcModel = new CbcModel(*instance->solver);
    }
    // Starts from an empty list on every call, so the result holds the items of this run alone.
    // The check is EXPECT and not ASSERT because a fatal assertion cannot be used in a function
    // that returns a value.
    Items Build() {
        Items items;
        EXPECT_EQ(instance->BuildArguments(items), 0);
        return items;
    }
    // Dereferences without a check: after Reset, call NewCbcModel before using this again.
    CbcModel& Cbc() const { return *instance->cbcModel; }
};

// ---------------------------------------------------------------- items

struct ItemCase {
    const char* what;
    std::vector<Setting> settings;
    Items items;
    // The expected algorithmPhase after the run. In the table it follows LP_method alone: 0 gives
    // 1024, 1 gives 2048 and 2 gives 4.
    int32_t phase;  // 0: not checked
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty item list means that the run adds nothing to the command line, as for a value equal to
// its default. Reals are expected with six significant digits, so 0.000123456789 becomes
// "0.000123457" and 1e10 becomes "1e+10". Items are expected as integer options, real options, the
// LP_method item, the iteration limit and last the solution limit, whatever the order in which a
// case applies its settings.
const ItemCase kItemCases[] = {
    {"all defaults", {}, {}, 2048},
    {"Clique_cuts 2", {Int("Clique_cuts", 2)}, {"-cliqueCuts", "root"}, 2048},
    {"Clique_cuts 3, its default", {Int("Clique_cuts", 3)}, {}, 2048},
    {"Clique_cuts 0", {Int("Clique_cuts", 0)}, {"-cliqueCuts", "off"}, 2048},
    {"Gomory_cuts 5, last CBC keyword", {Int("Gomory_cuts", 5)}, {"-gomoryCuts", "forceLongOn"}, 2048},
    {"Crash 2", {Int("Crash", 2)}, {"-crash", "solow_halim"}, 2048},
    {"Crash 3, which this CBC lacks", {Int("Crash", 3)}, {}, 2048},
    {"Node_selection 2", {Int("Node_selection", 2)}, {"-nodeStrategy", "depth"}, 2048},
    {"Variable_selection 2", {Int("Variable_selection", 2)}, {"-costStrategy", "columnOrder"}, 2048},
    {"MIP_presolve 8", {Int("MIP_presolve", 8)}, {"-preprocess", "forcesos"}, 2048},
    {"Barrier_crossover 0", {Int("Barrier_crossover", 0)}, {"-crossover", "Off"}, 2048},
    {"Barrier_scaling 1", {Int("Barrier_scaling", 1)}, {"-bscale", "On"}, 2048},
    {"Presolve 2", {Int("Presolve", 2)}, {"-presolve", "More"}, 2048},
    {"RINS_heuristic 2", {Int("RINS_heuristic", 2)}, {"-Rins", "Often"}, 2048},
    {"Scaling 0", {Int("Scaling", 0)}, {"-scaling", "Off"}, 2048},
    {"Scaling 1", {Int("Scaling", 1)}, {"-scaling", "Equilibrium"}, 2048},
    {"Scaling 2", {Int("Scaling", 2)}, {"-scaling", "Geometric"}, 2048},
    {"Scaling -1, its default", {Int("Scaling", -1)}, {}, 2048},
    {"Dual_pivot 0", {Int("Dual_pivot", 0)}, {"-dualPivot", "Partial"}, 2048},
    {"Dual_pivot 1", {Int("Dual_pivot", 1)}, {"-dualPivot", "Steepest"}, 2048},
    {"Primal_pivot 0", {Int("Primal_pivot", 0)}, {"-primalPivot", "Exact"}, 2048},
    {"Primal_pivot 4", {Int("Primal_pivot", 4)}, {"-primalPivot", "Sprint"}, 2048},
    {"Cut_passes_root_node -5", {Int("Cut_passes_root_node", -5)}, {"-passCuts", "-5"}, 2048},
    {"Output_level 3", {Int("Output_level", 3)}, {"-slogLevel", "3"}, 2048},
    {"Refactorization_interval 150", {Int("Refactorization_interval", 150)},
     {"-maxFactor", "150"}, 2048},
    {"options without a CBC keyword",
     {Int("MIP_basis", 1), Int("MIP_start", 1), Int("MPS", 2), Int("Status_file", 1),
      Int("MIP_print_frequency", 10), Int("Postsolve_continuous_variables", 2),
      Int("Postsolve_integer_variables", 1), Int("MIP_calculate_basis_and_marginals", 1)},
     {}, 2048},
    {"Objective_scale_factor 2", {Real("Objective_scale_factor", 2)}, {"-objectiveScale", "2"}, 2048},
    {"Integrality 1e-6, its default", {Real("Integrality", 1e-6)}, {}, 2048},
    {"Integrality 1e-7", {Real("Integrality", 1e-7)}, {"-integerTolerance", "1e-07"}, 2048},
    {"Dual_feasibility_tolerance with many digits", {Real("Dual_feasibility_tolerance", 0.000123456789)},
     {"-dualTolerance", "0.000123457"}, 2048},
    {"Increment 1e10", {Real("Increment", 1e10)}, {"-increment", "1e+10"}, 2048},
    {"NaN real", {Real("Presolve_tolerance", kNaN)}, {"-preTolerance", "nan"}, 2048},
    {"options in table order, integers before reals",
     {Real("RHS_scale_factor", 4), Int("Two_mir_cuts", 0), Real("Dual_feasibility_tolerance", 1e-6),
      Int("Barrier_crossover", 0)},
     {"-crossover", "Off", "-twoMirCuts", "off", "-dualTolerance", "1e-06", "-rhsScale", "4"},
     2048},
    {"LP_method 0 after every option item",
     {Int("LP_method", 0), Real("Objective_scale_factor", 2), Int("Clique_cuts", 2)},
     {"-cliqueCuts", "root", "-objectiveScale", "2", "-primalSimplex"}, 1024},
    {"LP_method 1", {Int("LP_method", 1)}, {}, 2048},
    {"LP_method 2", {Int("LP_method", 2)}, {"-barrier"}, 4},
    {"LP_method 7", {Int("LP_method", 7)}, {}, 0},
    {"LP_method -1", {Int("LP_method", -1)}, {}, 0},
    {"iteration limit 1000", {IterationLimit(1000)}, {"-maxIter", "1000"}, 2048},
    {"iteration limit 0", {IterationLimit(0)}, {"-maxIter", "0"}, 2048},
    {"iteration limit -1, as 0", {IterationLimit(-1)}, {"-maxIter", "0"}, 2048},
    {"iteration limit 2147483646", {IterationLimit(2147483646)}, {"-maxIter", "2147483646"}, 2048},
    {"no iteration limit", {IterationLimit(2147483647)}, {}, 2048},
    {"solution limit 3", {SolutionLimit(3)}, {"-maxSolutions", "3"}, 2048},
    {"solution limit 0", {SolutionLimit(0)}, {}, 2048},
    {"solution limit -1", {SolutionLimit(-1)}, {}, 2048},
    {"everything in its order",
     {SolutionLimit(3), IterationLimit(1000), Int("LP_method", 2), Real("Increment", 0.5),
      Int("Crash", 1)},
     {"-crash", "on", "-increment", "0.5", "-barrier", "-maxIter", "1000", "-maxSolutions", "3"},
     4},
    {"keyword values outside their lists",
     {Int("Clique_cuts", 9), Int("Flow_cover_cuts", -1), Int("Scaling", -2),
      Int("Primal_pivot", 5), Int("Crash", 4)},
     {}, 2048},
    {"Scaling past its last keyword", {Int("Scaling", 4)}, {}, 2048},
    {"a value outside its list leaves the others",
     {Int("Clique_cuts", 5), Int("Dual_pivot", 3), Int("Knapsack_cuts", 0)},
     {"-knapsackCuts", "off"}, 2048},
};

TEST(CommandLine, OptionSettingsGiveTheirItems) {
    for (const ItemCase& c : kItemCases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps the settings of one case from reaching the next.
        Rig rig;
        for (const Setting& set : c.settings) set(*rig.instance);
        // No case expects -99, so a run that failed to write the phase would show up.
        rig.instance->algorithmPhase = -99;
        EXPECT_EQ(rig.Build(), c.items);
        if (c.phase != 0) {
            EXPECT_EQ(rig.instance->algorithmPhase, c.phase);
        }
    }
}

// Three runs on one instance. Putting Clique_cuts back to its default 3 must make its two items
// vanish, and LP_method going from 0 to 1 must bring the phase from 1024 back to 2048.
TEST(CommandLine, EachRunBuildsTheItemsAfresh) {
    Rig rig;
    Int("Clique_cuts", 2)(*rig.instance);
    EXPECT_EQ(rig.Build(), (Items{"-cliqueCuts", "root"}));
    Int("Clique_cuts", 3)(*rig.instance);
    Int("LP_method", 0)(*rig.instance);
    EXPECT_EQ(rig.Build(), (Items{"-primalSimplex"}));
    Int("LP_method", 1)(*rig.instance);
    rig.Build();
    EXPECT_EQ(rig.instance->algorithmPhase, 2048);
}

TEST(CommandLine, StatusFileModeOfTheRun) {
    struct Case { int32_t option, mode; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE("Status_file " + std::to_string(c.option));
        Rig rig;
        Int("Status_file", c.option)(*rig.instance);
        // 7 is none of the expected modes, so the run itself has to write the field, also where
        // the result is 0.
        rig.instance->statusFileMode = 7;
        rig.Build();
        EXPECT_EQ(rig.instance->statusFileMode, c.mode);
    }
}

// ---------------------------------------------------------------- model settings

TEST(CommandLine, SettingsMadeOnTheCbcModel) {
    // The four numbers are what the model must report after the run. The cutoff has no column
    // because no case sets one, and 1e30 is expected throughout.
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        double seconds, gap, fractionGap;
        int printFrequency;
    };
    // 2147483647 stands for no time limit and becomes 1e30 seconds, while 2147483646 is still
    // passed on as a real limit. A limit of 0 is also real and must reach the model as 0.
    const Case cases[] = {
        {"defaults", {}, 1e30, 1e-13, 0.0, 0},
        {"time limit 60", {[](CbcMathProgramInstance& i) { i.timeLimit = 60; }}, 60, 1e-13, 0, 0},
        {"time limit 0", {[](CbcMathProgramInstance& i) { i.timeLimit = 0; }}, 0, 1e-13, 0, 0},
        {"time limit 2147483646",
         {[](CbcMathProgramInstance& i) { i.timeLimit = 2147483646; }}, 2147483646.0, 1e-13, 0, 0},
        {"no time limit", {[](CbcMathProgramInstance& i) { i.timeLimit = 2147483647; }},
         1e30, 1e-13, 0, 0},
        {"gaps",
         {[](CbcMathProgramInstance& i) { i.absoluteGap = 0.5; },
          [](CbcMathProgramInstance& i) { i.relativeGap = 0.01; }},
         1e30, 0.5, 0.01, 0},
        {"print frequency", {Int("MIP_print_frequency", 25)}, 1e30, 1e-13, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const Setting& set : c.settings) set(*rig.instance);
        // Values that the run must overwrite, defaults included.
        rig.Cbc().setMaximumSeconds(5);
        rig.Cbc().setAllowableGap(7);
        rig.Cbc().setAllowableFractionGap(0.7);
        rig.Cbc().setPrintFrequency(3);
        rig.Cbc().setCutoff(-4);
        // These settings travel through the CbcModel, so the item list has to stay empty even when
        // they differ from their defaults.
        EXPECT_EQ(rig.Build(), Items{});
        EXPECT_EQ(rig.Cbc().getMaximumSeconds(), c.seconds);
        EXPECT_EQ(rig.Cbc().getAllowableGap(), c.gap);
        EXPECT_EQ(rig.Cbc().getAllowableFractionGap(), c.fractionGap);
        EXPECT_EQ(rig.Cbc().printFrequency(), c.printFrequency);
        EXPECT_EQ(rig.Cbc().getCutoff(), 1e30);
    }
}

// The expected cutoff is the given one less the objective constant, negated only for sense 1: 100
// with constant 10 gives 90, and -90 for sense 1. Senses 0 and 5 count like -1.
TEST(CommandLine, CutoffTakesTheObjectiveConstantAndSense) {
    struct Case { double cutoff, constant; int32_t sense; double expected; };
    const double na = kelvo::NotAvailable();
    // A cutoff of 0 is a real value and stays 0. Only the not-available value gives 1e30, and then
    // neither the constant nor the sense may alter it: no 1e30 - 10 and no -1e30.
    const Case cases[] = {
        {100, 10, -1, 90},   {100, 10, 1, -90},  {100, 10, 0, 90},   {100, 10, 5, 90},
        {-5, 0, 1, 5},       {0, 0, -1, 0},      {na, 10, -1, 1e30}, {na, 10, 1, 1e30},
        {na, 10, 0, 1e30},   {na, 0, -1, 1e30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cutoff " + std::to_string(c.cutoff) + ", constant " +
                     std::to_string(c.constant) + ", sense " + std::to_string(c.sense));
        Rig rig;
        rig.instance->cutoff = c.cutoff;
        rig.instance->stats.objectiveConstant = c.constant;
        rig.instance->stats.objectiveSense = c.sense;
        // No case expects -4, so a cutoff left over from before the run is noticed.
        rig.Cbc().setCutoff(-4);
        EXPECT_EQ(rig.Build(), Items{});
        EXPECT_EQ(rig.Cbc().getCutoff(), c.expected);
    }
}

// ---------------------------------------------------------------- argument array

TEST(CommandLine, ArgumentArrayIsAllocatedOnceAndKept) {
    Rig rig;
    ASSERT_EQ(rig.instance->argv, nullptr);
    rig.Build();
    // Only the address is kept. Comparing it after later runs tells whether the array was
    // replaced.
    const char** first = rig.instance->argv;
    ASSERT_NE(first, nullptr);
    EXPECT_GE(rig.instance->argvSlots, 69);
    Int("Clique_cuts", 2)(*rig.instance);
    rig.Build();
    EXPECT_EQ(rig.instance->argv, first);
    // Reset drops the CBC model but keeps the array.
    rig.instance->Reset();
    // Build needs a model to write its settings to, so one has to be made again after Reset.
    rig.NewCbcModel();
    rig.Build();
    EXPECT_EQ(rig.instance->argv, first);
}

// Every option that has a CBC keyword changed from its default, plus the
// LP_method item and both limits: the longest item list there is.
void ChangeEverything(CbcMathProgramInstance& instance) {
    for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
        const kelvo::OptionDescriptor& option = kelvo::integerOptions[i];
        const int32_t fallback = kelvo::integerOptionDefault[i];
        // A keyword option takes its minimum, or the value after it if the minimum is the default.
        // The value thus differs from the default; one outside the keyword list would send no item
        // and shorten the list. Numeric options take the default plus one.
        if (option.isKeyword)
            instance.intOptionValues[i] = fallback == kelvo::integerOptionMin[i]
                                              ? kelvo::integerOptionMin[i] + 1
                                              : kelvo::integerOptionMin[i];
        else
            instance.intOptionValues[i] = fallback + 1;
    }
    // Doubling changes a value only if it is not zero, so a real option with default 0 would send
    // no item here and the expected count of 97 would no longer hold.
    for (int i = 0; i < kelvo::kDoubleOptionCount; ++i)
        instance.doubleOptionValues[i] = 2 * kelvo::doubleOptionDefault[i];
    // These assignments must follow the loop, which has already written other values to both
    // slots. LP_method 0 is chosen because it adds the item -primalSimplex, while 1 adds none.
    instance.intOptionValues[kelvo::option::kLpMethod] = 0;
    instance.intOptionValues[kelvo::option::kStatusFile] = 0;
    instance.iterationLimit = 1000;
    instance.solutionLimit = 3;
}

// Kept at namespace scope because CaptureArguments has no parameter through which it could hand
// its result to a test.
Items capturedArguments;
// Takes the place of the CBC driver: it solves nothing and copies the arguments into strings, so
// they can be compared after the call whatever becomes of the array. The returned 0 is the success
// that RunCbc is expected to pass on.
int CaptureArguments(int argc, const char** argv, CbcModel&) {
    capturedArguments.assign(argv, argv + argc);
    return 0;
}

TEST(CommandLine, LongestItemListFitsTheArgumentArray) {
    Rig rig;
    ChangeEverything(*rig.instance);
    const Items items = rig.Build();
    // 46 options with a keyword and a value make 92 items; -primalSimplex adds one and the two
    // limits two each, 97 in all. The assertion is fatal because the checks below index into the
    // list.
    ASSERT_EQ(items.size(), 97u);

    // The option keywords in table order, each followed by its value.
    Items keywords;
    // Integer options may have no CBC keyword and are then skipped, since a string cannot be built
    // from a null pointer. The real options are added without this test, so each of them must have
    // one.
    for (const kelvo::OptionDescriptor& option : kelvo::integerOptions)
        if (option.cbcKeyword) keywords.emplace_back(option.cbcKeyword);
    for (const kelvo::OptionDescriptor& option : kelvo::doubleOptions)
        keywords.emplace_back(option.cbcKeyword);
    ASSERT_EQ(keywords.size(), 46u);
    // Items come in pairs, so keyword k stands at index 2k and its value at 2k + 1.
    for (size_t k = 0; k < keywords.size(); ++k) EXPECT_EQ(items[2 * k], keywords[k]) << k;
    EXPECT_EQ(Items(items.begin() + 92, items.end()),
              (Items{"-primalSimplex", "-maxIter", "1000", "-maxSolutions", "3"}));

    // Three slots more than the items are needed, for "CBC", "-solve" and "-quit": 97 items take
    // 100.
    EXPECT_GE(static_cast<size_t>(rig.instance->argvSlots), items.size() + 3);

    // The driver receives all of them, framed by the program name and the two commands.
    rig.instance->runDriver = &CaptureArguments;
    // The list outlives a single test, so it is emptied to make sure that what is checked comes
    // from this call.
    capturedArguments.clear();
    ASSERT_EQ(rig.instance->RunCbc(items), 0);
    ASSERT_EQ(capturedArguments.size(), items.size() + 3);
    EXPECT_EQ(capturedArguments.front(), "CBC");
    // Drops the program name in front and the two commands at the back, which leaves exactly the
    // items.
    EXPECT_EQ(Items(capturedArguments.begin() + 1, capturedArguments.end() - 2), items);
    EXPECT_EQ(capturedArguments[items.size() + 1], "-solve");
    EXPECT_EQ(capturedArguments[items.size() + 2], "-quit");

    // A later short run uses the same, grown array.
    const char** grown = rig.instance->argv;
    rig.instance->ApplyDefaults();
    EXPECT_EQ(rig.Build(), Items{});
    EXPECT_EQ(rig.instance->argv, grown);
}

// ---------------------------------------------------------------- the installed driver

// What the installed driver printed while it read one command word and its
// value, run in process on a one-column model. The driver refuses a word
// outside the choices, a number outside the range, a text that is no number
// and an unknown command word only by saying so; the value then stays as it
// was.
std::string DriverOutput(const std::string& keyword, const std::string& value) {
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    // The matrix is stored by columns: column 0 owns the elements from starts[0] to just before
    // starts[1], here the single 1.0 in row 0. The model is to minimize x with x and the row both
    // between 0 and 1.
    const int starts[] = {0, 1};
    const int rows[] = {0};
    const double elements[] = {1.0}, lower[] = {0.0}, upper[] = {1.0}, cost[] = {1.0};
    const double rowLower[] = {0.0}, rowUpper[] = {1.0};
    solver.loadProblem(1, 1, starts, rows, elements, lower, upper, cost, rowLower, rowUpper);
    solver.setInteger(0);
    CbcModel model(solver);
    CbcSolverUsefulData data;
    // CbcMain0 sets up the parameters in data, and CbcMain1 then reads its commands against them.
    // The printing flag must therefore be changed between the two calls.
    CbcMain0(model, data);
    data.noPrinting_ = false;  // the refusals are printed only then

    // Both the C++ and the C buffers are emptied before the switch; otherwise text printed earlier
    // would end up in the capture.
    std::cout.flush();
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    // Keeps a second descriptor for the real standard output, the only way back once dup2 has
    // pointed STDOUT_FILENO at the temporary file.
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    // There is no -solve, so the driver reads the one setting and quits. The pointers come from
    // keyword and value, which outlive the call.
    const char* argv[] = {"CBC", keyword.c_str(), value.c_str(), "-quit"};
    CbcMain1(4, argv, model, nullptr, data);
    // Whatever the driver left in the buffers must be written before standard output is restored,
    // or it would go to the real output and be missing from the capture.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    // Without this every call would leave a descriptor open, and one test calls this function more
    // than a hundred times.
    close(saved);

    std::string text;
    // The duplicated descriptor shares its file position with the capture, which stands at the end
    // after the driver has written. Reading has to start again from the beginning.
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
        text.push_back(static_cast<char>(c));
    std::fclose(capture);
    return text;
}

// The driver's refusal in its output, or the empty text.
std::string Refusal(const std::string& output) {
    // The markers are tried in this order, so with several refusals in the output the line
    // returned belongs to the first marker in the list, not to the earliest line.
    for (const char* marker :
         {"Possible options for", "was provided for", "is illegal for", "No match for"}) {
        const size_t at = output.find(marker);
        if (at == std::string::npos) continue;
        const size_t begin = output.rfind('\n', at);
        const size_t end = output.find('\n', at);
        // Cuts out the whole line around the marker. With newlines at 10 and 50 it takes 39
        // characters from 11. If there is no newline before it, begin is the largest size_t and
        // end - begin - 1 wraps round to end, which is the right length from position 0.
        return output.substr(begin == std::string::npos ? 0 : begin + 1,
                             end == std::string::npos ? std::string::npos : end - begin - 1);
    }
    return "";
}

// Shows that Refusal can recognize a refusal at all. If the driver's wording changed, the empty
// result that TakesEveryItemTheLinkSends asks for would prove nothing.
TEST(InstalledDriver, RefusalsAreSeen) {
    const std::pair<const char*, const char*> refused[] = {
        {"-crash", "halim_solow"},       // no such word
        {"-cutDepth", "-5"},             // below the range
        {"-integerTolerance", "5"},      // above the range
        {"-cutDepth", "abc"},            // no number
        {"-noSuchCommand", "1"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(std::string(item.first) + " " + item.second);
        EXPECT_NE(Refusal(DriverOutput(item.first, item.second)), "");
    }
    const std::string taken = DriverOutput("-crash", "solow_halim");
    EXPECT_EQ(Refusal(taken), "");
    // An empty refusal could also come from an empty capture. The "changed from" message proves
    // that the output was caught and the word was taken.
    EXPECT_NE(taken.find("changed from"), std::string::npos) << taken;
}

// One option value as the link sends it.
struct SentValue {
    std::string what;
    bool isDefault;
    Items items;
    std::vector<std::string> notices;  // severity 3
};

template <class Set>
SentValue Send(const std::string& what, bool isDefault, Set set) {
    // Each value gets its own rig, so the items and notices can come only from the one setting
    // applied here.
    Rig rig;
    set(*rig.instance);
    Items items = rig.Build();
    return SentValue{what, isDefault, items, rig.host.TextsAt(kelvo::kSeverityInfo)};
}

// Every keyword value and the minimum and maximum of every numeric option.
std::vector<SentValue> EveryValueSent() {
    std::vector<SentValue> sent;
    for (int i = 0; i < kelvo::kIntegerOptionCount; ++i) {
        const kelvo::OptionDescriptor& option = kelvo::integerOptions[i];
        // Options without a CBC keyword send no keyword and value to try on the driver.
        if (option.cbcKeyword == nullptr) continue;
        std::vector<int32_t> values = {kelvo::integerOptionMin[i], kelvo::integerOptionMax[i]};
        if (option.isKeyword) {
            // For a keyword option the two ends are not enough: each word in the list could be
            // unknown to the driver, so every value from minimum to maximum is sent.
            values.clear();
            for (int32_t v = kelvo::integerOptionMin[i]; v <= kelvo::integerOptionMax[i]; ++v)
                values.push_back(v);
        }
        for (int32_t v : values)
            sent.push_back(Send(std::string(option.name) + " " + std::to_string(v),
                                v == kelvo::integerOptionDefault[i],
                                [=](CbcMathProgramInstance& in) { in.intOptionValues[i] = v; }));
    }
    for (int i = 0; i < kelvo::kDoubleOptionCount; ++i) {
        const kelvo::OptionDescriptor& option = kelvo::doubleOptions[i];
        // Only the ends of the range are tried, as the driver refuses numbers by range. The label
        // made with to_string has six decimals and may show a tiny value as 0.000000; the value
        // sent is not affected.
        for (double v : {kelvo::doubleOptionMin[i], kelvo::doubleOptionMax[i]})
            sent.push_back(Send(std::string(option.name) + " " + std::to_string(v),
                                v == kelvo::doubleOptionDefault[i],
                                [=](CbcMathProgramInstance& in) { in.doubleOptionValues[i] = v; }));
    }
    // The limits, from the least to the greatest that sends an item.
    for (int32_t v : {std::numeric_limits<int32_t>::min(), 0, kelvo::kNoLimit - 1})
        sent.push_back(Send("iteration limit " + std::to_string(v), false,
                            [=](CbcMathProgramInstance& in) { in.iterationLimit = v; }));
    // Starts at 1 because a solution limit of 0 or less sends no item. Unlike the iteration limit,
    // the greatest int32_t is an ordinary value here and is sent.
    for (int32_t v : {1, std::numeric_limits<int32_t>::max()})
        sent.push_back(Send("solution limit " + std::to_string(v), false,
                            [=](CbcMathProgramInstance& in) { in.solutionLimit = v; }));
    return sent;
}

// A value that sends no item is the default, or one that this CBC lacks or
// cannot run with, and that the host is told of.
TEST(InstalledDriver, TakesEveryItemTheLinkSends) {
    int fed = 0, lacking = 0;
    for (const SentValue& sent : EveryValueSent()) {
        SCOPED_TRACE(sent.what);
        if (sent.items.empty()) {
            // A default is left out silently, but any other value that yields no item must have
            // told the host exactly once.
            if (!sent.isDefault) {
                ++lacking;
                EXPECT_EQ(sent.notices.size(), 1u);
            }
            continue;
        }
        EXPECT_TRUE(sent.notices.empty());
        // Fatal, because the next lines read items 0 and 1. One setting must give exactly a
        // keyword and its value.
        ASSERT_EQ(sent.items.size(), 2u);
        ++fed;
        EXPECT_EQ(Refusal(DriverOutput(sent.items[0], sent.items[1])), "")
            << sent.items[0] << " " << sent.items[1];
    }
    // Guards against a pass with nothing tested, for instance if the option tables were empty or
    // most values stopped sending items.
    EXPECT_GT(fed, 100);
    EXPECT_EQ(lacking, 3);  // Crash 3, the least objective and right-hand-side scale factors
}

TEST(InstalledDriver, CrashModeThisCbcLacksIsToldOncePerRun) {
    Rig rig;
    Int("Crash", 3)(*rig.instance);
    EXPECT_EQ(rig.Build(), Items{});
    const std::vector<std::string> expected = {
        "This CBC has no value \"Modified Solow-Halim\" for Crash: the option is left at its "
        "default."};
    EXPECT_EQ(rig.host.TextsAt(kelvo::kSeverityInfo), expected);
    // Counts messages of every severity, so the notice must be the only thing the host hears in
    // this run.
    EXPECT_EQ(rig.host.messages.size(), 1u);
    // The first notice is removed so that the second run has to give its own; a notice sent only
    // once per instance would fail here.
    rig.host.Clear();
    rig.Build();
    EXPECT_EQ(rig.host.TextsAt(kelvo::kSeverityInfo), expected);
}

}  // namespace
