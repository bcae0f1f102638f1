// The host's solve requests by kind: what each kind does, what it hands back
// in the statistics array and the objective pair, the memory notice, refused
// kinds, update kinds on both roads of the changes, and the lifting and
// restoring of the limits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

using standin::Bare;
using standin::ExpectFailedRequest;
using standin::HostModel;
using standin::kUnwritten;
using standin::Session;
using standin::SmallLpMin;
using standin::SmallMipMin;

// The largest signed 32-bit integer. Both limits hold it on a new instance and again while kind 10
// has them lifted.
constexpr int32_t kNoLimit = 2147483647;
// Option numbers. They serve as keys in integerChanges, and kMps also indexes the instance's
// intOptionValues directly.
constexpr int kMps = 27;
constexpr int kPostsolveContinuous = 31;
constexpr int kPostsolveInteger = 32;
constexpr int kMipBasisAndMarginals = 22;
// Option number and value that switch error messages on. They are off by default, so a test that
// expects an error text has to send this pair with or before the failing request.
const std::pair<int32_t, int32_t> kErrorsOn{-5, 1};

// The small integer model with the constant 2.5: the bound entry is 6 + 2.5.
HostModel SmallMip() {
    HostModel model = SmallMipMin();
    model.objectiveConstant = 2.5;
    return model;
}

// The size comes from the caller, which passes statistics entry 4 of the same solve, so the
// expected text follows the reported number and no byte count is fixed here.
std::string Notice(int64_t bytes) {
    return standin::kMemoryNotice + std::to_string(bytes) + " bytes.";
}

// Shared check for a solved SmallMip. The optimum is 6 at (0, 3). The first objective entry leaves
// the constant out, the second adds it: 6 + 2.5 = 8.5. Any kind that hands back these results, by
// solving or by repeating them, has to pass it.
void ExpectSolvedMip(const standin::SolveOutcome& out) {
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_NEAR(out.objective[0], 6.0, 1e-9);
    EXPECT_NEAR(out.objective[1], 8.5, 1e-9);
    EXPECT_EQ(out.statistics[5], 0);
    // Entries 6 and 7 must keep the marker that was in the array before the call, so even a zero
    // written there fails the test.
    EXPECT_EQ(out.statistics[6], kUnwritten);
    EXPECT_EQ(out.statistics[7], kUnwritten);
}

// ---------------------------------------------------------------------------
// Kinds that load in full: 1, 3 and 6.

struct LoadCase {
    int32_t kind;
    // True when a successful solve of this kind reports its memory to the host, which among the
    // loading kinds is kind 1 alone.
    bool notice;
};

// Printed by field: the raw bytes of the case include unset padding.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << "kind " << c.kind << (c.notice ? ", notice" : ", no notice");
}

