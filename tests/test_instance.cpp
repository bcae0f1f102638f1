// The model instance: construction, the small operations, defaults,
// statistics, the error convention, Reset/Release and the option changes.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "LinkSession.h"
#include "OptionCatalogue.h"

namespace {

using kelvo::CbcMathProgramInstance;
using standin::Library;

// Option defaults as the catalogue lists them, by value index.
const std::array<int32_t, 48> kIntegerDefaults = {
    1,  0, 3, 1, 0, -1, -1, 1, -1, 1,    //  0- 9
    20, 3, 1, 3, 1, 1,  -1, 3, 0,  0,    // 10-19
    1,  0, 0, 1, 0, 0,  3,  0, 1,  1,    // 20-29
    1,  0, 0, 1, -1, 3, 0, 200, 0, 0,    // 30-39
    1,  -1, -1, 0, 5, 5, 3, 0,           // 40-47
};
// Indexed like doubleOptionValues, since Diff compares the two entry by entry; ApplyDefaults must
// produce exactly these bits, so a value that is merely close fails.
const std::array<double, 7> kDoubleDefaults = {1e-7, 1e-5, 1e-6, 1, 1e-8, 1e-7, 1};

// Copies the representation so that comparison is by bits rather than by value. With == a NaN
// differs from itself and -0.0 equals 0.0; here the same NaN matches and the two zeros differ.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The option values and general settings of an instance.
struct Settings {
    // Plain copies of the instance's fields, so a snapshot stays as it was while the instance goes
    // on changing. Of, Diff and DefaultSettings must each handle a field added here, or a change
    // in it goes unseen.
    int32_t progressInterval, iterationLimit, timeLimit, solutionLimit, errorReporting;
    double relativeGap, absoluteGap, cutoff;
    std::array<int32_t, 48> ints;
    std::array<double, 7> reals;

