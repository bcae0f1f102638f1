// Fixtures the test suites share: the built library loaded once per process,
// a temporary directory, a host session over it, an instance straight from
// the static library, a handshake of the static library for its model files,
// a solve from a file, the check of a failed request, an empty model object
// to derive from, and small models whose optimum is worked out by hand.
// Header only: it uses GoogleTest and the link's own headers, which the
// stand-in host library does not.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "ProcessState.h"
#include "SolverInfo.h"
#include "StandInHost.h"

namespace standin {

constexpr double kInf = 1e30;
constexpr const char* kSampleDir = KELVO_SAMPLE_DIR;
constexpr const char* kMemoryNotice = "Memory in use by CBC 2.6: ";
constexpr const char* kMidSolveWarning =
    "CBC warning: Retrieving current variable values is only possible for problems with "
    "integer variables";

// The built library, opened on first use and kept until the process ends.
inline LinkLibrary& Library() {
    static LinkLibrary library;
    return library;
}

// A directory of its own for one test, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// A host with the loaded library, one model and one instance.
struct Session {
    Host host;
    Program program;
    kelvo::ISolverInfo* info = nullptr;
    kelvo::ISolverMathProgramInstance* instance = nullptr;

    explicit Session(HostModel model) : program(std::move(model)) {
        info = Library().GetSolverInfo(&host);
        EXPECT_TRUE(Handshake(info));
        instance = info->CreateInstance(&program);
    }
    ~Session() {
        instance->Release();
        info->Release();
    }

    SolveOutcome Solve(int32_t kind = 1) { return SolveRequest(instance, program, kind); }
    std::vector<double> ColumnLevels() {
        std::vector<double> levels(static_cast<size_t>(program.model.NumColumns()), -1.0);
        instance->GetColumnValues(0, program.model.NumColumns() - 1, kelvo::kWantLevels,
                                  levels.data(), nullptr, nullptr);
        return levels;
    }
    std::vector<double> RowLevels() {
        std::vector<double> levels(static_cast<size_t>(program.model.NumRows()), -1.0);
        instance->GetRowValues(0, program.model.NumRows() - 1, kelvo::kWantLevels,
                               levels.data(), nullptr, nullptr);
        return levels;
    }
};

// An instance from the static library, open to checks of its members.
struct Bare {
    Host host;
    Program program;
    kelvo::CbcMathProgramInstance* instance;

    explicit Bare(HostModel model = HostModel())
        : program(std::move(model)), instance(new kelvo::CbcMathProgramInstance(&program, &host)) {}
    ~Bare() { instance->Release(); }

    SolveOutcome Solve(int32_t kind = 1) { return SolveRequest(instance, program, kind); }
    // The solver of the last run's CBC model.
    OsiClpSolverInterface* Run() const {
        return dynamic_cast<OsiClpSolverInterface*>(instance->Model()->solver());
    }
};

// A passed handshake of the static library with the given project directory,
// so that model files of instances from it land there; the solve counter
// starts at 0.
class Handshaken {
public:
    explicit Handshaken(const std::string& project) : info(new kelvo::CbcSolverInfo(&host)) {
        host.projectValue = project;
        EXPECT_TRUE(Handshake(info));
        EXPECT_EQ(kelvo::solveCounter, 0);
    }
    ~Handshaken() { info->Release(); }
    Handshaken(const Handshaken&) = delete;
    Handshaken& operator=(const Handshaken&) = delete;

private:
    Host host;
    kelvo::CbcSolverInfo* info;
};

// A solve of the MPS or LP file at path (ASCII), as a minimisation unless the
// file says otherwise; no solution file.
inline SolveOutcome SolveFile(kelvo::ISolverMathProgramInstance* instance,
                              const std::string& path, bool optionsChanged = false) {
    const std::u16string name(path.begin(), path.end());
    kelvo::ModelRecord record{};
    record.objectiveSense = -1;
    kelvo::SolveRecord parameters{};
    SolveOutcome out;
    for (auto& entry : out.statistics) entry = kUnwritten;
    out.objective[0] = out.objective[1] = static_cast<double>(kUnwritten);
    instance->SolveFromFile(optionsChanged ? 1 : 0, &record, &parameters, out.statistics,
                            out.objective, nullptr, name.c_str(), 0);
    return out;
}

// A refused or failed request: model status 13, the solver status given (9
// unless the run itself broke down), zeros in entries 2 to 5, and nothing
// written after them nor in the bound.
inline void ExpectFailedRequest(const SolveOutcome& out, int64_t solverStatus = 9) {
    EXPECT_EQ(out.statistics[0], 13);
    EXPECT_EQ(out.statistics[1], solverStatus);
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(out.statistics[i], 0) << i;
    for (int i = 6; i <= 10; ++i) EXPECT_EQ(out.statistics[i], kUnwritten) << i;
    EXPECT_TRUE(kelvo::IsNotAvailable(out.objective[0]));
    EXPECT_EQ(out.objective[1], static_cast<double>(kUnwritten));
}

// An IMathProgram with no model: no option changes, nothing to deliver, no
// memory. Tests derive from it to watch or script the calls they look at.
class EmptyProgram : public kelvo::IMathProgram {
public:
    int32_t GetOptionChanges(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, double*) override {
        return 0;
    }
    int32_t PrepareRetrieval(int32_t) override { return 0; }
    int32_t GetColumns(int32_t, int32_t, int32_t*, double*, double*, double*, double*, double*,
                       int32_t*, void*, int32_t*) override {
        return 0;
    }
    int32_t GetRows(int32_t, int32_t, int32_t*, double*, double*, double*, void*, void*,
                    int32_t*) override {
        return 0;
    }
    int32_t GetNonzeros(int32_t, int32_t, int32_t*, int32_t*, double*, void*) override {
        return 0;
    }
    void* Allocate(int32_t) override { return nullptr; }
    int32_t Free(void*) override { return 0; }
    int32_t GetElapsedTime() override { return 0; }
    kelvo::IModelChanges* GetChanges() override { return &changes; }
    kelvo::ISolveCallback* GetCallback() override { return &callback; }

