// Solves of a model read from an MPS or LP file: the reader that the name
// selects, the solution file beside the model, the outputs and the memory
// message on every outcome, what the file solve leaves in the instance, and
// the conversion of the host's wide names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CoinFileIO.hpp"
#include "LinkSession.h"

namespace {

namespace fs = std::filesystem;

using standin::Bare;
using standin::HostModel;
using standin::kMemoryNotice;
using standin::kSampleDir;
using standin::kUnwritten;
using standin::Session;

using standin::TempDir;

fs::path Sample(const char* name) { return fs::path(kSampleDir) / name; }

void Place(const std::string& to, const char* sample) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(Sample(sample), to, fs::copy_options::overwrite_existing);
}

void WriteText(const std::string& to, const std::string& text) {
    fs::create_directories(fs::path(to).parent_path());
    std::ofstream(to, std::ios::binary) << text;
}

// Every file below a directory, relative to it.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

// The wide form of an ASCII text.
std::u16string Wide(const std::string& ascii) {
    std::u16string wide;
    for (unsigned char c : ascii) {
        EXPECT_LT(c, 0x80) << "not ASCII: " << ascii;
        wide.push_back(static_cast<char16_t>(c));
    }
    return wide;
}

// A path of exactly `bytes` bytes below dir that ends in tail; the
// directories on the way are created.
std::string PathOfLength(const fs::path& dir, size_t bytes, const std::string& tail) {
    std::string path = dir.string();
    while (bytes - path.size() > 220) {
        path += "/" + std::string(150, 'd');
        fs::create_directory(path);
    }
    const size_t fill = bytes - path.size() - 1 - tail.size();
    path += "/" + std::string(fill, 'f') + tail;
    EXPECT_EQ(path.size(), bytes);
    return path;
}

constexpr double kAfiroOptimum = -464.75314285714;
constexpr double kExmip1Optimum = 3.2368421052632;
constexpr double kP0033Optimum = 3089.0;

// max -3x - 2y  s.t.  2x + 3y >= 7, x + y <= 5, 0 <= x, y <= 10.
// The maximum is -14/3 at (0, 7/3), where 3x + 2y is smallest on the row
// 2x + 3y = 7; taken as a minimisation the same objective would reach -15 at
// (5, 0).
constexpr const char* kMaximisationLp =
    "Maximize\n obj: -3 x - 2 y\nSubject To\n c1: 2 x + 3 y >= 7\n c2: x + y <= 5\n"
    "Bounds\n 0 <= x <= 10\n 0 <= y <= 10\nEnd\n";

struct FileOutcome {
    int64_t statistics[kelvo::kSolveStatisticsEntries];
    double objective[2];
    int32_t answer;
};

// One SolveFromFile with sentinels in every output.
FileOutcome SolveFromFile(kelvo::ISolverMathProgramInstance* instance,
                          const std::u16string& name, int32_t writeSolution = 0,
                          kelvo::ModelRecord record = kelvo::ModelRecord{},
                          kelvo::SolveRecord solveRecord = kelvo::SolveRecord{}) {
    FileOutcome out;
    for (auto& entry : out.statistics) entry = kUnwritten;
    out.objective[0] = out.objective[1] = static_cast<double>(kUnwritten);
    out.answer = instance->SolveFromFile(1, &record, &solveRecord, out.statistics, out.objective,
                                         nullptr, name.c_str(), writeSolution);
    return out;
}

kelvo::ModelRecord Minimise() {
    kelvo::ModelRecord record{};
    record.objectiveSense = -1;
    return record;
}

// Entries 6 to 10 belong to Solve only.
void ExpectTailUntouched(const FileOutcome& out) {
    for (int i = kelvo::kFileSolveStatisticsEntries; i < kelvo::kSolveStatisticsEntries; ++i)
        EXPECT_EQ(out.statistics[i], kUnwritten) << "entry " << i;
}

void ExpectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected)));
}

// The closing message of every file solve, with the figure of entry 4.
std::string MemoryMessage(const FileOutcome& out) {
    return std::string(kMemoryNotice) + std::to_string(out.statistics[4]) + " bytes.";
}

class FileSolve : public ::testing::Test {
protected:
    FileSolve() : session(HostModel()) {}

    // Error reporting on, so that failures reach the host.
    FileOutcome Run(const std::string& name, int32_t writeSolution = 0,
                    kelvo::ModelRecord record = Minimise()) {
        return RunWide(Wide(name), writeSolution, record);
    }
    FileOutcome RunWide(const std::u16string& name, int32_t writeSolution = 0,
                        kelvo::ModelRecord record = Minimise()) {
        session.program.integerChanges.push_back({-5, 1});
        session.host.Clear();
        return SolveFromFile(session.instance, name, writeSolution, record);
    }

    void ExpectSolved(const FileOutcome& out, double objective) {
        EXPECT_EQ(out.statistics[0], 1);
        EXPECT_EQ(out.statistics[1], 1);
        ExpectNear(out.objective[0], objective);
        ExpectTailUntouched(out);
        EXPECT_TRUE(session.host.TextsAt(kelvo::kSeverityError).empty());
    }

    void ExpectReadFailure(const FileOutcome& out, const char* reason) {
        EXPECT_EQ(out.statistics[0], 13);
        EXPECT_EQ(out.statistics[1], 9);
        ASSERT_EQ(session.host.messages.size(), 2u);
        EXPECT_EQ(session.host.messages[0].severity, kelvo::kSeverityError);
        EXPECT_EQ(session.host.messages[0].text, std::string("CBC error: ") + reason + "\n");
        EXPECT_EQ(session.host.messages[1].text, MemoryMessage(out));
        ExpectTailUntouched(out);
    }

    TempDir dir;
    Session session;
};

// ---------------------------------------------------------------------------
// The reader that the name selects.

struct ReaderCase {
    const char* label;
    const char* file;      // created below the test's directory; null: none
    const char* sample;    // its content
    const char* name;      // the name handed to the link
    const char* failure;   // expected reason; null: solved
    double objective;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.label; }

