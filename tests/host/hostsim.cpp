// hostsim: loads the link the way the Kelvo host does, prints its option
// catalogue or hands it an MPS/LP model through the host interfaces and
// prints the outcome of the solve.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StandInHost.h"

namespace {

// Failure covers a model that cannot be read, a failed handshake and other exceptions; usage
// covers bad arguments and option settings. A solve that finds no optimum still exits with 0.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct IntegerOption {
    std::string name;
    int32_t values[4];  // min, default, max, default
    int32_t info[4];    // category, position, flags, keyword option
    // Entry k names the value values[0] + k. The list stays empty for options without keywords.
    std::vector<std::string> keywords;
};

struct RealOption {
    std::string name;
    double values[4];
    int32_t info[3];
};

struct Catalogue {
    std::vector<std::string> categories;
    std::vector<IntegerOption> integers;
    std::vector<RealOption> reals;

    // The index comes from an option's info, so it is checked against the names actually read.
    std::string Category(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < categories.size()
                   ? categories[static_cast<size_t>(index)]
                   : "?";
    }
};

struct Arguments {
    std::vector<std::string> options;  // "Name=value"
    // An absent limit differs from a limit of 0: Solve passes on just those that were given.
    std::optional<int32_t> iterations, seconds, solutions;
    std::optional<double> relativeGap, absoluteGap, cutoff;
    bool values = false;
    bool catalogue = false;
    std::optional<std::string> statusDirectory;
    std::string model;
};

