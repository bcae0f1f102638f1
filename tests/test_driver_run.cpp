// The run of the CBC driver: the argument array, standard exceptions thrown
// inside the run, and the status file in the host's output directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"

#include "Instance.h"
#include "LinkSession.h"

namespace {

namespace fs = std::filesystem;
using standin::Bare;
using standin::kMemoryNotice;
using standin::kMidSolveWarning;
using standin::SmallLpMin;
using standin::SmallMipMin;

// Key under which the tests below pass the status file mode in integerChanges. Mode 1 writes
// cbc.sta; modes 0 and 2 leave the directory empty.
constexpr int kStatusFile = 43;

// ---------------------------------------------------------------------------
// The argument array.

std::vector<std::string> seenArguments;

// Copies the entries into strings before the real run starts, so the tests can compare them after
// Solve has returned and the argument array may be gone.
int RecordingDriver(int argc, const char** argv, CbcModel& model) {
    seenArguments.assign(argv, argv + argc);
    return CbcMain1(argc, argv, model);
}

TEST(DriverArgumentArray, DefaultsGiveTheThreeFixedEntries) {
    Bare bare(SmallLpMin());
    bare.instance->runDriver = &RecordingDriver;
    // Without the clear, entries left by another test could satisfy the comparison even if the
    // recording driver were not called.
    seenArguments.clear();
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    EXPECT_EQ(seenArguments, (std::vector<std::string>{"CBC", "-solve", "-quit"}));
}

TEST(DriverArgumentArray, ItemsStandBetweenTheNameAndTheActions) {
    Bare bare(SmallMipMin());
    bare.instance->runDriver = &RecordingDriver;
    bare.program.integerChanges = {{-2, 777}, {-4, 5}};
    seenArguments.clear();
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    // Two key and value pairs make four entries; with the name in front and the two actions behind
    // that is 1 + 4 + 2 = 7. The check is fatal because the indexing and iterator arithmetic below
    // need at least three entries.
    ASSERT_GE(seenArguments.size(), 7u);
    EXPECT_EQ(seenArguments.front(), "CBC");
    EXPECT_EQ(seenArguments[seenArguments.size() - 2], "-solve");
    EXPECT_EQ(seenArguments.back(), "-quit");
    const std::vector<std::string> middle(seenArguments.begin() + 1, seenArguments.end() - 2);
    // Looks for a key with its value directly behind it, wherever the pair stands, so the test
    // does not fix the order of the options. Writing the bound as k + 1 < size keeps it right for
    // an empty vector, where size - 1 would wrap around.
    auto follows = [&](const std::string& key, const std::string& value) {
        for (size_t k = 0; k + 1 < middle.size(); ++k)
            if (middle[k] == key && middle[k + 1] == value) return true;
        return false;
    };
    EXPECT_TRUE(follows("-maxIter", "777"));
    EXPECT_TRUE(follows("-maxSolutions", "5"));
    // A second run fills the same array afresh.
    bare.program.integerChanges = {{-2, kelvo::kNoLimit}, {-4, -1}};
    // With both settings back at values that add no option, exact equality shows that nothing of
    // the seven or more earlier entries is left over.
    EXPECT_EQ(bare.Solve().statistics[0], 1);
    EXPECT_EQ(seenArguments, (std::vector<std::string>{"CBC", "-solve", "-quit"}));
}

// ---------------------------------------------------------------------------
// Standard exceptions inside the run.

enum class Throw { BadAlloc, BadAllocationText, Short, Long, LogicError, AfterTheRun };

// Selects what ThrowingDriver does. The driver's fixed signature has no room for test data, so
// each test must set this before it calls Solve.
Throw throwing = Throw::BadAlloc;
const std::string kLongText(400, 'x');

int ThrowingDriver(int argc, const char** argv, CbcModel& model) {
    switch (throwing) {
    case Throw::BadAlloc: throw std::bad_alloc();
    // An ordinary runtime_error, but its text alone must lead to the same out-of-memory message as
    // a real bad_alloc; the case table expects this.
    case Throw::BadAllocationText: throw std::runtime_error("bad allocation");
    case Throw::Short: throw std::runtime_error("factorization broke down");
    case Throw::Long: throw std::runtime_error(kLongText);
    case Throw::LogicError: throw std::out_of_range("index 7 out of range");
    // The run completes first, so the model already holds a result when the exception arrives. The
    // request must still count as failed.
    case Throw::AfterTheRun:
        CbcMain1(argc, argv, model);
        throw std::runtime_error("late failure");
    }
    return 0;
}

// One failure and the full host message expected for it. The integer flag picks the model and with
// it the expected values in the second half of the test.
struct ExceptionCase {
    const char* name;
    Throw kind;
    bool integer;
    std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// output instead of the raw bytes of the struct.
void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }

// "CBC error: " and as much of the text as the 256-character buffer holds.
const std::string kCutMessage = "CBC error: " + std::string(255 - 11, 'x');

class DriverExceptions : public ::testing::TestWithParam<ExceptionCase> {};

// Runs a failing and then a normal solve on the same instance, so state left behind by the
// exception would show up in the second half.
TEST_P(DriverExceptions, FailedSolveThenAGoodOne) {
    const ExceptionCase& c = GetParam();
    Bare bare(c.integer ? SmallMipMin() : SmallLpMin());
    throwing = c.kind;
    bare.instance->runDriver = &ThrowingDriver;
    const standin::SolveOutcome out = bare.Solve();

    standin::ExpectFailedRequest(out, 4);
    // Sent at severity 0 although error reporting is off; no memory notice.
    ASSERT_EQ(bare.host.messages.size(), 1u);
    EXPECT_EQ(bare.host.messages[0].severity, kelvo::kSeverityWarning);
    EXPECT_EQ(bare.host.messages[0].text, c.message);
    // The cut text is the longest: 11 characters of prefix and 244 of the 400 x make 255, which
    // leaves one place in the buffer for the terminator.
    EXPECT_LT(bare.host.messages[0].text.size(), 256u);
    // The exception leaves the run early, yet every block taken for the request must have been
    // given back, and none freed wrongly.
    EXPECT_TRUE(bare.program.liveBlocks.empty());
    EXPECT_EQ(bare.program.badFrees, 0);
    // The report before the run went out, no report after it.
    ASSERT_EQ(bare.program.callback.progress.size(), 1u);
    // Entry 4 is 0 in a report before or during the run and 1 in the final one, so this is the
    // opening report.
    EXPECT_EQ(bare.program.callback.progress[0].integers[4], 0);

    const kelvo::SolveStatistics& stats = bare.instance->Stats();
    EXPECT_FALSE(stats.solved);
    EXPECT_TRUE(kelvo::IsNotAvailable(stats.objectiveValue));
    EXPECT_EQ(bare.instance->lastSolution, nullptr);
    EXPECT_EQ(bare.instance->lastColumnMap, nullptr);

    // The solve is not finished: column values take the mid-solve road.
    bare.host.Clear();
    // The start value -1.0 tells an untouched array from one filled with zeros: the integer model
    // writes 0.0 to both columns without a message, while the continuous one leaves the array
    // alone and warns.
    double levels[2] = {-1.0, -1.0};
    bare.instance->GetColumnValues(0, 1, kelvo::kWantLevels, levels, nullptr, nullptr);
    if (c.integer) {
        EXPECT_EQ(levels[0], 0.0);
        EXPECT_EQ(levels[1], 0.0);
        EXPECT_TRUE(bare.host.messages.empty());
    } else {
        EXPECT_EQ(levels[0], -1.0);
        ASSERT_EQ(bare.host.messages.size(), 1u);
        EXPECT_EQ(bare.host.messages[0].text, kMidSolveWarning);
    }

    // The next request solves.
    bare.instance->runDriver = kelvo::DefaultDriver();
    // Drops the mid-solve warning of the continuous cases; otherwise the count of one message
    // after the good solve would not hold.
    bare.host.Clear();
    const standin::SolveOutcome good = bare.Solve();
    EXPECT_EQ(good.statistics[0], 1);
    EXPECT_EQ(good.statistics[1], 1);
    EXPECT_NEAR(good.objective[0], c.integer ? 6.0 : 9.0, 1e-9);
    bare.instance->GetColumnValues(0, 1, kelvo::kWantLevels, levels, nullptr, nullptr);
    EXPECT_NEAR(levels[0], c.integer ? 0.0 : 3.0, 1e-9);
    EXPECT_NEAR(levels[1], c.integer ? 3.0 : 1.0, 1e-9);
    ASSERT_EQ(bare.host.messages.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the notice may vary.
    EXPECT_EQ(bare.host.messages[0].text.rfind(kMemoryNotice, 0), 0u);
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Run, DriverExceptions,
    ::testing::Values(
        ExceptionCase{"BadAllocLp", Throw::BadAlloc, false, "CBC error: Out of memory during solve"},
        ExceptionCase{"BadAllocMip", Throw::BadAlloc, true, "CBC error: Out of memory during solve"},
        ExceptionCase{"BadAllocationText", Throw::BadAllocationText, false,
                      "CBC error: Out of memory during solve"},
        ExceptionCase{"ShortTextLp", Throw::Short, false, "CBC error: factorization broke down"},
        ExceptionCase{"ShortTextMip", Throw::Short, true, "CBC error: factorization broke down"},
        ExceptionCase{"LongTextIsCut", Throw::Long, false, kCutMessage},
        ExceptionCase{"LogicError", Throw::LogicError, true, "CBC error: index 7 out of range"},
        ExceptionCase{"AfterTheRunMip", Throw::AfterTheRun, true, "CBC error: late failure"}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) { return info.param.name; });

// The message goes out with error reporting on just the same, once.
TEST(DriverExceptionsReporting, OneMessageWithErrorReportingOn) {
    Bare bare(SmallLpMin());
    throwing = Throw::Short;
    bare.instance->runDriver = &ThrowingDriver;
    // Setting -5 with value 1 turns error reporting on. The parameterized cases leave it unset and
    // expect the same single message.
    bare.program.integerChanges = {{-5, 1}};
    EXPECT_EQ(bare.Solve().statistics[1], 4);
    ASSERT_EQ(bare.host.messages.size(), 1u);
    EXPECT_EQ(bare.host.messages[0].severity, kelvo::kSeverityWarning);
    EXPECT_EQ(bare.host.messages[0].text, "CBC error: factorization broke down");
}

// ---------------------------------------------------------------------------
// The status file.

using standin::TempDir;

// Descriptors of this process that are open on `file`.
int OpenDescriptorsOn(const fs::path& file) {
    int count = 0;
    // With the error_code overload a directory that cannot be opened yields an empty loop, and so
    // a count of 0, instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        const fs::path target = fs::read_symlink(entry.path(), ignored);
        // Links that cannot be read, such as a descriptor closed since the listing, are skipped.
        // The comparison is textual and the kernel reports resolved absolute paths, so the caller
        // has to pass the file in that form.
        if (!ignored && target == file) ++count;
    }
    return count;
}

// The shared session, with a look at what the host was told.
struct Session : standin::Session {
    using standin::Session::Session;
    // Every message is a memory notice.
    bool OnlyNotices() const {
        // True for an empty list as well, which is why the callers also check the number of
        // messages.
        for (const auto& message : host.messages)
            if (message.text.rfind(kMemoryNotice, 0) != 0) return false;
        return true;
    }
};

TEST(StatusFileLog, CbcLogIsAppendedToTheFile) {
    TempDir dir;
    // Fatal, because with an empty path the file name would become relative and the test would
    // look in the working directory.
    ASSERT_FALSE(dir.path.empty());
    const fs::path file = dir.path / "cbc.sta";
    Session session(SmallMipMin());
    session.host.outputDirectory = dir.path.string();
    session.program.integerChanges = {{kStatusFile, 1}};
    EXPECT_EQ(session.Solve().statistics[0], 1);
    ASSERT_TRUE(fs::exists(file));
    const auto first = fs::file_size(file);
    EXPECT_GT(first, 0u);
    // Checked while the session still exists: the file must be closed at the end of each solve,
    // not only when the instance goes away.
    EXPECT_EQ(OpenDescriptorsOn(file), 0);

    EXPECT_EQ(session.Solve().statistics[0], 1);
    EXPECT_GT(fs::file_size(file), first);
    EXPECT_EQ(OpenDescriptorsOn(file), 0);
    EXPECT_TRUE(session.OnlyNotices());
    // One memory notice for each of the two solves; the status file adds no message of its own.
    EXPECT_EQ(session.host.messages.size(), 2u);
}

// The file is shared: a second instance appends to what the first wrote.
TEST(StatusFileLog, EveryInstanceAppends) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path file = dir.path / "cbc.sta";
    // Starting from 0 makes the first round check that the file is not empty, and the second that
    // it has grown beyond the first round's size.
    uintmax_t size = 0;
    for (int round = 0; round < 2; ++round) {
        // Declared inside the loop, so the first session is destroyed before the second one opens
        // the same file.
        Session session(SmallLpMin());
        session.host.outputDirectory = dir.path.string();
        session.program.integerChanges = {{kStatusFile, 1}};
        EXPECT_EQ(session.Solve().statistics[0], 1);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_GT(fs::file_size(file), size);
        size = fs::file_size(file);
    }
}

