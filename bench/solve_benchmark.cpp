// Solves of public sample models through the link (the host's road: the built
// library, handshake, request kind 1) against CbcMain1 on a CbcModel built
// straight from the same file, with the same driver arguments and model
// settings; median wall times and their ratio per model. The same solves
// through the link with progress interval 0, which installs no progress
// handler, give the cost of the handlers.
//
//   bench_solve [--runs R] [--log FILE] [MODEL...]
// A MODEL is a path or the name of a sample under /usr/share/coin/Data/Sample.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "BenchSupport.h"
#include "Instance.h"
#include "StandInHost.h"

namespace {

// A direct median of 2.00 s lets the link take up to 2.06 s.
constexpr double kRatioTarget = 1.03;
constexpr double kHandlerTarget = 1.03;  // the handlers within what the link may add
// Below this baseline a ratio is printed but gets no verdict, since small disturbances weigh too
// much in short runs.
constexpr double kLongSolveSeconds = 1.0;
constexpr int32_t kWithHandlers = 100;   // progress interval: the host's default
constexpr int32_t kWithoutHandlers = 0;
// Solve in about a second or more with the driver's defaults, well under 30 s.
const std::vector<std::string> kDefaultModels = {"p0201", "atm_5_10_1", "lseu", "p0033",
                                                "p0548", "brandy",     "e226", "finnis"};

using bench::Clock;
using bench::Median;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return bench::Milliseconds(from, to) / 1000.0;
}

// What the link hands the driver: the argument vector and the model settings
// made before the run, taken from a run of the link's own code.
struct DriverSetup {
    // Copies of the strings, so they stay valid after the observed driver call has returned.
    std::vector<std::string> arguments;
    int printFrequency = 0;
    double maximumSeconds = 0.0;
    double allowableGap = 0.0;
    double allowableFractionGap = 0.0;
    double cutoff = 0.0;
    double objectiveSense = 1.0;

    // Has to run after CbcMain0 and before CbcMain1, so that these values stand over the driver's
    // defaults when the solve begins.
    void ApplyTo(CbcModel& model) const {
        model.setPrintFrequency(printFrequency);
        model.setMaximumSeconds(maximumSeconds);
        model.setAllowableGap(allowableGap);
        model.setAllowableFractionGap(allowableFractionGap);
        model.setCutoff(cutoff);
        model.setObjSense(objectiveSense);
    }
};

// At file scope because the driver hook is a plain function pointer and has no room for a context.
// It is filled by CaptureSetup and then read by main and the direct solves.
DriverSetup captured;

int CaptureDriver(int argc, const char** argv, CbcModel& model) {
    // All settings are read before the call to CbcMain1, because the run itself can change the
    // model, its cutoff for example. The call is then passed on unchanged and its return value
    // handed back, so the link goes through a real solve.
    captured.arguments.assign(argv, argv + argc);
    captured.printFrequency = model.printFrequency();
    captured.maximumSeconds = model.getMaximumSeconds();
    captured.allowableGap = model.getAllowableGap();
    captured.allowableFractionGap = model.getAllowableFractionGap();
    captured.cutoff = model.getCutoff();
    captured.objectiveSense = model.getObjSense();
    return CbcMain1(argc, argv, model);
}

// Runs the link's code once on a small minimising MIP with default options
// and keeps what reached the driver.
bool CaptureSetup() {
    // Minimises -x - 2y with x + 2y at most 4 and both integers from 0 to 3; the optimum is -4,
    // reached for example at x = 2, y = 1. The driver really runs here, so the caller redirects
    // standard output first.
    standin::HostModel mip;
    mip.AddRow(-1e30, 4.0);
    mip.AddColumn(0.0, 3.0, -1.0, {{0, 1.0}}, true);
    mip.AddColumn(0.0, 3.0, -2.0, {{0, 2.0}}, true);
    standin::Host host;
    standin::Program program(mip);
    auto* instance = new kelvo::CbcMathProgramInstance(&program, &host);
    // Has to be set before the request, which is what leads to the driver call.
    instance->runDriver = &CaptureDriver;
    standin::SolveRequest(instance, program, 1);
    instance->Release();
    // The arguments stay empty unless the hook was reached, so this tells whether there is
    // anything to replay.
    return !captured.arguments.empty();
}

// The common ground of the two sides: the link reports status numbers, CBC answers through its own
// queries. Other collects whatever is neither proven optimal nor proven infeasible, and it never
// counts as agreement.
enum class Outcome { Optimal, Infeasible, Other };

