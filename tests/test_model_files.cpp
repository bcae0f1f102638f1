// Model files: the MPS option against the process-wide solve counter, the
// names in the project directory, what the writers receive, and the
// suspension by request kinds 10 and 11. The counter and the project
// directory are those of the static library, so the instances here come from
// it too and the handshake runs on its own solver-information object.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CoinPragma.hpp"
#include "CoinLpIO.hpp"
#include "CoinMpsIO.hpp"

#include "LinkSession.h"
#include "ProcessState.h"

namespace {

namespace fs = std::filesystem;

using standin::Bare;
using standin::Handshaken;
using standin::HostModel;

using standin::TempDir;

// Every file below a directory, relative to it.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A model file read back: the objective as written and the integer columns.
struct WrittenModel {
    int columns = -1;
    std::vector<double> objective;
    int integers = 0;
};

WrittenModel ReadBack(const fs::path& file) {
    WrittenModel model;
    if (file.extension() == ".lp") {
        CoinLpIO reader;
        reader.readLp(file.c_str());
        model.columns = reader.getNumCols();
        model.objective.assign(reader.getObjCoefficients(),
                               reader.getObjCoefficients() + model.columns);
        for (int j = 0; j < model.columns; ++j) model.integers += reader.isInteger(j) ? 1 : 0;
    } else {
        CoinMpsIO reader;
        reader.messageHandler()->setLogLevel(0);
        if (reader.readMps(file.c_str(), "") != 0) return model;
        model.columns = reader.getNumCols();
        model.objective.assign(reader.getObjCoefficients(),
                               reader.getObjCoefficients() + model.columns);
        for (int j = 0; j < model.columns; ++j) model.integers += reader.isInteger(j) ? 1 : 0;
    }
    return model;
}

// A directory path of exactly `bytes` bytes below base, created.
std::string DirectoryOfLength(const fs::path& base, size_t bytes) {
    std::string path = base.string();
    while (bytes - path.size() > 220) path += "/" + std::string(150, 'd');
    path += "/" + std::string(bytes - path.size() - 1, 'e');
    fs::create_directories(path);
    EXPECT_EQ(path.size(), bytes);
    return path;
}

// Restores the working directory however the test ends.
struct WorkingDirectory {
    fs::path previous = fs::current_path();
    explicit WorkingDirectory(const fs::path& to) { fs::current_path(to); }
    ~WorkingDirectory() { fs::current_path(previous); }
};

class ModelFiles : public ::testing::Test {
protected:
    explicit ModelFiles(HostModel model = standin::SmallMipMin())
        : handshake(project.path.string()), bare(std::move(model)) {}

    standin::SolveOutcome SolveWithMps(int32_t mode, int32_t kind = 1) {
        bare.program.integerChanges = {{kelvo::option::kMps, mode}};
        return bare.Solve(kind);
    }

    TempDir project;
    Handshaken handshake;
    Bare bare;
};

// The first solve after the handshake writes cbc00000.mps, plain MPS text
// with the integer columns; the second writes nothing; both count.
TEST_F(ModelFiles, FirstSolveOnly) {
    EXPECT_EQ(SolveWithMps(1).statistics[0], 1);
    EXPECT_EQ(FilesIn(project.path), std::set<std::string>{"cbc00000.mps"});
    EXPECT_EQ(Text(project.path / "cbc00000.mps").rfind("NAME", 0), 0u);
    const WrittenModel written = ReadBack(project.path / "cbc00000.mps");
    EXPECT_EQ(written.columns, 2);
    EXPECT_EQ(written.integers, 2);

    EXPECT_EQ(bare.Solve().statistics[0], 1);
    EXPECT_EQ(FilesIn(project.path), std::set<std::string>{"cbc00000.mps"});
    EXPECT_EQ(kelvo::solveCounter, 2);
}

// Solves without a file count too: the fourth solve writes cbc00003.lp.
TEST_F(ModelFiles, NeverCountsAndEveryLpNumbersOn) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(SolveWithMps(0).statistics[0], 1);
    EXPECT_TRUE(FilesIn(project.path).empty());
    EXPECT_EQ(kelvo::solveCounter, 3);
    EXPECT_EQ(SolveWithMps(4).statistics[0], 1);
    EXPECT_EQ(FilesIn(project.path), std::set<std::string>{"cbc00003.lp"});
    const WrittenModel written = ReadBack(project.path / "cbc00003.lp");
    EXPECT_EQ(written.columns, 2);
    EXPECT_EQ(written.integers, 2);
    EXPECT_EQ(kelvo::solveCounter, 4);
}

struct CounterCase {
    int32_t mode;
    int32_t counter;
    const char* file;  // null: none
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << "MPS " << c.mode << " at " << c.counter;
}

