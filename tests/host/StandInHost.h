// A stand-in for the Kelvo host: the four host interfaces over an in-memory
// model, and the loader that opens the built library the way a host does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HostInterfaces.h"
#include "Records.h"
#include "SolverInterfaces.h"

namespace standin {

// One message the link sent to the host.
struct Message {
    int32_t severity;
    std::string text;
};

// The host's model: columns, rows and the matrix grouped by column.
struct HostModel {
    std::vector<std::string> columnNames;
    std::vector<double> columnLower, columnLevel, columnUpper, objective, priority;
    std::vector<int32_t> columnFlags;  // bit 0 basic, bit 1 integer
    std::vector<std::string> rowNames;
    std::vector<double> rowLower, rowLevel, rowUpper;
    std::vector<int32_t> rowFlags;     // bit 0 basic
    std::vector<int32_t> columnStarts{0};  // n + 1 entries
    std::vector<int32_t> rowIndices;       // z entries, grouped by column
    std::vector<double> values;            // z entries
    int32_t objectiveSense = -1;           // 1 maximise, -1 minimise, 0 none
    double objectiveConstant = 0.0;
    double zeroMarginalValue = 0.0;
    bool basisGiven = false;
    bool relaxed = false;
    int32_t numSos1 = 0, numSos2 = 0;
    int32_t objectiveIndicator = 0;

    int32_t NumColumns() const { return static_cast<int32_t>(columnLower.size()); }
    int32_t NumRows() const { return static_cast<int32_t>(rowLower.size()); }
    int32_t NumNonzeros() const { return static_cast<int32_t>(values.size()); }
    bool HasIntegers() const;

    // Appends a row; returns its index.
    int32_t AddRow(double lower, double upper, std::string name = "");
    // Appends a column with its entries (row index, value); returns its index.
    int32_t AddColumn(double lower, double upper, double cost,
                      const std::vector<std::pair<int32_t, double>>& entries,
                      bool integer = false, std::string name = "");

    // Edits as the host's user makes them. Deleted rows and columns are given
    // in the current numbering; those behind them move up. An element of 0 is
    // removed.
    void DeleteRows(const std::vector<int32_t>& rows);
    void DeleteColumns(const std::vector<int32_t>& columns);
    void SetElement(int32_t row, int32_t column, double value);
    double Element(int32_t row, int32_t column) const;  // 0 where there is none

    // The records the host hands to Solve for this model.
    kelvo::ModelRecord Record() const;
    kelvo::SolveRecord SolveParameters() const;

    // Reads an MPS file (CoinMpsIO) or, for names ending in ".lp", an LP file
    // (CoinLpIO). Throws std::runtime_error when the file cannot be read.
    static HostModel FromFile(const std::string& path);
    static HostModel FromMps(const std::string& path);
    static HostModel FromLp(const std::string& path);

private:
    // Rebuilds the matrix without the marked columns, each row index through
    // rowMap (-1: the entry goes).
    void KeepEntries(const std::vector<bool>& goneColumns, const std::vector<int32_t>& rowMap);
};

// ISolverHost: records every message; configurable environment and directory.
class Host final : public kelvo::ISolverHost {
public:
    int32_t Message(int32_t severity, const char* text) override;
    int32_t GetEnvironmentValue(const char* name, char* buffer, int32_t capacity) override;
    int32_t GetOutputDirectory(char* buffer, int32_t* length) override;
    int32_t GetOutputDirectoryW(char16_t* buffer, int32_t* length) override;

    std::vector<standin::Message> messages;
    std::string projectValue;            // the "KELVOPROJECT" value
    std::string outputDirectory;         // narrow and wide forms come from this
    int32_t outputLength = 0;            // negative: report "none", as reportNegativeLength
    bool reportNegativeLength = false;   // report a negative length
    bool writeUnterminated = false;      // fill the whole environment buffer, no terminator
    int32_t messageAnswer = 0;           // answer of Message
    std::FILE* echo = nullptr;           // also print each message here, with its severity

    // Messages at one severity, or those containing a text.
    std::vector<std::string> TextsAt(int32_t severity) const;
    bool Received(const std::string& text) const;
    void Clear() { messages.clear(); }
};

// ISolveCallback: records every report.
class Callback final : public kelvo::ISolveCallback {
public:
    struct Progress {
        int64_t integers[kelvo::kProgressIntegers];
        double reals[kelvo::kProgressReals];
    };
    struct Solution {
        int32_t kind;
        int32_t integers[kelvo::kSolutionIntegers];
        double reals[kelvo::kSolutionReals];
    };

    int32_t ReportProgress(const int64_t* integers, const double* reals) override;
    int32_t SetPhase(int32_t phase) override;
    int32_t CheckInterrupt() override;
    int32_t ReportSolution(int32_t kind, const int32_t* integers, const double* reals) override;

