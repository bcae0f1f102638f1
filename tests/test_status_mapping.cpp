// CBC's outcome in the host's status codes: both collectors row by row on
// scripted CBC states, and the main outcomes of real solves through the
// loaded library (infeasible, unbounded, iteration, time and solution limits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

using standin::HostModel;
using standin::kInf;
using standin::kSampleDir;
using standin::Session;

bool IsNa(double value) { return kelvo::IsNotAvailable(value); }

// Two columns x, y >= 0 and the rows x + y >= lower, x - y <= upper.
HostModel TwoByTwo(bool integer, int32_t sense, double lower, double upper, double columnUpper,
                   double cx, double cy) {
    // The same bound and integrality apply to both columns. With `upper` at kInf the second row is
    // free on both sides and only x + y >= lower restricts the columns.
    HostModel model;
    const int32_t r0 = model.AddRow(lower, kInf);
    const int32_t r1 = model.AddRow(-kInf, upper);
    model.AddColumn(0.0, columnUpper, cx, {{r0, 1.0}, {r1, 1.0}}, integer);
    model.AddColumn(0.0, columnUpper, cy, {{r0, 1.0}, {r1, -1.0}}, integer);
    model.objectiveSense = sense;
    return model;
}

// ---------------------------------------------------------------------------
// Real solves through the loaded library.

enum class Objective { NotAvailable, PlusInfinity, MinusInfinity, Zero };

// One solve and what the host must be told: the two status codes are compared with the first two
// entries of the returned statistics, the objective with the first returned objective value.
struct OutcomeCase {
    const char* name;
    HostModel model;
    int64_t modelStatus;
    int64_t solverStatus;
    Objective objective;
};

// GoogleTest finds this overload through the argument's type and prints the case by name instead
// of dumping the bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class SolveOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SolveOutcomes, StatusesAndObjective) {
    const OutcomeCase& c = GetParam();
    Session session(c.model);
    // Set on the session's own copy of the program, after it was made from the case. The cases
    // without a sense expect 0 and not 10, so they also show that the constant isn't added there.
    session.program.model.objectiveConstant = 10.0;
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], c.modelStatus);
    EXPECT_EQ(out.statistics[1], c.solverStatus);
    switch (c.objective) {
    case Objective::NotAvailable: EXPECT_TRUE(IsNa(out.objective[0])) << out.objective[0]; break;
    case Objective::PlusInfinity: EXPECT_EQ(out.objective[0], kInf); break;
    case Objective::MinusInfinity: EXPECT_EQ(out.objective[0], -kInf); break;
    case Objective::Zero: EXPECT_EQ(out.objective[0], 0.0); break;
    }
    // A continuous solve hands back the start value of the bound, without the constant.
    if (!c.model.HasIntegers()) {
        // The sign depends on the sense: 1e20 when minimising, -1e20 for a maximisation and also
        // when there is no sense.
        EXPECT_EQ(out.objective[1], c.model.objectiveSense == -1 ? 1e20 : -1e20);
    }
    // Every block that the library took from the host during the solve has to be given back by
    // now.
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

