// The solver-information object: handshake, catalogue queries, instances.
#pragma once

#include "../interfaces/SolverInterfaces.h"

namespace kelvo {

// GetSolverName puts this text into 8 bytes after "CBC ", so more than three characters would be
// cut there.
constexpr const char* kSolverVersion = "2.6";
constexpr const char* kHelpFileName = "kelvocbc.chm";
constexpr const char* kStatusFileName = "cbc.sta";
// Counts char16_t units, not bytes.
constexpr int kOutputDirectoryUnits = 1000;

// Lives on the heap and ends through Release or Destroy. It keeps little state of its own: the
// option tables and project directory it works on are shared by the whole process.
class CbcSolverInfo final : public ISolverInfo {
public:
    explicit CbcSolverInfo(ISolverHost* host) : host(host), optionsSorted(false) {}

    void* Destroy(uint32_t flags) override;
    int32_t GetSolverName(char* name, int32_t* value) override;
    int32_t Initialize(HandshakeRecord* record, HandshakeValues* values, char* message) override;
    int32_t GetOptionCounts(HandshakeRecord* record) override;
    void Reserved4() override;
    void GetIntegerOption(int32_t index, char* name, int32_t* values, int32_t* info) override;
    void GetIntegerOptionKeyword(int32_t index, int32_t keyword, char* text) override;
    void GetDoubleOption(int32_t index, char* name, double* values, int32_t* info) override;
    void GetCategoryName(int32_t index, char* name) override;
    void GetVersionText(char* buffer, int32_t size) override;
    void GetHelpFileName(char* buffer, int32_t size) override;
    int32_t GetStatusFileName(char16_t* path) override;
    ISolverMathProgramInstance* CreateInstance(IMathProgram* mathProgram) override;
    void Release() override;

    void SortOptions();
    bool OptionsSorted() const { return optionsSorted; }

private:
    // Private, so outside code can neither delete the object directly nor place it on the stack.
    ~CbcSolverInfo() = default;

    // Not owned: the destructor leaves it alone. It must outlive this object, which calls it for
    // messages and paths.
    ISolverHost* host;
    // Set by SortOptions and not cleared again, which keeps later handshakes from sorting twice.
    bool optionsSorted;
};

// Copies text into buffer of size bytes: cut to size-1, zero-filled, terminated.
void BoundedCopy(char* buffer, int32_t size, const char* text);

}  // namespace kelvo
