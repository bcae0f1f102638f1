// Progress and solution records as the host receives them, built from the
// instance's statistics, and the rule that fixes when the next progress report
// is due.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "EventHandlers.h"
#include "LinkSession.h"
#include "PlatformMemory.h"

namespace {

using kelvo::CbcMathProgramInstance;
using kelvo::IsNotAvailable;
using kelvo::NotAvailable;
using standin::Bare;
using standin::Callback;

const double kNa = std::nan("");  // in the tables: the not-available value

void ExpectReal(double actual, double expected, const char* what, int entry) {
    if (std::isnan(expected))
        EXPECT_TRUE(IsNotAvailable(actual)) << what << " " << entry << ": " << actual;
    else
        EXPECT_EQ(actual, expected) << what << " " << entry;
}

// An instance with its defaults in place and no solve behind it.
struct Reporting : ::testing::Test {
    Bare bare;
    CbcMathProgramInstance& link = *bare.instance;
    kelvo::SolveStatistics& stats = link.stats;
    Callback& callback = bare.program.callback;

    Reporting() {
        link.ApplyDefaults();
        stats.objectiveConstant = 5.0;
        stats.iterations = 42;
        stats.nodes = 7;
        stats.baselineAvailableMemory = 0;
    }
};

// ---------------------------------------------------------------------------
// Progress records: the state table.

struct StateCase {
    const char* name;
    bool final;
    int32_t modelKind, sense, phase, modelStatus;
    bool hasSolution, hasIncumbent, noIntegerColumns;
    double objective, bestInteger, bestBound;
    int64_t state;
    int64_t nodesEntry;
    double reals[3];  // with the constant 5 where it applies
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ProgressStates : public Reporting, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ProgressStates, StateRealsAndIntegers) {
    const StateCase& c = GetParam();
    stats.modelKind = c.modelKind;
    stats.objectiveSense = c.sense;
    stats.phase = c.phase;
    stats.modelStatus = c.modelStatus;
    stats.hasSolution = c.hasSolution;
    stats.hasIncumbent = c.hasIncumbent;
    stats.noIntegerColumns = c.noIntegerColumns;
    stats.objectiveValue = c.objective;
    stats.bestInteger = c.bestInteger;
    stats.bestBound = c.bestBound;

    link.SendProgress(c.final);

    ASSERT_EQ(callback.progress.size(), 1u);
    const Callback::Progress& p = callback.progress[0];
    const int64_t integers[kelvo::kProgressIntegers] = {
        c.state, 42, c.nodesEntry, -1, c.final ? 1 : 0, 0, 0, 1, 0};
    for (int k = 0; k < kelvo::kProgressIntegers; ++k)
        EXPECT_EQ(p.integers[k], integers[k]) << "integer " << k;
    for (int k = 0; k < 3; ++k) ExpectReal(p.reals[k], c.reals[k], "real", k);
    EXPECT_EQ(p.reals[3], 0.0);
    EXPECT_TRUE(callback.phases.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressStates,
    ::testing::Values(
        // fin kind sense phase status  sol    inc    noInt  obj bestInt bound
        StateCase{"NoSolutionMinimise", false, 0, -1, -1, 0, false, false, false, 10, 12, 8,
                  0, 0, {15, -1e30, -1e30}},
        StateCase{"NoSolutionMaximise", false, 0, 1, 2048, 0, false, false, false, 10, 12, 8,
                  0, 0, {15, 1e30, 1e30}},
        StateCase{"NoSolutionNoSense", false, 0, 0, -1, 0, false, false, false, 10, 12, 8,
                  0, 0, {15, 15, 15}},
        // Before the run: the start values go out without the constant.
        StateCase{"BeforeRunMinimise", false, 0, -1, -1, 0, false, false, false, 1e20, 1e20,
                  1e20, 0, 0, {1e20, -1e30, -1e30}},
        StateCase{"BeforeRunMaximise", false, 1, 1, -1, 0, false, false, false, -1e20, -1e20,
                  -1e20, 0, 7, {-1e20, 1e30, 1e30}},
        StateCase{"BeforeRunNoSense", false, 0, 0, -1, 0, false, false, false, -1e20, -1e20,
                  -1e20, 0, 0, {-1e20, -1e20, -1e20}},
        StateCase{"SimplexWithSolution", true, 0, -1, 2048, 1, true, false, false, 10, 12, 8,
                  1, 0, {15, 15, 15}},
        StateCase{"BranchWithoutIncumbent", false, 1, -1, 64, 0, false, false, false, 10, 12,
                  8, 3, 7, {15, 17, kNa}},
        StateCase{"BranchWithIncumbent", false, 1, -1, 64, 0, false, true, false, 10, 12, 8,
                  4, 7, {15, 17, 13}},
        StateCase{"BranchStartValues", false, 1, 1, 64, 0, false, false, false, -1e20, -1e20,
                  -1e20, 3, 7, {-1e20, -1e20, kNa}},
        StateCase{"FinishedInteger", true, 1, -1, 64, 1, true, true, false, 10, 10, 8, 4, 7,
                  {15, 15, 13}},
        // Unbounded: only the final report says so.
        StateCase{"UnboundedContinuousFinal", true, 0, -1, 2048, 3, false, false, false,
                  -1e30, 1e20, 1e20, 2, 0, {-1e30, -1e30, -1e30}},
        StateCase{"UnboundedContinuousMidRun", false, 0, -1, 2048, 3, false, false, false,
                  -1e30, 1e20, 1e20, 0, 0, {-1e30, -1e30, -1e30}},
        StateCase{"UnboundedIntegerFinal", true, 1, 1, 64, 3, false, false, false, 1e30, -1e20,
                  -1e20, 5, 7, {1e30, -1e20, kNa}},
        // A relaxed integer model in a branch phase is still no integer solve.
        StateCase{"RelaxedInBranchPhase", false, 2, -1, 64, 0, false, false, false, 10, 12, 8,
                  3, 0, {15, 17, kNa}},
        // No integer columns: the final report is that of a finished branch and bound.
        StateCase{"NoIntegerColumnsFinal", true, 2, -1, 2048, 1, true, false, true, 10, 1e20,
                  1e20, 4, 7, {15, 15, 1e20}},
        StateCase{"NoIntegerColumnsFinalNoSolution", true, 2, -1, 2048, 6, false, false, true,
                  10, 1e20, 1e20, 3, 7, {15, 15, kNa}},
        StateCase{"NoIntegerColumnsFinalUnbounded", true, 2, -1, 2048, 3, false, false, true,
                  -1e30, 1e20, 1e20, 5, 7, {-1e30, -1e30, kNa}},
        StateCase{"NoIntegerColumnsBeforeRun", false, 2, -1, 2048, 0, true, false, true, 10,
                  1e20, 1e20, 1, 0, {15, 15, 15}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// The final report of a model without integer columns leaves the statistics
// of a finished branch and bound behind; a report before the run changes nothing.
TEST_F(Reporting, NoIntegerColumnsFinalChangesTheStatistics) {
    stats.modelKind = kelvo::kModelRelaxed;
    stats.noIntegerColumns = true;
    stats.phase = kelvo::kPhaseDualSimplex;
    stats.hasSolution = true;
    stats.objectiveValue = 10;
    stats.bestInteger = 1e20;
    link.SendProgress(false);
    EXPECT_EQ(stats.phase, kelvo::kPhaseDualSimplex);
    EXPECT_FALSE(stats.hasIncumbent);
    EXPECT_EQ(stats.bestInteger, 1e20);
    link.SendProgress(true);
    EXPECT_EQ(stats.phase, kelvo::kPhaseBranchAndBound);
    EXPECT_TRUE(stats.hasIncumbent);
    EXPECT_EQ(stats.bestInteger, 10);
    EXPECT_TRUE(callback.phases.empty());
}

// ---------------------------------------------------------------------------
// The objective constant goes only to finite, available values.

struct ConstantCase {
    const char* name;
    double value;
    double constant;
    double sent;  // NaN: the not-available value
};

void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.name; }

class ObjectiveConstant : public Reporting, public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(ObjectiveConstant, AddedOnlyStrictlyWithinTheInfinities) {
    const ConstantCase& c = GetParam();
    stats.objectiveConstant = c.constant;
    stats.objectiveSense = 0;  // state 0 repeats the objective in reals 1 and 2
    stats.phase = -1;
    stats.objectiveValue = std::isnan(c.value) ? NotAvailable() : c.value;
    link.SendProgress(false);
    ASSERT_EQ(callback.progress.size(), 1u);
    for (int k = 0; k < 3; ++k) ExpectReal(callback.progress[0].reals[k], c.sent, "real", k);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjectiveConstant,
    ::testing::Values(ConstantCase{"Positive", 9.5, 5, 14.5},
                      ConstantCase{"Negative", -9.5, 5, -4.5},
                      ConstantCase{"ZeroConstant", 3.25, 0, 3.25},
                      ConstantCase{"JustBelowTheStart", 1e19, 1e4, 1e19 + 1e4},
                      ConstantCase{"StartValueUp", 1e20, 5, 1e20},
                      ConstantCase{"StartValueDown", -1e20, 5, -1e20},
                      ConstantCase{"InfinityUp", 1e30, 5, 1e30},
                      ConstantCase{"InfinityDown", -1e30, 5, -1e30},
                      // Numerically tiny, yet never shifted.
                      ConstantCase{"NotAvailable", kNa, 5, kNa}),
    [](const ::testing::TestParamInfo<ConstantCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Memory and file-solve entries.

TEST_F(Reporting, MemoryEntryIsTheGrowthSinceTheBaseline) {
    constexpr uint64_t kGrowth = uint64_t{1} << 30;
    stats.baselineAvailableMemory = kelvo::AvailableVirtualMemory() + kGrowth;
    link.SendProgress(false);
    // More memory available than at the start: 0.
    stats.baselineAvailableMemory = kelvo::AvailableVirtualMemory() - (uint64_t{1} << 20);
    link.SendProgress(false);
    ASSERT_EQ(callback.progress.size(), 2u);
    EXPECT_GE(callback.progress[0].integers[5], static_cast<int64_t>(kGrowth));
    EXPECT_LT(callback.progress[0].integers[5], static_cast<int64_t>(kGrowth + (kGrowth >> 2)));
    EXPECT_EQ(callback.progress[1].integers[5], 0);
}

TEST_F(Reporting, LastIntegerIsTheFileSolveKind) {
    for (uint64_t kind : {uint64_t{0}, uint64_t{1}, uint64_t{2}}) {
        stats.fileSolveKind = kind;
        link.SendProgress(false);
        link.SendProgress(true);
    }
    ASSERT_EQ(callback.progress.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(callback.progress[k].integers[8], static_cast<int64_t>(k / 2)) << k;
}

// ---------------------------------------------------------------------------
// Solution records: the code table. No constant is added anywhere.

struct SolutionCase {
    const char* name;
    int kind;
    int32_t modelKind, sense, phase;
    bool hasIncumbent;
    double objective;
    int32_t code;
    double reals[4];
    int32_t nodesEntry;
};

void PrintTo(const SolutionCase& c, std::ostream* os) { *os << c.name; }

class SolutionCodes : public Reporting, public ::testing::WithParamInterface<SolutionCase> {};

TEST_P(SolutionCodes, CodeRealsAndIntegers) {
    const SolutionCase& c = GetParam();
    stats.modelKind = c.modelKind;
    stats.objectiveSense = c.sense;
    stats.phase = c.phase;
    stats.hasIncumbent = c.hasIncumbent;
    stats.objectiveValue = c.objective;
    stats.bestInteger = 12;
    stats.bestBound = 8;
    stats.hasSolution = true;  // never read for a solution record
    link.startTime = 20;
    bare.program.elapsed = 50;
    callback.solutionAnswer = 3;

    EXPECT_EQ(link.SendSolution(c.kind), 3);

    ASSERT_EQ(callback.solutions.size(), 1u);
    const Callback::Solution& s = callback.solutions[0];
    EXPECT_EQ(s.kind, c.kind);
    const int32_t integers[kelvo::kSolutionIntegers] = {c.code, 6, 42, 30, -1, c.nodesEntry,
                                                        -1, -1};
    for (int k = 0; k < kelvo::kSolutionIntegers; ++k)
        EXPECT_EQ(s.integers[k], integers[k]) << "integer " << k;
    for (int k = 0; k < 4; ++k) ExpectReal(s.reals[k], c.reals[k], "real", k);
    EXPECT_EQ(bare.program.elapsed, 51);  // read once
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolutionCodes,
    ::testing::Values(
        SolutionCase{"IncumbentInBranch", 4, 1, -1, 64, true, 10, 8, {12, 12, 8, kNa}, 7},
        SolutionCase{"NoIncumbentInBranch", 1, 1, -1, 64, false, 10, 9, {12, 12, kNa, kNa}, 7},
        SolutionCase{"RelaxedInBranchPhase", 4, 2, 1, 64, true, 10, 8, {12, 12, 8, kNa}, 0},
        SolutionCase{"IntegerBeforeBranch", 1, 1, -1, 2048, true, 10, 6,
                     {10, -1e30, -1e30, kNa}, 7},
        // Continuous solves have no solution during the run: start values.
        SolutionCase{"ContinuousMinimise", 1, 0, -1, 2048, false, 1e20, 6,
                     {1e20, -1e30, -1e30, kNa}, 0},
        SolutionCase{"ContinuousMaximise", 1, 0, 1, 1024, false, -1e20, 6,
                     {-1e20, 1e30, 1e30, kNa}, 0},
        SolutionCase{"ContinuousNoSense", 1, 0, 0, -1, false, -1e20, 6,
                     {-1e20, -1e20, -1e20, kNa}, 0}),
    [](const ::testing::TestParamInfo<SolutionCase>& info) { return info.param.name; });

// The elapsed time is a 32-bit difference, also across the wrap.
TEST_F(Reporting, ElapsedTimeWrapsAround) {
    link.startTime = std::numeric_limits<int32_t>::max();
    bare.program.elapsed = std::numeric_limits<int32_t>::min();
    link.SendSolution(1);
    ASSERT_EQ(callback.solutions.size(), 1u);
    EXPECT_EQ(callback.solutions[0].integers[3], 1);
}

// ---------------------------------------------------------------------------
// The next-report rule, as the simplex handler applies it after each report.

struct RuleCase {
    const char* name;
    int32_t interval;
    std::vector<int32_t> counts;      // the count at each end-of-iteration event
    std::vector<int32_t> reportedAt;  // counts of the reports sent
    std::vector<int32_t> duePoints;   // due point after each report
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

std::vector<int32_t> OneByOne(int32_t last) {
    std::vector<int32_t> counts;
    for (int32_t i = 1; i <= last; ++i) counts.push_back(i);
    return counts;
}

class NextReport : public Reporting, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(NextReport, ReportsAndDuePoints) {
    const RuleCase& c = GetParam();
    link.progressInterval = c.interval;
    link.nextReport = c.interval;
    stats.phase = -1;
    kelvo::MyEventHandler handler(&link);
    std::vector<int32_t> duePoints;
    for (int32_t count : c.counts) {
        stats.iterations = count - 1;  // the handler counts this event
        const size_t before = callback.progress.size();
        EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
        if (callback.progress.size() > before) duePoints.push_back(link.nextReport);
    }
    std::vector<int32_t> reportedAt;
    for (const Callback::Progress& p : callback.progress)
        reportedAt.push_back(static_cast<int32_t>(p.integers[1]));
    EXPECT_EQ(reportedAt, c.reportedAt);
    EXPECT_EQ(duePoints, c.duePoints);
    // One interrupt check per report.
    EXPECT_EQ(callback.interruptChecks, static_cast<int32_t>(c.reportedAt.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, NextReport,
    ::testing::Values(
        RuleCase{"OneByOne", 100, OneByOne(300), {100, 200, 300}, {200, 300, 400}},
        RuleCase{"From90To250", 100, {90, 250}, {250}, {300}},
        // Past 200 to 300: due at 300, so the count still at 300 reports again.
        RuleCase{"JumpToTheNextMultiple", 100, {100, 300, 300, 301}, {100, 300, 300},
                 {200, 300, 400}},
        // The due point is a true multiple of the interval, rounded up.
        RuleCase{"OddInterval", 7, {7, 8, 20, 21, 22}, {7, 20, 21}, {14, 21, 28}},
        RuleCase{"EveryIteration", 1, {1, 2, 3}, {1, 2, 3}, {2, 3, 4}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// Far counts do not overflow the due point.
TEST(NextReportLimits, DuePointStaysInRange) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(kelvo::NextReportAfter(100, max - 5, 100), max);
    EXPECT_EQ(kelvo::NextReportAfter(max - 10, max - 10, 100), max);
    EXPECT_EQ(kelvo::NextReportAfter(1000, 2000000000, 1000000000), 2000000000);
}

}  // namespace
