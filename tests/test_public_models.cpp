// Debian's sample models through the host's two roads, a host model solved
// with a request of kind 1 and the file solved with SolveFromFile, under the
// options users change. Every case is checked against CBC run straight on the
// same file with the same settings: status and objective, then the levels the
// host reads back for bounds, rows, integrality and the objective they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "OsiClpSolverInterface.hpp"

#include "LinkSession.h"
#include "OptionCatalogue.h"

namespace {

using standin::HostModel;
using standin::kSampleDir;
using standin::Session;

// ---------------------------------------------------------------------------
// The models.
//
// Every LP and MIP of the sample directory that CBC solves in a few seconds.
// Left out: retail3 and wedding_16 (many minutes each); conic and
// spec_sections (conic and quadratic sections and SOS sets: no LP or MIP);
// share2qp (a quadratic objective); app0110, app0110R and bug (.cor, .stoch,
// .time: stochastic); the .block and .dec files (block structure of models
// that are in: atm_5_10_1, retail3, wedding_16, block_milp); input.130 (input
// of a network generator, no model file).

struct Sample {
    const char* file;
    bool feasible;  // false: CBC proves the model infeasible, there is no optimum to cut off at
};

constexpr Sample kSamples[] = {
    // LPs.
    {"afiro.mps", true},
    {"brandy.mps", true},
    {"e226.mps", true},  // carries an objective constant
    {"finnis.mps", true},
    {"galenet.mps", false},
    {"galenetbnds.mps", false},
    {"hello.mps", true},
    // MIPs.
    {"atm_5_10_1.mps", true},
    {"exmip1.mps", true},
    {"exmip1.5.mps", false},
    {"lseu.mps", true},
    {"nw460.mps", true},
    {"p0033.mps", true},
    {"p0201.mps", true},
    {"p0548.mps", true},
    {"pack1.mps", true},
    {"scOneInt.mps", true},
    {"tp3.mps", true},
    {"tp4.mps", true},
    {"tp5.mps", true},
    // LP files.
    {"exmip1.lp", true},
    {"block_milp.lp", true},
};

std::string SamplePath(const Sample& sample) { return std::string(kSampleDir) + "/" + sample.file; }

void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.file; }

bool IsLpFile(const Sample& sample) { return std::strstr(sample.file, ".lp") != nullptr; }

// ---------------------------------------------------------------------------
// The option sets: what the host sends, and the same in CBC's own words.

enum class Cutoff { kNone, kAbove, kBelow };

struct OptionSet {
    const char* name;
    std::vector<std::pair<const char*, int32_t>> options;  // catalogue name, value
    std::vector<std::string> cbcItems;
    double relativeGap;  // 0: the default
    Cutoff cutoff;
};

const OptionSet kOptionSets[] = {
    {"Defaults", {}, {}, 0.0, Cutoff::kNone},
    {"PrimalSimplex", {{"LP_method", 0}}, {"-primalSimplex"}, 0.0, Cutoff::kNone},
    {"Barrier", {{"LP_method", 2}}, {"-barrier"}, 0.0, Cutoff::kNone},
    {"PresolveOff", {{"Presolve", 0}}, {"-presolve", "off"}, 0.0, Cutoff::kNone},
    {"CutsOff", {{"Global_cut_control", 0}}, {"-cuts", "off"}, 0.0, Cutoff::kNone},
    {"HeuristicsOff", {{"Heuristics", 0}}, {"-heuristicsOnOff", "off"}, 0.0, Cutoff::kNone},
    {"RelativeGap", {}, {"-ratioGap", "0.0001"}, 1e-4, Cutoff::kNone},
    {"CutoffAbove", {}, {}, 0.0, Cutoff::kAbove},
    {"CutoffBelow", {}, {}, 0.0, Cutoff::kBelow},
};

void PrintTo(const OptionSet& set, std::ostream* os) { *os << set.name; }

// Distance of the cutoffs from the optimum.
double CutoffDistance(double optimum) { return 1e-4 * std::max(1.0, std::fabs(optimum)); }

int32_t IntegerOptionIndex(const char* name) {
    for (const kelvo::OptionDescriptor& option : kelvo::integerOptions)
        if (std::strcmp(option.name, name) == 0) return option.valueIndex;
    ADD_FAILURE() << "no option " << name;
    return -1;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// ---------------------------------------------------------------------------
// CBC straight on the file.

struct Straight {
    bool optimal;
    bool infeasible;
    bool integer;
    double objective;  // with the file's objective constant
};

Straight SolveStraight(const std::string& path, bool lpFile, std::vector<std::string> items) {
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    const int errors =
        lpFile ? solver.readLp(path.c_str(), 1e-8) : solver.readMps(path.c_str(), "");
    EXPECT_EQ(errors, 0) << path;
    CbcModel model(solver);
    CbcMain0(model);
    std::vector<const char*> argv{"CBC"};
    for (const std::string& item : items) argv.push_back(item.c_str());
    argv.push_back("-solve");
    argv.push_back("-quit");
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model);
    const OsiSolverInterface* run = model.solver();
    Straight straight{};
    straight.integer = model.numberIntegers() > 0;
    if (straight.integer) {
        straight.optimal = model.isProvenOptimal();
        straight.infeasible = model.isProvenInfeasible();
        straight.objective = model.getObjValue();
    } else {
        straight.optimal = run->isProvenOptimal();
        straight.infeasible = run->isProvenPrimalInfeasible();
        straight.objective = run->getObjValue();
    }
    return straight;
}