    Changes changes;
    Callback callback;
};

// min 2x + 3y  s.t.  x + y >= 4, x + 3y >= 5, 0 <= x <= 3, y >= 0.
// Optimum (3, 1), objective 9: row 0 is tight, row 1 has slack (6 >= 5), x sits
// at its upper bound, y is basic. Prices: c_y = 3 = y0 * 1 gives y0 = 3, y1 = 0;
// reduced costs d = c - A^T y: d_x = 2 - 3 = -1 (<= 0 at an upper bound), d_y = 0.
inline HostModel SmallLpMin() {
    HostModel model;
    const int32_t r0 = model.AddRow(4, kInf);
    const int32_t r1 = model.AddRow(5, kInf);
    model.AddColumn(0, 3, 2, {{r0, 1}, {r1, 1}});
    model.AddColumn(0, kInf, 3, {{r0, 1}, {r1, 3}});
    model.objectiveSense = -1;
    return model;
}

// max 3x + 2y  s.t.  x + y <= 4, x + 3y <= 7, 0 <= x <= 3, y >= 0.
// Vertices (3, 1): 11, (2.5, 1.5): 10.5, (3, 0): 9, (0, 7/3): 14/3. At (3, 1)
// row 0 is tight, row 1 has slack (6 <= 7), x sits at its upper bound, y is
// basic; c_y = 2 = y0 gives y0 = 2, y1 = 0, and d_x = 3 - 2 = 1.
inline HostModel SmallLpMax() {
    HostModel model;
    const int32_t r0 = model.AddRow(-kInf, 4);
    const int32_t r1 = model.AddRow(-kInf, 7);
    model.AddColumn(0, 3, 3, {{r0, 1}, {r1, 1}});
    model.AddColumn(0, kInf, 2, {{r0, 1}, {r1, 3}});
    model.objectiveSense = 1;
    return model;
}

// min 3x + 2y  s.t.  2x + 3y >= 7, x + y <= 5, 0 <= x, y <= 10 integer.
// Integer optimum (0, 3), objective 6, rows 9 and 3 ((1, 2): 7, (2, 1): 8).
// As an LP: 14/3 at (0, 7/3), row 0 tight with price 2/3, d_x = 3 - 2 * 2/3
// = 5/3 at the lower bound, y basic.
inline HostModel SmallMipMin() {
    HostModel model;
    const int32_t r0 = model.AddRow(7, kInf);
    const int32_t r1 = model.AddRow(-kInf, 5);
    model.AddColumn(0, 10, 3, {{r0, 2}, {r1, 1}}, true);
    model.AddColumn(0, 10, 2, {{r0, 3}, {r1, 1}}, true);
    model.objectiveSense = -1;
    return model;
}

// x + y >= 2, 0 <= x, y <= 10 integer, both columns of the given cost. Cost 1:
// minimum 2 wherever x + y = 2, maximum 20 at (10, 10); cost -1: maximum -2,
// minimum -20.
inline HostModel TwoColumnCover(int32_t sense, double cost) {
    HostModel model;
    const int32_t row = model.AddRow(2, kInf);
    model.AddColumn(0, 10, cost, {{row, 1}}, true);
    model.AddColumn(0, 10, cost, {{row, 1}}, true);
    model.objectiveSense = sense;
    return model;
}

// The model as the host hands it over relaxed: integer marks ignored.
inline HostModel Relaxed(HostModel model) {
    model.relaxed = true;
    return model;
}

}  // namespace standin