// One reason for not writing the file: the mode, a negative length reported by the host, or a
// directory that does not exist.
struct NoFileCase {
    const char* name;
    int32_t mode;
    bool negativeLength;
    bool missingDirectory;
};

void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

class StatusFileAbsent : public ::testing::TestWithParam<NoFileCase> {};

TEST_P(StatusFileAbsent, SolveRunsWithoutFileOrMessage) {
    const NoFileCase& c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The subdirectory is named but not created, so opening a file in it has to fail.
    const fs::path directory = c.missingDirectory ? dir.path / "missing" : dir.path;
    Session session(SmallMipMin());
    session.host.outputDirectory = directory.string();
    session.host.reportNegativeLength = c.negativeLength;
    session.program.integerChanges = {{kStatusFile, c.mode}};
    const standin::SolveOutcome out = session.Solve();
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_NEAR(out.objective[0], 6.0, 1e-9);
    EXPECT_FALSE(fs::exists(directory / "cbc.sta"));
    // Stricter than the check above: it also catches a file under another name, or the missing
    // directory having been created.
    EXPECT_TRUE(fs::is_empty(dir.path));
    EXPECT_EQ(session.host.messages.size(), 1u);
    EXPECT_TRUE(session.OnlyNotices());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFileAbsent,
    ::testing::Values(NoFileCase{"NegativeLength", 1, true, false},
                      NoFileCase{"ModeOff", 0, false, false},
                      NoFileCase{"ModeStdout", 2, false, false},
                      NoFileCase{"DirectoryMissing", 1, false, true}),
    [](const ::testing::TestParamInfo<NoFileCase>& info) { return info.param.name; });

}  // namespace