struct Result {
    double seconds = 0.0;
    double objective = 0.0;
    Outcome outcome = Outcome::Other;
    long long iterations = 0, nodes = 0;
    // Starts false, so a Result that no solve has filled cannot pass Agreement.
    bool ok = false;  // no fault on the way
    std::string note;
};

Result SolveThroughLink(kelvo::ISolverInfo* info, standin::Host& host,
                        const standin::HostModel& hostModel, int32_t progressInterval) {
    Result result;
    standin::Program program(hostModel);
    // The progress interval is the one thing in which the runs with and without handlers differ.
    program.integerChanges = {{-1, progressInterval}};
    kelvo::ISolverMathProgramInstance* instance = info->CreateInstance(&program);
    host.Clear();
    // The clock covers the solve request alone; creating and releasing the instance lie outside
    // it.
    const auto start = Clock::now();
    const standin::SolveOutcome outcome = standin::SolveRequest(instance, program, 1);
    result.seconds = Seconds(start, Clock::now());
    instance->Release();
    result.objective = outcome.objective[0];
    result.iterations = outcome.statistics[2];
    result.nodes = outcome.statistics[3];
    result.ok = true;
    // Status 1 and status 4 are the two that can be compared with a direct solve. Any other number
    // becomes Other, and the note keeps the raw numbers for the message about the disagreement.
    result.outcome = outcome.statistics[0] == 1   ? Outcome::Optimal
                     : outcome.statistics[0] == 4 ? Outcome::Infeasible
                                                  : Outcome::Other;
    result.note = "model status " + std::to_string(outcome.statistics[0]) + ", solver status " +
                  std::to_string(outcome.statistics[1]);
    // Tested after Release, so blocks that the instance gives back at its end are not counted as
    // left over.
    if (!program.liveBlocks.empty()) {
        result.ok = false;
        result.note += ", host blocks left";
    }
    return result;
}

// CbcModel works on its own clone of the solver, so read stays unsolved and every round starts
// from the same problem. Making that clone is part of the measured time.
Result SolveDirectly(const OsiClpSolverInterface& read, const DriverSetup& setup) {
    Result result;
    std::vector<const char*> argv;
    // The pointers lead into the strings of setup, which stay unchanged and alive for the whole
    // call.
    for (const std::string& argument : setup.arguments) argv.push_back(argument.c_str());
    const auto start = Clock::now();
    CbcModel model(read);
    // The order matters: CbcMain0 puts the driver's defaults in place, the captured settings go
    // over them, and CbcMain1 solves with the captured arguments.
    CbcMain0(model);
    setup.ApplyTo(model);
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model);
    result.seconds = Seconds(start, Clock::now());
    result.ok = true;
    // Without integer columns there is no tree search to ask about, so the answers come from the
    // LP solver inside the model and the node count stays 0.
    if (read.getNumIntegers() > 0) {
        result.iterations = model.getIterationCount();
        result.nodes = model.getNodeCount();
        result.objective = model.getObjValue();
        // The proof alone is not enough: without a stored solution the objective value would have
        // nothing behind it.
        if (model.isProvenOptimal() && model.bestSolution() != nullptr)
            result.outcome = Outcome::Optimal;
        else if (model.isProvenInfeasible())
            result.outcome = Outcome::Infeasible;
    } else {
        result.iterations = model.solver()->getIterationCount();
        result.objective = model.solver()->getObjValue();
        if (model.solver()->isProvenOptimal())
            result.outcome = Outcome::Optimal;
        else if (model.solver()->isProvenPrimalInfeasible())
            result.outcome = Outcome::Infeasible;
    }
    result.note = result.outcome == Outcome::Optimal      ? "optimal"
                  : result.outcome == Outcome::Infeasible ? "infeasible"
                                                          : "no optimum";
    return result;
}

// The tolerance is relative to b but never below 1e-6. With b = 5000 a difference of 0.005 passes,
// with b = 0.01 still only 0.000001.
bool Close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// Whether two solves of one model found the same; the link leaves the
// objective constant out, a direct read of the file keeps it.
std::string Agreement(const Result& link, const Result& other, const char* otherName,
                      double constant) {
    // Two runs that both ended as Other are refused too, since an equal lack of a result proves
    // nothing about equal answers.
    if (!link.ok || !other.ok || link.outcome != other.outcome || link.outcome == Outcome::Other)
        return "NO (link: " + link.note + "; " + otherName + ": " + other.note + ")";
    // Decided before the objectives are compared, because an infeasible model has no meaningful
    // objective.
    if (link.outcome == Outcome::Infeasible) return "agree: infeasible";
    if (Close(link.objective, other.objective)) return "agree";
    // A link objective of 100 and a constant of 25 match a direct 125. Passing 0 as the constant
    // switches this second try off.
    if (constant != 0.0 && Close(link.objective + constant, other.objective))
        return "agree with the objective constant";
    return "DIFFER";
}

