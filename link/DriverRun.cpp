// The run of the CBC driver, with the optional status file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CoinMessageHandler.hpp"

#include "Instance.h"
#include "SolverInfo.h"

namespace kelvo {
namespace {

constexpr int kDirectoryBuffer = 1008;
constexpr int kPathBuffer = 1024;

int RunCbcMain1(int argc, const char** argv, CbcModel& model) { return CbcMain1(argc, argv, model); }

// Ends what a run set up, however the run is left.
struct RunGuard {
    CbcMathProgramInstance& instance;
    FILE* statusFile = nullptr;

    ~RunGuard() {
        if (statusFile != nullptr) {
            // The model keeps its pointer to the handler: nothing may log into
            // the closed file.
            if (instance.statusHandler != nullptr) {
                instance.statusHandler->setLogLevel(0);
                instance.statusHandler->setFilePointer(stdout);
            }
            std::fclose(statusFile);
        }
        // The kept incumbent points into the run's model: not read afterwards.
        instance.lastSolution = nullptr;
        instance.lastSolutionColumns = 0;
        instance.lastColumnMap = nullptr;
    }
};

}  // namespace

DriverFunction DefaultDriver() { return &RunCbcMain1; }

int CbcMathProgramInstance::RunCbc(const ItemList& items) {
    RunGuard guard{*this};

    if (statusFileMode == 1) {
        char directory[kDirectoryBuffer] = {};
        int32_t length = kOutputDirectoryUnits;
        host->GetOutputDirectory(directory, &length);
        directory[kDirectoryBuffer - 1] = '\0';
        char path[kPathBuffer];
        // A path that does not fit is not opened: a cut name could be another file.
        const int written = std::snprintf(path, sizeof path, "%s/%s", directory, kStatusFileName);
        if (length >= 0 && written > 0 && written < kPathBuffer) {
            guard.statusFile = std::fopen(path, "a");
            if (guard.statusFile != nullptr) {
                auto* handler = new CoinMessageHandler(guard.statusFile);
                cbcModel->passInMessageHandler(handler);
                delete statusHandler;
                statusHandler = handler;
            }
        }
    }

    InstallEventHandlers();

    EnsureArgv(items.size() + 3);
    int argc = 0;
    argv[argc++] = "CBC";
    for (const std::string& item : items) argv[argc++] = item.c_str();
    argv[argc++] = "-solve";
    argv[argc++] = "-quit";

    // The exception's text lives only as long as its handler: the message is
    // composed inside it.
    static const char kOutOfMemory[] = "CBC error: Out of memory during solve";
    try {
        runDriver(argc, argv, *cbcModel);
        return 0;
    } catch (const std::bad_alloc&) {
        std::strcpy(messageBuffer, kOutOfMemory);
    } catch (const std::exception& error) {
        if (std::strcmp(error.what(), "bad allocation") == 0)
            std::strcpy(messageBuffer, kOutOfMemory);
        else
            std::snprintf(messageBuffer, sizeof messageBuffer, "CBC error: %s", error.what());
    }
    stats.modelStatus = 13;
    stats.solverStatus = 4;
    stats.objectiveValue = NotAvailable();
    host->Message(kSeverityWarning, messageBuffer);
    return 1;
}

}  // namespace kelvo
