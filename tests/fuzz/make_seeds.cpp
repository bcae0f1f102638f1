// Writes the seed corpus: inputs that take the fuzz host through full solves,
// updates through the change object, changed-only loads and file solves.
// Each follows the order in which the link asks the host; where a script and
// the link part ways the input still runs, only less deep.
//   fuzz_seeds DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Draw.h"

namespace {

using fuzz::Script;

constexpr int kInfinite = 7;  // special real 1e20

// Actions of the fuzz target's session.
constexpr int kActSolve = 0;
constexpr int kActColumnValues = 3;
constexpr int kActFileSolve = 6;

void Handshake(Script& s) {
    s.Below(0).Below(0);     // the interface version, as the link expects
    s.Below(1).Flag(true);   // KELVOPROJECT: the sandbox, terminated
}

struct Counts {
    int rows = 0, columns = 0, nonzeros = 0;
    bool integers = false, basis = false, useChanges = false;
    int changedRows = 0, changedColumns = 0, changedNonzeros = 0;
    int deletedRows = 0, addedRows = 0, rowChanges = 0, addedColumns = 0, deletedColumns = 0;
    int columnChanges = 0, objectiveChanges = 0, elementChanges = 0;
};

void Record(Script& s, const Counts& c) {
    s.Count(c.rows).Count(c.columns).Count(c.nonzeros);
    s.Below(0);                  // minimise
    s.Flag(c.integers).Below(0).Flag(c.basis);
    s.Below(1);                  // objective indicator 0
    s.Below(0);                  // no SOS
    s.Flag(c.useChanges).Below(0).Byte(0).Below(0);
    s.Count(c.changedRows).Count(c.changedColumns).Count(c.changedNonzeros);
    s.Count(c.deletedRows).Count(c.addedRows).Count(c.rowChanges).Count(c.addedColumns);
    s.Count(c.deletedColumns).Count(c.columnChanges).Count(c.objectiveChanges);
    s.Count(c.elementChanges);
}

void SolveRequest(Script& s, int kindChoice, bool optionsChanged, const Counts& c) {
    s.Below(kActSolve).Below(kindChoice).Byte(optionsChanged ? 1 : 0);
    Record(s, c);
    s.Real(0).Real(0);           // zero marginal value, objective constant
    s.Byte(0);                   // GetElapsedTime
}

// Option changes: (index, value) integer pairs, no real pairs.
void Options(Script& s, const std::vector<std::pair<int, int>>& pairs) {
    s.Count(static_cast<int>(pairs.size()));
    for (const auto& [index, value] : pairs) s.Below(1).Index(index).Byte(value + 1);
    s.Below(1);  // the count as written
    s.Count(0).Below(1);
}

// min 2x + 3y  s.t.  x + y >= 4, x + 3y >= 5, 0 <= x <= 3, y >= 0; integer
// columns when asked. The host block, then columns, rows and non-zeros.
void SmallModel(Script& s, bool integers) {
    s.Byte(0);  // Allocate
    s.Byte(0);  // all columns
    const int flags = integers ? 2 : 0;
    s.Byte(flags).Real(0).Real(3).Real(0).Real(2).Real(0).Count(2);
    s.Byte(flags).Real(0).Special(kInfinite).Real(0).Real(3).Real(0).Count(2);
    s.Byte(0);  // all rows
    s.Byte(0).Real(4).Special(kInfinite).Real(0);
    s.Byte(0).Real(5).Special(kInfinite).Real(0);
    s.Byte(0);  // all non-zeros
    s.Index(0).Real(1).Index(1).Real(1).Index(0).Real(1).Index(1).Real(3);
}

void Priorities(Script& s) {
    s.Byte(0);  // all columns
    for (int j = 0; j < 2; ++j) s.Byte(2).Real(0).Real(0).Real(0).Real(0).Real(j + 1);
}

Counts SmallCounts(bool integers) {
    Counts c;
    c.rows = 2;
    c.columns = 2;
    c.nonzeros = 4;
    c.integers = integers;
    return c;
}

void FullSolve(Script& s, bool integers, bool optionsChanged = false,
               const std::vector<std::pair<int, int>>& options = {}, bool statusFile = false) {
    SolveRequest(s, 0, optionsChanged, SmallCounts(integers));
    if (optionsChanged) Options(s, options);
    SmallModel(s, integers);
    if (integers) Priorities(s);
    if (statusFile) s.Below(1).Flag(true).Below(0);  // the output directory: the sandbox
    s.Byte(0);  // the memory notice
}

// Levels, marginals and basis of both columns; a continuous solve takes the
// block for the statuses.
void ColumnValues(Script& s, bool continuous) {
    s.Below(kActColumnValues).Count(2).Index(0).Count(2).Byte(7);
    if (continuous) s.Byte(0);
}

// Kind 2 through the change object: a row and a column added, a row, a
// column, an objective coefficient and an element changed.
void UpdateThroughChanges(Script& s) {
    Counts c = SmallCounts(false);
    c.useChanges = true;
    c.addedRows = 1;
    c.rowChanges = 1;
    c.addedColumns = 1;
    c.columnChanges = 1;
    c.objectiveChanges = 1;
    c.elementChanges = 1;
    SolveRequest(s, 1, false, c);
    s.Byte(0).Count(1).Index(0).Real(-20).Real(10).Byte(0);                  // added row
    s.Byte(0).Count(1).Index(0).Real(3).Special(kInfinite).Byte(2);          // changed row
    s.Byte(0).Count(1).Index(0).Real(5).Real(0).Byte(0);                     // added column
    s.Byte(0).Count(1).Index(1).Real(6).Real(1).Below(0).Below(2);           // changed column
    s.Byte(0).Count(1).Index(0).Index(0).Real(1);                            // objective
    s.Byte(0).Count(1).Index(1).Index(0).Real(2);                            // element
}

// Kind 4 in changed-only mode: a column, a row and a non-zero.
void ChangedOnly(Script& s) {
    Counts c = SmallCounts(false);
    c.changedColumns = 1;
    c.changedRows = 1;
    c.changedNonzeros = 1;
    SolveRequest(s, 3, false, c);
    s.Byte(0);                                                            // the block
    s.Byte(0).Index(1).Byte(0).Real(0).Real(8).Real(0).Real(1).Real(0);   // column
    s.Byte(0).Index(1).Byte(0).Real(6).Special(kInfinite).Real(0);        // row
    s.Byte(0).Index(0).Index(1).Real(2);                                  // non-zero
}

// A sample file (2 exmip1.lp, 3 afiro.mps, 4 p0033.mps) with the solution file.
void FileSolve(Script& s, int extension, int text) {
    s.Below(kActFileSolve).Below(0).Below(extension).Below(text).Flag(false);
    s.Byte(0);
    Record(s, Counts{});
    s.Real(0).Flag(true);
    s.Byte(0);  // GetElapsedTime
}

void Write(const std::string& directory, const std::string& name, const Script& s) {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.bytes.data()),
              static_cast<std::streamsize>(s.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    constexpr int kMps = 27, kStatusFile = 43, kMipStart = 25, kMipBasis = 21, kLpMethod = 20;

    Script lp;
    Handshake(lp);
    FullSolve(lp, false);
    ColumnValues(lp, true);
    Write(directory, "full-lp", lp);

    Script mip;
    Handshake(mip);
    FullSolve(mip, true, true, {{kMipStart, 1}, {kMipBasis, 1}, {kStatusFile, 1}}, true);
    ColumnValues(mip, false);
    Write(directory, "full-mip", mip);

    Script update;
    Handshake(update);
    FullSolve(update, false, true, {{kMps, 4}, {kLpMethod, 0}});
    UpdateThroughChanges(update);
    ColumnValues(update, true);
    Write(directory, "update-changes", update);

    Script changed;
    Handshake(changed);
    FullSolve(changed, false, true, {{kMps, 2}});
    ChangedOnly(changed);
    Write(directory, "update-changed-only", changed);

    for (const auto& [name, extension, text] :
         std::vector<std::tuple<const char*, int, int>>{{"file-lp", 1, 2}, {"file-mps", 0, 3},
                                                        {"file-mip", 0, 4}}) {
        Script file;
        Handshake(file);
        FileSolve(file, extension, text);
        Write(directory, name, file);
    }
    return 0;
}