// x + y >= 5 with x, y <= 1 has no point; x + y >= 1.5 with integer x, y <= 0.75
// has LP points but no integer one; min -x - y (or max x + y) with x - y <= 1
// grows without end along x = y, while without a sense any point will do.
INSTANTIATE_TEST_SUITE_P(
    HostRoad, SolveOutcomes,
    ::testing::Values(
        OutcomeCase{"InfeasibleLp", TwoByTwo(false, -1, 5, kInf, 1, 1, 1), 4, 1,
                    Objective::NotAvailable},
        OutcomeCase{"InfeasibleLpMax", TwoByTwo(false, 1, 5, kInf, 1, 1, 1), 4, 1,
                    Objective::NotAvailable},
        OutcomeCase{"InfeasibleMip", TwoByTwo(true, -1, 5, kInf, 1, 1, 1), 4, 1,
                    Objective::NotAvailable},
        OutcomeCase{"IntegerInfeasibleMip", TwoByTwo(true, -1, 1.5, kInf, 0.75, 1, 1), 4, 1,
                    Objective::NotAvailable},
        OutcomeCase{"UnboundedLpMin", TwoByTwo(false, -1, 2, 1, kInf, -1, -1), 3, 1,
                    Objective::MinusInfinity},
        OutcomeCase{"UnboundedLpMax", TwoByTwo(false, 1, 2, 1, kInf, 1, 1), 3, 1,
                    Objective::PlusInfinity},
        OutcomeCase{"FeasibleLpNoSense", TwoByTwo(false, 0, 2, 1, kInf, -1, -1), 1, 1,
                    Objective::Zero},
        OutcomeCase{"UnboundedMipMin", TwoByTwo(true, -1, 2, 1, kInf, -1, -1), 3, 1,
                    Objective::MinusInfinity},
        OutcomeCase{"UnboundedMipMax", TwoByTwo(true, 1, 2, 1, kInf, 1, 1), 3, 1,
                    Objective::PlusInfinity},
        OutcomeCase{"FeasibleMipNoSense", TwoByTwo(true, 0, 2, 1, kInf, -1, -1), 1, 1,
                    Objective::Zero}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

// An iteration limit of 0 makes the stop test hold: solver status 2.
TEST(SolveLimits, IterationLimitZeroOnAnLp) {
    // min x + y, x + y >= 2: optimum 2, but no iteration may be made.
    Session session(TwoByTwo(false, -1, 2, kInf, kInf, 1, 1));
    // Option changes are pairs of key and value, and they must be in place before Solve, which is
    // when the library gets to see them.
    session.program.integerChanges = {{-2, 0}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[1], 2);
    // Model status 6 is a stop without a solution, 7 a stop of a continuous solve with one. Either
    // is accepted, but the objective has to fit: not available with 6, a value with 7.
    ASSERT_TRUE(out.statistics[0] == 6 || out.statistics[0] == 7) << out.statistics[0];
    if (out.statistics[0] == 6)
        EXPECT_TRUE(IsNa(out.objective[0]));
    else
        EXPECT_FALSE(IsNa(out.objective[0]));
    // The simplex made none.
    EXPECT_EQ(out.statistics[2], 0);
    EXPECT_EQ(out.statistics[3], 0);
}

TEST(SolveLimits, IterationLimitZeroOnAMip) {
    Session session(HostModel::FromMps(std::string(kSampleDir) + "/p0033.mps"));
    session.program.integerChanges = {{-2, 0}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[1], 2);
    // For an integer model a stop with a solution in hand is 8 instead of 7; 6 again means that
    // there is none.
    ASSERT_TRUE(out.statistics[0] == 6 || out.statistics[0] == 8) << out.statistics[0];
    // Two truths are compared: the objective must be missing exactly when the status says that no
    // solution was found.
    EXPECT_EQ(IsNa(out.objective[0]), out.statistics[0] == 6);
}

// p0548 without cuts and heuristics needs several seconds; one second stops it.
TEST(SolveLimits, TimeLimitStopsALongMip) {
    Session session(HostModel::FromMps(std::string(kSampleDir) + "/p0548.mps"));
    session.program.integerChanges = {{12, 0}, {15, 0}, {-3, 1}};  // cuts off, heuristics off
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[1], 3);
    // How far one second gets depends on the machine, so both stops are accepted, with and without
    // an incumbent.
    ASSERT_TRUE(out.statistics[0] == 8 || out.statistics[0] == 6) << out.statistics[0];
    if (out.statistics[0] == 8) {
        // An incumbent, not better than the optimum 8691.
        EXPECT_GE(out.objective[0], 8691.0 - 1e-6);
        // In a minimisation the bound can't lie above the incumbent; the small tolerance absorbs
        // rounding.
        EXPECT_LE(out.objective[1], out.objective[0] + 1e-6);
    } else {
        EXPECT_TRUE(IsNa(out.objective[0]));
    }
}

// A run that CBC or Clp ended on a limit is reported as that limit, one that
// ended on its own by its outcome, with the count that the solver did.
struct LimitCase {
    // One run of a sample under the given option pairs. `modelStatuses` lists every accepted code,
    // for runs where a stop may or may not leave a solution; the solver status has to match
    // exactly.
    const char* name;
    const char* file;
    std::vector<std::pair<int32_t, int32_t>> settings;
    std::vector<int64_t> modelStatuses;
    int64_t solverStatus;
    int64_t iterations;  // -1: more than the limit
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class IterationLimitOutcomes : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IterationLimitOutcomes, TheLimitsOrTheOutcome) {
    const LimitCase& c = GetParam();
    Session session(HostModel::FromMps(std::string(kSampleDir) + "/" + c.file + ".mps"));
    session.program.integerChanges = c.settings;
    const standin::SolveOutcome out = session.Solve();
    EXPECT_NE(std::find(c.modelStatuses.begin(), c.modelStatuses.end(), out.statistics[0]),
              c.modelStatuses.end())
        << out.statistics[0];
    EXPECT_EQ(out.statistics[1], c.solverStatus);
    // The limit is looked up in the case's own settings, so that the count can be compared with
    // it. Without a pair for -2 it would stay 0.
    int32_t limit = 0;
    for (const auto& setting : c.settings)
        if (setting.first == -2) limit = setting.second;
    if (c.iterations < 0) {
        // Past the limit on purpose: with a limit of 50 a finished search must report more than 50
        // iterations, since the limit held for each LP by itself.
        EXPECT_GT(out.statistics[2], limit);
    } else {
        EXPECT_EQ(out.statistics[2], c.iterations);
    }
    // The last progress report and the final statistics must agree on the iteration count, so the
    // host's display doesn't end on an outdated number. At least one report has to exist for
    // back() to be valid.
    EXPECT_EQ(session.program.callback.progress.back().integers[1], out.statistics[2]);
    EXPECT_TRUE(session.host.TextsAt(kelvo::kSeverityInfo).size() <= 1u);  // the memory notice
}

// Settings: -1 progress interval, -2 iteration limit; options 12 Global_cut_control
// and 15 Heuristics.
INSTANTIATE_TEST_SUITE_P(
    Samples, IterationLimitOutcomes,
    ::testing::Values(
        // CBC finishes and proves the optimum: the driver's limit held for each LP only.
        LimitCase{"IntegerFinishedPastTheLimit", "p0033", {{-1, 0}, {-2, 50}}, {1}, 1, -1},
        LimitCase{"IntegerFinishedPastTheLimitNoCutsNoHeuristics", "p0548",
                  {{12, 0}, {15, 0}, {-1, 0}, {-2, 2000}}, {1}, 1, -1},
        // The driver's limit stops the LP it solves before any search.
        LimitCase{"ContinuousStoppedByTheDriver", "e226", {{-1, 0}, {-2, 30}}, {6, 7}, 2, 30},
        LimitCase{"IntegerRootLpStoppedByTheDriver", "p0201", {{-1, 0}, {-2, 5}}, {6}, 2, 5},
        LimitCase{"IntegerRootLpStoppedWithAHandler", "p0201", {{-1, 100}, {-2, 5}}, {6}, 2, 5}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The limit reaches the CBC model that is run.
TEST(SolveLimits, TimeLimitIsSetOnTheRunModel) {
    // The instance is given pointers to both objects, so they are declared before it and outlive
    // its release.
    standin::Host host;
    standin::Program program(TwoByTwo(true, -1, 1.5, kInf, 5, 1, 1));
    // Created directly and not through the loaded library, because the test needs to look at the
    // CBC model inside.
    auto* instance = new kelvo::CbcMathProgramInstance(&program, &host);
    // Key -3 is the time limit in seconds; it has to be in the list before the solve is requested.
    program.integerChanges = {{-3, 100}};
    standin::SolveRequest(instance, program, 1);
    ASSERT_NE(instance->Model(), nullptr);
    EXPECT_EQ(instance->Model()->getMaximumSeconds(), 100.0);
    instance->Release();
}

// lseu's first incumbent (about 1169) is worse than its optimum 1120.
TEST(SolveLimits, SolutionLimitOneStopsAtTheFirstIncumbent) {
    Session session(HostModel::FromMps(std::string(kSampleDir) + "/lseu.mps"));
    // Key -4 limits the number of solutions. The stop reports solver status 3, the same code as
    // the time limit, and model status 8 because an incumbent exists.
    session.program.integerChanges = {{-4, 1}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 8);
    EXPECT_EQ(out.statistics[1], 3);
    // Strictly worse than the optimum: a run that ignored the limit and went on to 1120 would fail
    // here.
    EXPECT_GT(out.objective[0], 1120.0 + 1e-6);
    EXPECT_LE(out.objective[1], out.objective[0] + 1e-6);
}

// A negative objective indicator reports an integer solve's objective as 0.
TEST(SolveLimits, NegativeObjectiveIndicatorGivesZeroForAMip) {
    // min 3x + 2y, 2x + 3y >= 7, x + y <= 5, integer: optimum 6 at (0, 3).
    HostModel model = standin::SmallMipMin();
    model.objectiveIndicator = -1;
    Session session(model);
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.objective[0], 0.0);
    // Only the objective is replaced by 0; the bound still carries the optimum 6.
    EXPECT_NEAR(out.objective[1], 6.0, 1e-6);
}

// ---------------------------------------------------------------------------
// Both collectors row by row, on CBC states that the test sets.

// A Clp solver interface whose answers to the status queries the test scripts.
class ScriptedSolver : public OsiClpSolverInterface {
public:
    // With all flags false the solver gives no answer at all. The objective 42.5 is a marker: a
    // statistic with this value was taken from getObjValue.
    struct Script {
        bool optimal = false, primalInfeasible = false, dualInfeasible = false;
        bool abandoned = false, primalLimit = false, dualLimit = false;
        double objective = 42.5;
    };
    Script script;

    // CbcModel works on a clone of the solver it is given. The inherited clone would produce a
    // plain Clp interface and lose the script, so this one copies the whole object. It also means
    // that the script has to be set before the CbcModel is built; later changes to the original
    // don't reach the copy.
    OsiSolverInterface* clone(bool) const override { return new ScriptedSolver(*this); }
    bool isProvenOptimal() const override { return script.optimal; }
    bool isProvenPrimalInfeasible() const override { return script.primalInfeasible; }
    bool isProvenDualInfeasible() const override { return script.dualInfeasible; }
    bool isAbandoned() const override { return script.abandoned; }
    bool isPrimalObjectiveLimitReached() const override { return script.primalLimit; }
    bool isDualObjectiveLimitReached() const override { return script.dualLimit; }
    double getObjValue() const override { return script.objective; }
};

// An instance from the static library with its settings in place and a small
// model x0, x1 integer, x2 continuous; the objective has costs 1, 2, 100.
struct Bare {
    // Host and program stand before the instance, because members are initialised in this order
    // and the instance is built with the addresses of both.
    standin::Host host;
    standin::Program program;
    kelvo::CbcMathProgramInstance* instance;

    Bare() : instance(new kelvo::CbcMathProgramInstance(&program, &host)) {
        // The tests call the collectors directly, without a solve request, so the defaults are
        // applied and marked as applied by hand.
        instance->ApplyDefaults();
        instance->defaultsApplied = true;
    }
    // The body runs before the members are destroyed, so the instance can still use its host and
    // program while it is released.
    ~Bare() { instance->Release(); }

    template <class Solver>
    static void Load(Solver& solver) {
        solver.messageHandler()->setLogLevel(0);
        // Column-wise storage with one entry of 1 in each column, which gives the single row x0 +
        // x1 + x2 >= 1.
        const int starts[] = {0, 1, 2, 3};
        const int rows[] = {0, 0, 0};
        const double values[] = {1, 1, 1};
        // The large cost on the third column makes a wrong sum obvious: at levels (1, 1, 1) the
        // first two columns give 3, all three give 103. No column is marked integer here; callers
        // that need it do so after loading.
        const double lower[] = {0, 0, 0}, upper[] = {5, 5, 5}, cost[] = {1, 2, 100};
        const double rowLower[] = {1}, rowUpper[] = {kInf};
        solver.loadProblem(3, 1, starts, rows, values, lower, upper, cost, rowLower, rowUpper);
    }

    // Starts a solve of sense `sense` with the host's two first columns.
    void Start(int32_t sense, int32_t modelKind) {
        // Both records are zeroed except for the sense, and InitSolveStatistics fills in the
        // starting values from them. The kind and the column count are set afterwards by hand.
        kelvo::ModelRecord record{};
        record.objectiveSense = sense;
        kelvo::SolveRecord parameters{};
        instance->InitSolveStatistics(record, parameters);
        instance->stats.modelKind = modelKind;
        // Two, although the solver has three columns: the third one doesn't belong to the host and
        // must stay out of the objective.
        instance->stats.numColumns = 2;
    }
};

// The first fields set up the solver's answers, the stop conditions and whether CBC holds a best
// solution; the others are the expected results. `kept` means that the solver's objective 42.5 is
// reported; `objective` then plays no part.
struct LpRow {
    const char* name;
    ScriptedSolver::Script script;
    bool interrupted;
    int32_t iterationLimit;
    bool secondsLimit;
    bool best;
    int32_t sense;
    int32_t modelStatus, solverStatus;
    Objective objective;  // ignored when kept
    bool kept;
    bool hasSolution;
    const char* message;  // severity 3, or null
};

void PrintTo(const LpRow& r, std::ostream* os) { *os << r.name; }

ScriptedSolver::Script Optimal() { ScriptedSolver::Script s; s.optimal = true; return s; }
ScriptedSolver::Script PrimalInfeasible() { ScriptedSolver::Script s; s.primalInfeasible = true; return s; }
ScriptedSolver::Script DualInfeasible() { ScriptedSolver::Script s; s.dualInfeasible = true; return s; }
// The primal limit is set as well, so the row using this script shows that abandonment is reported
// before a limit.
ScriptedSolver::Script Abandoned() { ScriptedSolver::Script s; s.abandoned = true; s.primalLimit = true; return s; }
// Both limits are set: the primal one has to win and its message is the only one sent.
ScriptedSolver::Script PrimalLimit() { ScriptedSolver::Script s; s.primalLimit = true; s.dualLimit = true; return s; }
ScriptedSolver::Script DualLimit() { ScriptedSolver::Script s; s.dualLimit = true; return s; }
ScriptedSolver::Script Nothing() { return ScriptedSolver::Script(); }

constexpr int32_t kNone = kelvo::kNoLimit;
constexpr Objective kNa = Objective::NotAvailable;

class LpCollector : public ::testing::TestWithParam<LpRow> {};

TEST_P(LpCollector, Row) {
    const LpRow& r = GetParam();
    Bare bare;
    ScriptedSolver solver;
    Bare::Load(solver);
    // Before the CbcModel is made, which clones the solver together with its script.
    solver.script = r.script;
    bare.Start(r.sense, kelvo::kModelContinuous);
    auto* model = new CbcModel(solver);
    model->messageHandler()->setLogLevel(0);
    // The solution's own objective is 1, so a reported 42.5 shows that the value comes from the
    // solver and not from CBC's best solution. The last argument turns off CBC's check of the
    // solution.
    if (r.best) {
        const double x[] = {1, 0, 0};
        model->setBestSolution(x, 3, 1.0, false);
    }
    // Status 1 with secondary status 4 is CBC's way of saying that it stopped on time.
    if (r.secondsLimit) {
        model->setProblemStatus(1);
        model->setSecondaryStatus(4);
    }
    // The model is handed to the instance here, and the test doesn't delete it itself.
    bare.instance->cbcModel = model;
    bare.instance->interrupted = r.interrupted;
    bare.instance->iterationLimit = r.iterationLimit;
    auto& stats = bare.instance->stats;
    // With zero iterations done, a limit of 0 already counts as reached, and so does a limit of
    // -1; kNone is no limit.
    stats.iterations = 0;
    // A leftover count that the collector must clear, as a continuous solve has no nodes.
    stats.nodes = 5;
    // Taken after Start, so it is the starting bound for this row's sense.
    const double start = stats.bestBound;

    EXPECT_EQ(bare.instance->CollectLpResults(), 0);
    EXPECT_EQ(stats.modelStatus, r.modelStatus);
    EXPECT_EQ(stats.solverStatus, r.solverStatus);
    if (r.kept) {
        EXPECT_EQ(stats.objectiveValue, 42.5);
    } else if (r.objective == kNa) {
        EXPECT_TRUE(IsNa(stats.objectiveValue)) << stats.objectiveValue;
    } else {
        EXPECT_EQ(stats.objectiveValue, r.objective == Objective::PlusInfinity ? kInf : -kInf);
    }
    EXPECT_EQ(stats.hasSolution, r.hasSolution);
    // A continuous solve never reports an incumbent, even when it has a solution.
    EXPECT_FALSE(stats.hasIncumbent);
    EXPECT_EQ(stats.nodes, 0);
    EXPECT_EQ(stats.iterations, 0);
    // Both the bound and the best integer value keep the common start value.
    EXPECT_EQ(stats.bestBound, start);
    EXPECT_EQ(stats.bestInteger, start);
    const std::vector<std::string> info = bare.host.TextsAt(kelvo::kSeverityInfo);
    if (r.message) {
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0], r.message);
    } else {
        EXPECT_TRUE(info.empty());
    }
    // Equal counts mean that no message went out at any other severity.
    EXPECT_EQ(bare.host.messages.size(), info.size());
}