class ModelFileChoice : public ModelFiles, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(ModelFileChoice, ByOptionAndCounter) {
    const CounterCase& c = GetParam();
    kelvo::solveCounter = c.counter;
    EXPECT_EQ(SolveWithMps(c.mode).statistics[0], 1);
    EXPECT_EQ(FilesIn(project.path),
              c.file ? std::set<std::string>{c.file} : std::set<std::string>{});
    EXPECT_EQ(kelvo::solveCounter, c.counter + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelFileChoice,
    ::testing::Values(CounterCase{0, 0, nullptr}, CounterCase{1, 0, "cbc00000.mps"},
                      CounterCase{1, 1, nullptr}, CounterCase{2, 17, "cbc00017.mps"},
                      CounterCase{2, 999999, "cbc999999.mps"}, CounterCase{2, 1000000, nullptr},
                      CounterCase{3, 0, "cbc00000.lp"}, CounterCase{3, 5, nullptr},
                      CounterCase{4, 100000, "cbc100000.lp"}, CounterCase{4, 1000000, nullptr},
                      CounterCase{5, 0, nullptr}, CounterCase{-1, 0, nullptr}),
    [](const ::testing::TestParamInfo<CounterCase>& info) {
        const int32_t mode = info.param.mode;
        return "Mps" + (mode < 0 ? "Minus" + std::to_string(-mode) : std::to_string(mode)) +
               "At" + std::to_string(info.param.counter);
    });

// A maximisation reaches the file as the minimisation of the negated
// objective; without a sense the model is a feasibility problem and the file
// has no objective.
struct SenseCase {
    const char* label;
    int32_t sense;
    int32_t mode;
    std::vector<double> objective;  // as written
};

void PrintTo(const SenseCase& c, std::ostream* os) { *os << c.label; }

class WrittenSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(WrittenSense, ObjectiveAsWritten) {
    const SenseCase& c = GetParam();
    TempDir project;
    Handshaken handshake(project.path.string());
    HostModel model = standin::SmallLpMax();  // costs 3 and 2
    model.objectiveSense = c.sense;
    Bare bare(model);
    bare.program.integerChanges = {{kelvo::option::kMps, c.mode}};
    const standin::SolveOutcome out = bare.Solve();
    if (c.sense == 1) {
        EXPECT_NEAR(out.objective[0], 11.0, 1e-9);
    }
    const char* file = c.mode == 1 ? "cbc00000.mps" : "cbc00000.lp";
    ASSERT_EQ(FilesIn(project.path), std::set<std::string>{file});
    EXPECT_EQ(ReadBack(project.path / file).objective, c.objective);
}

INSTANTIATE_TEST_SUITE_P(
    Senses, WrittenSense,
    ::testing::Values(SenseCase{"MaximiseMps", 1, 1, {-3.0, -2.0}},
                      SenseCase{"MaximiseLp", 1, 3, {-3.0, -2.0}},
                      SenseCase{"MinimiseMps", -1, 1, {3.0, 2.0}},
                      SenseCase{"MinimiseLp", -1, 3, {3.0, 2.0}},
                      SenseCase{"NoSenseMps", 0, 1, {0.0, 0.0}},
                      SenseCase{"NoSenseLp", 0, 3, {0.0, 0.0}}),
    [](const ::testing::TestParamInfo<SenseCase>& info) { return info.param.label; });

// Without a project directory the name is relative to the working directory.
TEST(ModelFilesDirectory, EmptyProjectWritesIntoTheWorkingDirectory) {
    TempDir work;
    Handshaken handshake("");
    Bare bare(standin::SmallLpMin());
    {
        WorkingDirectory inside(work.path);
        bare.program.integerChanges = {{kelvo::option::kMps, 2}};
        EXPECT_EQ(bare.Solve().statistics[0], 1);
    }
    EXPECT_EQ(FilesIn(work.path), std::set<std::string>{"cbc00000.mps"});
}

// A name that does not fit the 512-byte buffer is not written, nor a cut
// form of it; the counter still advances. One byte less fits.
TEST(ModelFilesDirectory, LongProjectDirectory) {
    for (const int32_t mode : {2, 4}) {
        for (const size_t nameBytes : {511u, 512u}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(nameBytes));
            TempDir root;
            // The name: the directory, the appended "/", "cbc" and five digits.
            const std::string project = DirectoryOfLength(root.path, nameBytes - 9);
            Handshaken handshake(project);
            Bare bare(standin::SmallLpMin());
            bare.program.integerChanges = {{kelvo::option::kMps, mode}};
            EXPECT_EQ(bare.Solve().statistics[0], 1);
            const fs::path expected =
                fs::relative(fs::path(project) / (mode == 2 ? "cbc00000.mps" : "cbc00000.lp"),
                             root.path);
            EXPECT_EQ(FilesIn(root.path), nameBytes <= 511
                                              ? std::set<std::string>{expected.string()}
                                              : std::set<std::string>{});
            EXPECT_EQ(kelvo::solveCounter, 1);
        }
    }
}

