// Opening the built library as a host does, the handshake and a solve request.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "StandInHost.h"

namespace standin {

// When a constructor throws, its destructor does not run, so the failure path after a successful
// dlopen closes the handle itself.
LinkLibrary::LinkLibrary(const std::string& path) : handle(nullptr), entry(nullptr) {
    // Clears any older error, so the text read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols from serving other libraries.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw std::runtime_error(reason ? std::string(reason) : "cannot open " + path);
    }
    dlerror();
    void* symbol = dlsym(handle, "GetSolverInfo");
    if (!symbol) {
        const char* reason = dlerror();
        // Copied before dlclose, which may overwrite the dlerror text.
        const std::string text = reason ? reason : "GetSolverInfo not found in " + path;
        dlclose(handle);
        throw std::runtime_error(text);
    }
    entry = reinterpret_cast<kelvo::ISolverInfo* (*)(kelvo::ISolverHost*)>(symbol);
}

LinkLibrary::~LinkLibrary() {
    // Objects from the library run code inside it, so they must be released before this.
    if (handle) dlclose(handle);
}

kelvo::ISolverInfo* LinkLibrary::GetSolverInfo(kelvo::ISolverHost* host) const {
    return entry(host);
}

std::string LinkLibrary::DefaultPath() {
    // An empty variable counts as unset and gives the built-in path.
    const char* overridden = std::getenv("KELVO_LIBRARY");
    if (overridden && *overridden) return overridden;
    return KELVO_LIBRARY_PATH;
}

bool Handshake(kelvo::ISolverInfo* info, std::string* message) {
    kelvo::HandshakeRecord record{};
    record.version = kelvo::kInterfaceVersion;
    record.capabilities = kelvo::kInterfaceVersion;
    kelvo::HandshakeValues values{};
    char text[256];
    std::memset(text, 0, sizeof text);
    info->Initialize(&record, &values, text);
    if (message) *message = text;
    // Success is judged by the capabilities left in the record after the call. The cast makes the
    // comparison unsigned, as the constant has its top bit set.
    return static_cast<uint32_t>(record.capabilities) == 0x90032900u;
}

SolveOutcome SolveRequest(kelvo::ISolverMathProgramInstance* instance, Program& program,
                          int32_t kind, bool optionsChanged) {
    kelvo::ModelRecord record = program.model.Record();
    kelvo::SolveRecord parameters = program.model.SolveParameters();
    SolveOutcome outcome;
    // The marker lets tests tell entries left alone from zeros written.
    for (auto& entry : outcome.statistics) entry = kUnwritten;
    outcome.objective[0] = outcome.objective[1] = static_cast<double>(kUnwritten);
    instance->Solve(kind, optionsChanged ? 1 : 0, &record, &parameters, outcome.statistics,
                    outcome.objective);
    return outcome;
}

}  // namespace standin
