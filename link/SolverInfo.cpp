/*
 * Answers the host's questions about the solver and its options, and creates the objects that
 * solve models. Initialize compares interface versions first; only on a match does it fill in the
 * counts, sort the catalogue and reset the process-wide counter and project directory. The option
 * queries copy names, limits and defaults out of the catalogue tables and report an index outside
 * a table through the host's message call. Option positions come from the sort, so Initialize or
 * GetOptionCounts has to run before the queries.
 */
#include "SolverInfo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Instance.h"
#include "OptionCatalogue.h"
#include "ProcessState.h"

namespace kelvo {
namespace {

constexpr int kMismatchMessageSize = 69;  // 68 characters and the terminator
// The cast is needed because the top bit is set: the value does not fit a positive int32_t and is
// stored as a negative number with the same bits.
constexpr int32_t kCapabilities = static_cast<int32_t>(0x90032900u);
constexpr int32_t kCapabilities2 = 0x1021;

bool ValidInteger(int32_t index) { return index >= 0 && index < kIntegerOptionCount; }

}  // namespace

// The terminator is written separately because strncpy adds none when the text fills the buffer.
// With size 4, "2.6 (DLL)" is cut to "2.6".
void BoundedCopy(char* buffer, int32_t size, const char* text) {
    if (buffer == nullptr || size < 1) return;  // no room at all: nothing is written
    std::strncpy(buffer, text, static_cast<size_t>(size));
    buffer[size - 1] = '\0';
}

// Bit 0 of flags decides whether the memory is released along with the object. When it is set, the
// returned pointer only identifies the old address and must not be dereferenced.
void* CbcSolverInfo::Destroy(uint32_t flags) {
    this->~CbcSolverInfo();
    if (flags & 1u) ::operator delete(static_cast<void*>(this));
    return this;
}

int32_t CbcSolverInfo::GetSolverName(char* name, int32_t* value) {
    // "CBC 2.6" takes 7 characters and the terminator, exactly the 8 bytes allowed; a longer
    // version text would be cut.
    std::snprintf(name, 8, "CBC %s", kSolverVersion);
    *value = 3;
    return 0;
}

// Returns 0 on a version mismatch too. The host learns of it from the message and from the version
// written back into the record.
int32_t CbcSolverInfo::Initialize(HandshakeRecord* record, HandshakeValues* values,
                                  char* message) {
    const int32_t version = record->version;
    // On entry the capabilities field has to repeat the version; it receives the real capability
    // bits only after this check, so the order matters.
    if (version != record->capabilities || version != kInterfaceVersion) {
        std::snprintf(message, kMismatchMessageSize,
                      "Solver version (%d) does not match KELVO version (%d)", kInterfaceVersion,
                      version);
        host->Message(kSeverityWarning, message);
        record->version = kInterfaceVersion;
        return 0;
    }
    record->capabilities = kCapabilities;
    record->capabilities2 = kCapabilities2;
    record->categoryCount = kCategoryCount;
    record->integerOptionCount = kIntegerOptionCount;
    record->doubleOptionCount = kDoubleOptionCount;
    record->reserved3 = -1;
    record->reserved1 = 0;
    record->reserved2 = 0;
    // The catalogue is sorted once per object, whichever of Initialize and GetOptionCounts comes
    // first.
    if (!optionsSorted) SortOptions();

    static constexpr double kValues[6] = {1e-12, 1e30, -1e30, 1e30, -1e30, 1e30};
    // Fills slots 1 to 6 and leaves slot 0 as the host set it.
    for (int i = 0; i < 6; ++i) values->value[i + 1] = kValues[i];

    solveCounter = 0;
    std::memset(projectDirectory, 0, sizeof projectDirectory);
    // The size passed is one less than the buffer, which keeps the last byte free for the
    // terminator.
    host->GetEnvironmentValue("KELVOPROJECT", projectDirectory, kProjectDirectorySize - 1);
    // Whatever the host wrote, the text ends within the buffer.
    projectDirectory[kProjectDirectorySize - 1] = '\0';
    // A text of 510 characters still gets its separator, at index 510 with the terminator at 511;
    // one of 511 characters does not.
    const size_t length = std::strlen(projectDirectory);
    // The separator is appended only where it fits; a host that filled the whole
    // buffer keeps its text as written.
    if (length > 0 && length + 1 < sizeof projectDirectory) {
        projectDirectory[length] = '/';
        projectDirectory[length + 1] = '\0';
    }
    return 0;
}

int32_t CbcSolverInfo::GetOptionCounts(HandshakeRecord* record) {
    record->version = kInterfaceVersion;
    record->categoryCount = kCategoryCount;
    record->integerOptionCount = kIntegerOptionCount;
    record->doubleOptionCount = kDoubleOptionCount;
    if (!optionsSorted) SortOptions();
    return 0;
}

void CbcSolverInfo::Reserved4() {}

void CbcSolverInfo::SortOptions() {
    kelvo::SortOptions();
    optionsSorted = true;
}

// For an invalid index the host gets a message and the output arrays stay untouched. The name is
// copied without a size, so the caller's buffer must hold the longest option name.
void CbcSolverInfo::GetIntegerOption(int32_t index, char* name, int32_t* values, int32_t* info) {
    if (!ValidInteger(index)) {
        host->Message(kSeverityError, "Invalid integer option number encountered");
        return;
    }
    const OptionDescriptor& option = integerOptions[index];
    // The index picks the catalogue row, while valueIndex picks the slot in the limit and default
    // arrays. The two need not be equal, so index must not be used for those arrays.
    const int value = option.valueIndex;
    std::strcpy(name, option.name);
    values[0] = integerOptionMin[value];
    values[1] = integerOptionDefault[value];
    values[2] = integerOptionMax[value];
    values[3] = integerOptionDefault[value];
    info[0] = option.category;
    info[1] = option.position;
    info[2] = option.flags;
    info[3] = option.isKeyword;
}

void CbcSolverInfo::GetIntegerOptionKeyword(int32_t index, int32_t keyword, char* text) {
    if (!ValidInteger(index)) {
        host->Message(kSeverityError, "Invalid integer option number encountered");
        return;
    }
    // A keyword number outside the option's list gets the empty text.
    if (keyword < 0 || keyword >= KeywordCount(index)) {
        // Numeric options have no keywords, so each keyword number ends here and shownKeywords is
        // not read for them.
        text[0] = '\0';
        return;
    }
    std::strcpy(text, integerOptions[index].shownKeywords[keyword]);
}

// Works like GetIntegerOption, but fills only three info entries, as there is no keyword flag for
// these options.
void CbcSolverInfo::GetDoubleOption(int32_t index, char* name, double* values, int32_t* info) {
    if (index < 0 || index >= kDoubleOptionCount) {
        host->Message(kSeverityError, "Invalid double option number encountered");
        return;
    }
    const OptionDescriptor& option = doubleOptions[index];
    const int value = option.valueIndex;
    std::strcpy(name, option.name);
    values[0] = doubleOptionMin[value];
    values[1] = doubleOptionDefault[value];
    values[2] = doubleOptionMax[value];
    values[3] = doubleOptionDefault[value];
    info[0] = option.category;
    info[1] = option.position;
    info[2] = option.flags;
}

void CbcSolverInfo::GetCategoryName(int32_t index, char* name) {
    if (index < 0 || index >= kCategoryCount) {
        host->Message(kSeverityError, "Invalid category number encountered");
        return;
    }
    std::strcpy(name, categoryNames[index]);
}

void CbcSolverInfo::GetVersionText(char* buffer, int32_t size) {
    char text[32];
    std::snprintf(text, sizeof text, "%s (DLL)", kSolverVersion);
    BoundedCopy(buffer, size, text);
}

void CbcSolverInfo::GetHelpFileName(char* buffer, int32_t size) {
    BoundedCopy(buffer, size, kHelpFileName);
}

// The caller's path needs room for up to 1009 UTF-16 units: 1000 for the directory, then the
// slash, the 7 characters of the file name and the terminator.
int32_t CbcSolverInfo::GetStatusFileName(char16_t* path) {
    char16_t directory[kOutputDirectoryUnits] = {};
    int32_t length = kOutputDirectoryUnits;
    host->GetOutputDirectoryW(directory, &length);
    // The directory is read up to its terminator or the end of the buffer, so the
    // path written is at most its length plus 9 units with the terminator.
    size_t units = 0;
    while (units < kOutputDirectoryUnits && directory[units] != u'\0') ++units;
    char16_t* out = path;
    for (size_t i = 0; i < units; ++i) *out++ = directory[i];
    *out++ = u'/';
    // Widening char by char is correct only while the file name is plain ASCII.
    for (const char* c = kStatusFileName; *c; ++c) *out++ = static_cast<char16_t>(*c);
    *out = u'\0';
    return 0;
}

// The instance receives this object's host pointer, and the caller receives the new instance.
ISolverMathProgramInstance* CbcSolverInfo::CreateInstance(IMathProgram* mathProgram) {
    return new CbcMathProgramInstance(mathProgram, host);
}

// Deletes the object, so it must have been created with new and must not be used afterwards.
void CbcSolverInfo::Release() { Destroy(1); }

}  // namespace kelvo
