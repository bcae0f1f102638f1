// The four interfaces that the host implements and the link calls.
// Positions in the tables of virtual operations bind; placeholders keep the
// numbering of the positions the link never calls.
#pragma once

#include <cstdint>

namespace kelvo {

// Declares the calls the link can make into the host: a service object for messages and
// directories, a model object, and two further objects fetched from the model object, one with
// changes and one for reports during a solve. Calls are dispatched by position in the virtual
// table, so the order of the declarations is itself the binary contract. Retrieval operations fill
// arrays that the caller supplies; LoadChanges takes them from one block of Allocate, calls
// PrepareRetrieval first and treats a returned count other than the requested one as a failure.
// The constants at the end give record lengths and codes that go with these calls.
class IModelChanges;
class ISolveCallback;

// Host service object handed to GetSolverInfo.
class ISolverHost {
public:
    // RunCbc passes the text of a failed driver run here with kSeverityWarning, after it has
    // stored the failure statuses and set the objective to NotAvailable.
    virtual int32_t Message(int32_t severity, const char* text) = 0;                       // 0
    virtual void Reserved1() {}                                                             // 1
    virtual int32_t GetEnvironmentValue(const char* name, char* buffer, int32_t capacity) = 0;  // 2
    // The length is read back after the call: RunCbc sets it beforehand and opens no status file
    // when it is negative afterwards. RunCbc also zeroes the buffer and forces a terminator into
    // its last byte, so the text is bounded whatever was written.
    virtual int32_t GetOutputDirectory(char* buffer, int32_t* length) = 0;                 // 3
    // Uses char16_t because wchar_t is 32 bits wide on Linux, while this boundary needs 16-bit
    // units.
    virtual int32_t GetOutputDirectoryW(char16_t* buffer, int32_t* length) = 0;            // 4

protected:
    // Protected and not virtual: link code cannot delete a host object through this type, and no
    // destructor entry shifts Message away from position 0.
    ~ISolverHost() = default;
};

// Host model object handed to CreateInstance.
class IMathProgram {
public:
    // Removing a placeholder moves what follows: without this one GetOptionChanges would sit at
    // position 0, and each later call would reach the wrong host operation.
    virtual void Reserved0() {}                                                             // 0
    virtual int32_t GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                                     int32_t* integerValues, int32_t* realCount,
                                     int32_t* realIndices, double* realValues) = 0;         // 1
    // Must come before the retrievals: LoadChanges calls it with mode 2 ahead of GetColumns,
    // GetRows and GetNonzeros.
    virtual int32_t PrepareRetrieval(int32_t mode) = 0;                                     // 2
    // Answers the number of entries delivered, which LoadChanges compares with count. With
    // changedOnly set to 1, indices names the column of each entry, so entry k is not column k.
    // LoadChanges passes null for level, priority and lengths, which it does not use.
    virtual int32_t GetColumns(int32_t changedOnly, int32_t count, int32_t* indices,
                               double* lower, double* level, double* upper,
                               double* objective, double* priority, int32_t* lengths,
                               void* reserved, int32_t* flags) = 0;                         // 3
    // Follows the pattern of GetColumns, with two reserved pointers between the upper bounds and
    // the flags; LoadChanges passes null for both.
    virtual int32_t GetRows(int32_t changedOnly, int32_t count, int32_t* indices,
                            double* lower, double* level, double* upper, void* reserved1,
                            void* reserved2, int32_t* flags) = 0;                           // 4
    virtual void Reserved5() {}                                                             // 5
    // Delivers triples in three parallel arrays: entry k is values[k] at row rowIndices[k] and
    // column columnIndices[k].
    virtual int32_t GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                                int32_t* columnIndices, double* values, void* reserved) = 0;  // 6
    virtual void Reserved7() {}                                                             // 7
    virtual void Reserved8() {}                                                             // 8
    virtual void Reserved9() {}                                                             // 9
    virtual void Reserved10() {}                                                            // 10
    virtual void Reserved11() {}                                                            // 11
    virtual void Reserved12() {}                                                            // 12
    virtual void Reserved13() {}                                                            // 13
    virtual void Reserved14() {}                                                            // 14
    virtual void Reserved15() {}                                                            // 15
    // The size is a signed 32-bit number, so a caller must compute it in 64 bits and check it
    // before narrowing, as LoadChanges does. A null answer means failure.
    virtual void* Allocate(int32_t bytes) = 0;                                              // 16
    // Blocks from Allocate go back through the host, since delete or std::free may work on a
    // different heap.
    virtual int32_t Free(void* block) = 0;                                                  // 17
    virtual void Reserved18() {}                                                            // 18
    virtual void Reserved19() {}                                                            // 19
    virtual void Reserved20() {}                                                            // 20
    virtual void Reserved21() {}                                                            // 21
    virtual void Reserved22() {}                                                            // 22
    virtual void Reserved23() {}                                                            // 23
    virtual void Reserved24() {}                                                            // 24
    virtual int32_t GetElapsedTime() = 0;                                                   // 25
    virtual void Reserved26() {}                                                            // 26
    virtual void Reserved27() {}                                                            // 27
    virtual void Reserved28() {}                                                            // 28
    virtual IModelChanges* GetChanges() = 0;                                                // 29
    virtual void Reserved30() {}                                                            // 30
    virtual ISolveCallback* GetCallback() = 0;                                              // 31

