// Stop latency: sample models solved through the link (the host's road: the
// built library, handshake, request kind 1) while the host answers 1 at its
// first chance; the milliseconds from that answer to the end of Solve, per
// model and per way of saying stop, next to the goal.
//
//   bench_stop [--runs R] [--log FILE] [MODEL...]
// A MODEL is a path or the name of a sample under /usr/share/coin/Data/Sample.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Instance.h"
#include "StandInHost.h"

namespace {

constexpr double kGoalMs = 50.0;
// Every sample model with integer columns, and three LPs.
const std::vector<std::string> kDefaultModels = {
    "p0033", "p0201",      "p0548",  "lseu", "atm_5_10_1", "exmip1",
    "retail3", "wedding_16", "brandy", "e226", "finnis"};

using bench::Clock;

// How the host says stop: "check" answers 1 to its first interrupt check,
// "record" answers 1 to its first solution record (iteration records from
// iteration 1 on).
enum class Road { Check, Record };

const char* RoadName(Road road) { return road == Road::Check ? "check" : "record"; }

struct Run {
    bool stopped = false;      // the host's answer was given
    double latencyMs = 0.0;    // from the answer to the end of Solve
    long long atStop = 0;      // iterations the host was told of with its answer
    long long atEnd = 0;       // iterations in the statistics
    long long modelStatus = 0, solverStatus = 0;
};

// The largest latency over the models, and the model that gave it.
struct Worst {
    double ms = 0.0;
    std::string model;

    void Take(double latency, const std::string& name) {
        if (model.empty() || latency > ms) {
            ms = latency;
            model = name;
        }
    }
};

Run StopOnce(kelvo::ISolverInfo* info, const standin::HostModel& hostModel, Road road) {
    Run run;
    standin::Program program(hostModel);
    program.poisonBlocks = false;
    kelvo::ISolverMathProgramInstance* instance = info->CreateInstance(&program);
    standin::Callback& callback = program.callback;
    if (road == Road::Check) {
        callback.interruptAfterChecks = 0;
    } else {
        const int32_t count = 1;
        instance->SetCallbackMask(1, &count);
        callback.solutionAnswer = 1;
    }
    Clock::time_point answered;
    callback.onStop = [&] {
        if (run.stopped) return;
        run.stopped = true;
        run.atStop = road == Road::Check ? callback.progress.back().integers[1]
                                         : callback.solutions.back().integers[2];
        answered = Clock::now();
    };
    const standin::SolveOutcome outcome = standin::SolveRequest(instance, program, 1);
    const Clock::time_point end = Clock::now();
    instance->Release();
    if (run.stopped) run.latencyMs = bench::Milliseconds(answered, end);
    run.atEnd = outcome.statistics[2];
    run.modelStatus = outcome.statistics[0];
    run.solverStatus = outcome.statistics[1];
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ModelArguments arguments;
    if (!bench::ParseModelArguments(argc, argv, 5, kDefaultModels, &arguments)) return 2;
    const int runs = arguments.runs;

    bench::Output output(arguments.logPath);
    if (!output.Ready()) {
        std::perror("bench_stop: output");
        return 1;
    }
    std::FILE* out = output.results;

    standin::Host host;
    bench::OpenedLink link;
    if (!bench::OpenLink("bench_stop", host, &link)) return 1;
    kelvo::ISolverInfo* info = link.info;
    std::fprintf(out, "%d runs of each; milliseconds from the host's stop to the end of Solve\n\n",
                 runs);
    std::fprintf(out, "%-12s %-7s %8s %8s  %-8s %-15s %s\n", "model", "stop", "median", "max",
                 "goal", "iterations", "statuses");
    std::fflush(out);

    bool allMet = true;
    Worst worst[2];  // by way of saying stop
    for (const std::string& name : arguments.models) {
        standin::HostModel hostModel;
        try {
            hostModel = standin::HostModel::FromMps(bench::ModelPath(name));
        } catch (const std::exception& error) {
            std::fprintf(out, "%-12s skipped: %s\n", name.c_str(), error.what());
            continue;
        }
        for (Road road : {Road::Check, Road::Record}) {
            std::vector<double> latencies;
            Run last;
            output.Quiet();
            for (int r = 0; r < runs; ++r) {
                last = StopOnce(info, hostModel, road);
                if (last.stopped) latencies.push_back(last.latencyMs);
            }
            output.Loud();
            if (latencies.empty()) {
                std::fprintf(out, "%-12s %-7s solved before the host could stop it\n",
                             name.c_str(), RoadName(road));
                continue;
            }
            const double median = bench::Median(latencies);
            const double largest = *std::max_element(latencies.begin(), latencies.end());
            worst[static_cast<int>(road)].Take(largest, name);
            const bool met = largest <= kGoalMs;
            allMet = allMet && met;
            const std::string iterations =
                std::to_string(last.atStop) + " -> " + std::to_string(last.atEnd);
            std::fprintf(out, "%-12s %-7s %8.2f %8.2f  %-8s %-15s %lld/%lld\n", name.c_str(),
                         RoadName(road), median, largest, met ? "met" : "NOT MET",
                         iterations.c_str(), last.modelStatus, last.solverStatus);
            std::fflush(out);
        }
    }
    std::fprintf(out, "\ngoal: every run ends within %.0f ms of the host's answer\n", kGoalMs);
    for (Road road : {Road::Check, Road::Record}) {
        const Worst& w = worst[static_cast<int>(road)];
        if (w.model.empty()) continue;
        const std::string item =
            std::string(RoadName(road)) + ", largest over all models (" + w.model + ")";
        bench::Summarize("stop latency", item,
                         bench::Figure("%.2f ms", w.ms), bench::Figure("<= %.0f ms", kGoalMs),
                         w.ms <= kGoalMs ? "met" : "NOT MET");
    }
    info->Release();
    return allMet ? 0 : 1;
}
