// The option tables of README.md against the link's own catalogue: every
// option once, with its index, category, range, default and CBC command word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OptionCatalogue.h"

namespace {

// KELVO_SOURCE_DIR has to be a string literal set by the build, because it is joined to the file
// name by literal concatenation.
constexpr const char* kReadme = KELVO_SOURCE_DIR "/README.md";
constexpr const char* kIntegerHeading = "### Integer options";
constexpr const char* kRealHeading = "### Real options";
constexpr const char* kLinkOwn = "Used by the link";
constexpr size_t kCells = 6;  // index, option, category, range, default, in CBC

// A file that cannot be opened gives an empty string, not an error, so the caller has to test for
// that.
std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips spaces only, not tabs. For " 33 " the first kept position is 1 and the last is 2, which
// gives "33".
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a table line "| a | b |".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    // Position 1 skips the opening bar, so the line must start with one; TableAfter passes only
    // such lines. A cell counts once its closing bar is found, so text after the last bar is
    // dropped, and a bar inside a cell splits it in two.
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos;
         bar = line.find('|', start)) {
        cells.push_back(Trim(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return cells;
}

// The body rows of the first table after the heading line.
std::vector<std::vector<std::string>> TableAfter(const std::string& text,
                                                 const std::string& heading) {
    std::istringstream lines(text);
    std::string line;
    // The heading must match the whole line. If it is missing, this loop uses up the text and the
    // function returns no rows.
    while (std::getline(lines, line) && line != heading) {}
    while (std::getline(lines, line) && line.rfind('|', 0) != 0) {}
    std::vector<std::vector<std::string>> rows;
    for (int n = 0; line.rfind('|', 0) == 0; ++n) {
        if (n >= 2) rows.push_back(Cells(line));  // past the header and the rule
        // A failed read can leave the last table line in place when the text has no final newline;
        // without this break the loop would never end.
        if (!std::getline(lines, line)) break;
    }
    return rows;
}

// A whole cell read as one number.
bool ReadNumber(const std::string& text, double* value) {
    // For empty text strtod stops at the terminator at once, so without this test an empty cell
    // would pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// "min to max".
bool ReadRange(const std::string& text, double* low, double* high) {
    // For "-3 to 2000000" the separator is at 2, so the halves are "-3" and "2000000". If the
    // first half fails, high is left unwritten.
    const size_t to = text.find(" to ");
    return to != std::string::npos && ReadNumber(text.substr(0, to), low) &&
           ReadNumber(text.substr(to + 4), high);
}

// "value Word" of a keyword option.
std::string KeywordEntry(int index, int32_t value) {
    // The words are stored from the option's minimum upwards: with a minimum of -1, value -1 is at
    // place 0 and value 2 at place 3. The value must lie within the option's range.
    const int place = value - kelvo::integerOptionMin[index];
    // The same index serves the limits and the descriptors, so a descriptor's position in
    // integerOptions must equal its valueIndex.
    return std::to_string(value) + " " + kelvo::integerOptions[index].shownKeywords[place];
}

// Joins the entries from minimum to maximum, both included, so a range of 0 to 1 may read "0 Off;
// 1 On".
std::string KeywordRange(int index) {
    std::string text;
    for (int32_t v = kelvo::integerOptionMin[index]; v <= kelvo::integerOptionMax[index]; ++v)
        text += (text.empty() ? "" : "; ") + KeywordEntry(index, v);
    return text;
}

// Doubles for both tables let one numeric check serve them; 32-bit integers convert exactly, so
// comparing with != loses nothing.
struct Limits {
    double min, def, max;
};

// The argument is an option's valueIndex, not its position in the descriptor table.
Limits IntegerLimits(int i) {
    return {static_cast<double>(kelvo::integerOptionMin[i]),
            static_cast<double>(kelvo::integerOptionDefault[i]),
            static_cast<double>(kelvo::integerOptionMax[i])};
}

Limits RealLimits(int i) {
    return {kelvo::doubleOptionMin[i], kelvo::doubleOptionDefault[i], kelvo::doubleOptionMax[i]};
}

// One of the link's two option tables and the README heading it stands under.
struct CatalogueTable {
    const char* heading;
    const kelvo::OptionDescriptor* options;
    int count;
    Limits (*limits)(int);
    bool integers;
};

using Problems = std::vector<std::string>;

// Used for messages only. The stream's default six digits turn 2000000 into "2e+06", while the
// comparison itself is made on the doubles.
std::string Text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each message starts with the option's name and a colon; the drift test finds its option by that
// prefix.
void Differs(Problems& problems, const std::string& name, const char* what,
             const std::string& shown, const std::string& expected) {
    problems.push_back(name + ": " + what + " reads \"" + shown + "\", the link's is \"" +
                       expected + "\"");
}

// Compares text, not numbers: a missing word, another separator or a default of "-1" without its
// word is each a difference.
void CheckKeywordValues(Problems& problems, const std::string& name, const std::string& range,
                        const std::string& def, int index) {
    const std::string words = KeywordRange(index);
    if (range != words) Differs(problems, name, "range", range, words);
    const std::string entry = KeywordEntry(index, kelvo::integerOptionDefault[index]);
    if (def != entry) Differs(problems, name, "default", def, entry);
}

// Compares values, so the README may write 1e-6 or 0.000001. A cell that cannot be read as numbers
// is reported like a wrong one.
void CheckNumericValues(Problems& problems, const std::string& name, const std::string& range,
                        const std::string& def, const Limits& limits) {
    double low = 0, high = 0, value = 0;
    if (!ReadRange(range, &low, &high) || low != limits.min || high != limits.max)
        Differs(problems, name, "range", range, Text(limits.min) + " to " + Text(limits.max));
    if (!ReadNumber(def, &value) || value != limits.def)
        Differs(problems, name, "default", def, Text(limits.def));
}

// The cells of one README row against the option of the same name.
void CheckOption(Problems& problems, const std::vector<std::string>& cells,
                 const kelvo::OptionDescriptor& option, const CatalogueTable& table) {
    // No check returns early, so one row can yield several problems. The caller must already have
    // made sure that there are kCells cells.
    const std::string name = option.name;
    const std::string index = std::to_string(option.valueIndex);
    if (cells[0] != index) Differs(problems, name, "index", cells[0], index);
    const std::string category = kelvo::categoryNames[option.category];
    if (cells[2] != category) Differs(problems, name, "category", cells[2], category);
    // The keyword check reads the integer tables by index, so an option of the real table must not
    // reach it.
    if (table.integers && option.isKeyword)
        CheckKeywordValues(problems, name, cells[3], cells[4], option.valueIndex);
    else
        CheckNumericValues(problems, name, cells[3], cells[4], table.limits(option.valueIndex));
    const std::string word = option.cbcKeyword ? "`" + std::string(option.cbcKeyword) + "`"
                                               : kLinkOwn;
    // Only the start is compared, which leaves room for a description. The closing backtick is
    // part of the word, so a longer command with the same beginning does not match.
    if (cells[5].rfind(word, 0) != 0) Differs(problems, name, "CBC column's start", cells[5], word);
}

// "`Name`" without its backticks.
std::string OptionName(const std::string& cell) {
    // At least one character must stand between the backticks. A name without them is returned
    // unchanged and still looked up.
    const bool quoted = cell.size() > 2 && cell.front() == '`' && cell.back() == '`';
    return quoted ? cell.substr(1, cell.size() - 2) : cell;
}

// The match is exact, including case. The result points into the catalogue's own table and is null
// when there is no such option.
const kelvo::OptionDescriptor* Find(const CatalogueTable& table, const std::string& name) {
    for (int i = 0; i < table.count; ++i)
        if (name == table.options[i].name) return &table.options[i];
    return nullptr;
}

void CheckTable(Problems& problems, const std::string& text, const CatalogueTable& table) {
    const auto rows = TableAfter(text, table.heading);
    // There is no return here: with no rows, the last loop also reports each option of the table
    // as missing.
    if (rows.empty()) problems.push_back(std::string("no table under ") + table.heading);
    std::set<std::string> seen;
    for (const auto& cells : rows) {
        if (cells.size() != kCells) {
            problems.push_back("a row of " + std::to_string(cells.size()) + " cells under " +
                               table.heading);
            // The row's name is not recorded, so its option is reported as missing too, unless
            // another row lists it.
            continue;
        }
        const std::string name = OptionName(cells[1]);
        const kelvo::OptionDescriptor* option = Find(table, name);
        if (option == nullptr) {
            problems.push_back(name + ": not in the link's catalogue");
            continue;
        }
        // The insertion fails for a name already seen; the repeated row is reported and its cells
        // are still checked.
        if (!seen.insert(name).second) problems.push_back(name + ": listed twice");
        CheckOption(problems, cells, *option, table);
    }
    // The opposite direction: the rows were looked up in the catalogue, now the catalogue is
    // looked up among the rows.
    for (int i = 0; i < table.count; ++i)
        if (!seen.count(table.options[i].name))
            problems.push_back(std::string(table.options[i].name) + ": missing under " +
                               table.heading);
}

// Both tables are checked into one list, and an empty list means full agreement. The drift test
// runs this same function on edited text.
Problems CatalogueProblems(const std::string& readme) {
    Problems problems;
    CheckTable(problems, readme,
               {kIntegerHeading, kelvo::integerOptions, kelvo::kIntegerOptionCount,
                IntegerLimits, true});
    CheckTable(problems, readme,
               {kRealHeading, kelvo::doubleOptions, kelvo::kDoubleOptionCount, RealLimits,
                false});
    return problems;
}

std::string Joined(const Problems& problems) {
    std::string text;
    for (const auto& p : problems) text += p + "\n";
    return text;
}

TEST(ReadmeCatalogue, AgreesWithTheLinksTables) {
    const std::string readme = ReadFile(kReadme);
    // Stops here with the path, so an unreadable README does not show up as a long list of missing
    // options.
    ASSERT_FALSE(readme.empty()) << kReadme;
    const auto problems = CatalogueProblems(readme);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// A README that drifted from the tables in one place, and the option the
// check must then name.
struct Drift {
    // Becomes part of the test's name, so it must be unique and made of characters that GoogleTest
    // accepts there.
    const char* label;
    std::function<std::string(std::string)> edit;
    const char* option;
};

// The text with its one occurrence of `from` replaced.
std::function<std::string(std::string)> Replace(std::string from, std::string to) {
    // The strings are captured by value because the returned function runs long after this call
    // has ended.
    return [from, to](std::string text) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // A second occurrence fails the test, since the edit might then change another option's
        // row than the one meant.
        EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
}

// The table line of an option, dropped or doubled.
std::function<std::string(std::string)> EditRow(std::string name, bool drop) {
    return [name, drop](std::string text) {
        const size_t at = text.find("| `" + name + "` |");
        EXPECT_NE(at, std::string::npos) << name;
        if (at == std::string::npos) return text;
        // With no newline before the row, rfind gives npos, and adding 1 wraps it to 0, the start
        // of the text.
        const size_t begin = text.rfind('\n', at) + 1;
        // The newline belongs to the line: a row dropped without it would leave an empty line, at
        // which TableAfter ends the table.
        const size_t end = text.find('\n', at) + 1;
        const std::string line = text.substr(begin, end - begin);
        return drop ? text.erase(begin, end - begin) : text.insert(begin, line);
    };
}

// The search texts quote the README literally, so a change to one of these rows there needs the
// same change here. They include neighbouring cells where a value alone could occur more than
// once.
const Drift kDrifts[] = {
    {"Name", Replace("| `Cut_depth` |", "| `Cut_Depth` |"), "Cut_depth"},
    {"Index", Replace("| 33 | `Presolve` |", "| 34 | `Presolve` |"), "Presolve"},
    {"Category", Replace("`Clique_cuts` | MIP cuts", "`Clique_cuts` | MIP heuristics"),
     "Clique_cuts"},
    {"RealCategory", Replace("`Presolve_tolerance` | Presolve", "`Presolve_tolerance` | General"),
     "Presolve_tolerance"},
    {"IntegerMinimum", Replace("| -3 to 2000000 |", "| 0 to 2000000 |"), "Trust_pseudo_costs"},
    {"IntegerMaximum", Replace("| -1 to 5000000 |", "| -1 to 500000 |"), "Sifting"},
    {"IntegerDefault", Replace("| 1 to 999999 | 200 |", "| 1 to 999999 | 250 |"),
     "Refactorization_interval"},
    {"KeywordWord", Replace("3 If promising; 4 Always | 3 If promising | `-cliqueCuts`",
                            "3 If promising; 4 Forced | 3 If promising | `-cliqueCuts`"),
     "Clique_cuts"},
    {"KeywordShort", Replace("; 4 Often | 3 If promising | `-twoMirCuts`",
                             " | 3 If promising | `-twoMirCuts`"),
     "Two_mir_cuts"},
    {"KeywordDefault", Replace("| 3 If promising | `-cliqueCuts`", "| 2 Root only | `-cliqueCuts`"),
     "Clique_cuts"},
    {"KeywordDefaultNumberOnly", Replace("| -1 Automatic | `-scaling`", "| -1 | `-scaling`"),
     "Scaling"},
    {"RealMaximum", Replace("| 1e-20 to 0.5 |", "| 1e-20 to 1 |"), "Integrality"},
    {"RealDefault", Replace("| 1e-20 to 0.5 | 1e-6 |", "| 1e-20 to 0.5 | 1e-5 |"), "Integrality"},
    {"CbcWord", Replace("`-slogLevel`", "`-logLevel`"), "Output_level"},
    {"LinkOwnShownAsCbc", Replace("| `MIP_start` | MIP | 0 Off; 1 On | 0 Off | Used by the link",
                                  "| `MIP_start` | MIP | 0 Off; 1 On | 0 Off | `-mipStart`"),
     "MIP_start"},
    {"MissingInteger", EditRow("Heuristics", true), "Heuristics"},
    {"MissingReal", EditRow("Increment", true), "Increment"},
    {"Twice", EditRow("Presolve", false), "Presolve"},
    {"Extra", Replace("| 47 | `Variable_selection` |",
                      "| 48 | `Threads` | General | 0 to 99 | 0 | `-threads`: threads. |\n"
                      "| 47 | `Variable_selection` |"),
     "Threads"},
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const Drift& drift, std::ostream* out) { *out << drift.label; }

class ReadmeDrift : public ::testing::TestWithParam<Drift> {};

TEST_P(ReadmeDrift, IsReportedForTheOption) {
    const Drift& drift = GetParam();
    const std::string readme = ReadFile(kReadme);
    // The unedited README must agree first; only then do the problems found below come from the
    // edit.
    ASSERT_TRUE(CatalogueProblems(readme).empty());
    const auto problems = CatalogueProblems(drift.edit(readme));
    ASSERT_FALSE(problems.empty());
    // The colon ends the name, so a message about Presolve_tolerance does not count for Presolve.
    const std::string prefix = std::string(drift.option) + ":";
    bool named = false;
    // One matching message is enough, as an edit can cause others: renaming Cut_depth reports
    // Cut_Depth as unknown and Cut_depth as missing.
    for (const auto& p : problems) named = named || p.rfind(prefix, 0) == 0;
    EXPECT_TRUE(named) << Joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Edits, ReadmeDrift, ::testing::ValuesIn(kDrifts),
                         [](const ::testing::TestParamInfo<Drift>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