    // Tests take a snapshot before an operation, adjust it to what the operation should do, and
    // pass it to Diff together with a second snapshot taken afterwards.
    static Settings Of(const CbcMathProgramInstance& instance) {
        Settings s;
        s.progressInterval = instance.progressInterval;
        s.iterationLimit = instance.iterationLimit;
        s.timeLimit = instance.timeLimit;
        s.solutionLimit = instance.solutionLimit;
        s.errorReporting = instance.errorReporting;
        s.relativeGap = instance.relativeGap;
        s.absoluteGap = instance.absoluteGap;
        s.cutoff = instance.cutoff;
        // The byte count is that of the instance's array, not of the destination. The sizes 48 and
        // 7 here must therefore grow with the instance's arrays, or the copy writes past the end.
        std::memcpy(s.ints.data(), instance.intOptionValues, sizeof instance.intOptionValues);
        std::memcpy(s.reals.data(), instance.doubleOptionValues,
                    sizeof instance.doubleOptionValues);
        return s;
    }
};

// The fields in which two settings differ; reals by bit pattern.
std::string Diff(const Settings& got, const Settings& want) {
    // Equal settings give an empty string. Tests expect "" and so a failure prints each differing
    // field with its wanted value, for example "int[7] 9 (want 1) ".
    std::ostringstream out;
    auto integer = [&](const char* name, int64_t a, int64_t b) {
        if (a != b) out << name << " " << a << " (want " << b << ") ";
    };
    auto real = [&](const std::string& name, double a, double b) {
        // The decision is made on bits but the text uses the stream's usual six digits, so two
        // reals that differ only far down can print alike and still be reported.
        if (Bits(a) != Bits(b)) out << name << " " << a << " (want " << b << ") ";
    };
    integer("progressInterval", got.progressInterval, want.progressInterval);
    integer("iterationLimit", got.iterationLimit, want.iterationLimit);
    integer("timeLimit", got.timeLimit, want.timeLimit);
    integer("solutionLimit", got.solutionLimit, want.solutionLimit);
    integer("errorReporting", got.errorReporting, want.errorReporting);
    real("relativeGap", got.relativeGap, want.relativeGap);
    real("absoluteGap", got.absoluteGap, want.absoluteGap);
    real("cutoff", got.cutoff, want.cutoff);
    // The temporary string lives until the end of the call expression, so the pointer from c_str()
    // stays valid while the lambda uses it.
    for (int i = 0; i < 48; ++i)
        integer(("int[" + std::to_string(i) + "]").c_str(), got.ints[i], want.ints[i]);
    for (int i = 0; i < 7; ++i) real("real[" + std::to_string(i) + "]", got.reals[i], want.reals[i]);
    return out.str();
}

// The expected side of the default tests, written out by hand rather than taken from
// ApplyDefaults, so that a changed default shows up as a difference.
Settings DefaultSettings() {
    Settings s;
    s.progressInterval = 100;
    s.iterationLimit = 2147483647;
    s.timeLimit = 2147483647;
    // The same -1 results when a host sends a solution limit of 9999999 or more; see the limit
    // cases in kChangeCases.
    s.solutionLimit = -1;
    // ReportError sends no message at 0. The constructor leaves 1 instead, so a new instance
    // differs from this record until defaults are applied.
    s.errorReporting = 0;
    s.relativeGap = 0.0;
    s.absoluteGap = 1e-13;
    s.cutoff = kelvo::NotAvailable();
    s.ints = kIntegerDefaults;
    s.reals = kDoubleDefaults;
    return s;
}

// Every field of the statistics set to a value that no operation writes.
void Scribble(kelvo::SolveStatistics& s) {
    // Fields of one group share a value, which is enough here: the tests ask whether a field was
    // cleared, not whether two fields were swapped.
    s.numColumns = s.numRows = s.numNonzeros = 71;
    s.numChangedColumns = s.numChangedRows = s.numChangedNonzeros = 72;
    s.modelStatus = s.solverStatus = 73;
    // The model kind 1 and, below, the zero marginal 2.5 are the two values that clearing must
    // keep; the tests pass the same numbers to ExpectCleared.
    s.modelKind = 1;
    s.objectiveSense = s.objectiveIndicator = 74;
    s.zeroMarginalValue = 2.5;
    s.objectiveConstant = s.objectiveValue = s.bestInteger = s.bestBound = 75.5;
    s.iterations = s.nodes = s.phase = 76;
    // The flags are set because a cleared record holds false; starting from false could not show
    // whether they were written.
    s.hasSolution = s.hasIncumbent = s.solved = s.noIntegerColumns = s.warningGiven = true;
    s.baselineAvailableMemory = 77;
    s.callbackMask = s.callbackIterationCount = 78;
    s.fileSolveKind = 2;
}

// The counts and statuses that both a new and a cleared record hold as 0.
void ExpectCountsZero(const kelvo::SolveStatistics& s) {
    // EXPECT rather than ASSERT lets the checks after a failing one still run, so one run names
    // every count that is off.
    EXPECT_EQ(s.numColumns, 0);
    EXPECT_EQ(s.numRows, 0);
    EXPECT_EQ(s.numNonzeros, 0);
    EXPECT_EQ(s.numChangedColumns, 0);
    EXPECT_EQ(s.numChangedRows, 0);
    EXPECT_EQ(s.numChangedNonzeros, 0);
    EXPECT_EQ(s.modelStatus, 0);
    EXPECT_EQ(s.solverStatus, 0);
}

// The flags and masks that both a new and a cleared record hold clear.
void ExpectFlagsClear(const kelvo::SolveStatistics& s) {
    EXPECT_FALSE(s.hasSolution);
    EXPECT_FALSE(s.hasIncumbent);
    EXPECT_EQ(s.baselineAvailableMemory, 0u);
    EXPECT_FALSE(s.solved);
    EXPECT_FALSE(s.noIntegerColumns);
    EXPECT_EQ(s.callbackMask, 0);
    EXPECT_EQ(s.callbackIterationCount, 0);
    EXPECT_FALSE(s.warningGiven);
    EXPECT_EQ(s.fileSolveKind, 0u);
}

// The values ClearStatistics leaves, with the kept model kind and marginal.
void ExpectCleared(const kelvo::SolveStatistics& s, int32_t modelKind, double zeroMarginal) {
    // Fails for a newly constructed record, which holds 0 where clearing leaves -1 or 1e20.
    // ConstructedState therefore uses only the two shared helpers and checks the other fields
    // itself.
    ExpectCountsZero(s);
    EXPECT_EQ(s.modelKind, modelKind);
    EXPECT_EQ(s.objectiveSense, -1);
    EXPECT_EQ(s.objectiveIndicator, -1);
    // Exact comparison is right here: the value is kept, not computed, so 2.5 has to come back as
    // 2.5.
    EXPECT_EQ(s.zeroMarginalValue, zeroMarginal);
    EXPECT_EQ(s.objectiveConstant, 0.0);
    // 1e20 stands in the three objective fields after clearing, and a request made after a Reset
    // hands it on to the host, as OptionChangesPersistAcrossRequests checks.
    EXPECT_EQ(s.objectiveValue, 1e20);
    EXPECT_EQ(s.bestInteger, 1e20);
    EXPECT_EQ(s.bestBound, 1e20);
    EXPECT_EQ(s.iterations, 0);
    EXPECT_EQ(s.nodes, 0);
    EXPECT_EQ(s.phase, -1);
    ExpectFlagsClear(s);
}

// Gives each test its own host, model object and instance. The instance is a bare pointer because
// it ends through Release, which destroys the object itself; a test that releases early must set
// the pointer to null.
class InstanceTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the constructor can already call the model object for
    // its change and callback interfaces.
    void SetUp() override { instance = new CbcMathProgramInstance(&program, &host); }
    void TearDown() override {
        // The null check serves the tests that have released the instance themselves; a second
        // Release would act on freed memory.
        if (instance) instance->Release();
        // Checked after Release, so that a block from the model object which the instance failed
        // to give back would still be listed here.
        EXPECT_TRUE(program.liveBlocks.empty());
        EXPECT_EQ(program.badFrees, 0);
    }
    // Settings that differ from every default, so that each change shows.
    void StartFromNonDefaults() {
        // Puts the option arrays back to their defaults, so the pairs of an earlier case do not
        // leak into the next one; only the eight general settings are then moved away.
        instance->ApplyDefaults();
        instance->progressInterval = 14;
        instance->iterationLimit = 11;
        instance->timeLimit = 12;
        instance->solutionLimit = 13;
        instance->errorReporting = 15;
        instance->relativeGap = 0.25;
        instance->absoluteGap = 0.125;
        instance->cutoff = 42.0;
    }
    // A malloc'ed argument array, as the command line keeps one.
    void GiveArgv() {
        // calloc makes the slots null. The array passes to the instance, whose Release frees it,
        // so a test must not free it as well.
        instance->argv = static_cast<const char**>(std::calloc(kelvo::kArgvSlots, sizeof(char*)));
        instance->argvSlots = kelvo::kArgvSlots;
    }

    // The host and model object are fixture members and outlive TearDown, so the pointers the
    // instance keeps to them stay valid until Release has finished.
    standin::Host host;
    standin::Program program;
    CbcMathProgramInstance* instance = nullptr;
};

// --- construction ---------------------------------------------------------