// ---------------------------------------------------------------------------
// The roads: the host's own model minimised as the file says or maximised
// with the objective negated, and the file itself.

enum class Road { kHost, kHostMaximised, kFile };

const char* RoadName(Road road) {
    switch (road) {
    case Road::kHost: return "Host";
    case Road::kHostMaximised: return "HostMaximised";
    case Road::kFile: return "File";
    }
    return "";
}

void PrintTo(Road road, std::ostream* os) { *os << RoadName(road); }

// The host's objective is the file's times this.
double Sign(Road road) { return road == Road::kHostMaximised ? -1.0 : 1.0; }

HostModel HostModelOf(const std::string& path, Road road) {
    HostModel model = HostModel::FromFile(path);
    if (road == Road::kHostMaximised) {
        for (double& cost : model.objective) cost = -cost;
        model.objectiveConstant = -model.objectiveConstant;
        model.objectiveSense = 1;
    }
    return model;
}

struct Outcome {
    int64_t statistics[kelvo::kSolveStatisticsEntries];
    double objective[2];
    double leftOut;  // the constant that objective entry 0 leaves out
};

// The options of the set as the host sends them, error reporting on.
void SendOptions(standin::Program& program, const OptionSet& set, double cutoff) {
    program.integerChanges = {{-5, 1}};
    for (const auto& option : set.options)
        program.integerChanges.emplace_back(IntegerOptionIndex(option.first), option.second);
    program.realChanges.clear();
    if (set.relativeGap > 0.0) program.realChanges.emplace_back(-2, set.relativeGap);
    if (set.cutoff != Cutoff::kNone) program.realChanges.emplace_back(-4, cutoff);
}