// A file that cannot be made leaves no trace: the solve goes on, the counter
// advances, nothing is reported. (The LP writer on its own would end the
// process here, the MPS writer would throw.)
TEST(ModelFilesDirectory, UnwritableDirectoryLeavesNoTrace) {
    for (const int32_t mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        TempDir root;
        Handshaken handshake((root.path / "missing" / "deeper").string());
        Bare bare(standin::SmallLpMin());
        bare.program.integerChanges = {{kelvo::option::kMps, mode}};
        const standin::SolveOutcome out = bare.Solve();
        EXPECT_EQ(out.statistics[0], 1);
        EXPECT_EQ(out.statistics[1], 1);
        EXPECT_TRUE(bare.host.TextsAt(kelvo::kSeverityError).empty());
        EXPECT_TRUE(bare.host.TextsAt(kelvo::kSeverityWarning).empty());
        EXPECT_EQ(kelvo::solveCounter, 1);
        EXPECT_TRUE(FilesIn(root.path).empty());
    }
}

// From request kind 10 to kind 11 no file is written and nothing is counted,
// even when the option asks for files again in between.
TEST_F(ModelFiles, SuspendedFromKindTenToKindEleven) {
    EXPECT_EQ(SolveWithMps(2, 1).statistics[0], 1);
    EXPECT_EQ(kelvo::solveCounter, 1);
    EXPECT_EQ(bare.Solve(10).statistics[0], 1);
    EXPECT_EQ(SolveWithMps(2, 1).statistics[0], 1);
    EXPECT_EQ(kelvo::solveCounter, 1);
    EXPECT_EQ(FilesIn(project.path), std::set<std::string>{"cbc00000.mps"});

    bare.Solve(11);
    EXPECT_EQ(kelvo::solveCounter, 1);
    EXPECT_EQ(bare.Solve(1).statistics[0], 1);
    EXPECT_EQ(FilesIn(project.path), (std::set<std::string>{"cbc00000.mps", "cbc00001.mps"}));
    EXPECT_EQ(kelvo::solveCounter, 2);
}

// A model file written after an update holds the changed model: solved from
// the file it gives the optimum of the changed model. SmallLpMin with element
// (0, 0) at 2 in place of 1: 6.4 at (1.4, 1.2) in place of 9.
struct UpdatedFileCase {
    const char* name;
    bool changedOnly;  // the change comes changed-only, else by the change object
    int32_t mode;      // 2 MPS, 4 LP at every solve
};

void PrintTo(const UpdatedFileCase& c, std::ostream* os) { *os << c.name; }

class UpdatedModelFiles : public ::testing::TestWithParam<UpdatedFileCase> {};

