// Full model load through the link against a direct loadProblem of the same
// arrays: median times, their ratio and the peak resident memory of each.
//
//   bench_load [--columns N] [--rows M] [--per-column K] [--seed S] [--runs R]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CoinPragma.hpp"
#include "OsiClpSolverInterface.hpp"

#include "BenchSupport.h"
#include "Instance.h"
#include "StandInHost.h"

namespace {

// Highest link/direct ratio still printed as met. It decides only the printed word, not the exit
// code.
constexpr double kRatioTarget = 1.3;

using bench::Clock;
using bench::kInfinite;
using bench::Milliseconds;

struct Settings {
    bench::ModelSize size;
    int runs = 7;
};

// The stand-in host behind a proxy that adds up the time spent inside the
// host's calls. With plain blocks, its blocks come from malloc in small pages
// instead of the stand-in's large blocks in huge pages; everything else goes
// to the stand-in.
class MeasuredHost final : public kelvo::IMathProgram {
public:
    MeasuredHost(standin::Program& program, bool plainBlocks)
        : program(program), plainBlocks(plainBlocks) {}

    int32_t GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                             int32_t* integerValues, int32_t* realCount, int32_t* realIndices,
                             double* realValues) override {
        return Timed([&] {
            return program.GetOptionChanges(integerCount, integerIndices, integerValues,
                                            realCount, realIndices, realValues);
        });
    }
    int32_t PrepareRetrieval(int32_t mode) override {
        return Timed([&] { return program.PrepareRetrieval(mode); });
    }
    int32_t GetColumns(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                       double* level, double* upper, double* objective, double* priority,
                       int32_t* lengths, void* reserved, int32_t* flags) override {
        return Timed([&] {
            return program.GetColumns(changedOnly, count, indices, lower, level, upper,
                                      objective, priority, lengths, reserved, flags);
        });
    }
    int32_t GetRows(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                    double* level, double* upper, void* reserved1, void* reserved2,
                    int32_t* flags) override {
        return Timed([&] {
            return program.GetRows(changedOnly, count, indices, lower, level, upper, reserved1,
                                   reserved2, flags);
        });
    }
    int32_t GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                        int32_t* columnIndices, double* values, void* reserved) override {
        return Timed([&] {
            return program.GetNonzeros(changedOnly, count, rowIndices, columnIndices, values,
                                       reserved);
        });
    }
    void* Allocate(int32_t bytes) override {
        return Timed([&] { return plainBlocks ? PlainBlock(bytes) : program.Allocate(bytes); });
    }
    int32_t Free(void* block) override {
        return Timed([&] {
            if (!plainBlocks) return program.Free(block);
            if (block != nullptr) --live;
            std::free(block);
            return 0;
        });
    }
    int32_t GetElapsedTime() override { return program.GetElapsedTime(); }
    kelvo::IModelChanges* GetChanges() override { return program.GetChanges(); }
    kelvo::ISolveCallback* GetCallback() override { return program.GetCallback(); }

    standin::Program& program;
    const bool plainBlocks;
    int live = 0;              // plain blocks not given back
    double callMs = 0.0;       // inside the host's calls since it was last set to 0

private:
    template <class Call>
    auto Timed(Call call) -> decltype(call()) {
        const auto start = Clock::now();
        const auto result = call();
        callMs += Milliseconds(start, Clock::now());
        return result;
    }
    void* PlainBlock(int32_t bytes) {
        if (bytes < 0) return nullptr;
        ++live;
        return std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    }
};

// One timed load and the part of it spent inside the host's calls.
struct LoadTime {
    double milliseconds = 0.0;
    double hostMilliseconds = 0.0;
};

// The link's load, timed from LoadModel's call to its return.
class LinkLoad {
public:
    LinkLoad(standin::Program& program, bool plainBlocks)
        : program(program), measuredHost(program, plainBlocks), record(program.model.Record()),
          instance(new kelvo::CbcMathProgramInstance(&measuredHost, &host)) {
        instance->ApplyDefaults();
    }
    ~LinkLoad() { instance->Release(); }
    LinkLoad(const LinkLoad&) = delete;
    LinkLoad& operator=(const LinkLoad&) = delete;