protected:
    ~IMathProgram() = default;
};

// Host object with the changes since the last solve.
class IModelChanges {
public:
    virtual void Reserved0() {}                                                             // 0
    virtual int32_t GetChangedRows(int32_t max, int32_t* indices, double* lower,
                                   double* upper, int32_t* flags) = 0;                      // 1
    // The last array is called extra here, where GetChangedRows has flags; the signatures are
    // otherwise alike, so the compiler will not notice a mix-up of the two calls.
    virtual int32_t GetAddedRows(int32_t max, int32_t* indices, double* lower,
                                 double* upper, int32_t* extra) = 0;                        // 2
    virtual int32_t GetDeletedRows(int32_t max, int32_t* indices) = 0;                      // 3
    virtual int32_t GetChangedElements(int32_t max, int32_t* rowIndices,
                                       int32_t* columnIndices, double* values) = 0;         // 4
    virtual void Reserved5() {}                                                             // 5
    // Takes upper before lower, the reverse of GetColumns and of the row operations here. Both are
    // double pointers, so swapped arguments compile and exchange the bounds silently.
    virtual int32_t GetChangedColumns(int32_t max, int32_t* indices, double* upper,
                                      double* lower, int32_t* flags) = 0;                   // 6
    // Upper again comes before lower, as in GetChangedColumns.
    virtual int32_t GetAddedColumns(int32_t max, int32_t* indices, double* upper,
                                    double* lower, int32_t* flags) = 0;                     // 7
    virtual int32_t GetDeletedColumns(int32_t max, int32_t* indices) = 0;                   // 8
    virtual int32_t GetColumnInfo(int32_t column, int32_t* info) = 0;                       // 9
    // Unlike the two bulk column operations above, this one takes lower before upper.
    virtual int32_t GetColumnBounds(int32_t column, double* lower, double* upper) = 0;      // 10

protected:
    ~IModelChanges() = default;
};

// Host object for reports during a solve.
class ISolveCallback {
public:
    virtual void Reserved0() {}                                                             // 0
    // The pointers carry no lengths: the arrays must hold kProgressIntegers and kProgressReals
    // entries.
    virtual int32_t ReportProgress(const int64_t* integers, const double* reals) = 0;       // 1
    virtual void Reserved2() {}                                                             // 2
    virtual int32_t SetPhase(int32_t phase) = 0;                                            // 3
    virtual int32_t CheckInterrupt() = 0;                                                   // 4
    // Its integers are 32 bits wide, unlike the 64-bit ones of ReportProgress, so one integer
    // buffer cannot serve both calls.
    virtual int32_t ReportSolution(int32_t kind, const int32_t* integers,
                                   const double* reals) = 0;                                // 5

protected:
    ~ISolveCallback() = default;
};

// Progress record: nine int64 and four doubles; solution record: eight int32
// and four doubles.
constexpr int kProgressIntegers = 9;
// A progress record thus takes 9 * 8 + 4 * 8 = 104 bytes over its two arrays.
constexpr int kProgressReals = 4;
constexpr int kSolutionIntegers = 8;
// A solution record takes 8 * 4 + 4 * 8 = 64 bytes over its two arrays.
constexpr int kSolutionReals = 4;

// Phase codes of SetPhase.
constexpr int32_t kPhaseDualSimplex = 2048;
// BuildArguments picks this code for LP method 0, kPhaseBarrier for 2 and kPhaseDualSimplex for
// other values, and keeps it in algorithmPhase.
constexpr int32_t kPhasePrimalSimplex = 1024;
constexpr int32_t kPhaseBarrier = 4;
constexpr int32_t kPhaseBranchAndBound = 64;
constexpr int32_t kPhasePresolve = 1;

// Message severities.
constexpr int32_t kSeverityWarning = 0;
constexpr int32_t kSeverityError = 1;
// The severities are not consecutive: 2 has no name here, so they cannot serve as indexes into a
// three-entry table.
constexpr int32_t kSeverityInfo = 3;

}  // namespace kelvo
