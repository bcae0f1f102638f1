#include "FuzzHost.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fuzz {

void Fault(const char* what) {
    std::fprintf(stderr, "fuzz host: %s\n", what);
    std::abort();
}

const std::string& Sandbox() {
    static const std::string directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Fault("no sandbox directory");
        return pattern;
    }();
    return directory;
}

void ClearSandbox() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Sandbox(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

namespace {

template <class T>
void Put(T* array, int32_t k, T value) {
    if (array != nullptr) array[k] = value;
}

// A directory text: empty, the sandbox, a place below it, or a relative name.
std::string DirectoryText(Draw& draw) {
    switch (draw.Below(5)) {
    case 0: return "";
    case 1: return Sandbox();
    case 2: return Sandbox() + "/d" + std::to_string(draw.Below(3));
    case 3: return "d" + std::to_string(draw.Below(3));
    default: return Sandbox() + "/missing/deeper";
    }
}

// Writes the text into capacity bytes, with or without a terminator; an
// unterminated text fills the buffer with safe characters after it.
void WriteText(Draw& draw, const std::string& text, char* buffer, size_t capacity) {
    if (capacity == 0) return;
    if (draw.Flag()) {
        const size_t length = std::min(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    } else {
        const size_t length = std::min(text.size(), capacity);
        std::memcpy(buffer, text.data(), length);
        std::memset(buffer + length, 'y', capacity - length);
    }
}

int32_t LengthAnswer(Draw& draw, size_t written) {
    switch (draw.Below(6)) {
    case 1: return -1;
    case 2: return 0;
    case 3: return 1000;
    case 4: return std::numeric_limits<int32_t>::max();
    case 5: return std::numeric_limits<int32_t>::min();
    default: return static_cast<int32_t>(written);
    }
}

}  // namespace

// ---------------------------------------------------------------------------

int32_t FuzzHost::Message(int32_t, const char* text) {
    // The text must end within what the link owns: reading it shows.
    if (text == nullptr) Fault("message without text");
    volatile size_t length = std::strlen(text);
    (void)length;
    return static_cast<int32_t>(draw.Byte()) - 128;
}

int32_t FuzzHost::GetEnvironmentValue(const char*, char* buffer, int32_t capacity) {
    WriteText(draw, DirectoryText(draw), buffer, static_cast<size_t>(std::max(capacity, 0)));
    return 0;
}

int32_t FuzzHost::GetOutputDirectory(char* buffer, int32_t* length) {
    const size_t capacity = static_cast<size_t>(std::clamp(*length, 0, 1000));
    const std::string text = DirectoryText(draw);
    WriteText(draw, text, buffer, capacity);
    *length = LengthAnswer(draw, std::min(text.size(), capacity));
    return 0;
}

int32_t FuzzHost::GetOutputDirectoryW(char16_t* buffer, int32_t* length) {
    const size_t capacity = static_cast<size_t>(std::clamp(*length, 0, 1000));
    std::u16string text;
    for (unsigned char c : DirectoryText(draw)) text.push_back(c);
    if (draw.Below(4) == 0) text.push_back(static_cast<char16_t>(0xD800 + draw.Byte()));
    if (capacity > 0) {
        const bool terminated = draw.Flag();
        const size_t room = terminated ? capacity - 1 : capacity;
        const size_t n = std::min(text.size(), room);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
        std::fill(buffer + n, buffer + room, u'y');
        if (terminated) buffer[n] = u'\0';
    }
    *length = LengthAnswer(draw, std::min(text.size(), capacity));
    return 0;
}

// ---------------------------------------------------------------------------

int32_t FuzzCallback::ReportProgress(const int64_t*, const double*) { return 0; }
int32_t FuzzCallback::SetPhase(int32_t) { return 0; }

int32_t FuzzCallback::CheckInterrupt() {
    const int b = draw.Byte();
    return b < 230 ? 0 : (b < 250 ? 1 : b);
}

int32_t FuzzCallback::ReportSolution(int32_t, const int32_t*, const double*) {
    // A host may read the levels while it handles the record.
    if (solving != nullptr && draw.Below(4) == 1) {
        const int32_t first = draw.Index(columns + 1);
        const int64_t span = std::min(draw.Count(columns), 64);
        const int32_t last = static_cast<int32_t>(
            std::clamp<int64_t>(first + span - 1, INT32_MIN, INT32_MAX));
        const int64_t entries = static_cast<int64_t>(last) - first + 1;
        const size_t n = entries > 0 ? static_cast<size_t>(entries) : 0;
        GuardedArray<double> levels(n, 0.0), marginals(n, 0.0);
        GuardedArray<int32_t> basis(n, 0);
        const uint32_t what = draw.Byte();
        solving->GetColumnValues(first, last, what, levels.Data(), marginals.Data(),
                                 basis.Data());
        levels.CheckGuard("levels written past their end during the solve");
        marginals.CheckGuard("marginals written past their end during the solve");
        basis.CheckGuard("basis written past its end during the solve");
    }
    const int b = draw.Byte();
    return b < 230 ? 0 : (b < 250 ? 1 : -b);
}

// ---------------------------------------------------------------------------

int32_t FuzzChanges::Answer(int32_t max, int32_t* written) {
    const int32_t answer = draw.Count(std::max(max, 0));
    *written = std::clamp(answer, 0, std::max(max, 0));
    return answer;
}

template <class DrawWord>
int32_t FuzzChanges::Batch(int32_t max, int32_t limit, int32_t* indices, double* first,
                           double* second, int32_t* words, DrawWord drawWord) {
    int32_t n;
    const int32_t answer = Answer(std::min(max, 100), &n);
    for (int32_t k = 0; k < n; ++k) {
        Put(indices, k, draw.Index(limit));
        Put(first, k, draw.Real());
        Put(second, k, draw.Real());
        Put(words, k, drawWord());
    }
    return answer;
}

int32_t FuzzChanges::GetChangedRows(int32_t max, int32_t* indices, double* lower,
                                    double* upper, int32_t* flags) {
    return Batch(max, rows, indices, lower, upper, flags,
                 [this] { return static_cast<int32_t>(draw.Byte()); });
}

int32_t FuzzChanges::GetAddedRows(int32_t max, int32_t* indices, double* lower, double* upper,
                                  int32_t* extra) {
    return Batch(max, rows, indices, lower, upper, extra,
                 [this] { return static_cast<int32_t>(draw.Byte()); });
}

int32_t FuzzChanges::GetChangedColumns(int32_t max, int32_t* indices, double* upper,
                                       double* lower, int32_t* flags) {
    static const int32_t kFlags[] = {0x8000, 0x10000, 0x18000, 0x20002, 0x20004, 0x20000,
                                     0x38002, 0x20006, 0};
    return Batch(max, columns, indices, upper, lower, flags, [this] {
        return draw.Below(10) == 9 ? static_cast<int32_t>(draw.Bits32()) : kFlags[draw.Below(9)];
    });
}

int32_t FuzzChanges::GetAddedColumns(int32_t max, int32_t* indices, double* upper, double* lower,
                                     int32_t* flags) {
    return Batch(max, columns, indices, upper, lower, flags,
                 [this] { return static_cast<int32_t>(draw.Byte() & 0x7); });
}

int32_t FuzzChanges::GetDeletedRows(int32_t max, int32_t* indices) {
    return Deleted(max, rows, indices);
}

int32_t FuzzChanges::GetDeletedColumns(int32_t max, int32_t* indices) {
    return Deleted(max, columns, indices);
}

int32_t FuzzChanges::Deleted(int32_t max, int32_t limit, int32_t* indices) {
    int32_t n;
    const int32_t answer = Answer(max, &n);
    for (int32_t k = 0; k < n; ++k) Put(indices, k, draw.Index(limit));
    return answer;
}

int32_t FuzzChanges::GetChangedElements(int32_t max, int32_t* rowIndices, int32_t* columnIndices,
                                        double* values) {
    int32_t n;
    const int32_t answer = Answer(std::min(max < 0 ? -max : max, 100), &n);
    for (int32_t k = 0; k < n; ++k) {
        Put(rowIndices, k, draw.Index(rows));
        Put(columnIndices, k, draw.Index(columns));
        Put(values, k, draw.Real());
    }
    return answer;
}

int32_t FuzzChanges::GetColumnInfo(int32_t, int32_t* info) {
    info[0] = static_cast<int32_t>(draw.Byte() & 0x7);
    info[1] = 0;
    return 0;
}

int32_t FuzzChanges::GetColumnBounds(int32_t, double* lower, double* upper) {
    *lower = draw.Real();
    *upper = draw.Real();
    return 0;
}

// ---------------------------------------------------------------------------

FuzzProgram::~FuzzProgram() {
    for (auto& block : blocks) std::free(block.first);
}

void FuzzProgram::SetSizes(int32_t rowCount, int32_t columnCount) {
    rows = std::clamp(rowCount, 0, 1000);
    columns = std::clamp(columnCount, 0, 1000);
    changes.rows = rows;
    changes.columns = columns;
    callback.columns = columns;
}

int32_t FuzzProgram::GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                                      int32_t* integerValues, int32_t* realCount,
                                      int32_t* realIndices, double* realValues) {
    // At most the 56 and 12 pairs that the link has room for; any count.
    int32_t n = std::min(draw.Count(8), 56);
    if (n < 0) n = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t index = draw.Below(8) == 0 ? -1 - draw.Below(6) : draw.Index(48);
        integerIndices[k] = index;
        const int b = draw.Byte();
        integerValues[k] = b < 200 ? b % 12 - 1 : static_cast<int32_t>(draw.Bits32());
    }
    *integerCount = draw.Below(8) == 0 ? draw.Count(100) : n;
    int32_t m = std::min(draw.Count(4), 12);
    if (m < 0) m = 0;
    for (int32_t k = 0; k < m; ++k) {
        realIndices[k] = draw.Below(4) == 0 ? -1 - draw.Below(5) : draw.Index(7);
        realValues[k] = draw.Real();
    }
    *realCount = draw.Below(8) == 0 ? draw.Count(20) : m;
    return 0;
}

