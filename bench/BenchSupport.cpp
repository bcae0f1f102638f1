/*
 * Makes the random test model, turns timings into figures and carries the solving benchmarks from
 * command line to printed result. A ModelSize, filled option by option, decides the whole content
 * of the generated model through its seed. The solving benchmarks parse their arguments, resolve
 * model names to files and open the link, then switch standard output between a log and its
 * original target around each solver run. That switch needs its object constructed first, because
 * the constructor duplicates the descriptor that is restored later. Summary rows go to a file
 * named by the environment, so callers can send them unconditionally.
 */
#include "BenchSupport.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <random>
#include <utility>

namespace bench {

// The range of value is the caller's to check: bench_load refuses anything below 1 before it comes
// here. An unknown name leaves size untouched, so callers can test their own options before or
// after this one.
bool TakeSizeOption(const std::string& name, long long value, ModelSize* size) {
    if (name == "--columns") size->columns = static_cast<int32_t>(value);
    else if (name == "--rows") size->rows = static_cast<int32_t>(value);
    else if (name == "--per-column") size->perColumn = static_cast<int32_t>(value);
    else if (name == "--seed") size->seed = static_cast<uint64_t>(value);
    else return false;
    return true;
}

// Needs at least one row, since row indices are drawn from 0 to rows - 1, and perColumn no greater
// than rows. All draws come from one engine in sequence, so adding or moving a single draw changes
// everything generated after it for the same seed.
standin::HostModel Generate(const ModelSize& size) {
    std::mt19937_64 random(size.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int32_t> row(0, size.rows - 1);
    auto between = [&](double low, double high) { return low + (high - low) * unit(random); };

    standin::HostModel model;
    const size_t n = static_cast<size_t>(size.columns);
    const size_t m = static_cast<size_t>(size.rows);
    // Both factors are widened before the product, so large sizes do not overflow 32 bits here.
    // The default sizes give 200000 * 10 = 2000000 non-zeros.
    const size_t z = n * static_cast<size_t>(size.perColumn);
    // Reserved up front: no growth of the host's arrays shows in the peaks.
    for (auto* v : {&model.columnLower, &model.columnLevel, &model.columnUpper, &model.objective,
                    &model.priority})
        v->reserve(n);
    model.columnFlags.reserve(n);
    model.columnNames.reserve(n);
    // One start more than columns: the last entry closes the last column.
    model.columnStarts.reserve(n + 1);
    for (auto* v : {&model.rowLower, &model.rowLevel, &model.rowUpper}) v->reserve(m);
    model.rowFlags.reserve(m);
    model.rowNames.reserve(m);
    model.rowIndices.reserve(z);
    model.values.reserve(z);

    for (int32_t i = 0; i < size.rows; ++i) {
        const double rhs = between(1.0, 100.0);
        // kind is uniform on 0 to 9, so the number of labels is a share in tenths: 30% at most,
        // 30% at least, 20% equality, 10% range, 10% free. For a range, rhs 40 and a draw of 15
        // give the bounds 25 and 40.
        switch (kind(random)) {
        case 0: case 1: case 2: model.AddRow(-kInfinite, rhs); break;        // at most
        case 3: case 4: case 5: model.AddRow(rhs, kInfinite); break;         // at least
        case 6: case 7: model.AddRow(rhs, rhs); break;                        // equality
        case 8: model.AddRow(rhs - between(1.0, 50.0), rhs); break;          // range
        default: model.AddRow(-kInfinite, kInfinite); break;                  // free
        }
    }

    std::vector<std::pair<int32_t, double>> entries;
    for (int32_t j = 0; j < size.columns; ++j) {
        entries.clear();
        // A row that was already drawn is rejected and drawn again, which keeps the rows of a
        // column distinct. With perColumn above rows no new row would be left and the loop would
        // not end. The linear search suits the short columns generated here.
        while (static_cast<int32_t>(entries.size()) < size.perColumn) {
            const int32_t i = row(random);
            if (std::none_of(entries.begin(), entries.end(),
                             [i](const std::pair<int32_t, double>& e) { return e.first == i; }))
                entries.emplace_back(i, between(0.1, 5.0) * (unit(random) < 0.5 ? -1.0 : 1.0));
        }
        // Pairs compare by row first, and the rows are distinct, so the value never decides the
        // order.
        std::sort(entries.begin(), entries.end());
        const double cost = between(-10.0, 10.0);
        // Again shares in tenths: 50% nonnegative without upper bound, 20% with an upper bound
        // from 1 to 50, 10% free, 10% with bounds on both sides of zero, and 10% integer, of which
        // about three in ten have no upper bound and the others stop at 10.
        switch (kind(random)) {
        case 0: case 1: case 2: case 3: case 4: model.AddColumn(0.0, kInfinite, cost, entries); break;
        case 5: case 6: model.AddColumn(0.0, between(1.0, 50.0), cost, entries); break;
        case 7: model.AddColumn(-kInfinite, kInfinite, cost, entries); break;
        case 8: model.AddColumn(-between(1.0, 10.0), between(1.0, 10.0), cost, entries); break;
        default:
            model.AddColumn(0.0, unit(random) < 0.3 ? kInfinite : 10.0, cost, entries, true);
            break;
        }
    }
    return model;
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes a copy because it sorts, so a caller's run order survives. For 10, 1, 4, 2 the sorted
// middle pair is 2 and 4, giving 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t k = values.size() / 2;
    return values.size() % 2 ? values[k] : 0.5 * (values[k - 1] + values[k]);
}

double Timings::MinMs() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }

double Timings::MaxMs() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }

void Summarize(const std::string& measure, const std::string& item, const std::string& figure,
               const std::string& goal, const std::string& verdict) {
    const char* path = std::getenv("KELVO_BENCH_SUMMARY");
    // Unset and empty mean the same, no summary wanted. A file that cannot be opened is passed
    // over too, so the summary never stops a benchmark.
    if (path == nullptr || *path == '\0') return;
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    std::fprintf(file, "%s|%s|%s|%s|%s\n", measure.c_str(), item.c_str(), figure.c_str(),
                 goal.c_str(), verdict.c_str());
    std::fclose(file);
}

std::string Figure(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string ModelPath(const std::string& name) {
    // A slash marks a path, so a file in the working directory has to be given as ./name.
    // Otherwise p0033 and p0033.mps both lead to p0033.mps in the sample directory.
    if (name.find('/') != std::string::npos) return name;
    const std::string sample = std::string(kSampleDirectory) + "/" + name;
    return sample.size() > 4 && sample.compare(sample.size() - 4, 4, ".mps") == 0
               ? sample
               : sample + ".mps";
}

bool ParseModelArguments(int argc, char** argv, int defaultRuns,
                         const std::vector<std::string>& defaultModels, ModelArguments* arguments) {
    *arguments = ModelArguments{defaultRuns, "", {}};
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        // An option standing last without its value fails this test and falls through to the
        // branch for a leading dash, which prints the usage.
        if (argument == "--runs" && k + 1 < argc) {
            arguments->runs = std::atoi(argv[++k]);
        } else if (argument == "--log" && k + 1 < argc) {
            arguments->logPath = argv[++k];
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "usage: %s [--runs R] [--log FILE] [MODEL...]\n", argv[0]);
            return false;
        } else {
            arguments->models.push_back(argument);
        }
    }
    // atoi gives 0 for text that is no number, so that case ends up as one run as well.
    if (arguments->runs <= 0) arguments->runs = 1;
    if (arguments->models.empty()) arguments->models = defaultModels;
    return true;
}

bool OpenLink(const char* program, standin::Host& host, OpenedLink* link) {
    try {
        link->library.reset(new standin::LinkLibrary());
        link->info = link->library->GetSolverInfo(&host);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return false;
    }
    std::string handshakeText;
    // The null test stands first, so Handshake is not called without an info; the message then
    // ends with an empty reason.
    if (link->info == nullptr || !standin::Handshake(link->info, &handshakeText)) {
        std::fprintf(stderr, "%s: handshake failed: %s\n", program, handshakeText.c_str());
        return false;
    }
    return true;
}

Output::Output(const std::string& logPath) {
    std::fflush(stdout);
    // The results stream owns a duplicate descriptor of its own, so redirecting descriptor 1 later
    // does not move it.
    results = fdopen(dup(STDOUT_FILENO), "w");
    // Appending keeps the log of earlier runs in the same file.
    log = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
               0644);
    saved = dup(STDOUT_FILENO);
}

// Leaves standard output where the last switch put it, so a Quiet needs its Loud before the object
// goes.
Output::~Output() {
    if (log >= 0) close(log);
    if (saved >= 0) close(saved);
    if (results) std::fclose(results);
}

void Output::Quiet() {
    // Text still buffered belongs to the old target and has to leave before the descriptor
    // changes. Switching the descriptor itself catches output from C and C++ streams alike.
    std::fflush(stdout);
    dup2(log, STDOUT_FILENO);
}

void Output::Loud() {
    // Both streams are emptied while descriptor 1 still points to the log; otherwise leftover
    // solver text would appear among the results.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
}

}  // namespace bench
