// The model instance: one per host model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../interfaces/SolverInterfaces.h"
#include "HostValues.h"
#include "OptionCatalogue.h"

class CbcModel;
class CoinMessageHandler;
class OsiClpSolverInterface;
class OsiSolverInterface;

namespace kelvo {

// The run's matrix as Clp takes it: Clp drops the elements below its
// small-element value and refuses a matrix with one beyond 1e20 in magnitude.
// Looking for the refusal takes a pass over the whole matrix; without it the
// look ends at the first element Clp keeps, and `refused` stays false.
struct ClpMatrixView {
    bool refused;    // an element beyond 1e20
    bool keepsNone;  // no element that Clp keeps
};
ClpMatrixView ClpMatrixOf(const OsiSolverInterface& run, bool refusal);

// Statistics of the current solve.
struct SolveStatistics {
    int32_t numColumns;
    int32_t numRows;
    int32_t numNonzeros;
    int32_t numChangedColumns;
    int32_t numChangedRows;
    int32_t numChangedNonzeros;
    int32_t modelStatus;
    int32_t solverStatus;
    int32_t modelKind;  // 0 continuous, 1 integer, 2 integer solved as continuous
    int32_t objectiveSense;
    int32_t objectiveIndicator;
    double zeroMarginalValue;
    double objectiveConstant;
    double objectiveValue;
    double bestInteger;
    double bestBound;
    int32_t iterations;
    int32_t nodes;
    int32_t phase;
    bool hasSolution;
    bool hasIncumbent;
    uint64_t baselineAvailableMemory;
    bool solved;
    bool noIntegerColumns;
    int32_t callbackMask;
    int32_t callbackIterationCount;
    bool warningGiven;
    uint64_t fileSolveKind;
};

constexpr int32_t kModelContinuous = 0;
constexpr int32_t kModelInteger = 1;
constexpr int32_t kModelRelaxed = 2;

constexpr int32_t kNoLimit = 2147483647;
constexpr double kDefaultAbsoluteGap = 1e-13;
constexpr double kDefaultRelativeGap = 0.0;

// Objective senses of the host: 1 maximise, -1 minimise, anything else none.
inline bool HasObjective(int32_t sense) { return sense == 1 || sense == -1; }
// The solver's optimisation direction for a host sense: -1 maximise, 1
// minimise, 0 none.
inline double SolverDirection(int32_t sense) {
    return sense == 1 ? -1.0 : (sense == -1 ? 1.0 : 0.0);
}

constexpr int kMessageBufferSize = 256;
constexpr int kArgvSlots = 69;  // "CBC", 66 items, "-solve", "-quit"
constexpr int kFileNameBytes = 1024;  // a model file's narrow name, with its terminator

// The name of a model file as the readers take it.
struct ModelFileName {
    char text[kFileNameBytes];  // UTF-8, terminated
    bool usable;                // the host's name converted and fitted
    bool lp;                    // the name holds ".lp": read as an LP file
};

// Ordered command-line items of one run.
using ItemList = std::vector<std::string>;

// The driver entry point a run calls; CBC's CbcMain1 unless a test replaces it.
using DriverFunction = int (*)(int, const char**, CbcModel&);
DriverFunction DefaultDriver();

class CbcMathProgramInstance final : public ISolverMathProgramInstance {
public:
    CbcMathProgramInstance(IMathProgram* mathProgram, ISolverHost* host);

    // Host table.
    void* Destroy(uint32_t flags) override;
    void Solve(int32_t requestKind, int32_t optionsChanged, ModelRecord* model,
               SolveRecord* solveRecord, int64_t* statistics, double* objective) override;
    int32_t SetCallbackMask(int32_t mask, const int32_t* iterationCount) override;
    void GetColumnValues(int32_t first, int32_t last, uint32_t what, double* levels,
                         double* marginals, int32_t* basis) override;
    void GetRowValues(int32_t first, int32_t last, uint32_t what, double* levels,
                      double* marginals, int32_t* basis) override;
    int32_t GetCounts(int32_t* first, int32_t* second) override;
    int32_t Unsupported6() override;
    int32_t Unsupported7() override;
    void Reset() override;
    void Release() override;
    void Reserved10() override;
    int32_t SolveFromFile(int32_t optionsChanged, ModelRecord* model, SolveRecord* solveRecord,
                          int64_t* statistics, double* objective, void* unused,
                          const char16_t* fileName, int32_t writeSolution) override;
    int32_t Unsupported12() override;

