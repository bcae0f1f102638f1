// What the benchmarks share: the generated model of bench_load and
// bench_update with its size options, the timing helpers, and for the
// benchmarks that solve sample models their command line, the opening of the
// link and the split of CBC's log from the results.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "StandInHost.h"

namespace bench {

constexpr double kInfinite = 1e30;  // the host's infinity, the solver's as well

// Size and seed of the generated model.
struct ModelSize {
    int32_t columns = 200000;
    int32_t rows = 50000;
    int32_t perColumn = 10;
    uint64_t seed = 20240611;
};

// The usage text of the size options.
constexpr const char* kSizeUsage = "[--columns N] [--rows M] [--per-column K] [--seed S]";

// Takes --columns, --rows, --per-column or --seed with its value; false for
// any other name.
bool TakeSizeOption(const std::string& name, long long value, ModelSize* size);

// Rows of every sense, columns with every kind of bound, a tenth of them
// integer; each column has perColumn distinct rows in ascending order.
standin::HostModel Generate(const ModelSize& size);

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to);

// The wall milliseconds that run() takes.
template <class Run>
double TimeMs(Run&& run) {
    const auto start = Clock::now();
    run();
    return Milliseconds(start, Clock::now());
}

double Median(std::vector<double> values);

// Times of repeated runs.
struct Timings {
    std::vector<double> ms;

    void Add(double milliseconds) { ms.push_back(milliseconds); }
    int Runs() const { return static_cast<int>(ms.size()); }
    double MedianMs() const { return Median(ms); }
    double MinMs() const;
    double MaxMs() const;
};

// Runs work(result) in a child process forked from this one, so that it
// starts from this process's memory state and leaves it as it was, and hands
// back what the work wrote into result. False when the child broke down
// before handing it back.
template <class Result, class Work>
bool InChild(Work work, Result* result) {
    static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
    int channel[2];
    if (pipe(channel) != 0) return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        work(result);
        const ssize_t written = write(channel[1], result, sizeof *result);
        _exit(written == static_cast<ssize_t>(sizeof *result) ? 0 : 1);
    }
    close(channel[1]);
    const bool handed = read(channel[0], result, sizeof *result) ==
                        static_cast<ssize_t>(sizeof *result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return handed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One row of the table that bench/run.sh prints: appended as
// "measure|case|figure|goal|verdict" to the file that KELVO_BENCH_SUMMARY
// names; nothing when it names none.
void Summarize(const std::string& measure, const std::string& item, const std::string& figure,
               const std::string& goal, const std::string& verdict);

// A figure with the digits of printf's format.
std::string Figure(const char* format, double value);

// The sample models of Debian's CoinUtils.
constexpr const char* kSampleDirectory = "/usr/share/coin/Data/Sample";

// A path as given, or the sample of that name, with ".mps" added when missing.
std::string ModelPath(const std::string& name);

// The command line of the benchmarks that solve models:
// [--runs R] [--log FILE] [MODEL...].
struct ModelArguments {
    int runs = 0;
    std::string logPath;
    std::vector<std::string> models;
};

// The runs and models given, else the defaults; false, with the usage
// printed, for an option it does not know.
bool ParseModelArguments(int argc, char** argv, int defaultRuns,
                         const std::vector<std::string>& defaultModels, ModelArguments* arguments);

// The built library, opened as a host opens it, with a passed handshake.
struct OpenedLink {
    std::unique_ptr<standin::LinkLibrary> library;
    kelvo::ISolverInfo* info = nullptr;
};

// False, with the reason printed under the program's name, when it fails.
bool OpenLink(const char* program, standin::Host& host, OpenedLink* link);

// CBC logs to standard output; during the runs it goes to the log file or
// /dev/null, while the results go to the original standard output.
class Output {
public:
    explicit Output(const std::string& logPath);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Ready() const { return results != nullptr && log >= 0 && saved >= 0; }
    void Quiet();
    void Loud();

    std::FILE* results = nullptr;

private:
    int log = -1;
    int saved = -1;
};

}  // namespace bench
