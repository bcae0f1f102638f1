// IMathProgram of the stand-in host: the model's retrievals and a ledger of blocks.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "StandInHost.h"

namespace standin {

namespace {

// Fill pattern of fresh blocks, so that reads of bytes nobody wrote show.
constexpr int kFreshByte = 0xA5;

// A null array means the caller does not want that field, so one retrieval loop serves requests
// for different subsets.
template <class T>
void Put(T* array, int32_t k, T value) {
    if (array) array[k] = value;
}

// How many entries a retrieval delivers: the available ones up to count,
// one fewer when the fault is armed.
int32_t Deliverable(int32_t count, size_t available, bool shortDelivery) {
    // A negative count delivers nothing. With count 5 and 3 available the result is 3, or 2 with
    // the fault armed; an empty delivery stays at 0.
    int32_t delivered = static_cast<int32_t>(
        std::min<int64_t>(std::max(count, 0), static_cast<int64_t>(available)));
    if (shortDelivery && delivered > 0) --delivered;
    return delivered;
}

// Large blocks come in huge pages, as a host that moves whole models would
// hand them out: far fewer page faults while the block is filled.
void* NewBlock(size_t bytes) {
    constexpr size_t kHugePage = size_t{2} << 20;
    // Requests below 4 MiB take plain malloc. Blocks from either path can go to std::free, so the
    // ledger need not tell them apart.
    if (bytes < 2 * kHugePage) return std::malloc(bytes);
    // Rounds up to whole 2 MiB pages, as aligned_alloc wants a multiple of the alignment: 5 MiB
    // becomes 6.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    // This is only advice to the kernel; the block is usable even when the call fails, so its
    // result is ignored.
    if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

}  // namespace

// The change object points at this program's own member, not at the argument, so changes made
// through it reach the model that the retrievals read.
Program::Program(HostModel hostModel) : model(std::move(hostModel)) { changes.model = &model; }

Program::~Program() {
    // Releases the blocks the link has not handed back through Free.
    for (auto& block : liveBlocks) std::free(block.first);
}

int32_t Program::GetOptionChanges(int32_t* integerCount, int32_t* integerIndices,
                                  int32_t* integerValues, int32_t* realCount, int32_t* realIndices,
                                  double* realValues) {
    ++optionChangeCalls;
    // Every pair goes out, also beyond the link's stated buffer sizes.
    *integerCount = static_cast<int32_t>(integerChanges.size());
    for (size_t k = 0; k < integerChanges.size(); ++k) {
        integerIndices[k] = integerChanges[k].first;
        integerValues[k] = integerChanges[k].second;
    }
    *realCount = static_cast<int32_t>(realChanges.size());
    for (size_t k = 0; k < realChanges.size(); ++k) {
        realIndices[k] = realChanges[k].first;
        realValues[k] = realChanges[k].second;
    }
    // Each change goes out once; the next call reports zero pairs unless new ones were queued in
    // between.
    integerChanges.clear();
    realChanges.clear();
    return 0;
}

int32_t Program::PrepareRetrieval(int32_t mode) {
    prepareModes.push_back(mode);
    return 0;
}

int32_t Program::GetColumns(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                            double* level, double* upper, double* objective, double* priority,
                            int32_t* lengths, void*, int32_t* flags) {
    // In changed-only mode the index list sets both the number and the order of columns; otherwise
    // position k is column k.
    const size_t available = changedOnly ? changedColumnIndices.size()
                                         : static_cast<size_t>(model.NumColumns());
    // shortPriorities cuts only calls that ask for priorities, so a column retrieval without them
    // still delivers in full.
    const int32_t delivered =
        Deliverable(count, available, shortColumns || (shortPriorities && priority != nullptr));
    for (int32_t k = 0; k < delivered; ++k) {
        const int32_t j = changedOnly ? changedColumnIndices[static_cast<size_t>(k)] : k;
        const size_t c = static_cast<size_t>(j);
        // The indices are written only in changed-only mode; a full load leaves that array
        // untouched.
        if (changedOnly) Put(indices, k, j);
        Put(lower, k, model.columnLower[c]);
        Put(level, k, model.columnLevel[c]);
        Put(upper, k, model.columnUpper[c]);
        Put(objective, k, model.objective[c]);
        Put(priority, k, model.priority[c]);
        Put(lengths, k, model.columnStarts[c + 1] - model.columnStarts[c]);
        Put(flags, k, model.columnFlags[c]);
    }
    // Runs once the arrays are filled but before the caller sees the count, so a test can step in
    // at exactly this point.
    if (priority != nullptr && afterPriorities) afterPriorities();
    return delivered;
}

int32_t Program::GetRows(int32_t changedOnly, int32_t count, int32_t* indices, double* lower,
                         double* level, double* upper, void*, void*, int32_t* flags) {
    const size_t available = changedOnly ? changedRowIndices.size()
                                         : static_cast<size_t>(model.NumRows());
    const int32_t delivered = Deliverable(count, available, shortRows);
    for (int32_t k = 0; k < delivered; ++k) {
        const int32_t i = changedOnly ? changedRowIndices[static_cast<size_t>(k)] : k;
        const size_t r = static_cast<size_t>(i);
        if (changedOnly) Put(indices, k, i);
        Put(lower, k, model.rowLower[r]);
        Put(level, k, model.rowLevel[r]);
        Put(upper, k, model.rowUpper[r]);
        Put(flags, k, model.rowFlags[r]);
    }
    return delivered;
}

int32_t Program::GetNonzeros(int32_t changedOnly, int32_t count, int32_t* rowIndices,
                             int32_t* columnIndices, double* values, void*) {
    if (changedOnly) {
        // The three lists describe one entry per position; the shortest sets the limit, so uneven
        // lists are not read past their end.
        const size_t available = std::min({changedNonzeroRows.size(),
                                           changedNonzeroColumns.size(),
                                           changedNonzeroValues.size()});
        const int32_t delivered = Deliverable(count, available, shortNonzeros);
        for (int32_t k = 0; k < delivered; ++k) {
            const size_t e = static_cast<size_t>(k);
            Put(rowIndices, k, changedNonzeroRows[e]);
            Put(columnIndices, k, changedNonzeroColumns[e]);
            Put(values, k, changedNonzeroValues[e]);
        }
        return delivered;
    }
    const int32_t delivered =
        Deliverable(count, static_cast<size_t>(model.NumNonzeros()), shortNonzeros);
    const size_t entries = static_cast<size_t>(delivered);
    // The matrix is already in column order, so it is copied whole. With no entries the copy is
    // skipped, as data() of an empty vector may be null.
    if (rowIndices && entries > 0)
        std::memcpy(rowIndices, model.rowIndices.data(), entries * sizeof(int32_t));
    if (values && entries > 0) std::memcpy(values, model.values.data(), entries * sizeof(double));
    if (columnIndices) {
        // Expands the starts into one column index per entry: starts 0, 2, 4 give 0, 0, 1, 1. A
        // delivery of 3 stops at 0, 0, 1, and an empty column adds nothing.
        for (int32_t column = 0, k = 0; k < delivered; ++column) {
            const int32_t end = std::min(model.columnStarts[static_cast<size_t>(column) + 1],
                                         delivered);
            for (; k < end; ++k) columnIndices[k] = column;
        }
    }
    return delivered;
}

void* Program::Allocate(int32_t bytes) {
    // Numbers count from 0 and include refused requests, so failAllocation at 0 refuses the first
    // call.
    const int32_t number = allocations++;
    allocationSizes.push_back(bytes);
    if (bytes < 0 || number == failAllocation) return nullptr;
    // Refuses one request and then disarms itself. A request already refused above does not use it
    // up.
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    // A request for zero bytes still gets a block of one, so that null keeps meaning failure.
    void* block = NewBlock(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    if (!block) return nullptr;
    if (poisonBlocks) std::memset(block, kFreshByte, bytes > 0 ? static_cast<size_t>(bytes) : 1);
    liveBlocks[block] = bytes;
    return block;
}

// A pointer missing from the ledger, such as one freed twice, is counted in badFrees and never
// reaches std::free. The return value is 0 either way, so tests must look at the counters.
int32_t Program::Free(void* block) {
    const auto found = liveBlocks.find(block);
    if (found == liveBlocks.end()) {
        ++badFrees;
        return 0;
    }
    std::free(block);
    liveBlocks.erase(found);
    ++frees;
    return 0;
}

// A counter instead of a clock: successive calls return successive values, which keeps runs
// repeatable.
int32_t Program::GetElapsedTime() { return elapsed++; }

kelvo::IModelChanges* Program::GetChanges() {
    ++getChangesCalls;
    return &changes;
}

kelvo::ISolveCallback* Program::GetCallback() {
    ++getCallbackCalls;
    return &callback;
}

}  // namespace standin