class LoadingKinds : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadingKinds, SolveAndTheNotice) {
    const LoadCase& c = GetParam();
    Session session(SmallMip());
    const standin::SolveOutcome out = session.Solve(c.kind);
    ExpectSolvedMip(out);
    EXPECT_GE(out.statistics[2], 0);
    EXPECT_GE(out.statistics[4], 0);
    // No option was changed, so the three option entries show their default of 0.
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(out.statistics[i], 0) << i;
    if (c.notice) {
        // ASSERT stops the test here when the count is wrong, because the next lines read
        // messages[0], which an empty list does not have.
        ASSERT_EQ(session.host.messages.size(), 1u);
        EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityInfo);
        EXPECT_EQ(session.host.messages[0].text, Notice(out.statistics[4]));
    } else {
        EXPECT_TRUE(session.host.messages.empty());
    }
    // Blocks taken from the host during the load must all have been given back by the time the
    // solve returns.
    EXPECT_TRUE(session.program.liveBlocks.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoadingKinds,
                         ::testing::Values(LoadCase{1, true}, LoadCase{3, false},
                                           LoadCase{6, false}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST(LoadingKindsNotice, NoNoticeAfterAFailedKindOne) {
    HostModel model = SmallMip();
    // One SOS set is enough to make the load fail. Error reporting is still off, so the empty
    // message list below shows that neither a notice nor an error was sent.
    model.numSos1 = 1;
    Session session(model);
    ExpectFailedRequest(session.Solve(1));
    EXPECT_TRUE(session.host.messages.empty());
}

// Entries 8 to 10 carry the three options.
TEST(LoadingKindsNotice, EntriesEightToTenFollowTheOptions) {
    Session session(SmallMip());
    session.program.integerChanges = {
        {kPostsolveContinuous, 1}, {kPostsolveInteger, 2}, {kMipBasisAndMarginals, 1}};
    const standin::SolveOutcome out = session.Solve(1);
    ExpectSolvedMip(out);
    EXPECT_EQ(out.statistics[8], 1);
    EXPECT_EQ(out.statistics[9], 2);
    EXPECT_EQ(out.statistics[10], 1);
}

// ---------------------------------------------------------------------------
// Kinds without work: 5, 8 and 11.

class NoWorkKinds : public ::testing::TestWithParam<int32_t> {};

// With nothing solved yet, the request still writes its entries, as zeros, and leaves 6 and 7
// alone. The host is asked for no memory and no column data, and this holds for kind 11 too, which
// does fetch columns once a model is loaded.
TEST_P(NoWorkKinds, OnANewInstance) {
    Session session(SmallMip());
    const standin::SolveOutcome out = session.Solve(GetParam());
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(out.statistics[i], 0) << i;
    EXPECT_EQ(out.statistics[6], kUnwritten);
    EXPECT_EQ(out.statistics[7], kUnwritten);
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(out.statistics[i], 0) << i;
    EXPECT_EQ(out.objective[0], 0.0);
    EXPECT_EQ(out.objective[1], 0.0);
    EXPECT_TRUE(session.host.messages.empty());
    EXPECT_TRUE(session.program.allocationSizes.empty());
    EXPECT_TRUE(session.program.changes.columnInfoCalls.empty());
}

TEST_P(NoWorkKinds, AfterASolveHandBackItsStatistics) {
    Session session(SmallMip());
    // These values are 2, 1, 1 where EntriesEightToTenFollowTheOptions uses 1, 2, 1. Between the
    // two tests, a swap of any two of the entries 8 to 10 would show.
    session.program.integerChanges = {
        {kPostsolveContinuous, 2}, {kPostsolveInteger, 1}, {kMipBasisAndMarginals, 1}};
    const standin::SolveOutcome solved = session.Solve(1);
    ExpectSolvedMip(solved);
    session.host.Clear();
    // Kind 1 has already allocated, so the count is remembered and compared afterwards; an
    // unchanged count means the second request took no further block.
    const size_t allocations = session.program.allocationSizes.size();

    const standin::SolveOutcome out = session.Solve(GetParam());
    ExpectSolvedMip(out);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(out.statistics[i], solved.statistics[i]) << i;
    EXPECT_GE(out.statistics[4], 0);
    EXPECT_EQ(out.statistics[8], 2);
    EXPECT_EQ(out.statistics[9], 1);
    EXPECT_EQ(out.statistics[10], 1);
    EXPECT_EQ(out.objective[0], solved.objective[0]);
    EXPECT_EQ(out.objective[1], solved.objective[1]);
    EXPECT_TRUE(session.host.messages.empty());
    EXPECT_EQ(session.program.allocationSizes.size(), allocations);
    // The values of the solve are still there.
    double levels[2] = {-1, -1};
    // Both column indices are inclusive, so 0 and 1 fill two levels. Marginals and statuses are
    // not asked for and their pointers may be null. The -1 start values make a missing write
    // visible.
    session.instance->GetColumnValues(0, 1, kelvo::kWantLevels, levels, nullptr, nullptr);
    EXPECT_NEAR(levels[0], 0.0, 1e-9);
    EXPECT_NEAR(levels[1], 3.0, 1e-9);
    // And the next solve is as good as the first.
    ExpectSolvedMip(session.Solve(1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoWorkKinds, ::testing::Values(5, 8, 11),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Kind" + std::to_string(info.param);
                         });

TEST(NoWorkKindsAfterReset, ObjectivePairIsTheClearedValue) {
    Session session(SmallMip());
    ExpectSolvedMip(session.Solve(1));
    session.instance->Reset();
    const standin::SolveOutcome out = session.Solve(5);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(out.statistics[i], 0) << i;
    // After Reset the pair reads 1e20, unlike the 0 that a new instance hands back, while the
    // statistics return to 0 in both cases.
    EXPECT_EQ(out.objective[0], 1e20);
    EXPECT_EQ(out.objective[1], 1e20);
}

// ---------------------------------------------------------------------------
// Refused kinds.

struct RefusedCase {
    int32_t kind;
    bool errorReporting;
};

// Printed by field: the raw bytes of the case include unset padding.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << "kind " << c.kind << (c.errorReporting ? ", reported" : ", quiet");
}

class RefusedKinds : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedKinds, IllegalModelType) {
    const RefusedCase& c = GetParam();
    Session session(SmallMip());
    // The options-changed flag is honoured before the refusal.
    if (c.errorReporting) session.program.integerChanges = {kErrorsOn};
    ExpectFailedRequest(session.Solve(c.kind));
    if (c.errorReporting) {
        ASSERT_EQ(session.host.messages.size(), 1u);
        EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityError);
        EXPECT_EQ(session.host.messages[0].text, "CBC error: Illegal model type supplied\n");
    } else {
        EXPECT_TRUE(session.host.messages.empty());
    }
    // The refusal comes before any memory is requested from the host.
    EXPECT_TRUE(session.program.allocationSizes.empty());
    session.host.Clear();
    ExpectSolvedMip(session.Solve(1));
    // Refused again after a solve: the instance still answers the same way.
    ExpectFailedRequest(session.Solve(c.kind));
}

