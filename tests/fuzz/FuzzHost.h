// A host whose every answer is drawn from the fuzzer's input when the link
// asks for it. It keeps a ledger of its blocks, hands the link arrays with
// guard entries behind them, and keeps every file the link can name inside
// a sandbox directory.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Draw.h"
#include "HostInterfaces.h"
#include "Records.h"
#include "SolverInterfaces.h"

namespace fuzz {

// Stops the run with the fault found: a crash for libFuzzer.
[[noreturn]] void Fault(const char* what);

// Guard entries behind every array the host hands to the link.
constexpr size_t kGuardEntries = 4;
constexpr uint8_t kGuardByte = 0xC7;

// A host array of n entries of T and its guard, filled with a sentinel.
template <class T>
class GuardedArray {
public:
    GuardedArray(size_t n, T sentinel) : n(n), cells(n + kGuardEntries) {
        for (size_t k = 0; k < n; ++k) cells[k] = sentinel;
        std::memset(static_cast<void*>(cells.data() + n), kGuardByte, kGuardEntries * sizeof(T));
    }
    T* Data() { return cells.data(); }
    T& operator[](size_t k) { return cells[k]; }
    void CheckGuard(const char* what) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(cells.data() + n);
        for (size_t k = 0; k < kGuardEntries * sizeof(T); ++k)
            if (bytes[k] != kGuardByte) Fault(what);
    }

private:
    size_t n;
    std::vector<T> cells;
};

// The directory that holds every file of a run.
const std::string& Sandbox();
// Removes everything in the sandbox.
void ClearSandbox();

class FuzzHost final : public kelvo::ISolverHost {
public:
    explicit FuzzHost(Draw& draw) : draw(draw) {}
    int32_t Message(int32_t severity, const char* text) override;
    int32_t GetEnvironmentValue(const char* name, char* buffer, int32_t capacity) override;
    int32_t GetOutputDirectory(char* buffer, int32_t* length) override;
    int32_t GetOutputDirectoryW(char16_t* buffer, int32_t* length) override;

private:
    Draw& draw;
};

class FuzzCallback final : public kelvo::ISolveCallback {
public:
    explicit FuzzCallback(Draw& draw) : draw(draw) {}
    int32_t ReportProgress(const int64_t* integers, const double* reals) override;
    int32_t SetPhase(int32_t phase) override;
    int32_t CheckInterrupt() override;
    int32_t ReportSolution(int32_t kind, const int32_t* integers, const double* reals) override;

    // The instance that is solving, for queries of values during the run.
    kelvo::ISolverMathProgramInstance* solving = nullptr;
    int32_t columns = 0;  // the host's column count, around which ranges are drawn

private:
    Draw& draw;
};

class FuzzChanges final : public kelvo::IModelChanges {
public:
    explicit FuzzChanges(Draw& draw) : draw(draw) {}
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

    int32_t rows = 0, columns = 0;  // around which indices are drawn

private:
    // How many entries a batch answers and how many it writes (at most max).
    int32_t Answer(int32_t max, int32_t* written);
    // Up to 100 entries of an index below limit, two reals and a word.
    template <class DrawWord>
    int32_t Batch(int32_t max, int32_t limit, int32_t* indices, double* first, double* second,
                  int32_t* words, DrawWord drawWord);
    int32_t Deleted(int32_t max, int32_t limit, int32_t* indices);
    Draw& draw;
};

class FuzzProgram final : public kelvo::IMathProgram {
public:
    explicit FuzzProgram(Draw& draw) : draw(draw), changes(draw), callback(draw) {}
    ~FuzzProgram();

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
    kelvo::IModelChanges* GetChanges() override { return &changes; }
    kelvo::ISolveCallback* GetCallback() override { return &callback; }

    size_t LiveBlocks() const { return blocks.size(); }
    // The model's sizes, around which indices are drawn.
    void SetSizes(int32_t rows, int32_t columns);

private:
    int32_t Delivered(int32_t count, int32_t* written);

    Draw& draw;
    std::map<void*, size_t> blocks;
    std::vector<int32_t> lengths;  // column lengths of the last full column delivery
    int32_t rows = 0, columns = 0;
    uint32_t clock = 0;

public:
    FuzzChanges changes;
    FuzzCallback callback;
};

}  // namespace fuzz