// Stops are decided before the solver's answers: interruption (7) before iterations (2) before
// time (3), so the row with all three expects 7. In a stop, a stored best solution decides between
// model status 7 and 6: StopInterruptedNoSolution has an optimal solver and still expects 6.
// Without a stop the solver's answer counts instead. OptimalWithoutBestSolution therefore has a
// solution, and NoAnswer has none although a best solution is stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, LpCollector,
    ::testing::Values(
        LpRow{"StopInterruptedWithSolution", Optimal(), true, kNone, false, true, -1, 7, 7, kNa, true, true, nullptr},
        LpRow{"StopIterationsWithSolution", Optimal(), false, 0, false, true, -1, 7, 2, kNa, true, true, nullptr},
        LpRow{"StopSecondsWithSolution", Optimal(), false, kNone, true, true, -1, 7, 3, kNa, true, true, nullptr},
        LpRow{"StopInterruptedAtEveryLimit", Optimal(), true, 0, true, true, 1, 7, 7, kNa, true, true, nullptr},
        LpRow{"StopIterationsAndSeconds", Nothing(), false, 0, true, false, -1, 6, 2, kNa, false, false, nullptr},
        LpRow{"StopInterruptedNoSolution", Optimal(), true, kNone, false, false, -1, 6, 7, kNa, false, false, nullptr},
        LpRow{"StopSecondsNoSolution", Nothing(), false, kNone, true, false, 1, 6, 3, kNa, false, false, nullptr},
        LpRow{"NegativeIterationLimit", Optimal(), false, -1, false, false, -1, 6, 2, kNa, false, false, nullptr},
        LpRow{"Optimal", Optimal(), false, kNone, false, true, -1, 1, 1, kNa, true, true, nullptr},
        LpRow{"OptimalWithoutBestSolution", Optimal(), false, kNone, false, false, 1, 1, 1, kNa, true, true, nullptr},
        LpRow{"PrimalInfeasible", PrimalInfeasible(), false, kNone, false, false, -1, 4, 1, kNa, false, false, nullptr},
        LpRow{"DualInfeasibleMaximise", DualInfeasible(), false, kNone, false, false, 1, 3, 1, Objective::PlusInfinity, false, false, nullptr},
        LpRow{"DualInfeasibleMinimise", DualInfeasible(), false, kNone, false, false, -1, 3, 1, Objective::MinusInfinity, false, false, nullptr},
        LpRow{"DualInfeasibleNoSense", DualInfeasible(), false, kNone, false, false, 0, 3, 1, Objective::MinusInfinity, false, false, nullptr},
        LpRow{"Abandoned", Abandoned(), false, kNone, false, false, -1, 13, 6, kNa, false, false, "The solve is abandoned due to numerical difficulties."},
        LpRow{"PrimalObjectiveLimit", PrimalLimit(), false, kNone, false, false, -1, 13, 6, kNa, false, false, "Primal objective limit reached."},
        LpRow{"DualObjectiveLimit", DualLimit(), false, kNone, false, false, -1, 13, 6, kNa, false, false, "Dual objective limit reached."},
        LpRow{"NoAnswer", Nothing(), false, kNone, false, true, -1, 13, 6, kNa, false, false, nullptr}),
    [](const ::testing::TestParamInfo<LpRow>& info) { return info.param.name; });