int32_t FuzzProgram::PrepareRetrieval(int32_t) { return 0; }

int32_t FuzzProgram::Delivered(int32_t count, int32_t* written) {
    const int b = draw.Byte();
    int32_t answer = count;
    if (b >= 220) {
        switch (b % 6) {
        case 0: answer = count == INT32_MIN ? count : count - 1; break;
        case 1: answer = count == INT32_MAX ? count : count + 1; break;
        case 2: answer = 0; break;
        case 3: answer = -1; break;
        case 4: answer = std::numeric_limits<int32_t>::max(); break;
        default: answer = std::numeric_limits<int32_t>::min(); break;
        }
    }
    *written = std::clamp(answer, 0, std::max(count, 0));
    return answer;
}

int32_t FuzzProgram::GetColumns(int32_t changedOnly, int32_t count, int32_t* indices,
                                double* lower, double* level, double* upper, double* objective,
                                double* priority, int32_t* lengths, void*, int32_t* flags) {
    int32_t n;
    const int32_t answer = Delivered(count, &n);
    if (lengths != nullptr) this->lengths.assign(static_cast<size_t>(n), 0);
    for (int32_t k = 0; k < n; ++k) {
        if (changedOnly) Put(indices, k, draw.Index(columns));
        Put(flags, k, static_cast<int32_t>(draw.Byte() & 0x7));
        Put(lower, k, draw.Real());
        Put(upper, k, draw.Real());
        Put(level, k, draw.Real());
        Put(objective, k, draw.Real());
        Put(priority, k, draw.Real());
        if (lengths != nullptr) {
            const int32_t length = draw.Count(rows);
            lengths[k] = length;
            this->lengths[static_cast<size_t>(k)] = length;
        }
    }
    return answer;
}

