// The handlers that report from inside a run: real solves through the loaded
// library for what a run shows the host, and direct calls of the handlers on
// an instance of the static library for situations a run cannot be made to
// produce on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include "EventHandlers.h"
#include "LinkSession.h"

namespace {

using kelvo::CbcMathProgramInstance;
using kelvo::MyEventHandler;
using kelvo::MyEventHandler3;
using standin::Bare;
using standin::Callback;
using standin::HostModel;
using standin::kSampleDir;
using standin::Session;
using standin::SmallLpMin;
using standin::SmallMipMin;

constexpr int32_t kInterval = -1;   // general setting: progress interval
constexpr int32_t kIterLimit = -2;  // general setting: iteration limit
constexpr int32_t kLpMethod = 20;   // option: 0 primal, 1 dual, 2 barrier

// brandy: an LP of a few hundred simplex iterations; p0033 and p0201: MIPs.
HostModel Sample(const std::string& name) {
    return HostModel::FromMps(std::string(kSampleDir) + "/" + name + ".mps");
}

std::vector<int64_t> ReportedIterations(const Callback& callback) {
    std::vector<int64_t> counts;
    for (const Callback::Progress& p : callback.progress) counts.push_back(p.integers[1]);
    return counts;
}

// Iterations of a whole solve of p0201, run once per process.
int64_t WholeSearchIterations() {
    static const int64_t iterations = [] {
        Session session(Sample("p0201"));
        session.program.integerChanges = {{kInterval, 0}};
        return session.Solve().statistics[2];
    }();
    return iterations;
}

bool OneOf(int64_t value, std::initializer_list<int64_t> allowed) {
    for (int64_t a : allowed)
        if (value == a) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Continuous solves: a report at every multiple of the interval, an interrupt
// check at each, and the count in the final report.

class ContinuousReports : public ::testing::TestWithParam<int32_t> {};

TEST_P(ContinuousReports, AtEachMultipleOfTheInterval) {
    const int32_t interval = GetParam();
    Session session(Sample("brandy"));
    session.program.integerChanges = {{kInterval, interval}};
    const standin::SolveOutcome out = session.Solve();
    ASSERT_EQ(out.statistics[0], 1);
    const int64_t iterations = out.statistics[2];
    ASSERT_GT(iterations, 200);

    std::vector<int64_t> expected = {0};
    for (int64_t due = interval; due <= iterations; due += interval) expected.push_back(due);
    expected.push_back(iterations);
    const Callback& callback = session.program.callback;
    EXPECT_EQ(ReportedIterations(callback), expected);
    for (size_t k = 0; k + 1 < callback.progress.size(); ++k)
        EXPECT_EQ(callback.progress[k].integers[4], 0) << k;
    EXPECT_EQ(callback.progress.back().integers[4], 1);
    EXPECT_EQ(callback.interruptChecks, static_cast<int32_t>(expected.size()) - 2);
    EXPECT_EQ(callback.phases, std::vector<int32_t>{kelvo::kPhaseDualSimplex});
    EXPECT_TRUE(callback.solutions.empty());
}

INSTANTIATE_TEST_SUITE_P(Intervals, ContinuousReports, ::testing::Values(100, 75, 1000));

// ---------------------------------------------------------------------------
// The host interrupts at a due report.

struct InterruptCase {
    const char* name;
    const char* file;
    int32_t stopFromCheck;   // CheckInterrupt answers 1 from this check on
    int32_t answer;          // answer before that
    int64_t iterations;      // exact count for continuous solves, -1: not fixed
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class HostInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(HostInterrupt, StopsAtTheCheckThatAnswersOne) {
    const InterruptCase& c = GetParam();
    Session session(Sample(c.file));
    Callback& callback = session.program.callback;
    callback.interruptAfterChecks = c.stopFromCheck;
    callback.interruptAnswer = c.answer;
    const standin::SolveOutcome out = session.Solve();
    const bool integer = std::string(c.file) != "brandy";

    // The host is not asked again once it has said stop.
    EXPECT_EQ(callback.interruptChecks, c.stopFromCheck + 1);
    EXPECT_EQ(out.statistics[1], 7);
    if (integer) {
        EXPECT_TRUE(OneOf(out.statistics[0], {8, 6})) << out.statistics[0];
        EXPECT_GE(out.statistics[2], 100 * (c.stopFromCheck + 1));
        EXPECT_LT(out.statistics[2], WholeSearchIterations());
    } else {
        EXPECT_TRUE(OneOf(out.statistics[0], {7, 6})) << out.statistics[0];
        EXPECT_EQ(out.statistics[2], c.iterations);
    }
    // The final report still goes out.
    EXPECT_EQ(callback.progress.back().integers[4], 1);
    EXPECT_EQ(callback.progress.back().integers[1], out.statistics[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostInterrupt,
    ::testing::Values(InterruptCase{"ContinuousFirstReport", "brandy", 0, 0, 100},
                      // Any answer other than 1 lets the solve go on.
                      InterruptCase{"ContinuousSecondReport", "brandy", 1, 2, 200},
                      InterruptCase{"IntegerFirstReport", "p0201", 0, 0, -1}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// A stop ends an integer solve at once, in the root's cut loop as well: after
// the host's answer it is asked nothing more and gets no record and only the
// final report, and the run does no more than solve the cut pass under way.
enum class StopBy { Check, Record };

struct IntegerStopCase {
    const char* file;
    StopBy by;
};

void PrintTo(const IntegerStopCase& c, std::ostream* os) {
    *os << c.file << (c.by == StopBy::Check ? " check" : " record");
}

class HostStopInteger : public ::testing::TestWithParam<IntegerStopCase> {};

TEST_P(HostStopInteger, NothingRunsOnAfterTheAnswer) {
    const IntegerStopCase& c = GetParam();
    const int32_t interval = 100;
    Session session(Sample(c.file));
    session.program.integerChanges = {{kInterval, interval}};
    Callback& callback = session.program.callback;
    if (c.by == StopBy::Check) {
        callback.interruptAfterChecks = 0;
    } else {
        const int32_t count = 1;
        session.instance->SetCallbackMask(1, &count);
        callback.solutionAnswer = 1;
    }
    struct Seen {
        int answers = 0;
        int32_t checks = 0;
        size_t records = 0, reports = 0, phases = 0;
        int64_t iterations = 0;
    } at;
    callback.onStop = [&] {
        if (at.answers++ > 0) return;
        at.checks = callback.interruptChecks;
        at.records = callback.solutions.size();
        at.reports = callback.progress.size();
        at.phases = callback.phases.size();
        at.iterations = c.by == StopBy::Check ? callback.progress.back().integers[1]
                                              : callback.solutions.back().integers[2];
    };
    const standin::SolveOutcome out = session.Solve();

    ASSERT_EQ(at.answers, 1);
    EXPECT_EQ(out.statistics[1], 7);
    EXPECT_TRUE(OneOf(out.statistics[0], {8, 6})) << out.statistics[0];
    EXPECT_EQ(callback.interruptChecks, at.checks);
    EXPECT_EQ(callback.solutions.size(), at.records);
    ASSERT_EQ(callback.progress.size(), at.reports + 1);
    EXPECT_EQ(callback.progress.back().integers[4], 1);
    // Only the branch-and-bound mark of the result collection may follow.
    for (size_t k = at.phases; k < callback.phases.size(); ++k)
        EXPECT_EQ(callback.phases[k], kelvo::kPhaseBranchAndBound);
    EXPECT_GE(out.statistics[2], at.iterations);
    EXPECT_LE(out.statistics[2], at.iterations + interval);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, HostStopInteger,
    ::testing::Values(IntegerStopCase{"p0033", StopBy::Check},
                      IntegerStopCase{"p0033", StopBy::Record},
                      IntegerStopCase{"p0201", StopBy::Check},
                      IntegerStopCase{"p0201", StopBy::Record},
                      IntegerStopCase{"p0548", StopBy::Check},
                      IntegerStopCase{"lseu", StopBy::Check},
                      IntegerStopCase{"lseu", StopBy::Record},
                      IntegerStopCase{"atm_5_10_1", StopBy::Check},
                      IntegerStopCase{"atm_5_10_1", StopBy::Record}),
    [](const ::testing::TestParamInfo<IntegerStopCase>& info) {
        return std::string(info.param.file) +
               (info.param.by == StopBy::Check ? "_Check" : "_Record");
    });

// However the handler stops a continuous run, the driver sees a run stopped
// on a limit: it picks its result text by the secondary status, from a table
// of nine.
struct StoppedRunCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> settings;
    int32_t interruptFromCheck;
    int32_t solutionAnswer;
    int64_t iterations;
    int64_t solverStatus;
};

void PrintTo(const StoppedRunCase& c, std::ostream* os) { *os << c.name; }

class StoppedContinuousRun : public ::testing::TestWithParam<StoppedRunCase> {};

TEST_P(StoppedContinuousRun, DriverSeesAStopOnALimit) {
    const StoppedRunCase& c = GetParam();
    Bare bare(Sample("brandy"));
    bare.program.integerChanges = c.settings;
    bare.program.callback.interruptAfterChecks = c.interruptFromCheck;
    bare.program.callback.solutionAnswer = c.solutionAnswer;
    const int32_t count = 30;
    bare.instance->SetCallbackMask(c.solutionAnswer == 1 ? 1 : 0, &count);
    const standin::SolveOutcome out = bare.Solve();
    EXPECT_EQ(out.statistics[1], c.solverStatus);
    EXPECT_EQ(out.statistics[2], c.iterations);
    EXPECT_EQ(bare.instance->interrupted, c.solverStatus == 7);
    const CbcModel* model = bare.instance->Model();
    EXPECT_EQ(model->status(), 1);
    EXPECT_GE(model->secondaryStatus(), 0);
    EXPECT_LE(model->secondaryStatus(), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoppedContinuousRun,
    ::testing::Values(StoppedRunCase{"Interrupt", {}, 0, 0, 100, 7},
                      StoppedRunCase{"SolutionRecordAnswer", {}, -1, 1, 30, 7},
                      StoppedRunCase{"IterationLimit", {{kIterLimit, 40}}, -1, 0, 40, 2},
                      StoppedRunCase{"PrimalInterrupt", {{kLpMethod, 0}}, 0, 0, 100, 7}),
    [](const ::testing::TestParamInfo<StoppedRunCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The iteration limit: the handler stops the simplex at the limit.

struct LimitCase {
    const char* name;
    int32_t lpMethod;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class IterationLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IterationLimit, ContinuousStopsAtTheLimitWithoutInterrupt) {
    Session session(Sample("brandy"));
    session.program.integerChanges = {{kIterLimit, 10}, {kLpMethod, GetParam().lpMethod}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[2], 10);
    EXPECT_EQ(out.statistics[1], 2);
    EXPECT_TRUE(OneOf(out.statistics[0], {7, 6})) << out.statistics[0];
    EXPECT_EQ(session.program.callback.interruptChecks, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, IterationLimit,
                         ::testing::Values(LimitCase{"Dual", 1}, LimitCase{"Primal", 0}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return info.param.name;
                         });

// The limit holds in the root's cut loop as well: the handler stops the run at
// the first CBC event at or past the limit, and the run ends once the cut pass
// under way has been solved. Neither step takes more than an interval's worth
// of iterations on these models.
struct IntegerLimitCase {
    const char* file;
    int32_t limit;
};

void PrintTo(const IntegerLimitCase& c, std::ostream* os) { *os << c.file << " " << c.limit; }

class IterationLimitInteger : public ::testing::TestWithParam<IntegerLimitCase> {};

TEST_P(IterationLimitInteger, HoldsWithinTheCheckOfTheNextEvent) {
    const IntegerLimitCase& c = GetParam();
    const int32_t interval = 100;
    Session session(Sample(c.file));
    session.program.integerChanges = {{kInterval, interval}, {kIterLimit, c.limit}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_GE(out.statistics[2], c.limit);
    EXPECT_LE(out.statistics[2], c.limit + 2 * interval);
    EXPECT_EQ(out.statistics[1], 2);
    EXPECT_TRUE(OneOf(out.statistics[0], {8, 6})) << out.statistics[0];
    EXPECT_EQ(session.program.callback.progress.back().integers[1], out.statistics[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, IterationLimitInteger,
    ::testing::Values(IntegerLimitCase{"p0201", 500}, IntegerLimitCase{"p0201", 1000},
                      IntegerLimitCase{"p0033", 300}, IntegerLimitCase{"lseu", 500},
                      IntegerLimitCase{"atm_5_10_1", 500}),
    [](const ::testing::TestParamInfo<IntegerLimitCase>& info) {
        return std::string(info.param.file) + "_" + std::to_string(info.param.limit);
    });

// Without a handler only the driver's own limit acts; the count is the
// simplex's own, and the stop is the limit's.
TEST(IterationLimitWithoutHandler, ContinuousStopIsTheLimitsWithTheSimplexCount) {
    for (const char* file : {"brandy", "e226"}) {
        SCOPED_TRACE(file);
        Session session(Sample(file));
        session.program.integerChanges = {{kInterval, 0}, {kIterLimit, 30}};
        const standin::SolveOutcome out = session.Solve();
        EXPECT_EQ(out.statistics[2], 30);
        EXPECT_TRUE(OneOf(out.statistics[0], {7, 6})) << out.statistics[0];
        EXPECT_EQ(out.statistics[1], 2);
        EXPECT_EQ(session.program.callback.progress.back().integers[1], 30);
    }
}

// ---------------------------------------------------------------------------
// A progress interval of 0 or less: no handler, only the reports around the run.

struct NoHandlerCase {
    const char* name;
    const char* file;
    int32_t interval;
};

void PrintTo(const NoHandlerCase& c, std::ostream* os) { *os << c.name; }

class WithoutHandler : public ::testing::TestWithParam<NoHandlerCase> {};

TEST_P(WithoutHandler, NothingDuringTheRun) {
    const NoHandlerCase& c = GetParam();
    const bool integer = std::string(c.file) != "brandy";
    Session session(Sample(c.file));
    session.program.integerChanges = {{kInterval, c.interval}};
    const int32_t count = 1;
    session.instance->SetCallbackMask(5, &count);
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    const Callback& callback = session.program.callback;
    ASSERT_EQ(callback.progress.size(), 2u);
    EXPECT_EQ(callback.progress[0].integers[4], 0);
    EXPECT_EQ(callback.progress[1].integers[4], 1);
    EXPECT_EQ(callback.interruptChecks, 0);
    EXPECT_TRUE(callback.solutions.empty());
    if (integer) {
        // Only the result collection's branch-and-bound mark, after the run.
        EXPECT_EQ(callback.phases, std::vector<int32_t>{kelvo::kPhaseBranchAndBound});
        EXPECT_GT(out.statistics[2], 0);
    } else {
        EXPECT_TRUE(callback.phases.empty());
        // The simplex's own count.
        EXPECT_GT(out.statistics[2], 0);
        EXPECT_EQ(callback.progress[1].integers[1], out.statistics[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutHandler,
    ::testing::Values(NoHandlerCase{"ContinuousZero", "brandy", 0},
                      NoHandlerCase{"ContinuousNegative", "brandy", -5},
                      NoHandlerCase{"IntegerZero", "p0033", 0}),
    [](const ::testing::TestParamInfo<NoHandlerCase>& info) { return info.param.name; });

// Which handler a run gets, and that its copy in the model holds the instance.
struct InstallCase {
    const char* name;
    HostModel model;
    int32_t interval;
    bool simplexHandler, searchHandler;
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class Installation : public ::testing::TestWithParam<InstallCase> {};

TEST_P(Installation, HandlerOfTheModelKind) {
    const InstallCase& c = GetParam();
    Bare bare(c.model);
    bare.program.integerChanges = {{kInterval, c.interval}};
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    CbcModel* model = bare.instance->Model();
    auto* simplex = dynamic_cast<MyEventHandler*>(bare.Run()->getModelPtr()->eventHandler());
    auto* search = dynamic_cast<MyEventHandler3*>(model->getEventHandler());
    EXPECT_EQ(simplex != nullptr, c.simplexHandler);
    EXPECT_EQ(search != nullptr, c.searchHandler);
    if (simplex != nullptr) {
        EXPECT_EQ(simplex->getInstance(), bare.instance);
    }
    if (search != nullptr) {
        EXPECT_EQ(search->getInstance(), bare.instance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Installation,
    ::testing::Values(InstallCase{"Continuous", SmallLpMin(), 100, true, false},
                      InstallCase{"Integer", SmallMipMin(), 100, false, true},
                      InstallCase{"Relaxed", standin::Relaxed(SmallMipMin()), 100, true, false},
                      InstallCase{"ContinuousNoInterval", SmallLpMin(), 0, false, false},
                      InstallCase{"IntegerNoInterval", SmallMipMin(), 0, false, false}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Phase messages during a run.

struct PhaseCase {
    const char* name;
    const char* file;
    int32_t lpMethod;
    std::vector<int32_t> phases;
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class RunPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(RunPhases, SentOnceEach) {
    const PhaseCase& c = GetParam();
    Session session(Sample(c.file));
    session.program.integerChanges = {{kLpMethod, c.lpMethod}};
    EXPECT_EQ(session.Solve().statistics[0], 1);
    EXPECT_EQ(session.program.callback.phases, c.phases);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunPhases,
    ::testing::Values(PhaseCase{"DualSimplex", "brandy", 1, {2048}},
                      PhaseCase{"PrimalSimplex", "brandy", 0, {1024}},
                      PhaseCase{"Barrier", "brandy", 2, {4}},
                      PhaseCase{"IntegerDual", "p0033", 1, {2048, 64}},
                      PhaseCase{"IntegerPrimal", "p0033", 0, {1024, 64}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Solution records of a continuous solve: kind 1 from the host's count on.

struct IterationRecordCase {
    const char* name;
    int32_t mask;
    int32_t count;
    bool records;
};

void PrintTo(const IterationRecordCase& c, std::ostream* os) { *os << c.name; }

class ContinuousRecords : public ::testing::TestWithParam<IterationRecordCase> {};

TEST_P(ContinuousRecords, EveryIterationFromTheCount) {
    const IterationRecordCase& c = GetParam();
    Session session(Sample("brandy"));
    session.instance->SetCallbackMask(c.mask, &c.count);
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    const std::vector<Callback::Solution>& records = session.program.callback.solutions;
    if (!c.records) {
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_EQ(static_cast<int64_t>(records.size()), out.statistics[2] - c.count + 1);
    for (size_t k = 0; k < records.size(); ++k) {
        const Callback::Solution& r = records[k];
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.integers[0], 6);
        EXPECT_EQ(r.integers[2], c.count + static_cast<int32_t>(k));
        EXPECT_EQ(r.integers[5], 0);
        EXPECT_EQ(r.reals[0], 1e20);  // the start value: no solution during the run
        EXPECT_EQ(r.reals[1], -1e30);
        EXPECT_TRUE(kelvo::IsNotAvailable(r.reals[3]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContinuousRecords,
    ::testing::Values(IterationRecordCase{"FromFifty", 1, 50, true},
                      IterationRecordCase{"BothBitsFromTwoHundred", 5, 200, true},
                      IterationRecordCase{"CountZeroSendsNone", 1, 0, false},
                      IterationRecordCase{"IncumbentsOnlySendsNone", 4, 50, false},
                      IterationRecordCase{"OtherBitSendsNone", 2, 50, false}),
    [](const ::testing::TestParamInfo<IterationRecordCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Incumbent records of an integer solve, and the kept incumbent that the host
// can read while the record is with it.

class IncumbentRecords : public ::testing::TestWithParam<const char*> {};

TEST_P(IncumbentRecords, LevelsOfTheIncumbentDuringTheRecord) {
    const HostModel model = Sample(GetParam());
    Session session(model);
    const int32_t count = 0;
    session.instance->SetCallbackMask(4, &count);
    std::vector<std::vector<double>> levels;
    session.program.callback.onSolution = [&](const Callback::Solution&) {
        levels.push_back(session.ColumnLevels());
    };
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);

    const std::vector<Callback::Solution>& records = session.program.callback.solutions;
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(levels.size(), records.size());
    double previous = 1e300;
    for (size_t k = 0; k < records.size(); ++k) {
        const Callback::Solution& r = records[k];
        EXPECT_EQ(r.kind, 4);
        EXPECT_EQ(r.integers[0], 8);
        EXPECT_EQ(r.reals[0], r.reals[1]);
        EXPECT_LE(r.reals[2], r.reals[1] + 1e-6);  // bound below the incumbent
        EXPECT_LE(r.reals[0], previous + 1e-6);    // each one no worse
        previous = r.reals[0];
        // The host's columns carry the incumbent: integral, in bounds, and
        // giving the record's objective.
        double objective = 0.0;
        for (size_t j = 0; j < levels[k].size(); ++j) {
            const double x = levels[k][j];
            EXPECT_NEAR(x, std::round(x), 1e-6) << "record " << k << " column " << j;
            EXPECT_GE(x, model.columnLower[j] - 1e-6);
            EXPECT_LE(x, model.columnUpper[j] + 1e-6);
            objective += model.objective[j] * x;
        }
        EXPECT_NEAR(objective, r.reals[0], 1e-6 * std::max(1.0, std::fabs(r.reals[0])));
    }
    EXPECT_NEAR(records.back().reals[0], out.objective[0], 1e-6 * std::fabs(out.objective[0]));
    // Mid-solve reads of an integer model send no warning.
    for (const standin::Message& m : session.host.messages)
        EXPECT_EQ(m.text.find("CBC warning"), std::string::npos) << m.text;
}

INSTANTIATE_TEST_SUITE_P(Samples, IncumbentRecords, ::testing::Values("p0033", "p0201"));

// The kept incumbent points into the run's model: gone once the run is over.
TEST(KeptIncumbent, ClearedAfterTheRun) {
    Bare bare(Sample("p0033"));
    const int32_t count = 0;
    bare.instance->SetCallbackMask(4, &count);
    bool keptDuringRecord = false;
    bare.program.callback.onSolution = [&](const Callback::Solution&) {
        keptDuringRecord = bare.instance->lastSolution != nullptr &&
                           bare.instance->lastColumnMap != nullptr &&
                           bare.instance->lastSolutionColumns > 0;
    };
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    EXPECT_TRUE(keptDuringRecord);
    EXPECT_EQ(bare.instance->lastSolution, nullptr);
    EXPECT_EQ(bare.instance->lastColumnMap, nullptr);
    EXPECT_EQ(bare.instance->lastSolutionColumns, 0);
}

// Incumbent records need a handler: with no positive interval nothing is kept.
TEST(KeptIncumbent, NothingWithoutAnInterval) {
    Bare bare(Sample("p0033"));
    bare.program.integerChanges = {{kInterval, 0}};
    const int32_t count = 0;
    bare.instance->SetCallbackMask(4, &count);
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    EXPECT_TRUE(bare.program.callback.solutions.empty());
    EXPECT_EQ(bare.instance->Model()->getEventHandler(), nullptr);
}

// The host stops the solve by answering 1 to a solution record.
struct RecordStopCase {
    const char* name;
    const char* file;
    int32_t mask, count;
};

void PrintTo(const RecordStopCase& c, std::ostream* os) { *os << c.name; }

class RecordStop : public ::testing::TestWithParam<RecordStopCase> {};

TEST_P(RecordStop, AnswerOneInterrupts) {
    const RecordStopCase& c = GetParam();
    Session session(Sample(c.file));
    session.instance->SetCallbackMask(c.mask, &c.count);
    session.program.callback.solutionAnswer = 1;
    const standin::SolveOutcome out = session.Solve();
    ASSERT_EQ(session.program.callback.solutions.size(), 1u);
    EXPECT_EQ(out.statistics[1], 7);
    if (c.mask == 4) {
        EXPECT_EQ(out.statistics[0], 8);  // the incumbent that was reported
        EXPECT_NEAR(out.objective[0], session.program.callback.solutions[0].reals[0], 1e-6);
    } else {
        EXPECT_TRUE(OneOf(out.statistics[0], {7, 6})) << out.statistics[0];
        EXPECT_EQ(out.statistics[2], c.count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordStop,
    ::testing::Values(RecordStopCase{"ContinuousIterationRecord", "brandy", 1, 50},
                      RecordStopCase{"IntegerIncumbentRecord", "p0033", 4, 0}),
    [](const ::testing::TestParamInfo<RecordStopCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Direct calls: an instance of the static library in the state of a solve
// under way, and a CBC model of its own standing for the search.

struct DirectCalls : ::testing::Test {
    Bare bare{SmallMipMin()};
    CbcMathProgramInstance& link = *bare.instance;
    kelvo::SolveStatistics& stats = link.stats;
    Callback& callback = bare.program.callback;
    std::unique_ptr<CbcModel> search;

    DirectCalls() {
        bare.program.integerChanges = {{kInterval, 0}};
        EXPECT_EQ(bare.Solve().statistics[0], 1);  // loads the master solver
        search = std::make_unique<CbcModel>(*link.MasterSolver());
        StartSolve(100);
    }

    // What the per-solve start leaves for the handlers.
    void StartSolve(int32_t interval) {
        link.progressInterval = interval;
        link.nextReport = interval;
        link.iterationLimit = kelvo::kNoLimit;
        link.interrupted = false;
        link.stoppedAtIterationLimit = false;
        link.algorithmPhase = kelvo::kPhaseDualSimplex;
        link.lastSolution = nullptr;
        link.lastColumnMap = nullptr;
        link.lastSolutionColumns = 0;
        stats.modelKind = kelvo::kModelInteger;
        stats.phase = -1;
        stats.iterations = 0;
        stats.nodes = 0;
        stats.hasIncumbent = false;
        stats.hasSolution = false;
        stats.solved = false;
        stats.bestInteger = stats.bestBound = stats.objectiveValue = 1e20;
        stats.callbackMask = 0;
        stats.callbackIterationCount = 0;
        callback.progress.clear();
        callback.phases.clear();
        callback.solutions.clear();
        callback.interruptChecks = 0;
    }

    void SetSearchIterations(int count) {
        search->incrementIterationCount(count - search->getIterationCount());
    }

    // The search has found (0, 3) with objective 6; the column map is the identity.
    void GiveIncumbent() {
        const double incumbent[2] = {0.0, 3.0};
        search->setBestSolution(incumbent, 2, 6.0);
        const int columns[2] = {0, 1};
        search->setOriginalColumns(columns);
    }
};

// --- the simplex handler

TEST_F(DirectCalls, SimplexEventsOtherThanEndOfIterationDoNothing) {
    MyEventHandler handler(&link);
    stats.iterations = 99;
    for (ClpEventHandler::Event e :
         {ClpEventHandler::endOfFactorization, ClpEventHandler::endOfValuesPass,
          ClpEventHandler::node, ClpEventHandler::solution, ClpEventHandler::presolveStart,
          ClpEventHandler::endInDual, ClpEventHandler::noTheta}) {
        EXPECT_EQ(handler.event(e), -1) << e;
    }
    EXPECT_EQ(stats.iterations, 99);
    EXPECT_EQ(stats.phase, -1);
    EXPECT_TRUE(callback.phases.empty());
    EXPECT_TRUE(callback.progress.empty());
    EXPECT_EQ(callback.interruptChecks, 0);
}

TEST_F(DirectCalls, SimplexCountsReportsAndChecksAt100And200) {
    StartSolve(100);
    stats.modelKind = kelvo::kModelContinuous;
    MyEventHandler handler(&link);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    EXPECT_EQ(stats.iterations, 250);
    EXPECT_EQ(ReportedIterations(callback), (std::vector<int64_t>{100, 200}));
    EXPECT_EQ(callback.interruptChecks, 2);
    EXPECT_EQ(link.nextReport, 300);
    EXPECT_EQ(callback.phases, std::vector<int32_t>{kelvo::kPhaseDualSimplex});
    // A new algorithm phase is sent at the next iteration.
    link.algorithmPhase = kelvo::kPhasePrimalSimplex;
    handler.event(ClpEventHandler::endOfIteration);
    EXPECT_EQ(callback.phases, (std::vector<int32_t>{2048, 1024}));
}

TEST_F(DirectCalls, SimplexStopsAtTheIterationLimitWithoutInterrupt) {
    stats.modelKind = kelvo::kModelContinuous;
    link.iterationLimit = 10;
    MyEventHandler handler(&link);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_EQ(stats.iterations, 10);
    EXPECT_FALSE(link.interrupted);
    // A later pass of the simplex is stopped at once, without counting.
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_EQ(stats.iterations, 10);
}

// A limit below the first count still lets the first event count and send
// its phase before it stops the run.
TEST_F(DirectCalls, SimplexWithANegativeLimitCountsTheFirstIteration) {
    stats.modelKind = kelvo::kModelContinuous;
    link.iterationLimit = -1;
    MyEventHandler handler(&link);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_EQ(stats.iterations, 1);
    EXPECT_EQ(callback.phases, std::vector<int32_t>{kelvo::kPhaseDualSimplex});
    EXPECT_FALSE(link.interrupted);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_EQ(stats.iterations, 1);
}

// The simplex's own limit would end the dual simplex before the event of its
// last iteration: the handler keeps it one beyond the link's limit.
TEST_F(DirectCalls, SimplexLimitKeptBeyondTheLinkLimit) {
    ClpSimplex simplex;
    MyEventHandler handler(&link);
    handler.setSimplex(&simplex);
    simplex.setMaximumIterations(10);
    link.iterationLimit = 10;
    handler.event(ClpEventHandler::endOfIteration);
    EXPECT_EQ(simplex.maximumIterations(), 11);
    simplex.setMaximumIterations(50);
    handler.event(ClpEventHandler::endOfIteration);
    EXPECT_EQ(simplex.maximumIterations(), 50);
    link.iterationLimit = kelvo::kNoLimit;
    simplex.setMaximumIterations(10);
    handler.event(ClpEventHandler::endOfIteration);
    EXPECT_EQ(simplex.maximumIterations(), 10);
}

// A simplex is stopped through its own iteration limit, set at the count it
// has reached, so that it ends as a run stopped on a limit.
TEST_F(DirectCalls, SimplexStoppedThroughItsOwnLimit) {
    ClpSimplex simplex;
    simplex.setMaximumIterations(1000);
    MyEventHandler handler(&link);
    handler.setSimplex(&simplex);
    stats.modelKind = kelvo::kModelContinuous;
    callback.interruptAnswer = 1;
    for (int i = 1; i < 100; ++i) EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    EXPECT_TRUE(link.interrupted);
    EXPECT_EQ(simplex.maximumIterations(), simplex.numberIterations());
    // Any further pass is stopped the same way, with no new count or check.
    simplex.setMaximumIterations(1000);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    EXPECT_EQ(simplex.maximumIterations(), simplex.numberIterations());
    EXPECT_EQ(stats.iterations, 100);
    EXPECT_EQ(callback.interruptChecks, 1);
}

TEST_F(DirectCalls, SimplexInterruptAtADueReportSkipsTheRest) {
    StartSolve(1);
    stats.modelKind = kelvo::kModelContinuous;
    link.iterationLimit = 1;
    stats.callbackMask = 1;
    stats.callbackIterationCount = 1;
    callback.interruptAnswer = 1;
    MyEventHandler handler(&link);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_TRUE(link.interrupted);
    EXPECT_EQ(callback.progress.size(), 1u);
    EXPECT_TRUE(callback.solutions.empty());
}

TEST_F(DirectCalls, SimplexRecordsFromTheCountAndStopOnAnswerOne) {
    StartSolve(1000);
    stats.modelKind = kelvo::kModelContinuous;
    stats.callbackMask = 1;
    stats.callbackIterationCount = 3;
    MyEventHandler handler(&link);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), -1);
    ASSERT_EQ(callback.solutions.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(callback.solutions[k].integers[2], 3 + k);
    callback.solutionAnswer = 1;
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_TRUE(link.interrupted);
    EXPECT_EQ(handler.event(ClpEventHandler::endOfIteration), 5);
    EXPECT_EQ(callback.solutions.size(), 4u);
}

TEST_F(DirectCalls, SimplexHandlerCopies) {
    ClpSimplex simplex;
    MyEventHandler original(&link);
    original.setSimplex(&simplex);
    std::unique_ptr<ClpEventHandler> clone(original.clone());
    auto* copy = dynamic_cast<MyEventHandler*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInstance(), &link);
    EXPECT_EQ(copy->simplex(), &simplex);
    EXPECT_EQ(MyEventHandler().getInstance(), nullptr);
    // Assignment takes the base part only.
    MyEventHandler other;
    other = original;
    EXPECT_EQ(other.simplex(), &simplex);
    EXPECT_EQ(other.getInstance(), nullptr);
}

// --- the branch-and-cut handler

TEST_F(DirectCalls, SearchPhasesAlgorithmThenBranchAndBoundOnce) {
    MyEventHandler3 handler(search.get(), &link);
    for (CbcEventHandler::CbcEvent e :
         {CbcEventHandler::treeStatus, CbcEventHandler::afterHeuristic, CbcEventHandler::node,
          CbcEventHandler::treeStatus, CbcEventHandler::solution, CbcEventHandler::endSearch})
        EXPECT_EQ(handler.event(e), CbcEventHandler::noAction) << e;
    EXPECT_EQ(callback.phases, (std::vector<int32_t>{2048, 64}));

    // A first event of the search itself sends 64 alone.
    StartSolve(100);
    link.algorithmPhase = kelvo::kPhaseBarrier;
    handler.event(CbcEventHandler::heuristicSolution);
    handler.event(CbcEventHandler::generatedCuts);
    EXPECT_EQ(callback.phases, std::vector<int32_t>{64});
}

TEST_F(DirectCalls, SearchTakesTheCountsOfTheModelRaisingTheEvent) {
    SetSearchIterations(250);
    link.Model()->incrementIterationCount(5000);  // the instance's own model is not asked
    MyEventHandler3 handler(search.get(), &link);
    EXPECT_EQ(handler.event(CbcEventHandler::treeStatus), CbcEventHandler::noAction);
    EXPECT_EQ(stats.iterations, 250);
    ASSERT_EQ(callback.progress.size(), 1u);
    EXPECT_EQ(callback.progress[0].integers[1], 250);
    EXPECT_EQ(link.nextReport, 300);
    EXPECT_EQ(stats.nodes, search->getNodeCount());
    EXPECT_EQ(stats.bestBound, search->getBestPossibleObjValue());
    // No incumbent: state 0 before any search event.
    EXPECT_EQ(callback.progress[0].integers[0], 0);
    EXPECT_FALSE(stats.hasIncumbent);
}

TEST_F(DirectCalls, SearchDueReportFindsAnIncumbentSilently) {
    GiveIncumbent();
    SetSearchIterations(100);
    MyEventHandler3 handler(search.get(), &link);
    handler.event(CbcEventHandler::treeStatus);
    EXPECT_EQ(stats.phase, kelvo::kPhaseBranchAndBound);
    EXPECT_TRUE(stats.hasIncumbent);
    EXPECT_EQ(stats.bestInteger, 6.0);
    ASSERT_EQ(callback.progress.size(), 1u);
    EXPECT_EQ(callback.progress[0].integers[0], 4);
    EXPECT_EQ(callback.progress[0].reals[1], 6.0);
    // Only the algorithm phase of the first event went out; 64 never does now.
    handler.event(CbcEventHandler::node);
    handler.event(CbcEventHandler::solution);
    EXPECT_EQ(callback.phases, std::vector<int32_t>{2048});
    link.CollectMipResults();
    EXPECT_EQ(callback.phases, std::vector<int32_t>{2048});
}

TEST_F(DirectCalls, SearchStopsOnInterruptAndAtTheLimit) {
    SetSearchIterations(100);
    callback.interruptAnswer = 1;
    MyEventHandler3 handler(search.get(), &link);
    EXPECT_FALSE(search->maximumSecondsReached());
    EXPECT_EQ(handler.event(CbcEventHandler::node), CbcEventHandler::stop);
    EXPECT_TRUE(link.interrupted);
    EXPECT_EQ(callback.interruptChecks, 1);
    // The search's time limit has passed: CBC's cut loop and heuristics ask
    // only that.
    EXPECT_TRUE(search->maximumSecondsReached());
    // CBC acts on the answer only at some events: every later one says stop
    // too, without asking the host again.
    SetSearchIterations(300);
    EXPECT_EQ(handler.event(CbcEventHandler::treeStatus), CbcEventHandler::stop);
    EXPECT_EQ(callback.interruptChecks, 1);
    EXPECT_EQ(callback.progress.size(), 1u);

    StartSolve(100);
    link.iterationLimit = 50;
    SetSearchIterations(49);
    EXPECT_EQ(handler.event(CbcEventHandler::node), CbcEventHandler::noAction);
    SetSearchIterations(50);
    EXPECT_EQ(handler.event(CbcEventHandler::node), CbcEventHandler::stop);
    EXPECT_FALSE(link.interrupted);
    EXPECT_EQ(callback.interruptChecks, 0);
}

TEST_F(DirectCalls, SearchIncumbentAndIterationRecordsInOneEvent) {
    GiveIncumbent();
    SetSearchIterations(5);
    stats.callbackMask = 5;
    stats.callbackIterationCount = 1;
    MyEventHandler3 handler(search.get(), &link);
    EXPECT_EQ(handler.event(CbcEventHandler::heuristicSolution), CbcEventHandler::noAction);
    ASSERT_EQ(callback.solutions.size(), 2u);
    EXPECT_EQ(callback.solutions[0].kind, 4);
    EXPECT_EQ(callback.solutions[0].integers[0], 8);
    EXPECT_EQ(callback.solutions[1].kind, 1);
    EXPECT_EQ(callback.solutions[1].integers[0], 8);
    for (const Callback::Solution& s : callback.solutions) {
        EXPECT_EQ(s.integers[2], 5);
        EXPECT_EQ(s.reals[0], 6.0);
        EXPECT_EQ(s.reals[2], search->getBestPossibleObjValue());
    }
    // The incumbent is kept for mid-solve reads.
    EXPECT_EQ(link.lastSolution, search->bestSolution());
    EXPECT_EQ(link.lastColumnMap, search->originalColumns());
    EXPECT_EQ(link.lastSolutionColumns, 2);
    double levels[2] = {-1, -1};
    link.GetColumnValues(0, 1, kelvo::kWantLevels, levels, nullptr, nullptr);
    EXPECT_EQ(levels[0], 0.0);
    EXPECT_EQ(levels[1], 3.0);

    // Every later event sends a kind-1 record; incumbents only on their events.
    handler.event(CbcEventHandler::node);
    handler.event(CbcEventHandler::treeStatus);
    ASSERT_EQ(callback.solutions.size(), 4u);
    EXPECT_EQ(callback.solutions[2].kind, 1);
    EXPECT_EQ(callback.solutions[3].kind, 1);
}

TEST_F(DirectCalls, SearchIterationRecordLeavesIncumbentAndPhase) {
    GiveIncumbent();
    SetSearchIterations(5);
    stats.callbackMask = 1;
    stats.callbackIterationCount = 5;
    MyEventHandler3 handler(search.get(), &link);
    handler.event(CbcEventHandler::treeStatus);
    ASSERT_EQ(callback.solutions.size(), 1u);
    // bestInteger comes from the search, yet no incumbent is marked.
    EXPECT_EQ(stats.bestInteger, 6.0);
    EXPECT_FALSE(stats.hasIncumbent);
    EXPECT_EQ(stats.phase, kelvo::kPhaseDualSimplex);
    EXPECT_EQ(callback.solutions[0].integers[0], 6);
    EXPECT_EQ(link.lastSolution, nullptr);
    // Below the count: nothing.
    stats.callbackIterationCount = 6;
    handler.event(CbcEventHandler::treeStatus);
    EXPECT_EQ(callback.solutions.size(), 1u);
}

TEST_F(DirectCalls, SearchIncumbentRecordAnswerOneStops) {
    GiveIncumbent();
    stats.callbackMask = 5;
    stats.callbackIterationCount = 1;
    SetSearchIterations(5);
    callback.solutionAnswer = 1;
    MyEventHandler3 handler(search.get(), &link);
    EXPECT_EQ(handler.event(CbcEventHandler::solution), CbcEventHandler::stop);
    EXPECT_TRUE(link.interrupted);
    ASSERT_EQ(callback.solutions.size(), 1u);  // no kind-1 record after the stop
    EXPECT_EQ(callback.solutions[0].kind, 4);
}

TEST_F(DirectCalls, SearchHandlerCopies) {
    MyEventHandler3 original(search.get(), &link);
    std::unique_ptr<CbcEventHandler> clone(original.clone());
    auto* copy = dynamic_cast<MyEventHandler3*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInstance(), &link);
    EXPECT_EQ(copy->getModel(), search.get());
    EXPECT_EQ(MyEventHandler3().getInstance(), nullptr);
    MyEventHandler3 other;
    other = original;
    EXPECT_EQ(other.getModel(), search.get());
    EXPECT_EQ(other.getInstance(), nullptr);
}

}  // namespace