// Earlier rows win over later ones.
TEST(LpCollectorOrder, OptimalBeforeInfeasibleBeforeUnbounded) {
    Bare bare;
    ScriptedSolver solver;
    Bare::Load(solver);
    // Both answers are claimed at once; infeasible (4) has to win over unbounded (3).
    solver.script.primalInfeasible = solver.script.dualInfeasible = true;
    bare.Start(-1, kelvo::kModelContinuous);
    bare.instance->cbcModel = new CbcModel(solver);
    bare.instance->CollectLpResults();
    EXPECT_EQ(bare.instance->stats.modelStatus, 4);
}

// `status` and `secondary` are set on the CBC model as they stand, so a row can state any
// combination without a search. The last two fields have defaults so that only rows about
// iterations need to name them.
struct MipRow {
    const char* name;
    int status, secondary;
    bool best;
    // These set CBC's maximum number of solutions or nodes to 0, which makes the limit count as
    // reached at once.
    bool solutionLimit, nodeLimit;
    bool interrupted;
    int32_t iterationLimit;
    int32_t sense;
    int32_t modelStatus, solverStatus;
    Objective objective;
    bool kept;       // objective from the levels: 1*1 + 2*1 = 3 over the two host columns
    bool incumbent;  // hasSolution, hasIncumbent, bestInteger = objective
    bool abandonedMessage;
    bool handlerStopped = false;  // a handler ended the run at the iteration limit
    int cbcIterations = 0;        // CBC's count: a search ran when positive
};