TEST_F(InstanceTest, ConstructedState) {
    // SetUp has only run the constructor, so a count of 1 means that the interface was fetched
    // during construction, and just once.
    EXPECT_EQ(program.getChangesCalls, 1);
    EXPECT_EQ(program.getCallbackCalls, 1);
    EXPECT_EQ(instance->host, &host);
    EXPECT_EQ(instance->mathProgram, &program);
    EXPECT_EQ(instance->modelChanges, static_cast<kelvo::IModelChanges*>(&program.changes));
    EXPECT_EQ(instance->solveCallback, static_cast<kelvo::ISolveCallback*>(&program.callback));
    EXPECT_FALSE(instance->defaultsApplied);
    EXPECT_EQ(instance->cbcModel, nullptr);
    EXPECT_EQ(instance->solver, nullptr);
    EXPECT_EQ(instance->argv, nullptr);
    EXPECT_EQ(instance->statistics, &instance->stats);
    EXPECT_FALSE(instance->interrupted);
    EXPECT_FALSE(instance->limitsSuspended);
    // A positive value lets ReportError send messages, so an error raised before the defaults are
    // applied is shown; ApplyDefaults then sets 0.
    EXPECT_EQ(instance->errorReporting, 1);

    const kelvo::SolveStatistics& s = instance->stats;
    ExpectCountsZero(s);
    EXPECT_EQ(s.modelKind, 0);
    EXPECT_EQ(s.objectiveSense, 0);
    EXPECT_EQ(s.objectiveIndicator, 0);
    // Zero bits ask for more than == 0.0 would: -0.0 has its sign bit set and would fail.
    EXPECT_EQ(Bits(s.zeroMarginalValue), 0u);
    EXPECT_EQ(Bits(s.objectiveConstant), 0u);
    EXPECT_EQ(Bits(s.objectiveValue), 0u);
    EXPECT_EQ(Bits(s.bestInteger), 0u);
    EXPECT_EQ(Bits(s.bestBound), 0u);
    EXPECT_EQ(s.iterations, 0);
    EXPECT_EQ(s.nodes, 0);
    EXPECT_EQ(s.phase, 0);
    ExpectFlagsClear(s);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(program.optionChangeCalls, 0);
    // Construction takes no block from the model object, so there is nothing to give back if the
    // instance is released at once.
    EXPECT_EQ(program.allocations, 0);
}

// Position 0 frees the memory only when bit 0 is set and answers the object;
// it frees nothing the instance owns.
TEST(InstanceDestroy, FreesOnlyWithBitZero) {
    standin::Host host;
    standin::Program program;
    // The memory is obtained separately from the construction, so the test still owns it after
    // Destroy(0) and can free it itself.
    void* memory = ::operator new(sizeof(CbcMathProgramInstance));
    auto* instance = new (memory) CbcMathProgramInstance(&program, &host);
    EXPECT_EQ(instance->Destroy(0), memory);
    ::operator delete(memory);  // still ours: a second free would be reported

    auto* other = new CbcMathProgramInstance(&program, &host);
    // Bit 0 is set, so this call also frees the memory, and no delete may follow. The answer is
    // still the object's address, used here only as a value.
    EXPECT_EQ(other->Destroy(1), static_cast<void*>(other));
    EXPECT_TRUE(program.liveBlocks.empty());
}

// --- small operations -----------------------------------------------------