// The kinds accepted elsewhere in these tests are 1 to 8, 10 and 11. So -1 and 0 lie below the
// range, 12 above it, and 9 is the gap inside it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedKinds,
    ::testing::Values(RefusedCase{0, false}, RefusedCase{9, false}, RefusedCase{12, false},
                      RefusedCase{-1, false}, RefusedCase{0, true}, RefusedCase{9, true},
                      RefusedCase{12, true}, RefusedCase{-1, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        // GoogleTest names cannot hold a minus sign, so kind -1 with reporting becomes
        // KindMinus1Reported.
        const int32_t kind = info.param.kind;
        return (kind < 0 ? "KindMinus" + std::to_string(-kind) : "Kind" + std::to_string(kind)) +
               (info.param.errorReporting ? "Reported" : "Quiet");
    });

// Error reporting is off after the defaults: a refusal says nothing even when
// an earlier request of the same instance had it on and Reset came between.
TEST(RefusedKindsReporting, ResetTurnsReportingOff) {
    Session session(SmallMip());
    session.program.integerChanges = {kErrorsOn};
    session.Solve(9);
    EXPECT_EQ(session.host.messages.size(), 1u);
    session.instance->Reset();
    session.Solve(9);
    // The count stays at the 1 left by the first refusal; a second message would make it 2.
    EXPECT_EQ(session.host.messages.size(), 1u);
}

// ---------------------------------------------------------------------------
// Update kinds: the changes since the last solve, then a solve.

class UpdateKinds : public ::testing::TestWithParam<int32_t> {};