void PrintTo(const MipRow& r, std::ostream* os) { *os << r.name; }

class MipCollector : public ::testing::TestWithParam<MipRow> {};

TEST_P(MipCollector, Row) {
    const MipRow& r = GetParam();
    Bare bare;
    OsiClpSolverInterface solver;
    Bare::Load(solver);
    // Two integer columns and a continuous third one, after loading, because Load leaves them all
    // continuous.
    solver.setInteger(0);
    solver.setInteger(1);
    bare.Start(r.sense, kelvo::kModelInteger);
    auto* model = new CbcModel(solver);
    model->messageHandler()->setLogLevel(0);
    const double levels[] = {1, 1, 1};
    // The levels go to the model's own copy of the solver; on the local `solver` they would have
    // no effect any more.
    model->solver()->setColSolution(levels);
    // The stored objective 99 disagrees with the levels on purpose: the collector has to report 3,
    // recomputed from the levels, and not CBC's figure.
    if (r.best) model->setBestSolution(levels, 3, 99.0, false);
    model->setProblemStatus(r.status);
    model->setSecondaryStatus(r.secondary);
    if (r.solutionLimit) model->setMaximumSolutions(0);
    if (r.nodeLimit) model->setMaximumNodes(0);
    // The count tells a finished search from a stopped first LP. With a limit of 0,
    // FinishedPastTheIterationLimit has 50 iterations and expects the optimum, while
    // StopIterationsOfTheFirstLp has none and expects the iteration stop.
    model->incrementIterationCount(r.cbcIterations);
    bare.instance->cbcModel = model;
    bare.instance->interrupted = r.interrupted;
    bare.instance->iterationLimit = r.iterationLimit;
    // Stands for a handler that ended the run. CBC then says that it stopped on time (1, 4), but
    // the row has to report solver status 2 and not 3.
    bare.instance->stoppedAtIterationLimit = r.handlerStopped;
    auto& stats = bare.instance->stats;
    // Read before collecting, because without an incumbent the best integer value must still be
    // this start value.
    const double start = stats.bestInteger;

    EXPECT_EQ(bare.instance->CollectMipResults(), 0);
    EXPECT_EQ(stats.modelStatus, r.modelStatus);
    EXPECT_EQ(stats.solverStatus, r.solverStatus);
    if (r.kept) {
        EXPECT_EQ(stats.objectiveValue, 3.0);
    } else if (r.objective == kNa) {
        EXPECT_TRUE(IsNa(stats.objectiveValue)) << stats.objectiveValue;
    } else {
        EXPECT_EQ(stats.objectiveValue, r.objective == Objective::PlusInfinity ? kInf : -kInf);
    }
    EXPECT_EQ(stats.hasSolution, r.incumbent);
    EXPECT_EQ(stats.hasIncumbent, r.incumbent);
    EXPECT_EQ(stats.bestInteger, r.incumbent ? 3.0 : start);
    // Bound, iterations and nodes are taken over from CBC as they are, whatever the outcome.
    EXPECT_EQ(stats.bestBound, model->getBestPossibleObjValue());
    EXPECT_EQ(stats.iterations, model->getIterationCount());
    EXPECT_EQ(stats.nodes, model->getNodeCount());
    EXPECT_EQ(stats.phase, kelvo::kPhaseBranchAndBound);
    // Exactly one phase is sent to the host, in every row.
    EXPECT_EQ(bare.program.callback.phases, std::vector<int32_t>{kelvo::kPhaseBranchAndBound});
    if (r.abandonedMessage) {
        ASSERT_EQ(bare.host.messages.size(), 1u);
        EXPECT_EQ(bare.host.messages[0].severity, kelvo::kSeverityInfo);
        EXPECT_EQ(bare.host.messages[0].text,
                  "The solve is abandoned due to numerical difficulties.");
    } else {
        EXPECT_TRUE(bare.host.messages.empty());
    }
}