TEST_F(InstanceTest, SmallOperationsAnswerAndChangeNothing) {
    // The calls go through the interface type, the way a host reaches an instance.
    kelvo::ISolverMathProgramInstance* table = instance;
    instance->ApplyDefaults();
    const Settings before = Settings::Of(*instance);
    // A byte copy also covers statistics fields that the test does not name, so any write to the
    // record shows in the memcmp below.
    unsigned char statsBefore[sizeof(kelvo::SolveStatistics)];
    std::memcpy(statsBefore, &instance->stats, sizeof statsBefore);

    // The start value -9 makes sure that the zeros were written by GetCounts and were not there
    // before.
    int32_t first = -9, second = -9;
    EXPECT_EQ(table->GetCounts(&first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(table->Unsupported6(), 1);
    EXPECT_EQ(table->Unsupported7(), 1);
    EXPECT_EQ(table->Unsupported12(), 1);
    table->Reserved10();

    EXPECT_EQ(Diff(Settings::Of(*instance), before), "");
    EXPECT_EQ(std::memcmp(statsBefore, &instance->stats, sizeof statsBefore), 0);
    EXPECT_EQ(instance->cbcModel, nullptr);
    EXPECT_EQ(instance->solver, nullptr);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(program.optionChangeCalls, 0);
}

TEST_F(InstanceTest, SetCallbackMaskStoresMaskAndCountUntilReset) {
    struct Case {
        int32_t mask, count;
    };
    // The cases run to the ends of the integer range and include a negative count, since both
    // values are stored as given, without a range check.
    for (const Case& c : {Case{5, 0}, Case{1, 250}, Case{4, 0}, Case{0x7FF, INT_MAX},
                          Case{INT_MIN, -1}}) {
        // The count goes in by pointer. A local copy lets the test overwrite it after the call and
        // show that the instance did not keep the pointer.
        int32_t count = c.count;
        EXPECT_EQ(instance->SetCallbackMask(c.mask, &count), 0);
        count = 999;  // the value is taken at the call
        EXPECT_EQ(instance->stats.callbackMask, c.mask);
        EXPECT_EQ(instance->stats.callbackIterationCount, c.count);
    }
    int32_t count = 10;
    instance->SetCallbackMask(5, &count);
    // A Reset drops the callback request along with the other statistics, so a host that still
    // wants callbacks has to set the mask again.
    instance->Reset();
    EXPECT_EQ(instance->stats.callbackMask, 0);
    EXPECT_EQ(instance->stats.callbackIterationCount, 0);
}

// --- defaults and statistics ----------------------------------------------

TEST_F(InstanceTest, ApplyDefaultsSetsEveryOptionAndSetting) {
    // 12345 and 9.75 are not among the defaults, so an option that ApplyDefaults passes over shows
    // in Diff under its index.
    for (auto& v : instance->intOptionValues) v = 12345;
    for (auto& v : instance->doubleOptionValues) v = 9.75;
    instance->progressInterval = instance->iterationLimit = instance->timeLimit = 3;
    instance->solutionLimit = 3;
    instance->errorReporting = 1;
    instance->absoluteGap = instance->relativeGap = instance->cutoff = 0.5;
    instance->statusFileMode = 7;
    instance->algorithmPhase = 4;
    instance->defaultsApplied = true;

    instance->ApplyDefaults();

    EXPECT_EQ(Diff(Settings::Of(*instance), DefaultSettings()), "");
    EXPECT_TRUE(kelvo::IsNotAvailable(instance->cutoff));
    EXPECT_EQ(Bits(instance->relativeGap), 0u);
    EXPECT_EQ(instance->statusFileMode, 0);
    // The phase and the status file mode are not part of Settings, so Diff cannot see them and
    // they need checks of their own.
    EXPECT_EQ(instance->algorithmPhase, 2048);
    EXPECT_TRUE(instance->defaultsApplied);  // left to the callers
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(InstanceTest, GeneralDefaultsLeaveOptionValuesAndStatusFileMode) {
    // Same start as in the test above, but here the marks must survive: ApplyGeneralDefaults is
    // the narrower operation and leaves the option arrays alone.
    for (auto& v : instance->intOptionValues) v = 12345;
    for (auto& v : instance->doubleOptionValues) v = 9.75;
    instance->statusFileMode = 1;
    instance->errorReporting = 1;
    instance->algorithmPhase = 1024;
    instance->ApplyGeneralDefaults();

    Settings want = DefaultSettings();
    // The expected record combines the default general settings with untouched marks, so Diff
    // catches both a setting left behind and an option wrongly written.
    want.ints.fill(12345);
    want.reals.fill(9.75);
    EXPECT_EQ(Diff(Settings::Of(*instance), want), "");
    EXPECT_EQ(instance->statusFileMode, 1);
    EXPECT_EQ(instance->algorithmPhase, 2048);
}

TEST_F(InstanceTest, ClearStatisticsKeepsModelKindAndZeroMarginal) {
    // Nonzero values everywhere first; on a new instance most fields are already 0 and a missed
    // one would pass.
    Scribble(instance->stats);
    instance->ClearStatistics();
    ExpectCleared(instance->stats, 1, 2.5);
    EXPECT_EQ(instance->statistics, &instance->stats);
}

// --- Reset and Release ----------------------------------------------------

TEST_F(InstanceTest, ResetOfANewInstance) {
    // Reset has to cope with a null model and solver, since neither exists before a solve.
    instance->Reset();
    // Even without a solve the record changes, for example the best bound from 0 to 1e20. The kept
    // model kind and marginal are the zeros from construction.
    ExpectCleared(instance->stats, 0, 0.0);
    EXPECT_EQ(Diff(Settings::Of(*instance), DefaultSettings()), "");
    EXPECT_EQ(instance->errorReporting, 0);  // 1 at construction
    EXPECT_FALSE(instance->defaultsApplied);
    EXPECT_EQ(instance->cbcModel, nullptr);
    EXPECT_EQ(instance->solver, nullptr);
    // Still 1: Reset keeps the interfaces fetched at construction and does not ask the model
    // object again.
    EXPECT_EQ(program.getChangesCalls, 1);
    EXPECT_EQ(program.getCallbackCalls, 1);
    EXPECT_TRUE(host.messages.empty());
}

// After a solve (its state set by hand here): Reset drops the CBC objects,
// clears the statistics and returns to the defaults; it keeps the argument
// array, the kept statistics and the per-run fields.
TEST_F(InstanceTest, ResetAfterASolve) {
    // Starts from a full set of defaults and then departs from them in places, so that the return
    // to the defaults can be seen.
    instance->ApplyDefaults();
    instance->defaultsApplied = true;
    instance->progressInterval = 0;
    instance->errorReporting = 100;
    instance->intOptionValues[7] = 9;
    instance->doubleOptionValues[2] = 0.25;
    instance->statusFileMode = 1;
    instance->algorithmPhase = 4;
    instance->interrupted = true;
    instance->limitsSuspended = true;
    instance->savedIterationLimit = 5;
    instance->savedTimeLimit = 6;
    instance->savedMpsOption = 2;
    instance->nextReport = 300;
    instance->startTime = 44;
    instance->lastSolutionColumns = 9;
    Scribble(instance->stats);
    // The two CBC objects pass to the instance here. Reset deletes them and sets both pointers to
    // null, which also keeps the later Release from deleting them twice.
    instance->solver = new OsiClpSolverInterface;
    instance->cbcModel = new CbcModel;
    GiveArgv();
    // Remembered so that the check below can tell the same array from a new one of equal content.
    const char** argv = instance->argv;

    instance->Reset();

    EXPECT_EQ(instance->cbcModel, nullptr);
    EXPECT_EQ(instance->solver, nullptr);
    EXPECT_EQ(instance->argv, argv);
    // The 1 and 2.5 come from Scribble; they carry over while every other statistics field is
    // cleared.
    ExpectCleared(instance->stats, 1, 2.5);
    EXPECT_EQ(Diff(Settings::Of(*instance), DefaultSettings()), "");
    EXPECT_EQ(instance->statusFileMode, 0);
    EXPECT_EQ(instance->algorithmPhase, 2048);
    EXPECT_FALSE(instance->defaultsApplied);
    // The interrupted flag goes down, yet limitsSuspended and the saved limits below stay, so
    // Reset must not be taken as a full return to the constructed state.
    EXPECT_FALSE(instance->interrupted);
    EXPECT_TRUE(instance->limitsSuspended);
    EXPECT_EQ(instance->savedIterationLimit, 5);
    EXPECT_EQ(instance->savedTimeLimit, 6);
    EXPECT_EQ(instance->savedMpsOption, 2);
    EXPECT_EQ(instance->nextReport, 300);
    EXPECT_EQ(instance->startTime, 44);
    EXPECT_EQ(instance->lastSolutionColumns, 9);
    EXPECT_EQ(instance->modelChanges, static_cast<kelvo::IModelChanges*>(&program.changes));
    EXPECT_EQ(instance->solveCallback, static_cast<kelvo::ISolveCallback*>(&program.callback));
    EXPECT_TRUE(host.messages.empty());
}

// A new instance's Release frees only the instance; one that holds a CBC model,
// a solver and an argument array frees all three (the leak check sees the rest).
TEST_F(InstanceTest, ReleaseOfANewInstance) {
    instance->Release();
    // Tells TearDown that the instance is gone; its checks on the model object's blocks still run.
    instance = nullptr;
    // Nothing was allocated through the model object, so nothing may be freed through it either.
    EXPECT_EQ(program.frees, 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(InstanceTest, ReleaseFreesTheOwnedObjects) {
    instance->solver = new OsiClpSolverInterface;
    // CbcModel copies the solver it is given, so the instance's solver and the model's own are
    // separate objects, and deleting the model does not delete the first.
    instance->cbcModel = new CbcModel(*instance->solver);
    GiveArgv();
    instance->Release();
    instance = nullptr;
    // The argument array came from calloc, so its release does not go through the model object and
    // leaves this count at 0.
    EXPECT_EQ(program.frees, 0);
}

// --- ReportError ----------------------------------------------------------

TEST_F(InstanceTest, ReportErrorFollowsErrorReporting) {
    struct Case {
        int32_t errorReporting;
        bool message;
    };
    // Only the sign matters: zero and below are silent, 1 and above send the message. The extremes
    // guard against a test for particular values.
    const Case cases[] = {{0, false}, {-1, false}, {INT_MIN, false},
                          {1, true},  {100, true}, {INT_MAX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorReporting);
        // Drops the message of the case before, so that the size of 1 below counts this case
        // alone.
        host.Clear();
        instance->errorReporting = c.errorReporting;
        // Set to other values first, so 13 and 9 must be written anew in each case, including the
        // silent ones: the status is recorded whether or not a message goes out.
        instance->stats.modelStatus = 1;
        instance->stats.solverStatus = 1;
        instance->ReportError("Cannot load model");
        EXPECT_EQ(instance->stats.modelStatus, 13);
        EXPECT_EQ(instance->stats.solverStatus, 9);
        if (c.message) {
            // ASSERT, because the lines below read element 0, which an empty list does not have.
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].severity, 1);
            EXPECT_EQ(host.messages[0].text, "CBC error: Cannot load model\n");
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(InstanceTest, ReportErrorCutsALongReasonInside256Characters) {
    instance->errorReporting = 1;
    // The prefix "CBC error: " takes 11 characters, and a 256-byte text leaves 255 before the
    // terminator. So 244 of the 600 letters remain, and the closing newline is cut off too.
    const std::string reason(600, 'r');
    instance->ReportError(reason.c_str());
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string& text = host.messages[0].text;
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text, "CBC error: " + std::string(255 - 11, 'r'));
}

// Reasons with numbers are formatted into the message buffer first.
TEST_F(InstanceTest, ReportErrorWithTheMessageBufferAsReason) {
    instance->errorReporting = 1;
    std::snprintf(instance->messageBuffer, sizeof instance->messageBuffer,
                  "Cannot allocate %d bytes", 4096);
    // The reason lies in the instance's own buffer, so ReportError must not overwrite that text
    // before it has been read in full.
    instance->ReportError(instance->messageBuffer);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "CBC error: Cannot allocate 4096 bytes\n");
}

// --- ReadOptionChanges ----------------------------------------------------

using IntPairs = std::vector<std::pair<int32_t, int32_t>>;
using RealPairs = std::vector<std::pair<int32_t, double>>;

// Used with both signs in the table, since a NaN fails every ordered comparison and would slip
// through a plain range check on the cutoff.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row is what the host sends plus its effect. The lambdas capture nothing and so convert to
// the plain function pointer.
struct ChangeCase {
    const char* label;
    IntPairs ints;
    RealPairs reals;
    void (*expect)(Settings&);  // what the pairs change in the start settings
};

// Indices from 0 name options, up to 47 for integers and 6 for reals. Negative ones name general
// settings: integers -1 to -5 and reals -2 to -4. Anything else is skipped. Most values are stored
// as sent; the solution limit, error reporting 0, the cutoff's range and NaN have rules of their
// own, and each bound has a case on it and beyond it.
const ChangeCase kChangeCases[] = {
    {"nothing", {}, {}, [](Settings&) {}},
    {"progress interval", {{-1, 250}}, {}, [](Settings& s) { s.progressInterval = 250; }},
    {"progress interval 0", {{-1, 0}}, {}, [](Settings& s) { s.progressInterval = 0; }},
    {"progress interval negative", {{-1, -3}}, {}, [](Settings& s) { s.progressInterval = -3; }},
    {"iteration limit none", {{-2, 2147483647}}, {},
     [](Settings& s) { s.iterationLimit = 2147483647; }},
    {"iteration limit 0", {{-2, 0}}, {}, [](Settings& s) { s.iterationLimit = 0; }},
    {"time limit", {{-3, 60}}, {}, [](Settings& s) { s.timeLimit = 60; }},
    {"time limit none", {{-3, 2147483647}}, {}, [](Settings& s) { s.timeLimit = 2147483647; }},
    {"solution limit below", {{-4, 9999998}}, {}, [](Settings& s) { s.solutionLimit = 9999998; }},
    {"solution limit at", {{-4, 9999999}}, {}, [](Settings& s) { s.solutionLimit = -1; }},
    {"solution limit above", {{-4, 20000000}}, {}, [](Settings& s) { s.solutionLimit = -1; }},
    {"solution limit max", {{-4, INT_MAX}}, {}, [](Settings& s) { s.solutionLimit = -1; }},
    {"solution limit 0", {{-4, 0}}, {}, [](Settings& s) { s.solutionLimit = 0; }},
    {"solution limit 1", {{-4, 1}}, {}, [](Settings& s) { s.solutionLimit = 1; }},
    {"error reporting 0 is 100", {{-5, 0}}, {}, [](Settings& s) { s.errorReporting = 100; }},
    {"error reporting -1", {{-5, -1}}, {}, [](Settings& s) { s.errorReporting = -1; }},
    {"error reporting 7", {{-5, 7}}, {}, [](Settings& s) { s.errorReporting = 7; }},
    {"integer -6 skipped", {{-6, 3}}, {}, [](Settings&) {}},
    {"integer INT_MIN skipped", {{INT_MIN, 3}}, {}, [](Settings&) {}},
    {"integer 48 skipped", {{48, 5}}, {}, [](Settings&) {}},
    {"integer INT_MAX skipped", {{INT_MAX, 5}}, {}, [](Settings&) {}},
    {"option 0 and 47", {{0, 0}, {47, 2}},
     {}, [](Settings& s) { s.ints[0] = 0; s.ints[47] = 2; }},
    {"later pair wins", {{7, 2}, {7, 3}}, {}, [](Settings& s) { s.ints[7] = 3; }},
    {"later setting wins", {{-5, 0}, {-5, -1}}, {}, [](Settings& s) { s.errorReporting = -1; }},
    {"relative gap", {}, {{-2, 0.01}}, [](Settings& s) { s.relativeGap = 0.01; }},
    {"absolute gap", {}, {{-3, 1e-6}}, [](Settings& s) { s.absoluteGap = 1e-6; }},
    {"cutoff", {}, {{-4, 123.5}}, [](Settings& s) { s.cutoff = 123.5; }},
    {"cutoff below -1e30", {}, {{-4, -1e40}}, [](Settings& s) { s.cutoff = -1e30; }},
    {"cutoff above 1e30", {}, {{-4, 5e30}}, [](Settings& s) { s.cutoff = 1e30; }},
    {"cutoff at 1e30", {}, {{-4, 1e30}}, [](Settings& s) { s.cutoff = 1e30; }},
    {"cutoff at -1e30", {}, {{-4, -1e30}}, [](Settings& s) { s.cutoff = -1e30; }},
    {"cutoff not available", {}, {{-4, kelvo::NotAvailable()}},
     [](Settings& s) { s.cutoff = kelvo::NotAvailable(); }},
    // Settings that are not numbers: no cutoff, the default gaps.
    {"cutoff NaN", {}, {{-4, kNaN}}, [](Settings& s) { s.cutoff = kelvo::NotAvailable(); }},
    {"cutoff negative NaN", {}, {{-4, -kNaN}},
     [](Settings& s) { s.cutoff = kelvo::NotAvailable(); }},
    {"relative gap NaN", {}, {{-2, kNaN}}, [](Settings& s) { s.relativeGap = 0.0; }},
    {"absolute gap NaN", {}, {{-3, kNaN}}, [](Settings& s) { s.absoluteGap = 1e-13; }},
    {"real -1 skipped", {}, {{-1, 0.5}}, [](Settings&) {}},
    {"real -5 skipped", {}, {{-5, 0.5}}, [](Settings&) {}},
    {"real INT_MIN skipped", {}, {{INT_MIN, 0.5}}, [](Settings&) {}},
    {"real 7 skipped", {}, {{7, 1.0}}, [](Settings&) {}},
    {"real INT_MAX skipped", {}, {{INT_MAX, 1.0}}, [](Settings&) {}},
    {"real options 0 and 6", {}, {{0, 1e-9}, {6, 2.0}},
     [](Settings& s) { s.reals[0] = 1e-9; s.reals[6] = 2.0; }},
    {"later real wins", {}, {{2, 0.1}, {2, 0.2}}, [](Settings& s) { s.reals[2] = 0.2; }},
    {"both lists",
     {{-1, 0}, {33, 0}, {-9, 1}, {41, 2}},
     {{-4, -2e30}, {-1, 7.0}, {1, 0.5}},
     [](Settings& s) {
         // The integer pair -9 and the real pair -1 have no effect here, and the pairs after them
         // still apply. The cutoff -2e30 is raised to the bound -1e30.
         s.progressInterval = 0;
         s.ints[33] = 0;
         s.ints[41] = 2;
         s.cutoff = -1e30;
         s.reals[1] = 0.5;
     }},
};

TEST_F(InstanceTest, ReadOptionChangesAppliesEveryRule) {
    int calls = 0;
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.label);
        // All cases share one instance, and changes persist, so each has to begin from the same
        // known settings.
        StartFromNonDefaults();
        Settings want = Settings::Of(*instance);
        // Applied to a snapshot of the start, so a field that the case does not mention is
        // expected to stay as it was.
        c.expect(want);
        program.integerChanges = c.ints;
        program.realChanges = c.reals;
        EXPECT_EQ(instance->ReadOptionChanges(), 0);
        // The running count shows that each read asks the model object exactly once, even when
        // there are no changes.
        EXPECT_EQ(program.optionChangeCalls, ++calls);
        EXPECT_EQ(Diff(Settings::Of(*instance), want), "");
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(instance->stats.modelStatus, 0);
}

// A host that writes more pairs than it was told of (100 and 30 for room of
// 56 and 12) writes inside the link's buffers; every pair is applied.
TEST_F(InstanceTest, ReadOptionChangesTakesMorePairsThanStatedWithoutOverrun) {
    instance->ApplyDefaults();
    Settings want = Settings::Of(*instance);
    for (int i = 0; i < 100; ++i) {
        // Indices repeat, so the last pair for each must win: option 0 is sent at i = 0, 48 and 96
        // and ends at 1096, while option 4 ends at 1052.
        program.integerChanges.push_back({i % 48, 1000 + i});
        want.ints[i % 48] = 1000 + i;
    }
    for (int i = 0; i < 30; ++i) {
        // The same with seven indices: option 0 gets its last value at i = 28 and ends at 28.5,
        // option 2 at i = 23 and ends at 23.5.
        program.realChanges.push_back({i % 7, i + 0.5});
        want.reals[i % 7] = i + 0.5;
    }
    EXPECT_EQ(instance->ReadOptionChanges(), 0);
    EXPECT_EQ(Diff(Settings::Of(*instance), want), "");
}

// A model object that writes the pairs it holds and answers counts of its own.
class PairProgram final : public standin::EmptyProgram {
public:
    // The counts passed in are ignored and the answered ones come from the fields below, so a test
    // can make the stated number disagree with the pairs really written.
    int32_t GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                             int32_t* integerValues, int32_t* realCount, int32_t* realIndices,
                             double* realValues) override {
        ++calls;
        for (size_t k = 0; k < ints.size(); ++k) {
            integerIndices[k] = ints[k].first;
            integerValues[k] = ints[k].second;
        }
        for (size_t k = 0; k < reals.size(); ++k) {
            realIndices[k] = reals[k].first;
            realValues[k] = reals[k].second;
        }
        *integerCount = integerAnswer;
        *realCount = realAnswer;
        return 0;
    }

    // Set by the test before the call. Both lists have to fit into the caller's buffers, since the
    // loops above write every pair.
    IntPairs ints;
    RealPairs reals;
    int32_t integerAnswer = 0, realAnswer = 0;
    int calls = 0;
};

TEST(ReadOptionChangesCounts, ZeroOrNegativeCountsMeanNoPairs) {
    standin::Host host;
    PairProgram program;
    // These pairs do reach the buffers, and would show if they were used: option 7 would become 9,
    // the progress interval 0 and error reporting 100.
    program.ints = {{7, 9}, {-1, 0}, {-5, 0}};
    program.reals = {{-4, 1.0}, {2, 0.3}};
    auto* instance = new CbcMathProgramInstance(&program, &host);
    for (int32_t count : {0, -1, -56, INT_MIN}) {
        SCOPED_TRACE(count);
        // Restores the defaults for each count, so an unwanted change in one round does not show
        // up in the rounds after it.
        instance->ApplyDefaults();
        program.integerAnswer = count;
        program.realAnswer = count;
        EXPECT_EQ(instance->ReadOptionChanges(), 0);
        EXPECT_EQ(Diff(Settings::Of(*instance), DefaultSettings()), "");
    }
    // The model object was asked once for each of the four counts; a count of 0 or less is its
    // answer, not a reason to skip the call.
    EXPECT_EQ(program.calls, 4);
    // There is no fixture here, so the test releases the instance itself, while the model object
    // and host still exist.
    instance->Release();
}

// Counts far above the buffers do not make the link read past them.
TEST(ReadOptionChangesCounts, HugeCountsStayInsideTheBuffers) {
    standin::Host host;
    PairProgram program;
    program.ints = {{7, 9}};
    program.reals = {{-3, 0.5}};
    auto* instance = new CbcMathProgramInstance(&program, &host);
    instance->ApplyDefaults();
    // Taken at its word, a count of INT_MAX would lead a loop far past the buffers, so the link
    // has to limit it to the room it has.
    program.integerAnswer = INT_MAX;
    program.realAnswer = INT_MAX;
    EXPECT_EQ(instance->ReadOptionChanges(), 0);
    EXPECT_EQ(program.calls, 1);
    // Only the pairs the host wrote act; the slots it left are skipped.
    Settings expected = DefaultSettings();
    // The pair {7, 9} sets option 7, and {-3, 0.5} sets the absolute gap; everything else must
    // equal the defaults.
    expected.ints[7] = 9;
    expected.absoluteGap = 0.5;
    EXPECT_EQ(Diff(Settings::Of(*instance), expected), "");
    instance->Release();
}

// --- Solve requests without work ------------------------------------------

struct Outputs {
    // Both arrays start at -777, which lets a test tell an entry written as 0 from one that the
    // link left alone.
    int64_t statistics[12];
    double objective[3];
    Outputs() {
        for (auto& v : statistics) v = -777;
        for (auto& v : objective) v = -777.0;
    }
};

// Sends zeroed model and solve records. That suits the kinds used here: 5 and 8 do no work on a
// model, and 9 is refused.
void Request(kelvo::ISolverMathProgramInstance* target, int32_t kind, int32_t optionsChanged,
             Outputs& out) {
    kelvo::ModelRecord model{};
    kelvo::SolveRecord solveRecord{};
    target->Solve(kind, optionsChanged, &model, &solveRecord, out.statistics, out.objective);
}

// Kinds 5 and 8 on a new instance: the defaults are applied, the statistics of
// a zeroed instance come back, entries 6 and 7 stay as the host left them.
TEST_F(InstanceTest, RequestWithoutWorkOnANewInstance) {
    // Both kinds run on one instance, so the first request applies the defaults and the second
    // finds them already applied.
    for (int32_t kind : {5, 8}) {
        SCOPED_TRACE(kind);
        Outputs out;
        Request(instance, kind, 0, out);
        for (int i = 0; i <= 5; ++i) EXPECT_EQ(out.statistics[i], 0) << "entry " << i;
        EXPECT_EQ(out.statistics[6], -777);
        EXPECT_EQ(out.statistics[7], -777);
        for (int i = 8; i <= 10; ++i) EXPECT_EQ(out.statistics[i], 0) << "entry " << i;
        EXPECT_EQ(out.statistics[11], -777);
        // The new instance passes on the zeros from its construction; the 1e20 values appear only
        // once the statistics have been cleared.
        EXPECT_EQ(Bits(out.objective[0]), Bits(0.0));
        EXPECT_EQ(Bits(out.objective[1]), Bits(0.0));
        EXPECT_EQ(out.objective[2], -777.0);
        EXPECT_TRUE(instance->defaultsApplied);
        EXPECT_EQ(Diff(Settings::Of(*instance), DefaultSettings()), "");
    }
    // The options flag was 0 in both requests, so the model object was never asked for changes.
    EXPECT_EQ(program.optionChangeCalls, 0);
    EXPECT_TRUE(host.messages.empty());
}

// Changes read with the flag stay for later requests without it; the defaults
// are not applied again until a Reset.
TEST_F(InstanceTest, OptionChangesPersistAcrossRequests) {
    // Entry 8 returns option 31, here 2 instead of its default 0. Options 32 and 22 also default
    // to 0, and with both set to 1 entries 9 and 10 come back as 1. The last pair sets the
    // progress interval to 0.
    program.integerChanges = {{31, 2}, {32, 1}, {22, 1}, {-1, 0}};
    Outputs first;
    Request(instance, 5, 1, first);
    EXPECT_EQ(program.optionChangeCalls, 1);
    EXPECT_EQ(first.statistics[8], 2);
    EXPECT_EQ(first.statistics[9], 1);
    EXPECT_EQ(first.statistics[10], 1);
    EXPECT_EQ(instance->progressInterval, 0);

    Outputs second;
    Request(instance, 8, 0, second);
    // Still 1: without the flag the pairs are not read again, so the values below come from what
    // the instance remembers.
    EXPECT_EQ(program.optionChangeCalls, 1);
    EXPECT_EQ(second.statistics[8], 2);
    EXPECT_EQ(second.statistics[9], 1);
    EXPECT_EQ(second.statistics[10], 1);
    EXPECT_EQ(instance->progressInterval, 0);

    // A shorter list is no return to the defaults for the options it omits; option 32 keeps its 1
    // from the first request.
    program.integerChanges = {{31, 1}};
    Outputs third;
    Request(instance, 5, 1, third);
    EXPECT_EQ(third.statistics[8], 1);
    EXPECT_EQ(third.statistics[9], 1);  // only what the pairs name changes

    // Reset also lowers defaultsApplied. The next request has flag 0, so the pair {31, 1} still
    // waiting in the model object is not read, and entry 8 falls to 0.
    instance->Reset();
    Outputs fourth;
    Request(instance, 5, 0, fourth);
    EXPECT_EQ(fourth.statistics[8], 0);
    EXPECT_EQ(fourth.statistics[9], 0);
    EXPECT_EQ(fourth.statistics[10], 0);
    EXPECT_EQ(instance->progressInterval, 100);
    // The objective values a Reset leaves.
    EXPECT_EQ(fourth.objective[0], 1e20);
    EXPECT_EQ(fourth.objective[1], 1e20);
}

// A host value of 0 for error reporting turns the messages on.
TEST_F(InstanceTest, RefusedRequestMessageFollowsErrorReporting) {
    Outputs quiet;
    Request(instance, 9, 0, quiet);
    // The host learns of the refusal through entries 0 and 1, the same 13 and 9 that ReportError
    // stores, even when no message is sent.
    EXPECT_EQ(quiet.statistics[0], 13);
    EXPECT_EQ(quiet.statistics[1], 9);
    EXPECT_TRUE(host.messages.empty());  // the defaults set 0

    // The 0 is stored as 100, which is positive. That the message then appears for this very
    // request shows that the changes are read before the kind is refused.
    program.integerChanges = {{-5, 0}};
    Outputs loud;
    Request(instance, 9, 1, loud);
    EXPECT_EQ(loud.statistics[0], 13);
    EXPECT_EQ(loud.statistics[1], 9);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].severity, 1);
    EXPECT_EQ(host.messages[0].text, "CBC error: Illegal model type supplied\n");
}