TEST_P(UpdateKinds, WithoutAModel) {
    Session session(SmallMip());
    session.program.integerChanges = {kErrorsOn};
    // An update needs a model from an earlier load. Without one it ends as a failed request, and
    // the kind 1 solve below shows that the instance can still load afterwards.
    ExpectFailedRequest(session.Solve(GetParam()));
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityError);
    EXPECT_EQ(session.host.messages[0].text, "CBC error: No model loaded for update\n");
    EXPECT_TRUE(session.program.liveBlocks.empty());
    session.host.Clear();
    ExpectSolvedMip(session.Solve(1));
}

TEST_P(UpdateKinds, AfterASolve) {
    Session session(SmallMip());
    // With reporting on, an error during the updates would leave a message and break the
    // empty-list checks.
    session.program.integerChanges = {kErrorsOn};
    ExpectSolvedMip(session.Solve(1));
    session.host.Clear();
    // Changed-only retrieval with nothing changed solves the loaded model
    // again, without a notice.
    ExpectSolvedMip(session.Solve(GetParam()));
    EXPECT_TRUE(session.host.messages.empty());
    EXPECT_TRUE(session.program.liveBlocks.empty());
    // The change object is the other road of an update: with nothing
    // pending it too solves the loaded model again.
    kelvo::ModelRecord record = session.program.model.Record();
    // This field selects the change object, so the record is built by hand and passed to the
    // instance directly.
    record.useModelChanges = 1;
    kelvo::SolveRecord parameters = session.program.model.SolveParameters();
    int64_t statistics[kelvo::kSolveStatisticsEntries] = {};
    double objective[2] = {0, 0};
    const size_t messages = session.host.messages.size();
    session.instance->Solve(GetParam(), 0, &record, &parameters, statistics, objective);
    EXPECT_EQ(statistics[0], 1);
    EXPECT_EQ(statistics[1], 1);
    EXPECT_NEAR(objective[0], 6.0, 1e-9);
    EXPECT_NEAR(objective[1], 8.5, 1e-9);
    EXPECT_EQ(session.host.messages.size(), messages);
    EXPECT_TRUE(session.program.liveBlocks.empty());
    session.host.Clear();
    ExpectSolvedMip(session.Solve(1));
    // A full load sends its notice again, even after updates that sent none.
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityInfo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdateKinds, ::testing::Values(2, 4, 7, 10),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Kind" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// Kind 10 lifts the limits, kind 11 puts them back.

TEST(SuspendedLimits, KindElevenRestoresWhatKindTenLifted) {
    // Bare is used in this group because the tests read and set the instance's own fields.
    Bare bare(SmallMip());
    auto* instance = bare.instance;
    ExpectSolvedMip(bare.Solve(1));
    // Kind 10's own option changes come before the lifting.
    bare.program.integerChanges = {{-2, 500}, {-3, 60}, {kMps, 1}};
    ExpectSolvedMip(bare.Solve(10));
    EXPECT_EQ(instance->iterationLimit, kNoLimit);
    EXPECT_EQ(instance->timeLimit, kNoLimit);
    EXPECT_EQ(instance->intOptionValues[kMps], 0);
    EXPECT_TRUE(instance->limitsSuspended);

    const standin::SolveOutcome out = bare.Solve(11);
    EXPECT_EQ(instance->iterationLimit, 500);
    EXPECT_EQ(instance->timeLimit, 60);
    EXPECT_EQ(instance->intOptionValues[kMps], 1);
    EXPECT_FALSE(instance->limitsSuspended);
    // Kind 11 hands back the statistics of kind 10's solve.
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_EQ(out.statistics[6], kUnwritten);
    EXPECT_EQ(out.statistics[7], kUnwritten);
    instance->intOptionValues[kMps] = 0;  // no model file from the solve below
    instance->iterationLimit = kNoLimit;
    ExpectSolvedMip(bare.Solve(1));
}

TEST(SuspendedLimits, TwoKindTensBeforeAKindElevenKeepTheLiftedValues) {
    Bare bare(SmallMip());
    auto* instance = bare.instance;
    ExpectSolvedMip(bare.Solve(1));
    bare.program.integerChanges = {{-2, 500}, {-3, 60}, {kMps, 1}};
    bare.Solve(10);
    bare.Solve(10);
    bare.Solve(11);
    // The first kind 10 sets 500, 60 and 1 aside. The second finds the lifted values already in
    // place and sets those aside instead, so kind 11 brings back kNoLimit, kNoLimit and 0.
    EXPECT_EQ(instance->iterationLimit, kNoLimit);
    EXPECT_EQ(instance->timeLimit, kNoLimit);
    EXPECT_EQ(instance->intOptionValues[kMps], 0);
    EXPECT_FALSE(instance->limitsSuspended);
}

TEST(SuspendedLimits, KindElevenWithoutAModelOnlyRestores) {
    Bare bare(SmallMip());
    auto* instance = bare.instance;
    const standin::SolveOutcome out = bare.Solve(11);
    EXPECT_EQ(out.statistics[0], 0);
    // No kind 10 came before, so the restore must leave the defaults standing; putting back zeros
    // here would leave later solves with limits of 0.
    EXPECT_EQ(instance->iterationLimit, kNoLimit);
    EXPECT_EQ(instance->timeLimit, kNoLimit);
    EXPECT_EQ(instance->intOptionValues[kMps], 0);
    EXPECT_FALSE(instance->limitsSuspended);
    EXPECT_TRUE(bare.program.changes.columnInfoCalls.empty());
}

// Without a suspension to end, kind 11 changes nothing: the host's own limits
// and model-file option stand, and no column is taken from the host.
TEST(SuspendedLimits, KindElevenBeforeAnyKindTenChangesNothing) {
    Bare bare(SmallMip());
    auto* instance = bare.instance;
    ExpectSolvedMip(bare.Solve(1));
    bare.program.integerChanges = {{-2, 500}, {-3, 60}, {kMps, 1}};
    bare.Solve(11);
    EXPECT_EQ(instance->iterationLimit, 500);
    EXPECT_EQ(instance->timeLimit, 60);
    EXPECT_EQ(instance->intOptionValues[kMps], 1);
    EXPECT_FALSE(instance->limitsSuspended);
    EXPECT_TRUE(bare.program.changes.columnInfoCalls.empty());
    // A completed suspension leaves nothing for a later kind 11 either.
    bare.Solve(10);
    bare.Solve(11);
    instance->iterationLimit = 7;
    bare.Solve(11);
    EXPECT_EQ(instance->iterationLimit, 7);
}

// Kind 11 takes integer marks and bounds of every column from the host.
TEST(SuspendedLimits, KindElevenTakesColumnsFromTheHost) {
    Bare bare(SmallLpMin());
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);
    ASSERT_EQ(bare.Solve(10).statistics[0], 1);
    HostModel& host = bare.program.model;
    host.columnFlags[1] |= kelvo::kColumnInteger;
    host.columnLower[0] = -1e25;
    host.columnUpper[0] = 2.0;
    host.columnLower[1] = 0.5;
    host.columnUpper[1] = 1e20;
    bare.Solve(11);
    EXPECT_EQ(bare.program.changes.columnInfoCalls, (std::vector<int32_t>{0, 1}));
    const OsiClpSolverInterface* master = bare.instance->MasterSolver();
    ASSERT_NE(master, nullptr);
    EXPECT_FALSE(master->isInteger(0));
    EXPECT_TRUE(master->isInteger(1));
    // The solver keeps 1e30 and beyond as its own infinity.
    EXPECT_LE(master->getColLower()[0], -1e30);
    EXPECT_EQ(master->getColUpper()[0], 2.0);
    EXPECT_EQ(master->getColLower()[1], 0.5);
    EXPECT_GE(master->getColUpper()[1], 1e30);
}

}  // namespace