// As in the continuous table, interruption comes before iterations and these before time, but a
// stop with an incumbent is 8. Time, solution and node limits share solver status 3. An incumbent
// can also turn a verdict: status 0 with secondary 1 is infeasible without one and optimal with
// one. Abandoned and OtherStatus report no solution although one is stored. The last row is the
// only one that keeps the objective 3 from the levels without reporting a solution or an
// incumbent.
INSTANTIATE_TEST_SUITE_P(
    Rows, MipCollector,
    ::testing::Values(
        MipRow{"StopSecondsWithIncumbent", 1, 4, true, false, false, false, kNone, -1, 8, 3, kNa, true, true, false},
        MipRow{"StopSolutionLimit", 0, 0, true, true, false, false, kNone, -1, 8, 3, kNa, true, true, false},
        MipRow{"StopNodeLimitNoIncumbent", 0, -1, false, false, true, false, kNone, -1, 6, 3, kNa, false, false, false},
        MipRow{"StopInterrupted", 0, 0, true, false, false, true, kNone, -1, 8, 7, kNa, true, true, false},
        MipRow{"StopIterationsByTheHandler", 1, 4, true, false, false, false, 500, -1, 8, 2, kNa, true, true, false, true, 600},
        MipRow{"StopIterationsOfTheFirstLp", 1, 3, false, false, false, false, 0, -1, 6, 2, kNa, false, false, false},
        MipRow{"StopOnNodesSaidByCbc", 1, 3, true, false, false, false, kNone, -1, 8, 3, kNa, true, true, false, false, 50},
        MipRow{"FinishedPastTheIterationLimit", 0, 0, true, false, false, false, 0, -1, 1, 1, kNa, true, true, false, false, 50},
        MipRow{"StoppedForAnotherReason", 1, 0, true, false, false, false, kNone, -1, 13, 6, kNa, false, false, false, false, 50},
        MipRow{"StopInterruptedBeatsIterations", 1, 4, false, true, true, true, 0, 1, 6, 7, kNa, false, false, false},
        MipRow{"StopIterationsBeatsSeconds", 1, 4, false, false, false, false, 0, 1, 6, 2, kNa, false, false, false},
        MipRow{"LinearRelaxationInfeasible", 0, 1, false, false, false, false, kNone, -1, 4, 1, kNa, false, false, false},
        // The same word with a solution in hand: the solution cut off the root.
        MipRow{"RootCutOffBySolution", 0, 1, true, false, false, false, kNone, -1, 1, 1, kNa, true, true, false},
        MipRow{"StoppedOnGap", 1, 2, true, false, false, false, kNone, -1, 1, 1, kNa, true, true, false},
        MipRow{"UnboundedMaximise", 0, 7, false, false, false, false, kNone, 1, 3, 1, Objective::PlusInfinity, false, false, false},
        MipRow{"UnboundedMinimise", 0, 7, false, false, false, false, kNone, -1, 3, 1, Objective::MinusInfinity, false, false, false},
        MipRow{"UnboundedNoSense", 0, 7, false, false, false, false, kNone, 0, 3, 1, Objective::MinusInfinity, false, false, false},
        MipRow{"Abandoned", 2, -1, true, false, false, false, kNone, -1, 13, 6, kNa, false, false, true},
        MipRow{"OtherStatus", 5, -1, true, false, false, false, kNone, -1, 13, 6, kNa, false, false, false},
        MipRow{"ProvenOptimal", 0, -1, true, false, false, false, kNone, -1, 1, 1, kNa, true, true, false},
        MipRow{"ProvenInfeasible", 0, 0, false, false, false, false, kNone, -1, 4, 1, kNa, false, false, false},
        MipRow{"NeitherOptimalNorInfeasible", 0, 3, false, false, false, false, kNone, -1, 0, 0, kNa, true, false, false}),
    [](const ::testing::TestParamInfo<MipRow>& info) { return info.param.name; });