// Not derived from std::exception, so a handler for that type does not catch it. Callers of
// ParseArguments and AddOption need their own handler.
struct UsageError {
    std::string text;
};

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: hostsim [--option Name=value]... [--iterations N] [--seconds N]\n"
                 "               [--solutions N] [--gap-rel X] [--gap-abs X] [--cutoff X]\n"
                 "               [--values] [--status-file DIR] [--catalogue] [MODEL]\n"
                 "MODEL is an MPS file or, with the extension .lp, an LP file. Without\n"
                 "arguments the bundled example model is solved.\n");
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        // std::tolower is defined for unsigned char values and EOF, so a plain char that is
        // negative must be converted first.
        const auto x = static_cast<unsigned char>(a[k]);
        const auto y = static_cast<unsigned char>(b[k]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Accepts the text just when all of it is a decimal number that fits 32 bits: "12x" fails on the
// leftover character, "3000000000" on the range. The target is left untouched on failure.
bool ParseInteger(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not reset it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// Works like ParseInteger, with one more test: strtod also reads "inf" and "nan", which isfinite
// turns away, while "1e400" already fails through errno.
bool ParseReal(const std::string& text, double* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

Arguments ParseArguments(int argc, char** argv) {
    Arguments arguments;
    // Advances the loop's own index, so the value is not looked at again as a flag. It is taken as
    // it stands, which lets "--cutoff -5" pass a negative number.
    auto next = [&](int& k, const char* flag) -> std::string {
        if (k + 1 >= argc) throw UsageError{std::string(flag) + " needs a value"};
        return argv[++k];
    };
    auto count = [&](int& k, const char* flag) {
        int32_t value;
        const std::string text = next(k, flag);
        // Zero is accepted here. The helper is used for the limits that are counts; gaps and the
        // cutoff go through the other one and may be negative.
        if (!ParseInteger(text, &value) || value < 0)
            throw UsageError{std::string(flag) + ": not a non-negative integer: " + text};
        return value;
    };
    auto real = [&](int& k, const char* flag) {
        double value;
        const std::string text = next(k, flag);
        if (!ParseReal(text, &value))
            throw UsageError{std::string(flag) + ": not a number: " + text};
        return value;
    };
    for (int k = 1; k < argc; ++k) {
        const std::string flag = argv[k];
        if (flag == "--option") {
            arguments.options.push_back(next(k, "--option"));
        } else if (flag == "--iterations") {
            arguments.iterations = count(k, "--iterations");
        } else if (flag == "--seconds") {
            arguments.seconds = count(k, "--seconds");
        } else if (flag == "--solutions") {
            arguments.solutions = count(k, "--solutions");
        } else if (flag == "--gap-rel") {
            arguments.relativeGap = real(k, "--gap-rel");
        } else if (flag == "--gap-abs") {
            arguments.absoluteGap = real(k, "--gap-abs");
        } else if (flag == "--cutoff") {
            arguments.cutoff = real(k, "--cutoff");
        } else if (flag == "--values") {
            arguments.values = true;
        } else if (flag == "--status-file") {
            arguments.statusDirectory = next(k, "--status-file");
        } else if (flag == "--catalogue") {
            arguments.catalogue = true;
        } else if (flag == "--help" || flag == "-h") {
            // Help ends the program at once, so arguments after it are not checked, while a bad
            // one before it has already thrown.
            Usage(stdout);
            std::exit(0);
        } else if (flag.size() > 1 && flag[0] == '-') {
            // A lone "-" is too short for this test and is taken as the model name.
            throw UsageError{"unknown argument " + flag};
        } else if (!arguments.model.empty()) {
            throw UsageError{"more than one model: " + arguments.model + " and " + flag};
        } else {
            arguments.model = flag;
        }
    }
    return arguments;
}

// Converts zero-terminated UTF-16 to UTF-8, writing one to four bytes per character; 0xE9, for
// example, becomes C3 A9. A surrogate without its partner is not rejected but written as three
// bytes like other values below 0x10000.
std::string Utf8(const char16_t* text) {
    std::string out;
    for (size_t k = 0; text[k] != u'\0'; ++k) {
        uint32_t code = text[k];
        // Reading one unit ahead stays within the text, because the current unit is not the
        // terminator and so at least the terminator follows.
        if (code >= 0xD800 && code < 0xDC00 && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000) {
            // Each half carries ten bits above the base 0x10000: D83D DE00 gives 0x10000 + 0xF400
            // + 0x200 = 0x1F600. The low half is then skipped so that it is not written again.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[k + 1] - 0xDC00);
            ++k;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Asks for the counts first and then fetches each entry by index. The order must be kept, because
// AddOption sends an option's position in these lists as its index.
Catalogue ReadCatalogue(kelvo::ISolverInfo* info) {
    kelvo::HandshakeRecord counts{};
    info->GetOptionCounts(&counts);
    Catalogue catalogue;
    char text[128];
    for (int32_t c = 0; c < counts.categoryCount; ++c) {
        // Clearing the shared buffer before each call keeps the tail of a longer earlier name from
        // showing up in a shorter one.
        std::memset(text, 0, sizeof text);
        info->GetCategoryName(c, text);
        catalogue.categories.emplace_back(text);
    }
    for (int32_t i = 0; i < counts.integerOptionCount; ++i) {
        IntegerOption option{};
        std::memset(text, 0, sizeof text);
        info->GetIntegerOption(i, text, option.values, option.info);
        option.name = text;
        if (option.info[3] != 0) {
            // The range includes both ends, so minimum 0 and maximum 3 give four calls. The
            // keyword is asked for by its offset from the minimum, not by the option value itself.
            for (int32_t k = 0; k <= option.values[2] - option.values[0]; ++k) {
                std::memset(text, 0, sizeof text);
                info->GetIntegerOptionKeyword(i, k, text);
                option.keywords.emplace_back(text);
            }
        }
        catalogue.integers.push_back(std::move(option));
    }
    for (int32_t i = 0; i < counts.doubleOptionCount; ++i) {
        RealOption option{};
        std::memset(text, 0, sizeof text);
        info->GetDoubleOption(i, text, option.values, option.info);
        option.name = text;
        catalogue.reals.push_back(std::move(option));
    }
    return catalogue;
}

void PrintIdentity(kelvo::ISolverInfo* info, bool passed, const std::string& handshakeText) {
    std::printf("Handshake: %s\n", passed ? "passed" : "failed");
    if (!handshakeText.empty()) std::printf("  %s\n", handshakeText.c_str());
    char name[64] = {};
    int32_t value = 0;
    info->GetSolverName(name, &value);
    std::printf("Solver name: %s (%d)\n", name, value);
    char version[64];
    info->GetVersionText(version, sizeof version);
    std::printf("Version text: %s\n", version);
    char help[256];
    info->GetHelpFileName(help, sizeof help);
    std::printf("Help file: %s\n", help);
    // Zeroed beforehand, so that the conversion finds a terminator and prints an empty name if
    // nothing is written.
    char16_t status[1100] = {};
    info->GetStatusFileName(status);
    std::printf("Status file: %s\n", Utf8(status).c_str());
}

void PrintCatalogue(const Catalogue& catalogue) {
    std::printf("\nCategories (%zu):\n", catalogue.categories.size());
    for (size_t c = 0; c < catalogue.categories.size(); ++c)
        std::printf("  %zu %s\n", c, catalogue.categories[c].c_str());

    std::printf("\nInteger options (%zu):\n", catalogue.integers.size());
    for (size_t i = 0; i < catalogue.integers.size(); ++i) {
        const IntegerOption& option = catalogue.integers[i];
        std::printf("  %2zu %-34s %-15s min %d default %d max %d position %d\n", i,
                    option.name.c_str(), catalogue.Category(option.info[0]).c_str(),
                    option.values[0], option.values[1], option.values[2], option.info[1]);
        // Prints the number that belongs to each keyword; AddOption accepts either form.
        for (size_t k = 0; k < option.keywords.size(); ++k)
            std::printf("       %3d = %s\n", option.values[0] + static_cast<int32_t>(k),
                        option.keywords[k].c_str());
    }

    std::printf("\nReal options (%zu):\n", catalogue.reals.size());
    for (size_t i = 0; i < catalogue.reals.size(); ++i) {
        const RealOption& option = catalogue.reals[i];
        std::printf("  %2zu %-34s %-15s min %g default %g max %g position %d\n", i,
                    option.name.c_str(), catalogue.Category(option.info[0]).c_str(),
                    option.values[0], option.values[1], option.values[2], option.info[1]);
    }
}

// Turns "Name=value" into an option-change pair; throws UsageError.
void AddOption(const Catalogue& catalogue, const std::string& setting, standin::Program& program) {
    // The first equals sign splits the setting, so the value may contain more of them. An empty
    // name is refused here, while an empty value is left to the parsing below.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError{"--option expects Name=value, got \"" + setting + "\""};
    const std::string name = setting.substr(0, equals);
    const std::string text = setting.substr(equals + 1);

    // Integer options are searched first, so a name found in both lists would mean the integer
    // option. Names match without regard to case.
    for (size_t i = 0; i < catalogue.integers.size(); ++i) {
        const IntegerOption& option = catalogue.integers[i];
        if (!EqualNoCase(option.name, name)) continue;
        int32_t value = 0;
        bool found = false;
        // Keywords are tried before numbers. With minimum 1, the third keyword has k = 2 and gives
        // 3. A keyword that looks like a number therefore wins over the number itself.
        for (size_t k = 0; k < option.keywords.size() && !found; ++k) {
            if (EqualNoCase(option.keywords[k], text)) {
                value = option.values[0] + static_cast<int32_t>(k);
                found = true;
            }
        }
        if (!found && !ParseInteger(text, &value)) {
            std::string known;
            // The message lists the accepted keywords, each in quotes; an empty list means that
            // the option takes plain integers.
            for (const auto& keyword : option.keywords) known += " \"" + keyword + "\"";
            throw UsageError{"option " + option.name + ": \"" + text + "\" is not " +
                             (known.empty() ? "an integer" : "an integer or one of" + known)};
        }
        // Both ends are allowed. The test matters for typed numbers; a keyword's value already
        // comes from the option's own range.
        if (value < option.values[0] || value > option.values[2])
            throw UsageError{"option " + option.name + ": " + std::to_string(value) +
                             " lies outside " + std::to_string(option.values[0]) + " .. " +
                             std::to_string(option.values[2])};
        program.integerChanges.emplace_back(static_cast<int32_t>(i), value);
        return;
    }
    for (size_t i = 0; i < catalogue.reals.size(); ++i) {
        const RealOption& option = catalogue.reals[i];
        if (!EqualNoCase(option.name, name)) continue;
        double value = 0.0;
        if (!ParseReal(text, &value))
            throw UsageError{"option " + option.name + ": \"" + text + "\" is not a number"};
        if (value < option.values[0] || value > option.values[2]) {
            char range[128];
            // Each %g takes at most 13 characters, so three numbers and the words fit the buffer.
            std::snprintf(range, sizeof range, "%g lies outside %g .. %g", value,
                          option.values[0], option.values[2]);
            throw UsageError{"option " + option.name + ": " + range};
        }
        program.realChanges.emplace_back(static_cast<int32_t>(i), value);
        return;
    }
    throw UsageError{"unknown option \"" + name + "\" (hostsim --catalogue lists them)"};
}

// Answers -1 for a missing name. The caller must test for it and not send it on, since negative
// indices are used for the host's own limits.
int32_t IntegerOptionIndex(const Catalogue& catalogue, const char* name) {
    for (size_t i = 0; i < catalogue.integers.size(); ++i)
        if (EqualNoCase(catalogue.integers[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

// The two status codes have separate meanings and must not share a table: 4 is an infeasible model
// here but a stop by the solver in SolverStatusMeaning.
const char* ModelStatusMeaning(int64_t status) {
    switch (status) {
        case 1: return "optimal";
        case 3: return "unbounded";
        case 4: return "infeasible";
        case 6: return "intermediate infeasible, no solution";
        case 7: return "intermediate non-optimal";
        case 8: return "integer solution, not proven optimal";
        case 13: return "error, no solution";
        default: return "other";
    }
}

const char* SolverStatusMeaning(int64_t status) {
    switch (status) {
        case 1: return "normal completion";
        case 2: return "iteration limit";
        case 3: return "resource (time) limit";
        case 4: return "terminated by solver";
        case 6: return "abnormal termination, numerical trouble";
        case 7: return "interrupted";
        case 9: return "set-up failure";
        default: return "other";
    }
}

// The two special cases come first so that the constant is not added to a marker. -777 is
// kUnwritten, which SolveRequest puts in beforehand, so finding it means that the solve left the
// entry alone.
void PrintObjectiveEntry(const char* label, double value, double constant) {
    if (kelvo::IsNotAvailable(value))
        std::printf("%-15s not available\n", label);
    else if (value == -777.0)
        std::printf("%-15s not written\n", label);
    else
        std::printf("%-15s %.10g\n", label, value + constant);
}

// Queues the settings, loads the model, runs one solve and prints the results. Settings are
// checked before the model is read, so a mistyped option is reported without waiting for a large
// file.
int Solve(kelvo::ISolverInfo* info, const Catalogue& catalogue,
          const Arguments& arguments, const std::string& path, bool values) {
    // Declared before the instance, which is given its address, and so still alive when that
    // instance is released below.
    standin::Program program;
    try {
        for (const auto& setting : arguments.options) AddOption(catalogue, setting, program);
        if (arguments.statusDirectory) {
            // The option is found by name because its index depends on the catalogue. Its pair is
            // queued after those from --option, so it comes later in the list if the same option
            // was also set there.
            const int32_t statusFile = IntegerOptionIndex(catalogue, "Status_file");
            if (statusFile < 0) throw UsageError{"the catalogue has no option Status_file"};
            program.integerChanges.emplace_back(statusFile, 1);
        }
    } catch (const UsageError& error) {
        std::fprintf(stderr, "hostsim: %s\n", error.text.c_str());
        return kExitUsage;
    }
    // Negative indices carry limits that are not catalogue options, whose indices start at 0. The
    // integer and real lists are numbered separately: -2 is the iteration limit in the first and
    // the relative gap in the second.
    if (arguments.iterations) program.integerChanges.emplace_back(-2, *arguments.iterations);
    if (arguments.seconds) program.integerChanges.emplace_back(-3, *arguments.seconds);
    if (arguments.solutions) program.integerChanges.emplace_back(-4, *arguments.solutions);
    program.integerChanges.emplace_back(-5, 1);  // report errors
    if (arguments.relativeGap) program.realChanges.emplace_back(-2, *arguments.relativeGap);
    if (arguments.absoluteGap) program.realChanges.emplace_back(-3, *arguments.absoluteGap);
    if (arguments.cutoff) program.realChanges.emplace_back(-4, *arguments.cutoff);

    try {
        // The model is assigned in place, so the pointer that the program's change queue holds to
        // it stays valid.
        program.model = standin::HostModel::FromFile(path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hostsim: %s\n", error.what());
        return kExitFailure;
    }
    const standin::HostModel& model = program.model;
    std::printf("Model %s: %d columns, %d rows, %d non-zeros%s, objective constant %g\n",
                path.c_str(), model.NumColumns(), model.NumRows(), model.NumNonzeros(),
                model.HasIntegers() ? ", integer" : "", model.objectiveConstant);
    // When stdout goes to a file or pipe it is buffered, while stderr is not. Flushing before and
    // after the solve keeps these lines in order with the messages echoed meanwhile.
    std::fflush(stdout);

    kelvo::ISolverMathProgramInstance* instance = info->CreateInstance(&program);
    // The pairs queued above reach the link when it calls GetOptionChanges on the program, so all
    // of them must be in place before this call.
    const standin::SolveOutcome outcome = standin::SolveRequest(instance, program, 1, true);
    std::fflush(stdout);

    // A status that the solve did not write still holds -777 and is shown as "other".
    std::printf("\nModel status:  %" PRId64 " (%s)\n", outcome.statistics[0],
                ModelStatusMeaning(outcome.statistics[0]));
    std::printf("Solver status: %" PRId64 " (%s)\n", outcome.statistics[1],
                SolverStatusMeaning(outcome.statistics[1]));
    PrintObjectiveEntry("Objective:", outcome.objective[0], model.objectiveConstant);
    PrintObjectiveEntry("Best bound:", outcome.objective[1], 0.0);
    std::printf("Iterations:    %" PRId64 "\n", outcome.statistics[2]);
    std::printf("Nodes:         %" PRId64 "\n", outcome.statistics[3]);
    std::printf("Memory in use: %" PRId64 " bytes\n", outcome.statistics[4]);

    if (values) {
        const int32_t n = model.NumColumns();
        const int32_t m = model.NumRows();
        // One buffer serves both retrievals, so it has the size of the larger: 3 columns and 5
        // rows need 5 entries. The rows overwrite the column levels, which have been printed by
        // then.
        std::vector<double> levels(static_cast<size_t>(std::max(n, m)), 0.0);
        // The retrieval takes a first and a last index, both included, so an empty model would ask
        // for 0 to -1; the test avoids that call.
        if (n > 0) {
            instance->GetColumnValues(0, n - 1, kelvo::kWantLevels, levels.data(), nullptr,
                                      nullptr);
            std::printf("\nColumns:\n");
            for (int32_t j = 0; j < n; ++j)
                std::printf("  %-16s %.10g\n", model.columnNames[static_cast<size_t>(j)].c_str(),
                            levels[static_cast<size_t>(j)]);
        }
        if (m > 0) {
            instance->GetRowValues(0, m - 1, kelvo::kWantLevels, levels.data(), nullptr,
                                   nullptr);
            std::printf("\nRows:\n");
            for (int32_t i = 0; i < m; ++i)
                std::printf("  %-16s %.10g\n", model.rowNames[static_cast<size_t>(i)].c_str(),
                            levels[static_cast<size_t>(i)]);
        }
    }
    // The release comes before the ledger check, so that blocks given back during it are not
    // reported as left over. It also needs the instance's values to have been read already.
    instance->Release();
    // Leftover blocks are reported without changing the exit code; the program's destructor then
    // frees them.
    if (!program.liveBlocks.empty())
        std::fprintf(stderr, "hostsim: the link left %zu host blocks allocated\n",
                     program.liveBlocks.size());
    return 0;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not.
bool FileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// Runs in a fixed order: arguments, library, handshake, catalogue, then the solve. The catalogue
// is read even if it is not printed, because Solve needs it to turn option names into indices.
int main(int argc, char** argv) {
    Arguments arguments;
    try {
        arguments = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "hostsim: %s\n", error.text.c_str());
        Usage(stderr);
        return kExitUsage;
    }

    std::string model = arguments.model;
    bool values = arguments.values;
    bool catalogueWanted = arguments.catalogue;
    // This applies just when there are no arguments at all; "--values" alone has no model and ends
    // in the usage text. If the example file is absent, the catalogue is printed instead.
    if (argc == 1) {
        const std::string example = std::string(KELVO_EXAMPLES_DIR) + "/small_mip.mps";
        if (FileExists(example)) {
            model = example;
            values = true;
        } else {
            catalogueWanted = true;
        }
    }
    if (model.empty() && !catalogueWanted) {
        Usage(stderr);
        return kExitUsage;
    }

    try {
        // The library is declared first and so closed last, after the host is gone. The objects
        // obtained from it are released before that, since their code lives in the library.
        standin::LinkLibrary library;
        standin::Host host;
        // Messages go to stderr, which keeps them apart from the results on stdout.
        host.echo = stderr;
        host.outputDirectory = arguments.statusDirectory ? *arguments.statusDirectory : ".";

        kelvo::ISolverInfo* info = library.GetSolverInfo(&host);
        std::string handshakeText;
        const bool passed = standin::Handshake(info, &handshakeText);
        // Nothing else is asked of the link until the handshake has passed. This early return has
        // to release the object itself.
        if (!passed) {
            std::fprintf(stderr, "hostsim: handshake failed: %s\n", handshakeText.c_str());
            info->Release();
            return kExitFailure;
        }
        const Catalogue catalogue = ReadCatalogue(info);
        int status = 0;
        // Printing the catalogue and solving do not exclude each other: with --catalogue and a
        // model, both happen in one run.
        if (catalogueWanted) {
            PrintIdentity(info, passed, handshakeText);
            PrintCatalogue(catalogue);
        }
        if (!model.empty()) {
            if (catalogueWanted) std::printf("\n");
            status = Solve(info, catalogue, arguments, model, values);
        }
        // Solve hands back its status instead of ending the program, so the release and the flush
        // happen for its error codes too.
        info->Release();
        std::fflush(stdout);
        return status;
    } catch (const std::exception& error) {
        // Usage errors do not arrive here: those from the arguments were caught above, and Solve
        // handles those from option settings itself.
        std::fprintf(stderr, "hostsim: %s\n", error.what());
        return kExitFailure;
    }
}