// The same instance operations through the loaded library, as a host calls them.
TEST(InstanceThroughLibrary, SmallOperationsResetAndRelease) {
    standin::Host host;
    standin::Program program;
    // From here on everything goes through interface pointers, so the test can check only answers,
    // outputs and calls received, not the instance's fields.
    kelvo::ISolverInfo* info = Library().GetSolverInfo(&host);
    kelvo::ISolverMathProgramInstance* instance = info->CreateInstance(&program);
    // ASSERT, since each later line calls through this pointer.
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(program.getChangesCalls, 1);
    EXPECT_EQ(program.getCallbackCalls, 1);

    int32_t count = 0;
    EXPECT_EQ(instance->SetCallbackMask(5, &count), 0);
    int32_t first = -1, second = -1;
    EXPECT_EQ(instance->GetCounts(&first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(instance->Unsupported6(), 1);
    EXPECT_EQ(instance->Unsupported7(), 1);
    EXPECT_EQ(instance->Unsupported12(), 1);
    instance->Reserved10();

    // Entry 8 shows option 31. Option 43 is changed from its default 0 as well, yet entries 0 to 5
    // must stay 0.
    program.integerChanges = {{31, 2}, {43, 1}};
    Outputs changed;
    Request(instance, 5, 1, changed);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(changed.statistics[i], 0) << "entry " << i;
    EXPECT_EQ(changed.statistics[8], 2);
    EXPECT_EQ(changed.statistics[6], -777);

    // The option values return to the defaults through the interface too: entry 8 goes from 2 back
    // to 0 although the pairs are still in the model object.
    instance->Reset();
    Outputs reset;
    Request(instance, 5, 0, reset);
    EXPECT_EQ(reset.statistics[8], 0);

    // The instance goes first and the solver info that created it after; both end through their
    // own Release, not through delete in the host.
    instance->Release();
    info->Release();
    // Requests, Reset and Release have not fetched the change interface again; the single call is
    // the one from CreateInstance.
    EXPECT_EQ(program.getChangesCalls, 1);
    EXPECT_TRUE(program.liveBlocks.empty());
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