int32_t FuzzProgram::GetRows(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                             double* level, double* upper, void*, void*, int32_t* flags) {
    int32_t n;
    const int32_t answer = Delivered(count, &n);
    for (int32_t k = 0; k < n; ++k) {
        if (changedOnly) Put(indices, k, draw.Index(rows));
        Put(flags, k, static_cast<int32_t>(draw.Byte() & 0x1));
        Put(lower, k, draw.Real());
        Put(upper, k, draw.Real());
        Put(level, k, draw.Real());
    }
    return answer;
}

int32_t FuzzProgram::GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                                 int32_t* columnIndices, double* values, void*) {
    int32_t n;
    const int32_t answer = Delivered(count, &n);
    // A full delivery goes column by column, as many as the lengths said.
    size_t column = 0;
    int64_t left = lengths.empty() ? 0 : lengths[0];
    for (int32_t k = 0; k < n; ++k) {
        if (!changedOnly) {
            while (left <= 0 && column + 1 < lengths.size()) left = lengths[++column];
            --left;
        }
        Put(rowIndices, k, draw.Index(rows));
        Put(columnIndices, k,
            changedOnly ? draw.Index(columns) : static_cast<int32_t>(column));
        Put(values, k, draw.Real());
    }
    return answer;
}

void* FuzzProgram::Allocate(int32_t bytes) {
    // A host may refuse any block, and refuses what it does not have.
    if (bytes < 0 || bytes > (64 << 20) || draw.Byte() >= 240) return nullptr;
    const size_t size = static_cast<size_t>(bytes);
    auto* block = static_cast<uint8_t*>(std::malloc(size + kGuardEntries * 8));
    if (block == nullptr) return nullptr;
    std::memset(block, 0xA5, size);
    std::memset(block + size, kGuardByte, kGuardEntries * 8);
    blocks[block] = size;
    return block;
}

int32_t FuzzProgram::Free(void* block) {
    const auto found = blocks.find(block);
    if (found == blocks.end()) Fault("Free of a block the host did not hand out");
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t k = 0; k < kGuardEntries * 8; ++k)
        if (bytes[found->second + k] != kGuardByte) Fault("host block written past its end");
    std::free(block);
    blocks.erase(found);
    return 0;
}

int32_t FuzzProgram::GetElapsedTime() {
    // A running clock; now and then it jumps, across the wrap as well.
    const int b = draw.Byte();
    clock += b < 250 ? 1u : draw.Bits32();
    return static_cast<int32_t>(clock);
}

}  // namespace fuzz