    // Settings and errors.
    void ApplyDefaults();
    void ApplyGeneralDefaults();
    void ClearStatistics();
    void ReportError(const char* reason);
    // "Not enough memory for <what>" with the size, through ReportError; answers 1.
    int ReportMemoryFailure(const char* what, int64_t bytes);
    // The refusal of a host value that COIN-OR cannot take; answers 1.
    int RefuseValue(const ValueFault& fault, int32_t index);
    int RefuseElement(const ValueFault& fault, int32_t row, int32_t column);
    // The objective value and the bound with the objective constant.
    void WriteObjectivePair(double* objectivePair) const;
    // The memory notice at severity 3; answers the host's reply.
    int32_t SendMemoryNotice(int64_t bytes);
    int ReadOptionChanges();

    // Full load.
    int CreateSolver();
    int CheckSos(const ModelRecord& model);
    int LoadModel(const ModelRecord& model, void** hostBlock);
    void PrepareCbcModel(void* hostBlock);

    // Changes.
    int UpdateModel(const ModelRecord& model);
    int DeleteRows(const ModelRecord& model);
    int AddRows();
    int UpdateRows();
    int AddColumns();
    int DeleteColumns(const ModelRecord& model);
    int UpdateColumns();
    int UpdateObjective();
    int UpdateMatrix();
    int UpdateObjectiveRow(const ModelRecord& model);
    int ChangeModelType(int32_t newType);
    int LoadChanges();

    // Command line and run.
    int BuildArguments(ItemList& items);
    int RunCbc(const ItemList& items);
    void InstallEventHandlers();
    // A run has handlers only with a positive progress interval.
    bool HandlersInstalled() const { return progressInterval > 0; }
    int SetPriorities();
    int WriteModelFile();

    // Status mapping.
    int CollectLpResults();
    int CollectMipResults();
    double LpObjectiveValue();

    // Pipeline and requests.
    int SolveModel(const ModelRecord& model, const SolveRecord& solveRecord, int update);
    void InitSolveStatistics(const ModelRecord& model, const SolveRecord& solveRecord);
    int RunSolve(const ItemList& items);
    // Relaxes the run's model unless the request solves an integer model, and
    // clears its objective when there is none.
    void FitRunModel();
    // Gives a model without columns one that CBC's driver can run.
    int GiveEmptyModelAColumn();
    // Sets the rows of a run whose matrix keeps no element at 0.
    void SettleRowsWithoutElements();
    uint64_t MemoryInUse() const;
    void SuspendLimits();
    int RestoreLimits();

    // Solve from a model file.
    int SolveFile(const ModelRecord& model, const SolveRecord& solveRecord,
                  const ModelFileName& fileName, int32_t writeSolution);
    int ReadModelFile(const ModelFileName& fileName);

    // Values and reports.
    void CurrentColumnValues(int32_t first, int32_t last, uint32_t what, double* levels,
                             double* marginals, int32_t* basis);
    void SendProgress(bool final);
    int SendSolution(int kind);

    // Accessors for tests and the event handlers.
    const SolveStatistics& Stats() const { return stats; }
    CbcModel* Model() const { return cbcModel; }
    OsiClpSolverInterface* MasterSolver() const { return solver; }

    ISolverHost* host;
    IMathProgram* mathProgram;
    IModelChanges* modelChanges;
    ISolveCallback* solveCallback;
    SolveStatistics stats;
    bool defaultsApplied;
    int32_t intOptionValues[kIntegerOptionCount];
    double doubleOptionValues[kDoubleOptionCount];
    SolveStatistics* statistics;
    CbcModel* cbcModel;
    OsiClpSolverInterface* solver;
    char messageBuffer[kMessageBufferSize];
    bool interrupted;
    bool stoppedAtIterationLimit;  // a handler ended the run at the iteration limit
    int32_t nextReport;
    int32_t startTime;
    int32_t progressInterval;
    const double* lastSolution;
    int32_t lastSolutionColumns;
    const int* lastColumnMap;
    int32_t errorReporting;
    int32_t statusFileMode;
    int32_t iterationLimit;
    int32_t timeLimit;
    int32_t solutionLimit;
    double absoluteGap;
    double relativeGap;
    double cutoff;
    const char** argv;
    int32_t argvSlots;  // entries of argv; grows beyond kArgvSlots for long item lists
    int32_t algorithmPhase;
    bool limitsSuspended;
    int32_t savedIterationLimit;
    int32_t savedTimeLimit;
    int32_t savedMpsOption;

    // Status-file handler of the last run; lives as long as the CBC model that
    // holds a pointer to it.
    CoinMessageHandler* statusHandler;
    DriverFunction runDriver;

private:
    ~CbcMathProgramInstance() = default;
    void DeleteCbcObjects();
    int BuildCbcModel();
    void FreeHostBlock(void*& block);
    void DropMasterSolver();
    void DeleteCbcModel();
    void EnsureArgv(size_t entries);
};

}  // namespace kelvo