    // One load; false when the link refused it.
    bool Run(LoadTime* time) {
        if (instance->CreateSolver() != 0 || instance->CheckSos(record) != 0) return false;
        instance->stats.numNonzeros = record.numNonzeros;
        void* block = nullptr;
        measuredHost.callMs = 0.0;
        const auto start = Clock::now();
        const int failed = instance->LoadModel(record, &block);
        const auto end = Clock::now();
        time->hostMilliseconds = measuredHost.callMs;
        if (block != nullptr) instance->mathProgram->Free(block);
        time->milliseconds = Milliseconds(start, end);
        if (failed == 0 && program.liveBlocks.empty() && measuredHost.live == 0) return true;
        std::fprintf(stderr, "bench_load: the link refused the load:");
        for (const auto& message : host.messages) std::fprintf(stderr, " %s", message.text.c_str());
        std::fprintf(stderr, "\n");
        return false;
    }

    standin::Host host;
    standin::Program& program;
    MeasuredHost measuredHost;
    kelvo::ModelRecord record;
    kelvo::CbcMathProgramInstance* instance;
};

// Per column: four doubles (32 bytes) and three 32-bit integers (12). Per row: three doubles, one
// 32-bit integer and one byte (29). Per non-zero: one double and two 32-bit integers (16). The
// last 4 bytes make one of the column arrays an entry longer. The LL factors keep the sum in 64
// bits. HostDelivery repeats this formula and has to change with it.
int64_t BlockBytes(const kelvo::ModelRecord& record) {
    return 44LL * record.numColumns + 29LL * record.numRows + 16LL * record.numNonzeros + 4;
}

// The direct load: the solver handed the host's arrays as they are.
double DirectLoad(const standin::HostModel& model) {
    // Built before the clock starts and destroyed after the time is taken, so only loadProblem is
    // measured.
    OsiClpSolverInterface solver;
    const auto start = Clock::now();
    solver.loadProblem(model.NumColumns(), model.NumRows(), model.columnStarts.data(),
                       model.rowIndices.data(), model.values.data(), model.columnLower.data(),
                       model.columnUpper.data(), model.objective.data(), model.rowLower.data(),
                       model.rowUpper.data());
    return Milliseconds(start, Clock::now());
}

// The same through the row-senses form that the link uses, with senses,
// right-hand sides and ranges computed beforehand.
struct SenseForm {
    std::vector<char> senses;
    // Both run parallel to senses, one entry per row. range holds upper minus lower for 'R' rows
    // and 0 for 'G', 'E' and bounded 'L' rows.
    std::vector<double> rhs, range;

    explicit SenseForm(const standin::HostModel& model) {
        for (int32_t i = 0; i < model.NumRows(); ++i) {
            const double l = model.rowLower[static_cast<size_t>(i)];
            const double u = model.rowUpper[static_cast<size_t>(i)];
            // Begins as a range row, and the tests below replace that where a bound is infinite or
            // the two bounds meet. A row [-10, 20] passes them all and stays 'R' with right-hand
            // side 20 and range 30.
            char sense = 'R';
            double r = u, w = u - l;
            // Free rows have to be tested first, since their upper bound would also satisfy the
            // 'G' test below. They become 'L' rows with an infinite right-hand side. Bounds from
            // 1e20 on count as infinite; the generated ones are 1e30.
            if (u >= 1e20 && l <= -1e20) { sense = 'L'; r = kInfinite; w = -kInfinite; }
            else if (u >= 1e20) { sense = 'G'; r = l; w = 0.0; }
            else if (l <= -1e20) { sense = 'L'; w = 0.0; }
            else if (l >= u) { sense = 'E'; w = 0.0; }
            senses.push_back(sense);
            rhs.push_back(r);
            range.push_back(w);
        }
    }