// The text of Agreement doubles as its result, so its wording is bound to this test: each agreeing
// text has to begin with "agree" in lower case, and the others must not.
bool Agrees(const std::string& agreement) { return agreement.compare(0, 5, "agree") == 0; }

// A base of 0.4 s gives "(short)" whatever the ratio; a base of 2 s with ratio 1.05 misses a
// target of 1.03.
const char* Verdict(double baseSeconds, double ratio, double target) {
    if (baseSeconds < kLongSolveSeconds) return "(short)";
    return ratio <= target ? "met" : "NOT MET";
}

std::string Pair(long long a, long long b) { return std::to_string(a) + "/" + std::to_string(b); }

}  // namespace

// Returns 2 for a bad command line, and 1 when the preparation fails or two sides disagree on a
// model. A missed time target shows in the tables but does not change the exit status, and neither
// does a skipped model.
int main(int argc, char** argv) {
    bench::ModelArguments arguments;
    if (!bench::ParseModelArguments(argc, argv, 7, kDefaultModels, &arguments)) return 2;
    const int runs = arguments.runs;

    bench::Output output(arguments.logPath);
    if (!output.Ready()) {
        std::perror("bench_solve: output");
        return 1;
    }
    // Results are written through this stream, which keeps reaching the original standard output
    // even between Quiet and Loud.
    std::FILE* out = output.results;

    output.Quiet();
    const bool setupCaptured = CaptureSetup();
    // Restored before the outcome is tested, so the early return does not leave standard output
    // redirected.
    output.Loud();
    if (!setupCaptured) {
        std::fprintf(stderr, "bench_solve: the link's driver run could not be observed\n");
        return 1;
    }
    std::string commandLine;
    for (const std::string& argument : captured.arguments) commandLine += " " + argument;
    std::fprintf(out, "driver arguments:%s\n", commandLine.c_str());
    std::fprintf(out,
                 "model settings: print frequency %d, maximum seconds %g, allowable gap %g, "
                 "fraction gap %g, cutoff %g, sense %g\n",
                 captured.printFrequency, captured.maximumSeconds, captured.allowableGap,
                 captured.allowableFractionGap, captured.cutoff, captured.objectiveSense);

    // Declared before link and therefore destroyed after it, because the library is given the
    // address of this host.
    standin::Host host;
    bench::OpenedLink link;
    if (!bench::OpenLink("bench_solve", host, &link)) return 1;
    kelvo::ISolverInfo* info = link.info;
    std::fprintf(out, "%d runs of each, alternating; wall seconds, medians\n\n", runs);
    std::fprintf(out, "%-12s %8s %8s %7s  %-8s %-11s %-13s %s\n", "model", "link", "direct",
                 "ratio", "target", "nodes", "iterations", "objectives (link/direct)");
    std::fflush(out);

    bool allAgree = true;
    std::string handlerRows;  // the second table, printed after the first
    for (const std::string& name : arguments.models) {
        const std::string path = bench::ModelPath(name);
        standin::HostModel hostModel;
        // Each model gets a fresh solver, so nothing of the previous file carries over into the
        // direct solves.
        OsiClpSolverInterface read;
        read.messageHandler()->setLogLevel(0);
        // The file is read twice, here for the link's side and below by CBC's own reader for the
        // direct side. When either reader fails, the model is skipped and allAgree stays as it
        // was.
        try {
            hostModel = standin::HostModel::FromMps(path);
        } catch (const std::exception& error) {
            std::fprintf(out, "%-12s skipped: %s\n", name.c_str(), error.what());
            continue;
        }
        output.Quiet();
        const int errors = read.readMps(path.c_str(), "");
        output.Loud();
        if (errors != 0) {
            std::fprintf(out, "%-12s skipped: OsiClpSolverInterface::readMps found %d errors\n",
                         name.c_str(), errors);
            continue;
        }

        // Three sides; the order turns each round, so no side always runs warm.
        std::vector<double> linkTimes, directTimes, bareTimes;
        // Overwritten in each round, so agreement, nodes and iterations describe the last round
        // while the medians cover them all.
        Result link, direct, bare;
        output.Quiet();
        for (int r = 0; r < runs; ++r) {
            for (int side = 0; side < 3; ++side) {
                // Round 0 runs link, direct, bare; round 1 direct, bare, link; round 2 bare, link,
                // direct; round 3 begins again like round 0. With the default 7 runs the link goes
                // first in rounds 0, 3 and 6.
                switch ((side + r) % 3) {
                case 0:
                    link = SolveThroughLink(info, host, hostModel, kWithHandlers);
                    linkTimes.push_back(link.seconds);
                    break;
                case 1:
                    direct = SolveDirectly(read, captured);
                    directTimes.push_back(direct.seconds);
                    break;
                default:
                    bare = SolveThroughLink(info, host, hostModel, kWithoutHandlers);
                    bareTimes.push_back(bare.seconds);
                    break;
                }
            }
        }
        output.Loud();

        const double linkMedian = Median(linkTimes);
        const double directMedian = Median(directTimes);
        const double bareMedian = Median(bareTimes);
        const double ratio = linkMedian / directMedian;
        const std::string agreement =
            Agreement(link, direct, "direct", hostModel.objectiveConstant);
        // Stays empty unless both sides are optimal, and the row then ends with the agreement
        // text.
        char objectives[96] = "";
        if (link.outcome == Outcome::Optimal && direct.outcome == Outcome::Optimal)
            std::snprintf(objectives, sizeof objectives, " (%.10g / %.10g)", link.objective,
                          direct.objective);
        allAgree = allAgree && Agrees(agreement);
        const char* verdict = Verdict(directMedian, ratio, kRatioTarget);
        std::fprintf(out, "%-12s %8.3f %8.3f %7.3f  %-8s %-11s %-13s %s%s\n", name.c_str(),
                     linkMedian, directMedian, ratio, verdict,
                     Pair(link.nodes, direct.nodes).c_str(),
                     Pair(link.iterations, direct.iterations).c_str(), agreement.c_str(),
                     objectives);
        // Flushed after each model, so finished rows can be seen while the next solves are still
        // running.
        std::fflush(out);
        bench::Summarize("solve against CBC directly", name, bench::Figure("%.3f", ratio),
                         bench::Figure("<= %.2f", kRatioTarget) + " (over 1 s)", verdict);

        // The link's times serve as numerator in both tables, so the second comparison needs no
        // further solves.
        const double handlerRatio = linkMedian / bareMedian;
        // Both sides went through the link and leave the objective constant out alike, hence 0 for
        // the constant.
        const std::string handlerAgreement = Agreement(link, bare, "none", 0.0);
        allAgree = allAgree && Agrees(handlerAgreement);
        const char* handlerVerdict = Verdict(bareMedian, handlerRatio, kHandlerTarget);
        char row[256];
        std::snprintf(row, sizeof row, "%-12s %8.3f %8.3f %7.3f  %-8s %-11s %s\n", name.c_str(),
                      linkMedian, bareMedian, handlerRatio, handlerVerdict,
                      Pair(link.nodes, bare.nodes).c_str(), handlerAgreement.c_str());
        handlerRows += row;
        bench::Summarize("handlers against none", name, bench::Figure("%.3f", handlerRatio),
                         bench::Figure("<= %.2f", kHandlerTarget) + " (over 1 s)",
                         handlerVerdict);
    }
    std::fprintf(out, "\ntarget: ratio <= %.2f on models whose direct solve takes over %.0f s\n",
                 kRatioTarget, kLongSolveSeconds);

    std::fprintf(out, "\nthe link with progress handlers (interval %d) against none (interval %d), "
                      "the same runs\n\n", kWithHandlers, kWithoutHandlers);
    std::fprintf(out, "%-12s %8s %8s %7s  %-8s %-11s %s\n", "model", "handlers", "none", "ratio",
                 "target", "nodes", "objectives");
    std::fputs(handlerRows.c_str(), out);
    std::fprintf(out, "\ntarget: ratio <= %.2f on models whose solve without handlers takes over "
                      "%.0f s\n", kHandlerTarget, kLongSolveSeconds);
    // Released while link still holds the library that info came from; the instances made from it
    // were released after their solves.
    info->Release();
    return allAgree ? 0 : 1;
}