// Integer preprocessing that the time limit cuts short claims infeasibility:
// past the limit on CBC's own clock that claim is the time limit's stop, before
// it and for any other verdict CBC's outcome stands. A limit of 0 has always
// passed, a limit of 1e30 never.
TEST(MipCollectorDetails, InfeasibleVerdictPastTheTimeLimit) {
    struct Case {
        const char* name;
        int status, secondary;
        double maximumSeconds;
        int32_t modelStatus, solverStatus;
    };
    // The same CBC words are tried on both sides of the limit: (0, 1) gives 6 and 3 with a limit
    // of 0, but 4 and 1 with a limit of 1e30. The last two rows are past the limit as well and
    // keep their optimal and unbounded outcomes.
    const Case cases[] = {
        {"RelaxationInfeasiblePast", 0, 1, 0.0, 6, 3},
        {"ProvenInfeasiblePast", 0, 0, 0.0, 6, 3},
        {"RelaxationInfeasibleWithin", 0, 1, 1e30, 4, 1},
        {"ProvenInfeasibleWithin", 0, 0, 1e30, 4, 1},
        {"OptimalPast", 0, -1, 0.0, 1, 1},
        {"UnboundedPast", 0, 7, 0.0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance for each case, so that no statistics carry over from the one before.
        Bare bare;
        OsiClpSolverInterface solver;
        Bare::Load(solver);
        solver.setInteger(0);
        bare.Start(-1, kelvo::kModelInteger);
        auto* model = new CbcModel(solver);
        model->messageHandler()->setLogLevel(0);
        const double levels[] = {1, 1, 1};
        // Only the optimal case gets a solution. With one in hand, the words for an infeasible
        // relaxation would be read as a root cut off by that solution, and the case would no
        // longer test the time limit.
        if (c.modelStatus == 1) model->setBestSolution(levels, 3, 99.0, false);
        model->setProblemStatus(c.status);
        model->setSecondaryStatus(c.secondary);
        // The limit is set on CBC's model itself, since the collector judges by CBC's clock.
        model->setMaximumSeconds(c.maximumSeconds);
        bare.instance->cbcModel = model;
        bare.instance->CollectMipResults();
        EXPECT_EQ(bare.instance->stats.modelStatus, c.modelStatus);
        EXPECT_EQ(bare.instance->stats.solverStatus, c.solverStatus);
    }
}

TEST(MipCollectorDetails, PhaseIsSentOnlyWhenItChanges) {
    Bare bare;
    OsiClpSolverInterface solver;
    Bare::Load(solver);
    bare.Start(-1, kelvo::kModelInteger);
    // No status and no solution are set, because only the phases sent to the host are checked.
    bare.instance->cbcModel = new CbcModel(solver);
    bare.instance->CollectMipResults();
    // The first call stores the phase in the statistics; this one finds it unchanged and sends
    // nothing, so the list has one entry.
    bare.instance->CollectMipResults();
    EXPECT_EQ(bare.program.callback.phases, std::vector<int32_t>{kelvo::kPhaseBranchAndBound});
}

TEST(MipCollectorDetails, ObjectiveSources) {
    struct Case {
        const char* name;
        int32_t indicator;
        uint64_t fileSolveKind;
        double expected;
    };
    // Levels (1, 1, 1), costs (1, 2, 100), two host columns: 3 from the levels;
    // CBC's own best objective is 99.
    const Case cases[] = {
        {"LevelsOverHostColumns", 0, 0, 3.0},
        {"NegativeIndicator", -1, 0, 0.0},
        {"AfterAFileSolve", -1, 2, 99.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bare bare;
        OsiClpSolverInterface solver;
        Bare::Load(solver);
        bare.Start(-1, kelvo::kModelInteger);
        // After Start, which initialises the statistics that these two lines adjust.
        bare.instance->stats.objectiveIndicator = c.indicator;
        bare.instance->stats.fileSolveKind = c.fileSolveKind;
        auto* model = new CbcModel(solver);
        model->messageHandler()->setLogLevel(0);
        const double levels[] = {1, 1, 1};
        // Levels and best solution are both set so that each source could supply a value; which of
        // 3, 0 and 99 comes out shows the one that was used.
        model->solver()->setColSolution(levels);
        model->setBestSolution(levels, 3, 99.0, false);
        model->setProblemStatus(0);
        bare.instance->cbcModel = model;
        bare.instance->CollectMipResults();
        EXPECT_EQ(bare.instance->stats.modelStatus, 1);
        EXPECT_EQ(bare.instance->stats.objectiveValue, c.expected);
        // The best integer value follows the reported objective, also when that is 0 because of
        // the indicator.
        EXPECT_EQ(bare.instance->stats.bestInteger, c.expected);
    }
}

}  // namespace