TEST_P(UpdatedModelFiles, HoldTheChangedModel) {
    const UpdatedFileCase& c = GetParam();
    TempDir project;
    Handshaken handshake(project.path.string() + "/");
    Bare bare(standin::SmallLpMin());
    bare.program.integerChanges = {{kelvo::option::kMps, c.mode}};
    ASSERT_EQ(bare.Solve(1).statistics[0], 1);

    bare.program.model.SetElement(0, 0, 2.0);
    kelvo::ModelRecord record = bare.program.model.Record();
    if (c.changedOnly) {
        bare.program.changedNonzeroRows = {0};
        bare.program.changedNonzeroColumns = {0};
        bare.program.changedNonzeroValues = {2.0};
        record.numChangedNonzeros = 1;
    } else {
        bare.program.changes.changedElements = {{0, 0, 2.0}};
        record.useModelChanges = 1;
        record.changedElementCount = 1;
    }
    kelvo::SolveRecord parameters = bare.program.model.SolveParameters();
    int64_t statistics[kelvo::kSolveStatisticsEntries];
    double objective[2];
    bare.instance->Solve(2, 0, &record, &parameters, statistics, objective);
    ASSERT_EQ(statistics[0], 1);
    EXPECT_NEAR(objective[0], 6.4, 1e-9);

    const char* extension = c.mode == 2 ? ".mps" : ".lp";
    Bare reader;
    const standin::SolveOutcome before =
        standin::SolveFile(reader.instance, (project.path / "cbc00000").string() + extension);
    EXPECT_NEAR(before.objective[0], 9.0, 1e-9);
    const standin::SolveOutcome after =
        standin::SolveFile(reader.instance, (project.path / "cbc00001").string() + extension);
    EXPECT_EQ(after.statistics[0], 1);
    EXPECT_NEAR(after.objective[0], 6.4, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UpdatedModelFiles,
    ::testing::Values(UpdatedFileCase{"ChangeObjectMps", false, 2},
                      UpdatedFileCase{"ChangeObjectLp", false, 4},
                      UpdatedFileCase{"ChangedOnlyMps", true, 2},
                      UpdatedFileCase{"ChangedOnlyLp", true, 4}),
    [](const ::testing::TestParamInfo<UpdatedFileCase>& info) { return info.param.name; });

// The model file of a solve from a file holds the model solved: read back
// and solved, it gives the optimum, turned round for a maximisation (the file
// minimises the negated objective). max -3x - 2y with 2x + 3y >= 7,
// x + y <= 5, 0 <= x, y <= 10 reaches -14/3 at (0, 7/3); minimising the same
// coefficients would give -15 at (5, 0).
struct FileModelCase {
    const char* name;
    const char* text;    // the model file's text; null: the sample
    const char* sample;  // file name, below the sample directory when text is null
    int32_t mode;        // 1 MPS, 3 LP
    double optimum;
    bool maximise;
};

void PrintTo(const FileModelCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kMaximiseLp =
    "Maximize\n obj: -3 x - 2 y\nSubject To\n c1: 2 x + 3 y >= 7\n c2: x + y <= 5\n"
    "Bounds\n 0 <= x <= 10\n 0 <= y <= 10\nEnd\n";
constexpr const char* kMinimiseLp =
    "Minimize\n obj: 3 x + 2 y\nSubject To\n c1: 2 x + 3 y >= 7\n c2: x + y <= 5\n"
    "Bounds\n 0 <= x <= 10\n 0 <= y <= 10\nEnd\n";

class FileSolveModelFiles : public ::testing::TestWithParam<FileModelCase> {};

TEST_P(FileSolveModelFiles, HoldTheSolvedModel) {
    const FileModelCase& c = GetParam();
    TempDir project, models;
    Handshaken handshake(project.path.string() + "/");
    std::string path = std::string(KELVO_SAMPLE_DIR) + "/" + c.sample;
    if (c.text != nullptr) {
        path = (models.path / c.sample).string();
        std::ofstream(path) << c.text;
    }
    Bare bare;
    bare.program.integerChanges = {{kelvo::option::kMps, c.mode}};
    const standin::SolveOutcome solved = standin::SolveFile(bare.instance, path, true);
    ASSERT_EQ(solved.statistics[0], 1);
    EXPECT_NEAR(solved.objective[0], c.optimum, 1e-6);

    const char* written = c.mode == 1 ? "cbc00000.mps" : "cbc00000.lp";
    ASSERT_EQ(FilesIn(project.path), std::set<std::string>{written});
    Bare reader;
    const standin::SolveOutcome read =
        standin::SolveFile(reader.instance, (project.path / written).string());
    EXPECT_EQ(read.statistics[0], 1);
    EXPECT_NEAR(read.objective[0], c.maximise ? -c.optimum : c.optimum, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Senses, FileSolveModelFiles,
    ::testing::Values(
        FileModelCase{"MaximiseLpAsMps", kMaximiseLp, "max.lp", 1, -14.0 / 3.0, true},
        FileModelCase{"MaximiseLpAsLp", kMaximiseLp, "max.lp", 3, -14.0 / 3.0, true},
        FileModelCase{"MinimiseLpAsMps", kMinimiseLp, "min.lp", 1, 14.0 / 3.0, false},
        FileModelCase{"MinimiseLpAsLp", kMinimiseLp, "min.lp", 3, 14.0 / 3.0, false},
        FileModelCase{"MpsAsMps", nullptr, "afiro.mps", 1, -464.75314285714, false},
        FileModelCase{"MpsAsLp", nullptr, "afiro.mps", 3, -464.75314285714, false}),
    [](const ::testing::TestParamInfo<FileModelCase>& info) { return info.param.name; });

// A solve from a file writes the model it read, and counts.
TEST_F(ModelFiles, FileSolveWritesTheModelItRead) {
    bare.program.integerChanges = {{kelvo::option::kMps, 1}};
    kelvo::ModelRecord record{};
    record.objectiveSense = -1;
    kelvo::SolveRecord solveRecord{};
    int64_t statistics[kelvo::kSolveStatisticsEntries];
    double objective[2];
    const std::u16string name = u"" KELVO_SAMPLE_DIR "/p0033.mps";
    bare.instance->SolveFromFile(1, &record, &solveRecord, statistics, objective, nullptr,
                                 name.c_str(), 0);
    EXPECT_EQ(statistics[0], 1);
    EXPECT_EQ(kelvo::solveCounter, 1);
    ASSERT_EQ(FilesIn(project.path), std::set<std::string>{"cbc00000.mps"});
    const WrittenModel written = ReadBack(project.path / "cbc00000.mps");
    EXPECT_EQ(written.columns, 33);
    EXPECT_EQ(written.integers, 33);
}

}  // namespace