    std::vector<Progress> progress;
    std::vector<int32_t> phases;
    std::vector<Solution> solutions;
    int32_t interruptChecks = 0;
    int32_t interruptAnswer = 0;         // answer of CheckInterrupt
    int32_t interruptAfterChecks = -1;   // answer 1 from this check on (0-based); -1 never
    int32_t solutionAnswer = 0;          // answer of ReportSolution
    // Called with each solution record once it is recorded, before the answer.
    std::function<void(const Solution&)> onSolution;
    // Called when the host is about to answer 1 to a check or a record.
    std::function<void()> onStop;
};

// IModelChanges: a queue of changes the link can fetch.
class Changes final : public kelvo::IModelChanges {
public:
    int32_t GetChangedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                           int32_t* flags) override;
    int32_t GetAddedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                         int32_t* extra) override;
    int32_t GetDeletedRows(int32_t max, int32_t* indices) override;
    int32_t GetChangedElements(int32_t max, int32_t* rowIndices, int32_t* columnIndices,
                               double* values) override;
    int32_t GetChangedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                              int32_t* flags) override;
    int32_t GetAddedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                            int32_t* flags) override;
    int32_t GetDeletedColumns(int32_t max, int32_t* indices) override;
    int32_t GetColumnInfo(int32_t column, int32_t* info) override;
    int32_t GetColumnBounds(int32_t column, double* lower, double* upper) override;

    struct RowChange { int32_t index; double lower, upper; int32_t flags; };
    struct ColumnChange { int32_t index; double lower, upper; int32_t flags; };
    struct Element { int32_t row, column; double value; };
    std::vector<RowChange> changedRows, addedRows;
    std::vector<ColumnChange> changedColumns, addedColumns;
    std::vector<int32_t> deletedRows, deletedColumns;
    std::vector<Element> changedElements;
    std::vector<std::pair<int32_t, double>> objectiveChanges;
    const HostModel* model = nullptr;  // source of GetColumnInfo / GetColumnBounds
    std::vector<int32_t> columnInfoCalls;
};

// IMathProgram over a HostModel, with a ledger of every block handed out.
class Program final : public kelvo::IMathProgram {
public:
    explicit Program(HostModel model = HostModel());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    int32_t GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                             int32_t* integerValues, int32_t* realCount, int32_t* realIndices,
                             double* realValues) override;
    int32_t PrepareRetrieval(int32_t mode) override;
    int32_t GetColumns(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                       double* level, double* upper, double* objective, double* priority,
                       int32_t* lengths, void* reserved, int32_t* flags) override;
    int32_t GetRows(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                    double* level, double* upper, void* reserved1, void* reserved2,
                    int32_t* flags) override;
    int32_t GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                        int32_t* columnIndices, double* values, void* reserved) override;
    void* Allocate(int32_t bytes) override;
    int32_t Free(void* block) override;
    int32_t GetElapsedTime() override;
    kelvo::IModelChanges* GetChanges() override;
    kelvo::ISolveCallback* GetCallback() override;

    HostModel model;
    Changes changes;
    Callback callback;

    // Option changes handed out by the next GetOptionChanges calls.
    std::vector<std::pair<int32_t, int32_t>> integerChanges;
    std::vector<std::pair<int32_t, double>> realChanges;
    int32_t optionChangeCalls = 0;

    // Changed-only deliveries (index lists into the model).
    std::vector<int32_t> changedColumnIndices, changedRowIndices;
    std::vector<int32_t> changedNonzeroRows, changedNonzeroColumns;
    std::vector<double> changedNonzeroValues;

    // Faults to inject.
    bool shortColumns = false;    // deliver one column fewer than asked
    bool shortRows = false;
    bool shortNonzeros = false;
    bool shortPriorities = false; // a retrieval of priorities delivers one column fewer
    std::function<void()> afterPriorities;  // called as a retrieval of priorities returns
    int32_t failAllocation = -1;  // the allocation with this 0-based number answers null
    bool failNextAllocation = false;
    bool poisonBlocks = true;     // fill fresh blocks with 0xA5 (off for benchmarks)

    // Ledger.
    std::map<void*, int32_t> liveBlocks;
    std::vector<int32_t> allocationSizes;  // every size asked for, in order
    int32_t allocations = 0;
    int32_t frees = 0;
    int32_t badFrees = 0;                  // Free of a pointer not handed out
    std::vector<int32_t> prepareModes;
    int32_t elapsed = 0;                   // GetElapsedTime answers this, then adds 1
    int32_t getChangesCalls = 0, getCallbackCalls = 0;
};

// The built library, opened with dlopen and GetSolverInfo found with dlsym.
class LinkLibrary {
public:
    explicit LinkLibrary(const std::string& path = DefaultPath());
    ~LinkLibrary();
    LinkLibrary(const LinkLibrary&) = delete;
    LinkLibrary& operator=(const LinkLibrary&) = delete;

    kelvo::ISolverInfo* GetSolverInfo(kelvo::ISolverHost* host) const;
    static std::string DefaultPath();  // libkelvocbc.so of this build

private:
    void* handle;
    kelvo::ISolverInfo* (*entry)(kelvo::ISolverHost*);
};

// A passed handshake on a fresh solver-information object.
bool Handshake(kelvo::ISolverInfo* info, std::string* message = nullptr);

// What SolveRequest puts in every statistics entry and the objective pair first.
constexpr int64_t kUnwritten = -777;

// Solve with the model's records; returns the statistics and objective pair.
struct SolveOutcome {
    int64_t statistics[kelvo::kSolveStatisticsEntries];
    double objective[2];
};
SolveOutcome SolveRequest(kelvo::ISolverMathProgramInstance* instance, Program& program,
                          int32_t kind, bool optionsChanged = true);

}  // namespace standin