class ReaderChoice : public FileSolve, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderChoice, NameSelectsTheReader) {
    const ReaderCase& c = GetParam();
    if (c.file) Place(dir / c.file, c.sample);
    const FileOutcome out = Run(dir / c.name);
    if (c.failure) {
        ExpectReadFailure(out, c.failure);
    } else {
        ExpectSolved(out, c.objective);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReaderChoice,
    ::testing::Values(
        ReaderCase{"Mps", "afiro.mps", "afiro.mps", "afiro.mps", nullptr, kAfiroOptimum},
        ReaderCase{"Lp", "exmip1.lp", "exmip1.lp", "exmip1.lp", nullptr, kExmip1Optimum},
        // ".lp" in a directory part: LP text named .mps is read.
        ReaderCase{"LpInDirectoryReadsLpText", "x.lp/exmip1.mps", "exmip1.lp", "x.lp/exmip1.mps",
                   nullptr, kExmip1Optimum},
        ReaderCase{"LpAnywhereInTheName", "model.lpx", "exmip1.lp", "model.lpx", nullptr,
                   kExmip1Optimum},
        // The MPS reader takes the whole name: nothing is added or cut.
        ReaderCase{"TextAfterMps", "afiro.mps.v2", "afiro.mps", "afiro.mps.v2", nullptr,
                   kAfiroOptimum},
        ReaderCase{"NoExtension", "afiro", "afiro.mps", "afiro", nullptr, kAfiroOptimum},
        ReaderCase{"NoExtensionAddsNone", "afiro.mps", "afiro.mps", "afiro",
                   "Reading MPS file failed", 0},
        ReaderCase{"LpTextWithoutLpInTheName", "exmip1", "exmip1.lp", "exmip1",
                   "Reading MPS file failed", 0},
        ReaderCase{"MissingMps", nullptr, nullptr, "missing.mps", "Reading MPS file failed", 0},
        ReaderCase{"MissingLp", nullptr, nullptr, "missing.lp", "Reading LP file failed", 0},
        ReaderCase{"IntegerMps", "p0033.mps", "p0033.mps", "p0033.mps", nullptr,
                   kP0033Optimum}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.label; });

// CoinMpsIO reads standard input for "-" and "stdin"; the link reads the
// files of those names.
TEST_F(FileSolve, NamesOfStandardInputAreFiles) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    Place(dir / "-", "afiro.mps");
    Place(dir / "stdin", "p0033.mps");
    const FileOutcome dash = Run("-");
    const FileOutcome stdinName = Run("stdin");
    fs::current_path(previous);
    ExpectSolved(dash, kAfiroOptimum);
    ExpectSolved(stdinName, kP0033Optimum);
}

// A maximisation read from an LP file is solved as one.
TEST_F(FileSolve, LpFileKeepsItsSense) {
    WriteText(dir / "max.lp", kMaximisationLp);
    ExpectSolved(Run(dir / "max.lp"), -14.0 / 3.0);
}

// ---------------------------------------------------------------------------
// The solution file.

struct SolutionCase {
    const char* label;
    const char* file;
    const char* sample;
    int32_t flag;
    const char* solution;  // expected below the directory; null: none
    int32_t rows, columns;
};

void PrintTo(const SolutionCase& c, std::ostream* os) { *os << c.label; }

class SolutionFile : public FileSolve, public ::testing::WithParamInterface<SolutionCase> {};