Outcome SolveOnHostRoad(Session& session, const OptionSet& set, double cutoff) {
    SendOptions(session.program, set, cutoff);
    const standin::SolveOutcome out = session.Solve();
    Outcome outcome{};
    std::copy(std::begin(out.statistics), std::end(out.statistics), outcome.statistics);
    std::copy(std::begin(out.objective), std::end(out.objective), outcome.objective);
    outcome.leftOut = session.program.model.objectiveConstant;
    return outcome;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The host knows nothing of the file's model: its solve record carries no
// constant, and the file's own constant stays in what CBC reports. A host
// reads the levels of a file solve in the counts of its last load, so its own
// model, read from the same file, is loaded first (as an LP, which is quick).
Outcome SolveOnFileRoad(Session& session, const std::string& path, const OptionSet& set,
                        double cutoff) {
    session.program.model.relaxed = true;
    session.Solve();
    session.program.model.relaxed = false;
    session.host.Clear();
    SendOptions(session.program, set, cutoff);
    kelvo::ModelRecord record = session.program.model.Record();
    kelvo::SolveRecord solveRecord{};
    Outcome outcome{};
    for (int64_t& entry : outcome.statistics) entry = standin::kUnwritten;
    session.instance->SolveFromFile(1, &record, &solveRecord, outcome.statistics,
                                    outcome.objective, nullptr, Wide(path).c_str(), 0);
    outcome.leftOut = 0.0;
    return outcome;
}

// ---------------------------------------------------------------------------
// The checks of the levels.

double Tolerance(double value) { return 1e-6 * std::max(1.0, std::fabs(value)); }

void ExpectWithin(double value, double lower, double upper, const std::string& what) {
    EXPECT_GE(value, lower - Tolerance(lower)) << what << " below its lower bound";
    EXPECT_LE(value, upper + Tolerance(upper)) << what << " above its upper bound";
}

// Column bounds and integrality, row activities against the matrix and their
// bounds; answers the objective of the levels, without the constant.
double CheckLevels(const HostModel& model, const std::vector<double>& columns,
                   const std::vector<double>& rows) {
    double objective = 0.0;
    std::vector<double> activity(static_cast<size_t>(model.NumRows()), 0.0);
    for (int32_t j = 0; j < model.NumColumns(); ++j) {
        const size_t c = static_cast<size_t>(j);
        const std::string name = "column " + model.columnNames[c];
        ExpectWithin(columns[c], model.columnLower[c], model.columnUpper[c], name);
        if (model.columnFlags[c] & kelvo::kColumnInteger) {
            EXPECT_NEAR(columns[c], std::round(columns[c]), 1e-6) << name << " not integer";
        }
        objective += model.objective[c] * columns[c];
        for (int32_t k = model.columnStarts[c]; k < model.columnStarts[c + 1]; ++k)
            activity[static_cast<size_t>(model.rowIndices[static_cast<size_t>(k)])] +=
                model.values[static_cast<size_t>(k)] * columns[c];
    }
    for (int32_t i = 0; i < model.NumRows(); ++i) {
        const size_t r = static_cast<size_t>(i);
        const std::string name = "row " + model.rowNames[r];
        EXPECT_NEAR(rows[r], activity[r], Tolerance(activity[r])) << name << " activity";
        ExpectWithin(rows[r], model.rowLower[r], model.rowUpper[r], name);
    }
    return objective;
}

// ---------------------------------------------------------------------------

using Case = std::tuple<Sample, OptionSet, Road>;

class PublicModels : public ::testing::TestWithParam<Case> {};

TEST_P(PublicModels, SameAsCbcStraightWithFeasibleLevels) {
    const Sample& sample = std::get<0>(GetParam());
    const OptionSet& set = std::get<1>(GetParam());
    const Road road = std::get<2>(GetParam());
    const std::string path = SamplePath(sample);
    const bool lpFile = IsLpFile(sample);
    const double sign = Sign(road);

    // The cutoff is the host's: in its sense, with its constant.
    std::vector<std::string> items = set.cbcItems;
    double cutoff = 0.0;
    if (set.cutoff != Cutoff::kNone) {
        const Straight optimum = SolveStraight(path, lpFile, {});
        ASSERT_TRUE(optimum.optimal) << "no optimum to cut off at";
        const double distance = CutoffDistance(optimum.objective);
        cutoff = sign * optimum.objective + (set.cutoff == Cutoff::kAbove ? distance : -distance);
        items = {"-cutoff", Number(sign * cutoff)};
    }
    const Straight straight = SolveStraight(path, lpFile, items);
    ASSERT_TRUE(straight.optimal || straight.infeasible) << "CBC straight settles nothing";

    Session session(HostModelOf(path, road));
    const Outcome out = road == Road::kFile ? SolveOnFileRoad(session, path, set, cutoff)
                                            : SolveOnHostRoad(session, set, cutoff);

    EXPECT_TRUE(session.host.TextsAt(kelvo::kSeverityError).empty());
    EXPECT_TRUE(session.host.TextsAt(kelvo::kSeverityWarning).empty());
    EXPECT_TRUE(session.program.liveBlocks.empty());
    EXPECT_EQ(session.program.badFrees, 0);
    if (straight.infeasible) {
        EXPECT_EQ(out.statistics[0], 4);
        EXPECT_EQ(out.statistics[1], 1);
        EXPECT_TRUE(kelvo::IsNotAvailable(out.objective[0]));
        return;
    }
    ASSERT_EQ(out.statistics[0], 1);
    EXPECT_EQ(out.statistics[1], 1);
    const double optimum = sign * straight.objective;  // the host's, with the constant
    const double slack = std::max(set.relativeGap, 1e-6) * std::max(1.0, std::fabs(optimum));
    EXPECT_NEAR(out.objective[0] + out.leftOut, optimum, slack);
    if (straight.integer) {
        // The bound, with the constant, is the optimum's and never beyond the objective.
        EXPECT_NEAR(out.objective[1], optimum, slack);
        EXPECT_LE(sign * out.objective[1],
                  sign * (out.objective[0] + out.leftOut) + Tolerance(optimum));
    } else {
        EXPECT_EQ(out.objective[1], sign * 1e20);  // the start value
    }

    // Entry 0 of the file road holds the file's constant; the host's roads leave theirs out.
    const HostModel& model = session.program.model;
    const double levelObjective =
        CheckLevels(model, session.ColumnLevels(), session.RowLevels()) +
        (road == Road::kFile ? model.objectiveConstant : 0.0);
    EXPECT_NEAR(levelObjective, out.objective[0], Tolerance(out.objective[0]))
        << "the levels give another objective";
}

// Left out of the sanitizer build: p0548 without cuts enumerates some 17000
// nodes, about two minutes a case there. The other models' cases without cuts
// and p0548's other cases take the same roads through the link.
struct SlowCase {
    const char* file;
    const char* set;
};
constexpr SlowCase kSlowUnderSanitizers[] = {{"p0548.mps", "CutsOff"}};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

bool LeftOut(const Sample& sample, const OptionSet& set) {
    if (!sample.feasible && set.cutoff != Cutoff::kNone) return true;
    if (!kSanitized) return false;
    return std::any_of(std::begin(kSlowUnderSanitizers), std::end(kSlowUnderSanitizers),
                       [&](const SlowCase& slow) {
                           return std::strcmp(slow.file, sample.file) == 0 &&
                                  std::strcmp(slow.set, set.name) == 0;
                       });
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Sample& sample : kSamples)
        for (const OptionSet& set : kOptionSets)
            for (Road road : {Road::kHost, Road::kHostMaximised, Road::kFile})
                if (!LeftOut(sample, set)) cases.emplace_back(sample, set, road);
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::get<0>(info.param).file;
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name + "_" + std::get<1>(info.param).name + "_" + RoadName(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Debian, PublicModels, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