    // Reads only what the constructor prepared, so converting bounds to senses costs nothing
    // inside the measured time. The model must be the one the form was built from.
    double Load(const standin::HostModel& model) const {
        OsiClpSolverInterface solver;
        const auto start = Clock::now();
        solver.loadProblem(model.NumColumns(), model.NumRows(), model.columnStarts.data(),
                           model.rowIndices.data(), model.values.data(), model.columnLower.data(),
                           model.columnUpper.data(), model.objective.data(), senses.data(),
                           rhs.data(), range.data());
        return Milliseconds(start, Clock::now());
    }
};

// Resident set figures of this process in kB, from /proc/self/status.
int64_t StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon has to follow the name directly, so a longer field that merely begins with it does
    // not match. strtoll skips the blanks before the number and stops at the unit.
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtoll(line.c_str() + length + 1, nullptr, 10);
    // The file could not be read or has no such field.
    return -1;
}

// Starts the peak count afresh where the kernel allows it.
bool ResetPeak() {
    // On Linux, writing 5 here sets the process's VmHWM back to its current resident size.
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file) return false;
    const bool written = std::fputs("5", file) >= 0;
    // The text may sit in the stdio buffer until fclose, so a refusal by the kernel can first show
    // there. fclose is called first so that the file is closed even when fputs failed.
    return std::fclose(file) == 0 && written;
}

// One timed load in a child process of its own: every load starts from the
// same memory state, and the peaks of different loads never mix.
struct Sample {
    bool ok = false;
    LoadTime time;
    int64_t baselineKb = 0;  // resident when the load starts
    int64_t peakKb = 0;      // highest resident during the load
    bool peakReset = false;  // the peak was restarted at the load's start
};

template <class Load>
Sample LoadInChild(Load load) {
    Sample sample;
    const bool handed = bench::InChild(
        [&](Sample* child) {
            child->baselineKb = StatusKb("VmRSS");
            child->peakReset = ResetPeak();
            child->ok = load(&child->time);
            child->peakKb = std::max(StatusKb("VmHWM"), child->baselineKb);
        },
        &sample);
    return handed ? sample : Sample();
}

struct Series {
    std::vector<Sample> samples;

    bool Add(const Sample& sample) {
        samples.push_back(sample);
        return sample.ok;
    }
    // The median of one figure of the runs.
    template <class Figure>
    double MedianOf(Figure figure) const {
        std::vector<double> values;
        for (const Sample& sample : samples) values.push_back(figure(sample.time));
        return bench::Median(values);
    }
    double MedianMs() const {
        return MedianOf([](const LoadTime& t) { return t.milliseconds; });
    }
    double HostMedianMs() const {
        return MedianOf([](const LoadTime& t) { return t.hostMilliseconds; });
    }
    // Without the host's calls, run by run.
    double OwnMedianMs() const {
        return MedianOf([](const LoadTime& t) { return t.milliseconds - t.hostMilliseconds; });
    }
    // The run with the largest increase over its start.
    const Sample& Peak() const {
        return *std::max_element(samples.begin(), samples.end(),
                                 [](const Sample& a, const Sample& b) {
                                     return a.peakKb - a.baselineKb < b.peakKb - b.baselineKb;
                                 });
    }
};