// CBC's solution file: row and column counts, the objective, then the row
// levels and prices and the column levels and reduced costs.
TEST_P(SolutionFile, WrittenBesideTheModel) {
    const SolutionCase& c = GetParam();
    Place(dir / c.file, c.sample);
    const FileOutcome out = Run(dir / c.file, c.flag);
    EXPECT_EQ(out.statistics[0], 1);

    std::set<std::string> expected{c.file};
    if (c.solution) expected.insert(c.solution);
    EXPECT_EQ(FilesIn(dir.path), expected);
    if (!c.solution) return;

    std::ifstream in(dir / c.solution, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(bytes.size(), 16u);
    int32_t rows = 0, columns = 0;
    double objective = 0.0;
    std::memcpy(&rows, bytes.data(), 4);
    std::memcpy(&columns, bytes.data() + 4, 4);
    std::memcpy(&objective, bytes.data() + 8, 8);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(bytes.size(), 16u + 16u * static_cast<size_t>(rows + columns));
    ExpectNear(objective, out.objective[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SolutionFile,
    ::testing::Values(
        SolutionCase{"Mps", "afiro.mps", "afiro.mps", 1, "afiro.sol", 27, 32},
        SolutionCase{"Lp", "exmip1.lp", "exmip1.lp", 1, "exmip1.sol", 5, 10},
        SolutionCase{"AnyNonzeroFlag", "afiro.mps", "afiro.mps", -7, "afiro.sol", 27, 32},
        SolutionCase{"TextAfterMpsDropped", "afiro.mps.v2", "afiro.mps", 1, "afiro.sol", 27,
                     32},
        // ".mps" is looked for first, also in a directory part.
        SolutionCase{"MpsInDirectoryCutsThere", "d.mps/exmip1.lp", "exmip1.lp", 1, "d.sol", 5,
                     10},
        SolutionCase{"IntegerModel", "p0033.mps", "p0033.mps", 1, "p0033.sol", 16, 33},
        SolutionCase{"NoExtensionGetsNone", "afiro", "afiro.mps", 1, nullptr, 0, 0},
        SolutionCase{"NotAskedFor", "afiro.mps", "afiro.mps", 0, nullptr, 0, 0}),
    [](const ::testing::TestParamInfo<SolutionCase>& info) { return info.param.label; });

// A failed read writes no solution file.
TEST_F(FileSolve, NoSolutionFileAfterAFailedRead) {
    WriteText(dir / "broken.mps", "this is not a model\n");
    ExpectReadFailure(Run(dir / "broken.mps", 1), "Reading MPS file failed");
    EXPECT_EQ(FilesIn(dir.path), std::set<std::string>{"broken.mps"});
}

// ---------------------------------------------------------------------------
// Malformed files: the read fails with its reason, the outputs are filled and
// the memory message is sent, and the process lives on.

struct MalformedCase {
    std::string label;
    const char* name;
    std::string text;
    const char* reason;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

class MalformedFile : public FileSolve, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFile, FailsTheReadAndAnswers) {
    const MalformedCase& c = GetParam();
    WriteText(dir / c.name, c.text);
    const FileOutcome out = Run(dir / c.name, 1);
    ExpectReadFailure(out, c.reason);
    EXPECT_EQ(out.statistics[2], 0);
    EXPECT_EQ(out.statistics[3], 0);
    EXPECT_EQ(out.statistics[5], 0);
    EXPECT_EQ(out.objective[0], 1e20);
    EXPECT_EQ(out.objective[1], 1e20);
    EXPECT_EQ(FilesIn(dir.path), std::set<std::string>{c.name});
    // The instance takes the next file as if nothing had happened.
    Place(dir / "afiro.mps", "afiro.mps");
    ExpectSolved(Run(dir / "afiro.mps"), kAfiroOptimum);
}

constexpr const char* kLpFailed = "Reading LP file failed";
constexpr const char* kMpsFailed = "Reading MPS file failed";

INSTANTIATE_TEST_SUITE_P(
    Lp, MalformedFile,
    ::testing::Values(
        MalformedCase{"Empty", "m.lp", "", kLpFailed},
        MalformedCase{"NoObjectiveSection", "m.lp", "Subject To\n c1: x + y >= 1\nEnd\n",
                      kLpFailed},
        MalformedCase{"ObjectiveCutAfterPlus", "m.lp", "Minimize\n obj: x +", kLpFailed},
        MalformedCase{"ObjectiveCutAfterPlusAndNewline", "m.lp", "Minimize\n obj: x +\n",
                      kLpFailed},
        MalformedCase{"NoEndLine", "m.lp",
                      "Minimize\n obj: x + y\nSubject To\n c1: x + y >= 1\n", kLpFailed},
        MalformedCase{"RowCutAfterSense", "m.lp", "Minimize\n obj: x + y\nSubject To\n c1: x >=",
                      kLpFailed},
        MalformedCase{"BoundsCut", "m.lp",
                      "Minimize\n obj: x\nSubject To\n c1: x >= 1\nBounds\n x <=", kLpFailed},
        MalformedCase{"OnlyKeyword", "m.lp", "Minimize", kLpFailed},
        MalformedCase{"NotAModel", "m.lp", "this is not a model\n", kLpFailed},
        MalformedCase{"OnlyAComment", "m.lp", "\\ only a comment\n", kLpFailed},
        MalformedCase{"CommentRunsToTheEnd", "m.lp",
                      "Minimize\n obj: x\nSubject To\n c1: x >= 1\n\\ a comment", kLpFailed},
        MalformedCase{"EndOnlyInAComment", "m.lp", "Minimize\n obj: x\n\\ End\n", kLpFailed},
        // The reader passes an End that it takes for a name, or one before
        // the objective, and reads on to the end of the text.
        MalformedCase{"EndTakenForAName", "m.lp", "Minimize\n obj: x + End\n obj: x +",
                      kLpFailed},
        MalformedCase{"EndBeforeTheObjective", "m.lp",
                      "Subject To\n c1: x + y >= 1\nEnd\n c2: x + y >= 2\n", kLpFailed},
        MalformedCase{"LongLastLine", "m.lp",
                      "Minimize\n obj: x +" + std::string(3000, ' ') + "y + z", kLpFailed}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.label; });

// CoinMpsIO copies each name into a buffer of kMpsField bytes, reads a
// text in cards of 880 bytes and formats its messages into 1000.
constexpr size_t kMpsField = 160;

// The names of MpsModel, in this order.
enum class MpsName { kProblem, kRow, kColumn, kRhs, kRange, kBound };
const char* const kMpsNameLabels[] = {"Problem", "Row", "Column", "Rhs", "Range", "Bound"};

// min x  s.t. 1 <= x <= 3 (row c1 and its range), x <= 4: the optimum is 1,
// with `name` in every place of the name chosen. Fixed format puts the fields
// in their columns (a longer name runs on), free format separates them by
// blanks.
std::string MpsModel(bool freeFormat, MpsName which, const std::string& name) {
    std::string names[] = {"m", "c1", "x", "rhs", "rng", "bnd"};
    names[static_cast<int>(which)] = name;
    const std::string& problem = names[0];
    const std::string& row = names[1];
    const std::string& column = names[2];
    if (freeFormat)
        return "NAME " + problem + " FREE\nROWS\n N obj\n G " + row + "\nCOLUMNS\n " + column +
               " obj 1 " + row + " 1\nRHS\n " + names[3] + " " + row + " 1\nRANGES\n " +
               names[4] + " " + row + " 2\nBOUNDS\n UP " + names[5] + " " + column +
               " 4\nENDATA\n";
    auto field = [](std::string text, size_t width) {
        text.resize(std::max(text.size() + 2, width), ' ');
        return text;
    };
    return "NAME          " + problem + "\nROWS\n N  obj\n G  " + row +
           "\nCOLUMNS\n    " + field(column, 10) + field("obj", 10) + field("1", 15) + field(row, 10) +
           "1\nRHS\n    " + field(names[3], 10) + field(row, 10) + "1\nRANGES\n    " +
           field(names[4], 10) + field(row, 10) + "2\nBOUNDS\n UP " + field(names[5], 10) +
           field(column, 10) + "4\nENDATA\n";
}

// MpsModel with a name of `length` bytes in each place, in both formats.
template <class Case, class Make>
std::vector<Case> EveryMpsName(size_t length, Make make) {
    std::vector<Case> cases;
    for (int which = 0; which < 6; ++which)
        for (const bool freeFormat : {false, true})
            cases.push_back(make(std::string(kMpsNameLabels[which]) + "Of" +
                                     std::to_string(length) + (freeFormat ? "Free" : "Fixed"),
                                 MpsModel(freeFormat, static_cast<MpsName>(which),
                                          std::string(length, 'n'))));
    return cases;
}

const std::string kMpsRows = "NAME m FREE\nROWS\n N obj\n G c1\n";
const std::string kMpsFixedRows = "NAME m\nROWS\n N obj\n G c1\n";
const std::string kMpsColumns = "COLUMNS\n x obj 1 c1 1\n";
const std::string kMpsRhs = "RHS\n rhs c1 1\n";
const std::string kMpsModel = kMpsRows + kMpsColumns + kMpsRhs;
// A field long enough that copying it overruns the reader's card reader.
const std::string kLongField(600, 'n');
// The value the reader takes for its mark of a string element.
constexpr const char* kStringMark = "-1.234567e-101";

std::vector<MalformedCase> MalformedMpsCases() {
    std::vector<MalformedCase> cases = {
        MalformedCase{"Empty", "m.mps", "", kMpsFailed},
        MalformedCase{"NotAModel", "m.mps", "this is not a model\n", kMpsFailed},
        MalformedCase{"NoRowsSection", "m.mps", "NAME m\nCOLUMNS\n x obj 1\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"UnknownRowInColumns", "m.mps",
                      "NAME m\nROWS\n N obj\n G c1\nCOLUMNS\n x nowhere 1\nRHS\n"
                      " rhs c1 1\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"BadNumber", "m.mps",
                      "NAME m\nROWS\n N obj\n G c1\nCOLUMNS\n x obj one c1 1\nRHS\n"
                      " rhs c1 1\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"UnknownRowType", "m.mps",
                      "NAME m\nROWS\n N obj\n Q c1\nCOLUMNS\n x obj 1 c1 1\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"CutInColumns", "m.mps", "NAME m\nROWS\n N obj\n G c1\nCOLUMNS\n x obj",
                      kMpsFailed},
        // Names and fields the reader copies into its buffers of kMpsField.
        MalformedCase{"FieldAfterTheLastValue", "m.mps",
                      kMpsRows + kMpsColumns + "RHS\n rhs c1 1 " + kLongField + "\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"SecondRowOfAColumnCard", "m.mps",
                      kMpsRows + "COLUMNS\n x obj 1 " + kLongField + " 1\n" + kMpsRhs + "ENDATA\n",
                      kMpsFailed},
        MalformedCase{"SetMemberName", "m.mps",
                      kMpsModel + "SOS\n S1 SOS s1 1\n " + kLongField + " 1\nENDATA\n", kMpsFailed},
        MalformedCase{"SetMemberWeight", "m.mps",
                      kMpsModel + "SOS\n S1 SOS s1 1\n x " + std::string(600, '0') + "\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"CardInTheNameSection", "m.mps",
                      "NAME m\n " + kLongField + kMpsFixedRows.substr(6) + kMpsColumns + kMpsRhs + "ENDATA\n",
                      kMpsFailed},
        MalformedCase{"CardAfterObjsense", "m.mps",
                      "NAME m\nOBJSENSE\n " + kLongField + kMpsFixedRows.substr(6) + kMpsColumns + kMpsRhs +
                          "ENDATA\n",
                      kMpsFailed},
        // At the name of a second right-hand side the reader skips the rest
        // of the section and reads one field more, here after ENDATA.
        MalformedCase{"CardAfterEndataBehindASkippedRhs", "m.mps",
                      kMpsRows + kMpsColumns + "RHS\n rhs c1 1\n rhs2 c1 2\nENDATA\n " +
                          kLongField + "\n",
                      kMpsFailed},
        MalformedCase{"FixedRhsWithoutAName", "m.mps",
                      kMpsFixedRows + kMpsColumns + "RHS\n              " + kLongField +
                          "  1\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"LineLongerThanTheCard", "m.mps",
                      kMpsModel + " rhs " + std::string(2000, 'n') + " 1\nENDATA\n", kMpsFailed},
        // A fixed-format bounds card with tabs: the reader pads each tab to
        // its next stop, the last of which lies past the card, and asserts
        // that the card is shorter than 81 bytes.
        MalformedCase{"TabPastTheLastStopInFixedBounds", "m.mps",
                      kMpsFixedRows + kMpsColumns + kMpsRhs +
                          "BOUNDS\n UP BND       x         4\n\t\t\t\t\tx\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"TabInAFixedBoundsCardOf81Bytes", "m.mps",
                      kMpsFixedRows + kMpsColumns + kMpsRhs + "BOUNDS\n UP BND\tx 4" +
                          std::string(80, ' ') + "5\nENDATA\n",
                      kMpsFailed},
        // A fixed-format field in column 15 or 40 that is longer than 8 and
        // runs to the end of the card: the reader writes through a null
        // pointer.
        MalformedCase{"FixedRowInColumn15ToTheEnd", "m.mps",
                      kMpsFixedRows + "COLUMNS\n    x         c1xxxxxxxx\n" +
                          kMpsRhs + "ENDATA\n",
                      kMpsFailed},
        MalformedCase{"FixedRowInColumn40ToTheEnd", "m.mps",
                      kMpsFixedRows +
                          "COLUMNS\n    x         obj       1              c1xxxxxxxx\n" + kMpsRhs +
                          "ENDATA\n",
                      kMpsFailed},
        // Sets: in the COLUMNS section the reader aborts; in the SOS section
        // it has room for as many members, and as many sets, as there are
        // columns.
        MalformedCase{"SetMarkerInColumns", "m.mps",
                      kMpsRows + "COLUMNS\n M1 'MARKER' 'SOSORG'\n x obj 1 c1 1\n" + kMpsRhs +
                          "ENDATA\n",
                      kMpsFailed},
        MalformedCase{"SetWithMoreMembersThanColumns", "m.mps",
                      kMpsModel + "SOS\n S1 SOS s1 1\n x 1\n x 2\nENDATA\n", kMpsFailed},
        MalformedCase{"MoreSetsThanColumns", "m.mps",
                      kMpsModel + "SOS\n S1 SOS s1 1\n x 1\n S1 SOS s2 1\n x 1\nENDATA\n",
                      kMpsFailed},
        // A text that begins with a section other than NAME is in the
        // reader's own format of counts and numbers, which it trusts.
        MalformedCase{"OwnFormatWithCounts", "m.mps",
                      "ROWS\n1 1 1\n0 1 2\n0 1 0 10 1\n       0 1\n", kMpsFailed},
        MalformedCase{"OwnFormatWithoutCounts", "m.mps", "ROWS\n", kMpsFailed},
        // The reader's message on an unknown row holds the name and the card,
        // in a buffer of 1000 bytes.
        MalformedCase{"LongCardWithAnUnknownRow", "m.mps",
                      kMpsRows + "COLUMNS\n x obj 1" + std::string(719, ' ') +
                          std::string(150, 'r') + " 1\n" + kMpsRhs + "ENDATA\n",
                      kMpsFailed},
        // A value equal to the reader's mark of a string element: it asserts
        // that there is a string.
        MalformedCase{"StringMarkAsElement", "m.mps",
                      kMpsRows + "COLUMNS\n x obj 1 c1 " + kStringMark + "\n" + kMpsRhs +
                          "ENDATA\n",
                      kMpsFailed},
        MalformedCase{"StringMarkAsRhs", "m.mps",
                      kMpsRows + kMpsColumns + "RHS\n rhs c1 " + kStringMark + "\nENDATA\n",
                      kMpsFailed},
        MalformedCase{"StringMarkAsBound", "m.mps",
                      kMpsModel + "BOUNDS\n UP bnd x " + kStringMark + "\nENDATA\n", kMpsFailed},
        // The reader keeps ranges for the rows only, not for the free rows
        // after the objective.
        MalformedCase{"RangeOfASecondFreeRow", "m.mps",
                      "NAME m FREE\nROWS\n N obj\n N other\n G c1\n" + kMpsColumns + kMpsRhs +
                          "RANGES\n rng other 2\nENDATA\n",
                      kMpsFailed},
        // The reader hashes names into an int; a sum of INT_MIN indexes
        // before its table.
        MalformedCase{"RowNameHashingToIntMin", "m.mps",
                      kMpsRows + " G " + std::string(87, 'z') + "Y" + std::string(28, '0') +
                          "k7GH\n" + kMpsColumns + kMpsRhs + "ENDATA\n",
                      kMpsFailed},
    };
    for (MalformedCase& c : EveryMpsName<MalformedCase>(kMpsField, [](std::string label,
                                                                      std::string text) {
             return MalformedCase{std::move(label), "m.mps", std::move(text), kMpsFailed};
         }))
        cases.push_back(std::move(c));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Mps, MalformedFile, ::testing::ValuesIn(MalformedMpsCases()),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.label; });

// MPS texts within the reader's limits, also with long fields that it does
// not copy: each is read and solved as before.
struct ReadCase {
    std::string label;
    std::string text;
    double objective;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class MpsWithinTheLimits : public FileSolve, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MpsWithinTheLimits, Solves) {
    const ReadCase& c = GetParam();
    WriteText(dir / "m.mps", c.text);
    ExpectSolved(Run(dir / "m.mps"), c.objective);
}

std::vector<ReadCase> MpsWithinTheLimitsCases() {
    std::vector<ReadCase> cases = {
        {"TextAfterTheProblemName",
         "NAME m " + kLongField + kMpsFixedRows.substr(6) + kMpsColumns + kMpsRhs + "ENDATA\n", 1.0},
        {"NumberWithLeadingZeros",
         kMpsRows + kMpsColumns + "RHS\n rhs c1 " + std::string(600, '0') + "1\nENDATA\n", 1.0},
        {"LongComment",
         kMpsRows + "* " + std::string(800, 'c') + "\n" + kMpsColumns + kMpsRhs + "ENDATA\n", 1.0},
        {"TextAfterEndata", kMpsModel + "ENDATA\n " + kLongField + "\n", 1.0},
        {"TextAfterAMarker",
         kMpsRows + "COLUMNS\n M1 'MARKER' 'INTORG' " + kLongField +
             "\n x obj 1 c1 1\n M2 'MARKER' 'INTEND'\n" + kMpsRhs + "ENDATA\n",
         1.0},
        // The reader ends at QUADOBJ: the linear part is solved.
        {"TextAfterQuadobj", kMpsModel + "QUADOBJ\n " + kLongField + " x 1\nENDATA\n", 1.0},
        {"LongSetName", kMpsModel + "SOS\n S1 SOS " + kLongField + " 1\n x 1\nENDATA\n", 1.0},
        {"TabsInFreeBounds",
         kMpsModel + "BOUNDS\n UP\tbnd\tx\t4\t" + std::string(100, ' ') + "\nENDATA\n", 1.0},
        {"TabsInFixedBounds",
         kMpsFixedRows + kMpsColumns + kMpsRhs + "BOUNDS\n UP\tBND\tx\t4\nENDATA\n", 1.0},
    };
    for (ReadCase& c : EveryMpsName<ReadCase>(kMpsField - 1, [](std::string label,
                                                                std::string text) {
             return ReadCase{std::move(label), std::move(text), 1.0};
         }))
        cases.push_back(std::move(c));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Mps, MpsWithinTheLimits, ::testing::ValuesIn(MpsWithinTheLimitsCases()),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.label; });

// The reader's own format holds the empty model: it is read and solved, as
// any model without columns, optimal.
TEST_F(FileSolve, EmptyModelInTheReadersOwnFormat) {
    WriteText(dir / "m.mps", "ROWS\n0 0 0\n");
    const FileOutcome out = Run(dir / "m.mps");
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_TRUE(session.host.TextsAt(kelvo::kSeverityError).empty());
}

void WriteGzip(const std::string& name, const std::string& text) {
    std::unique_ptr<CoinFileOutput> out(CoinFileOutput::create(name, CoinFileOutput::COMPRESS_GZIP));
    out->write(text.data(), static_cast<int>(text.size()));
}

// The MPS text is read as CoinMpsIO finds it: compressed, or with ".gz"
// added to the name.
TEST_F(FileSolve, CompressedMpsFiles) {
    ASSERT_TRUE(CoinFileOutput::compressionSupported(CoinFileOutput::COMPRESS_GZIP));
    WriteGzip(dir / "fits.mps.gz", MpsModel(true, MpsName::kRow, std::string(kMpsField - 1, 'n')));
    WriteGzip(dir / "long.mps.gz", MpsModel(true, MpsName::kRow, std::string(kMpsField, 'n')));
    ExpectSolved(Run(dir / "fits.mps.gz"), 1.0);
    ExpectSolved(Run(dir / "fits.mps"), 1.0);
    ExpectReadFailure(Run(dir / "long.mps.gz"), kMpsFailed);
}

// The reader takes the text as CoinLpIO opens it: a name that holds ".lp"
// without ending in it may name a compressed file, or one that exists only
// with ".gz" added; a name ending in ".lp" is opened as it stands.
TEST_F(FileSolve, CompressedLpFiles) {
    ASSERT_TRUE(CoinFileOutput::compressionSupported(CoinFileOutput::COMPRESS_GZIP));
    std::ifstream in(Sample("exmip1.lp"), std::ios::binary);
    const std::string exmip1{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    WriteGzip(dir / "exmip1.lp.gz", exmip1);
    WriteGzip(dir / "exmip1.lpx.gz", exmip1);
    WriteGzip(dir / "cut.lp.gz", "Minimize\n obj: x +");
    ExpectSolved(Run(dir / "exmip1.lp.gz"), kExmip1Optimum);
    ExpectSolved(Run(dir / "exmip1.lpx"), kExmip1Optimum);
    ExpectReadFailure(Run(dir / "exmip1.lp"), kLpFailed);
    ExpectReadFailure(Run(dir / "cut.lp.gz"), kLpFailed);
}

// An End that is not on a line of its own stops the reader all the same.
TEST_F(FileSolve, EndAfterTheLastRow) {
    WriteText(dir / "m.lp", "Minimize\n obj: x\nSubject To\n c1: x >= 1 End");
    ExpectSolved(Run(dir / "m.lp"), 1.0);
}

// ---------------------------------------------------------------------------
// The outputs and the memory message on a failed read.

struct MissingCase {
    const char* label;
    int32_t errorReporting;  // the host's setting; 0 leaves the default (off)
    int32_t sense;
    double start;            // objective value and bound at the start
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, AnswersWithTheStartValuesAndTheMemoryMessage) {
    const MissingCase& c = GetParam();
    TempDir dir;
    Session session{HostModel()};
    session.host.messageAnswer = 4242;
    if (c.errorReporting != 0) session.program.integerChanges = {{-5, c.errorReporting}};
    kelvo::ModelRecord record{};
    record.objectiveSense = c.sense;
    kelvo::SolveRecord solveRecord{};
    solveRecord.objectiveConstant = 10.0;  // not added to a bound of 1e20
    const FileOutcome out = SolveFromFile(session.instance, Wide(dir / "missing.mps"), 1, record, solveRecord);

    EXPECT_EQ(out.answer, 4242);
    EXPECT_EQ(out.statistics[0], 13);
    EXPECT_EQ(out.statistics[1], 9);
    EXPECT_EQ(out.statistics[2], 0);
    EXPECT_EQ(out.statistics[3], 0);
    EXPECT_GE(out.statistics[4], 0);
    EXPECT_EQ(out.statistics[5], 0);
    ExpectTailUntouched(out);
    EXPECT_EQ(out.objective[0], c.start);
    EXPECT_EQ(out.objective[1], c.start);

    std::vector<standin::Message> expected;
    if (c.errorReporting != 0)
        expected.push_back({kelvo::kSeverityError, "CBC error: Reading MPS file failed\n"});
    expected.push_back({kelvo::kSeverityInfo, MemoryMessage(out)});
    ASSERT_EQ(session.host.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(session.host.messages[i].severity, expected[i].severity);
        EXPECT_EQ(session.host.messages[i].text, expected[i].text);
    }
    EXPECT_TRUE(session.program.callback.progress.empty());
    EXPECT_TRUE(FilesIn(dir.path).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MissingFile,
    ::testing::Values(MissingCase{"MinimiseReported", 1, -1, 1e20},
                      MissingCase{"MaximiseReported", 1, 1, -1e20},
                      MissingCase{"NoSenseReported", 1, 0, -1e20},
                      MissingCase{"MinimiseSilent", 0, -1, 1e20}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.label; });

// A successful solve ends with the memory message too, and hands back the
// host's answer to it.
TEST_F(FileSolve, SolvedFileAnswersTheMemoryMessage) {
    Place(dir / "afiro.mps", "afiro.mps");
    session.host.messageAnswer = -3;
    const FileOutcome out = Run(dir / "afiro.mps");
    ExpectSolved(out, kAfiroOptimum);
    EXPECT_EQ(out.answer, -3);
    ASSERT_FALSE(session.host.messages.empty());
    EXPECT_EQ(session.host.messages.back().severity, kelvo::kSeverityInfo);
    EXPECT_EQ(session.host.messages.back().text, MemoryMessage(out));
    EXPECT_GE(out.statistics[4], 0);
    EXPECT_EQ(out.statistics[5], 0);
}

// ---------------------------------------------------------------------------
// What the file solve leaves in the instance.

// The kind of file model stands in the last integer of every progress record,
// also of later host-model solves, until Reset.
TEST(FileSolveKind, KeptUntilReset) {
    for (const auto& [sample, kind] :
         std::vector<std::pair<const char*, int64_t>>{{"afiro.mps", 1}, {"p0033.mps", 2}}) {
        SCOPED_TRACE(sample);
        Session session{standin::SmallLpMin()};
        const std::u16string name = Wide(Sample(sample).string());
        standin::Callback& callback = session.program.callback;
        // Every record since the last look carries the kind.
        auto expectKind = [&callback](int64_t expected) {
            EXPECT_GE(callback.progress.size(), 2u);
            for (const auto& record : callback.progress) EXPECT_EQ(record.integers[8], expected);
            callback.progress.clear();
        };

        const FileOutcome out = SolveFromFile(session.instance, name);
        EXPECT_EQ(out.statistics[0], 1);
        expectKind(kind);

        EXPECT_EQ(session.Solve().statistics[0], 1);
        expectKind(kind);

        session.instance->Reset();
        EXPECT_EQ(session.Solve().statistics[0], 1);
        expectKind(0);
    }
}

// The file's model decides the kind (never 2); the host model's sizes and the
// callback count stay, the mark of a model without integer columns does not.
TEST(FileSolveState, KindSenseAndKeptFields) {
    TempDir dir;
    WriteText(dir / "max.lp", kMaximisationLp);
    struct Case {
        std::string name;
        int32_t kind;
        uint64_t fileKind;
        int32_t sense;
        int columns;
    };
    for (const Case& c : {Case{Sample("p0033.mps").string(), 1, 2, -1, 33},
                          Case{Sample("afiro.mps").string(), 0, 1, -1, 32},
                          Case{dir / "max.lp", 0, 1, 1, 2}}) {
        SCOPED_TRACE(c.name);
        // An integer host model without integer columns: kind 2, marked.
        HostModel host = standin::SmallLpMin();
        Bare bare(host);
        kelvo::ModelRecord hostRecord = host.Record();
        hostRecord.hasIntegers = 1;
        kelvo::SolveRecord hostParameters = host.SolveParameters();
        int64_t statistics[kelvo::kSolveStatisticsEntries];
        double objective[2];
        bare.instance->Solve(1, 0, &hostRecord, &hostParameters, statistics, objective);
        ASSERT_EQ(statistics[0], 1);
        ASSERT_EQ(bare.instance->Stats().modelKind, kelvo::kModelRelaxed);
        ASSERT_TRUE(bare.instance->Stats().noIntegerColumns);
        const int32_t count = 7;
        bare.instance->SetCallbackMask(5, &count);

        standin::Callback& callback = bare.program.callback;
        callback.progress.clear();
        callback.phases.clear();
        const std::u16string name = Wide(c.name);
        const FileOutcome out = SolveFromFile(bare.instance, name);
        EXPECT_EQ(out.statistics[0], 1);
        // The final report and the phases are those of the file's own model: a
        // finished branch and bound only for an integer one.
        const bool integer = c.kind == kelvo::kModelInteger;
        ASSERT_FALSE(callback.progress.empty());
        EXPECT_EQ(callback.progress.back().integers[0], integer ? 4 : 1);
        EXPECT_EQ(std::count(callback.phases.begin(), callback.phases.end(),
                             kelvo::kPhaseBranchAndBound) > 0,
                  integer);
        const kelvo::SolveStatistics& stats = bare.instance->Stats();
        EXPECT_EQ(stats.modelKind, c.kind);
        EXPECT_EQ(stats.fileSolveKind, c.fileKind);
        EXPECT_EQ(stats.objectiveSense, c.sense);
        EXPECT_TRUE(stats.solved);
        EXPECT_FALSE(stats.noIntegerColumns);
        EXPECT_EQ(stats.numColumns, 2);
        EXPECT_EQ(stats.numRows, 2);
        EXPECT_EQ(stats.callbackMask, 0);
        EXPECT_EQ(stats.callbackIterationCount, 7);
        // The master solver holds the file's model now.
        EXPECT_EQ(bare.instance->MasterSolver()->getNumCols(), c.columns);
    }
}

// The cleared mask sends no solution records, neither during the file solve
// nor in later host-model solves, until the host sets a mask again.
TEST(FileSolveCallbackMask, NoRecordsUntilTheHostSetsAMask) {
    Session session{HostModel::FromMps(Sample("afiro.mps").string())};
    standin::Callback& callback = session.program.callback;
    const int32_t count = 1;
    session.instance->SetCallbackMask(1, &count);

    const FileOutcome out =
        SolveFromFile(session.instance, Wide(Sample("afiro.mps").string()));
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_TRUE(callback.solutions.empty());
    EXPECT_EQ(session.Solve().statistics[0], 1);
    EXPECT_TRUE(callback.solutions.empty());

    session.instance->SetCallbackMask(1, &count);
    EXPECT_EQ(session.Solve().statistics[0], 1);
    EXPECT_FALSE(callback.solutions.empty());
}

// Presolve other than 0 announces phase 1 once, before the run's own phases.
TEST(FileSolvePresolve, PhaseOneOnlyWithPresolve) {
    for (const int32_t presolve : {0, 1, 2}) {
        SCOPED_TRACE(presolve);
        Session session{HostModel()};
        session.program.integerChanges = {{kelvo::option::kPresolve, presolve}};
        const FileOutcome out =
            SolveFromFile(session.instance, Wide(Sample("afiro.mps").string()));
        EXPECT_EQ(out.statistics[0], 1);
        const std::vector<int32_t>& phases = session.program.callback.phases;
        const bool announced = !phases.empty() && phases.front() == kelvo::kPhasePresolve;
        EXPECT_EQ(announced, presolve != 0);
        EXPECT_EQ(std::count(phases.begin(), phases.end(), kelvo::kPhasePresolve),
                  presolve != 0 ? 1 : 0);
    }
}

// An integer file solve takes CBC's objective, whatever the record's
// objective indicator; the bound gets the objective constant.
TEST(FileSolveObjective, IntegerSolveTakesCbcsObjective) {
    Session session{HostModel()};
    kelvo::ModelRecord record = Minimise();
    record.objectiveIndicator = -1;  // a host model would report 0
    kelvo::SolveRecord solveRecord{};
    solveRecord.objectiveConstant = 10.0;
    const FileOutcome out = SolveFromFile(session.instance, Wide(Sample("p0033.mps").string()), 0, record,
                                          solveRecord);
    EXPECT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    EXPECT_GT(out.statistics[2], 0);
    EXPECT_GE(out.statistics[3], 0);
    ExpectNear(out.objective[0], kP0033Optimum);
    ExpectNear(out.objective[1], kP0033Optimum + 10.0);
    ExpectTailUntouched(out);
}

// ---------------------------------------------------------------------------
// Wide names.

// Two-, three- and four-byte UTF-8 forms, in the directory and the file name.
TEST_F(FileSolve, WideNameConvertsToUtf8) {
    const std::string narrow = dir / u8"mödel-€/afiro-😀.mps";
    const std::u16string wide = Wide(dir.path.string()) + u"/mödel-€/afiro-😀.mps";
    Place(narrow, "afiro.mps");
    const FileOutcome out = RunWide(wide, 1);
    ExpectSolved(out, kAfiroOptimum);
    EXPECT_EQ(FilesIn(dir.path), (std::set<std::string>{u8"mödel-€/afiro-😀.mps",
                                                         u8"mödel-€/afiro-😀.sol"}));
}

struct RefusedCase {
    const char* label;
    std::u16string name;               // below the test's directory
    std::vector<std::string> decoys;   // files a lenient conversion would reach
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedName : public FileSolve, public ::testing::WithParamInterface<RefusedCase> {};

// A name that does not convert is refused like a file that cannot be read,
// even though files exist under every name a lenient conversion would give.
TEST_P(RefusedName, FailsAsAnUnreadableFile) {
    const RefusedCase& c = GetParam();
    for (const std::string& decoy : c.decoys) Place(dir / decoy, "afiro.mps");
    const FileOutcome out = RunWide(Wide(dir.path.string()) + u"/" + c.name, 1);
    ExpectReadFailure(out, c.reason);
    EXPECT_EQ(FilesIn(dir.path).size(), c.decoys.size());
}

INSTANTIATE_TEST_SUITE_P(
    Surrogates, RefusedName,
    ::testing::Values(
        RefusedCase{"LoneHigh", std::u16string(u"mod") + char16_t(0xD800) + u"el.mps",
                    {"model.mps", "mod\xEF\xBF\xBD" "el.mps", "mod\xED\xA0\x80" "el.mps"},
                    "Reading MPS file failed"},
        RefusedCase{"LoneLow", std::u16string(u"mod") + char16_t(0xDC00) + u"el.mps",
                    {"model.mps", "mod\xEF\xBF\xBD" "el.mps", "mod\xED\xB0\x80" "el.mps"},
                    "Reading MPS file failed"},
        RefusedCase{"HighAtTheEnd", std::u16string(u"afiro.mps") + char16_t(0xD83D),
                    {"afiro.mps", "afiro.mps\xEF\xBF\xBD"},
                    "Reading MPS file failed"},
        RefusedCase{"Reversed", std::u16string(u"a") + char16_t(0xDE00) + char16_t(0xD83D) +
                                    u".mps",
                    {"a.mps", "a\xEF\xBF\xBD\xEF\xBF\xBD.mps"},
                    "Reading MPS file failed"},
        RefusedCase{"LpName", std::u16string(u"mod") + char16_t(0xD800) + u"el.lp",
                    {"model.lp"},
                    "Reading LP file failed"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

// The narrow name takes at most 1024 bytes with its terminator. A longer one
// is refused, not cut: a file stands under the cut name too.
TEST_F(FileSolve, LongNamesUpToTheLimit) {
    struct Case {
        const char* label;
        size_t bytes;
        std::string tail;          // UTF-8 end of the name
        std::u16string wideTail;
        const char* sample;
        bool accepted;
        bool solution;             // a solution file fits
    };
    const std::vector<Case> cases = {
        {"Mps1023", 1023, ".mps", u".mps", "afiro.mps", true, true},
        {"Mps1024", 1024, ".mps", u".mps", "afiro.mps", false, false},
        {"Mps450", 450, ".mps", u".mps", "afiro.mps", true, true},
        {"Lp1022", 1022, ".lp", u".lp", "exmip1.lp", true, true},
        // ".lp" becomes ".sol": one byte more than the limit allows.
        {"Lp1023", 1023, ".lp", u".lp", "exmip1.lp", true, false},
        {"ThreeBytesFit", 1023, u8"€", u"€", "afiro.mps", true, false},
        {"ThreeBytesDoNotFit", 1024, u8"€", u"€", "afiro.mps", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir caseDir;
        const std::string path = PathOfLength(caseDir.path, c.bytes, c.tail);
        Place(path, c.sample);
        // What a conversion that cut the name would read: its first 1023
        // bytes, or the text before a character that does not fit whole.
        if (!c.accepted) {
            const size_t cut = c.tail == ".mps" ? 1023 : path.size() - c.tail.size();
            Place(path.substr(0, cut), c.sample);
        }
        const std::string asciiPart = path.substr(0, path.size() - c.tail.size());
        const FileOutcome out = RunWide(Wide(asciiPart) + c.wideTail, 1);
        if (c.accepted) {
            EXPECT_EQ(out.statistics[0], 1);
        } else {
            ExpectReadFailure(out, "Reading MPS file failed");
        }
        size_t at = path.find(".mps");
        if (at == std::string::npos) at = path.find(".lp");
        const bool solutionWritten =
            at != std::string::npos && fs::exists(path.substr(0, at) + ".sol");
        EXPECT_EQ(solutionWritten, c.solution);
    }
}

}  // namespace