bool ParseArguments(int argc, char** argv, Settings* settings) {
    for (int k = 1; k < argc; ++k) {
        const std::string name = argv[k];
        if (k + 1 >= argc) return false;
        const long long value = std::strtoll(argv[++k], nullptr, 10);
        if (value <= 0) return false;
        if (name == "--runs") settings->runs = static_cast<int>(value);
        else if (!bench::TakeSizeOption(name, value, &settings->size)) return false;
    }
    return settings->size.perColumn <= settings->size.rows;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, &settings)) {
        std::fprintf(stderr, "usage: %s %s [--runs R]\n", argv[0], bench::kSizeUsage);
        return 2;
    }

    // One copy of the model: the host's; the direct loads read the same arrays.
    standin::Program program(bench::Generate(settings.size));
    program.poisonBlocks = false;  // the fill pattern is a test aid, not a host's cost
    const standin::HostModel& model = program.model;
    LinkLoad link(program, false);
    LinkLoad plainLink(program, true);
    const SenseForm senseForm(model);
    std::printf("bench_load: %d columns, %d rows, %d non-zeros (seed %" PRIu64 "), %d runs\n",
                model.NumColumns(), model.NumRows(), model.NumNonzeros(), settings.size.seed,
                settings.runs);
    std::printf("host block: %" PRId64 " bytes\n\n", BlockBytes(link.record));

    auto linkLoad = [&](LoadTime* time) { return link.Run(time); };
    auto unfilledLoad = [&](LoadTime* time) { return plainLink.Run(time); };
    auto directLoad = [&](LoadTime* time) { time->milliseconds = DirectLoad(model); return true; };
    auto senseLoad = [&](LoadTime* time) {
        time->milliseconds = senseForm.Load(model);
        return true;
    };

    // Alternating, the order of link and direct turning each round.
    Series linkRuns, directRuns, senseRuns, unfilledRuns;
    for (int r = 0; r < settings.runs; ++r) {
        const bool linkFirst = r % 2 == 0;
        if (!linkFirst && !directRuns.Add(LoadInChild(directLoad))) return 1;
        if (!linkRuns.Add(LoadInChild(linkLoad))) return 1;
        if (linkFirst && !directRuns.Add(LoadInChild(directLoad))) return 1;
        if (!senseRuns.Add(LoadInChild(senseLoad)) ||
            !unfilledRuns.Add(LoadInChild(unfilledLoad)))
            return 1;
    }

    const double linkMedian = linkRuns.MedianMs();
    const double directMedian = directRuns.MedianMs();
    const double unfilledMedian = unfilledRuns.MedianMs();
    const double ratio = linkMedian / directMedian;
    std::printf("median of %d runs, each in a fresh child process     ms\n", settings.runs);
    std::printf("  link LoadModel                                %8.2f\n", linkMedian);
    std::printf("    of which inside the host's calls            %8.2f   Allocate and the three "
                "retrievals\n",
                linkRuns.HostMedianMs());
    std::printf("  direct loadProblem (row bounds)               %8.2f\n", directMedian);
    std::printf("  direct loadProblem (row senses)               %8.2f   for reference\n",
                senseRuns.MedianMs());
    std::printf("  link LoadModel, host blocks from plain malloc %8.2f   small pages\n\n",
                unfilledMedian);
    const char* verdict = ratio <= kRatioTarget ? "met" : "NOT MET";
    std::printf("ratio link/direct:                   %8.3f   target <= %.1f: %s\n", ratio,
                kRatioTarget, verdict);
    bench::Summarize("load against a direct load", "LoadModel / loadProblem",
                     bench::Figure("%.3f", ratio), bench::Figure("<= %.1f", kRatioTarget), verdict);
    std::printf("ratio with plain malloc blocks:      %8.3f\n", unfilledMedian / directMedian);
    std::printf("ratio without the host's calls:      %8.3f   (link - host's calls) / direct, "
                "run by run\n\n",
                linkRuns.OwnMedianMs() / directMedian);

    std::printf("peak resident memory, one load per process             MB\n");
    auto show = [](const char* name, const Sample& peak) {
        std::printf("  %-8s before load %8.1f   peak %8.1f   increase %8.1f%s\n", name,
                    peak.baselineKb / 1024.0, peak.peakKb / 1024.0,
                    (peak.peakKb - peak.baselineKb) / 1024.0,
                    peak.peakReset ? "" : "   (peak not restartable: includes the parent's)");
    };
    const Sample& linkPeak = linkRuns.Peak();
    const Sample& directPeak = directRuns.Peak();
    show("link", linkPeak);
    show("direct", directPeak);
    const double extra = (linkPeak.peakKb - linkPeak.baselineKb -
                          (directPeak.peakKb - directPeak.baselineKb)) / 1024.0;
    const double block = BlockBytes(link.record) / (1024.0 * 1024.0);
    // Page rounding and allocator slack: a few percent of the block.
    const bool within = extra <= block * 1.05 + 1.0;
    std::printf("  link increase beyond direct: %.1f MB; host block %.1f MB; "
                "no copy beyond the host block: %s\n",
                extra, block, within ? "met" : "NOT MET");
    return 0;
}
