// Proves the binary layout of the library's interface without any of the
// project's headers: the library is opened with dlopen, every operation is
// called through its table by position, and the host objects handed to it
// are plain structs whose first word points to a hand-built table.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Raw tables and calls by position.

template <class Function>
Function Slot(void* object, int position) {
    // The first word of the object is taken as the address of its table, so the object's own type
    // is never needed. Nothing checks Function against the operation at that position: a wrong
    // alias or index still compiles and calls with the wrong arguments.
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[position]);
}

// Inverse of Slot: it drops the function's type so that operations with different signatures fit
// in one table. From then on only the position says which signature applies, so each function must
// match what the library calls there.
template <class Function>
void* Entry(Function function) {
    return reinterpret_cast<void*>(function);
}

// ISolverInfo, positions 0 to 13.
using DestroyFn = void* (*)(void*, uint32_t);
using GetSolverNameFn = int32_t (*)(void*, char*, int32_t*);
using InitializeFn = int32_t (*)(void*, void*, double*, char*);
using GetOptionCountsFn = int32_t (*)(void*, void*);
using VoidFn = void (*)(void*);
using GetIntegerOptionFn = void (*)(void*, int32_t, char*, int32_t*, int32_t*);
using GetIntegerOptionKeywordFn = void (*)(void*, int32_t, int32_t, char*);
using GetDoubleOptionFn = void (*)(void*, int32_t, char*, double*, int32_t*);
using GetCategoryNameFn = void (*)(void*, int32_t, char*);
using TextFn = void (*)(void*, char*, int32_t);
using GetStatusFileNameFn = int32_t (*)(void*, char16_t*);
using CreateInstanceFn = void* (*)(void*, void*);

// ISolverMathProgramInstance, positions 0 to 12.
using SolveFn = void (*)(void*, int32_t, int32_t, void*, void*, int64_t*, double*);
using SetCallbackMaskFn = int32_t (*)(void*, int32_t, const int32_t*);
using ValuesFn = void (*)(void*, int32_t, int32_t, uint32_t, double*, double*, int32_t*);
using GetCountsFn = int32_t (*)(void*, int32_t*, int32_t*);
using IntFn = int32_t (*)(void*);
using SolveFromFileFn = int32_t (*)(void*, int32_t, void*, void*, int64_t*, double*, void*,
                                    const char16_t*, int32_t);

using GetSolverInfoFn = void* (*)(void*);

// The passing handshake sends this number twice, as the version at offset 4 and as the
// capabilities word at offset 8.
constexpr int32_t kVersion = 20090414;
// Eleven words of 4 bytes, at offsets 0 to 40. Loops that step by 4 therefore fill the record
// exactly.
constexpr int kHandshakeBytes = 44;
// 53 words of 4 bytes; the last one, at offset 208, is the highest that the tests write.
constexpr int kModelRecordBytes = 212;
// Five doubles; the objective constant at offset 32 takes the last 8 bytes.
constexpr int kSolveRecordBytes = 40;
// All four bytes are alike and differ from every value the tests expect to be written, so a word
// that still reads as this was left alone.
constexpr int32_t kSentinel = 0x5A5A5A5A;
constexpr int64_t kStatisticSentinel = -777;
constexpr double kRealSentinel = -777.0;
// Expected bit for bit in the first objective entry of a refused request. It is kept as an integer
// so that the comparison goes by pattern and not by numeric value.
constexpr uint64_t kNotAvailableBits = 0x0047FFFFFFFFFFFCull;

// The copy through memcpy puts no demand on the alignment of the byte buffer and keeps clear of
// the aliasing rules, which a cast to int32_t* would not. The bytes are taken in the machine's own
// order, as the library writes them in the same process.
int32_t ReadInt(const unsigned char* bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// There is no range check: offset + 4 must not exceed the size of the record.
void WriteInt(unsigned char* bytes, size_t offset, int32_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Fills 8 bytes, twice as many as WriteInt, so the words at offset and offset + 4 are both
// overwritten.
void WriteDouble(unsigned char* bytes, size_t offset, double value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Comparing the bits tells apart values that == treats as equal, such as 0.0 and -0.0, and lets a
// NaN match itself.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// ---------------------------------------------------------------------------
// Hand-built host objects.

// Every call the link makes to a host object: (interface, position).
enum Interface { kHost = 1, kProgram = 2, kChanges = 3, kCallback = 4 };
using CallLog = std::vector<std::pair<int, int>>;
// One log serves all four host interfaces, which is what lets a test check the order of calls
// across different objects. It points into the running test's fixture: SetUp connects it and
// TearDown takes it away.
CallLog* currentLog = nullptr;

// With no log connected the call is simply not recorded; the host function still does its work.
void Note(int interface, int position) {
    if (currentLog) currentLog->emplace_back(interface, position);
}

// Positions the link must never call fail the test.
template <int InterfaceId, int Position>
void Unexpected(void*) {
    // The failure is not fatal, so the test runs on and later wrong calls are reported as well. A
    // trapped call is not entered in the log; this report is its only trace.
    ADD_FAILURE() << "the link called position " << Position << " of host interface "
                  << InterfaceId << ", which it must not use";
}

// The index pack makes one separate function per position, so each trap knows its own number. For
// the host interface the sequence 0 to 4 gives five traps.
template <int InterfaceId, size_t... Positions>
std::array<void*, sizeof...(Positions)> Traps(std::index_sequence<Positions...>) {
    return {{Entry(&Unexpected<InterfaceId, static_cast<int>(Positions)>)...}};
}

// A host object: the table pointer as first word, then the test's state.
template <class State>
struct RawObject {
    // Must stay the first member: the library finds the table through the first word of the
    // object, just as Slot does in the other direction. Neither pointer is owned, so table and
    // state must outlive the object.
    void* const* table;
    State* state;
};

// The cast is unchecked. State must be the type with which the object was built, so a function may
// only stand in a table that is paired with that state.
template <class State>
State& StateOf(void* self) {
    return *static_cast<RawObject<State>*>(self)->state;
}

struct HostState {
    std::vector<std::pair<int32_t, std::string>> messages;
    std::vector<std::pair<std::string, int32_t>> environmentCalls;  // name, capacity
    std::string project;
    std::u16string directory;
    // Each answer is different, so a value that comes back through the library shows which message
    // it answers: the first message gets 4001, the second 4002.
    int32_t answerBase = 4000;  // Message answers answerBase + number of messages
};

// The text is copied, so the library may reuse its buffer after the call. The size is taken after
// the append, which is why the first answer is answerBase + 1 and not answerBase.
int32_t HostMessage(void* self, int32_t severity, const char* text) {
    Note(kHost, 0);
    HostState& host = StateOf<HostState>(self);
    host.messages.emplace_back(severity, text);
    return host.answerBase + static_cast<int32_t>(host.messages.size());
}

// The value is cut to leave room for the terminator: with a capacity of 511 at most 510 characters
// are copied. The capacity is recorded as it was passed, before any cutting, so that tests can
// check it.
int32_t HostEnvironment(void* self, const char* name, char* buffer, int32_t capacity) {
    Note(kHost, 2);
    HostState& host = StateOf<HostState>(self);
    host.environmentCalls.emplace_back(name, capacity);
    const size_t length = std::min(host.project.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, host.project.data(), length);
    buffer[length] = '\0';
    return 0;
}

// Each 16-bit unit is narrowed to one char, which keeps the text intact for plain ASCII paths such
// as the one SetUp supplies. No capacity is passed, so the caller's buffer must hold the directory
// and its terminator.
int32_t HostDirectory(void* self, char* buffer, int32_t* length) {
    Note(kHost, 3);
    const std::u16string& directory = StateOf<HostState>(self).directory;
    for (size_t k = 0; k < directory.size(); ++k) buffer[k] = static_cast<char>(directory[k]);
    buffer[directory.size()] = '\0';
    *length = static_cast<int32_t>(directory.size());
    return 0;
}

// The copy counts bytes while the reported length counts 16-bit units without the terminator. The
// fixture's directory has 17 units, so 34 bytes are copied and the length is 17.
int32_t HostDirectoryW(void* self, char16_t* buffer, int32_t* length) {
    Note(kHost, 4);
    const std::u16string& directory = StateOf<HostState>(self).directory;
    std::memcpy(buffer, directory.data(), directory.size() * sizeof(char16_t));
    buffer[directory.size()] = u'\0';
    *length = static_cast<int32_t>(directory.size());
    return 0;
}

// A model that the hand-built host delivers: columns, rows and the non-zeros
// grouped by column, in the host's own terms.
struct HandModel {
    // These vectors run in parallel with columnLength and columnFlags and must all be equally
    // long: ProgramColumns takes the number of columns from columnLower and copies that many
    // entries from each vector it delivers.
    std::vector<double> columnLower, columnUpper, columnLevel, objective, priority;
    std::vector<int32_t> columnLength, columnFlags;
    // The row vectors, rowFlags included, follow the same rule, with rowLower setting the number
    // of rows.
    std::vector<double> rowLower, rowUpper, rowLevel;
    std::vector<int32_t> rowFlags;
    // Both index vectors must be as long as nonzeroValue, and the entries of columnLength must add
    // up to that same number.
    std::vector<int32_t> nonzeroRow, nonzeroColumn;
    std::vector<double> nonzeroValue;
};

struct ChangesState {
    // While this is null, both column queries answer zeros for every column.
    const HandModel* model = nullptr;
    // The shared log holds positions only; this list adds which column each query asked about.
    std::vector<std::pair<int, int32_t>> columnCalls;  // position, column
};

// Holds copies of the reported arrays, so a test can compare them after the request has returned.
struct ProgressRecord {
    std::array<int64_t, 9> integers;
    std::array<double, 4> reals;
};

struct CallbackState {
    std::vector<ProgressRecord> progress;
    std::vector<int32_t> phases;
};

// IModelChanges: no changes to hand out; the column queries answer from the model.
int32_t ChangesRows(void*, int32_t, int32_t*, double*, double*, int32_t*) {
    // Here and in the change queries that follow, 0 is the number of changes delivered. The output
    // arrays stay unwritten, and the log entry is all that a call leaves behind.
    Note(kChanges, 1);
    return 0;
}
int32_t ChangesAddedRows(void*, int32_t, int32_t*, double*, double*, int32_t*) {
    Note(kChanges, 2);
    return 0;
}
int32_t ChangesDeletedRows(void*, int32_t, int32_t*) {
    Note(kChanges, 3);
    return 0;
}
int32_t ChangesElements(void*, int32_t, int32_t*, int32_t*, double*) {
    Note(kChanges, 4);
    return 0;
}
int32_t ChangesColumns(void*, int32_t, int32_t*, double*, double*, int32_t*) {
    Note(kChanges, 6);
    return 0;
}
int32_t ChangesAddedColumns(void*, int32_t, int32_t*, double*, double*, int32_t*) {
    Note(kChanges, 7);
    return 0;
}
int32_t ChangesDeletedColumns(void*, int32_t, int32_t*) {
    Note(kChanges, 8);
    return 0;
}
int32_t ChangesColumnInfo(void* self, int32_t column, int32_t* info) {
    Note(kChanges, 9);
    ChangesState& changes = StateOf<ChangesState>(self);
    changes.columnCalls.emplace_back(9, column);
    const HandModel* model = changes.model;
    // No model or a column outside it gives flags of 0 instead of a read past the vector. With
    // three columns, index 2 is known while 3 and -1 are not.
    const bool known = model && column >= 0 &&
                       static_cast<size_t>(column) < model->columnFlags.size();
    info[0] = known ? model->columnFlags[static_cast<size_t>(column)] : 0;
    info[1] = 0;  // all 8 bytes are the link's
    return 0;
}
int32_t ChangesColumnBounds(void* self, int32_t column, double* lower, double* upper) {
    Note(kChanges, 10);
    ChangesState& changes = StateOf<ChangesState>(self);
    // Recorded before the range check, so a query for a column that does not exist is seen by the
    // tests too.
    changes.columnCalls.emplace_back(10, column);
    const HandModel* model = changes.model;
    // Only columnLower is checked for length, so columnUpper must be at least as long. An unknown
    // column gets 0 for both bounds.
    if (model && column >= 0 && static_cast<size_t>(column) < model->columnLower.size()) {
        *lower = model->columnLower[static_cast<size_t>(column)];
        *upper = model->columnUpper[static_cast<size_t>(column)];
    } else {
        *lower = *upper = 0.0;
    }
    return 0;
}

// ISolveCallback.
int32_t CallbackProgress(void* self, const int64_t* integers, const double* reals) {
    // The copies read exactly 9 integers and 4 reals, so the link has to pass arrays of at least
    // these lengths.
    Note(kCallback, 1);
    ProgressRecord record;
    std::copy(integers, integers + 9, record.integers.begin());
    std::copy(reals, reals + 4, record.reals.begin());
    StateOf<CallbackState>(self).progress.push_back(record);
    return 0;
}
int32_t CallbackPhase(void* self, int32_t phase) {
    Note(kCallback, 3);
    StateOf<CallbackState>(self).phases.push_back(phase);
    return 0;
}
// The answer is always 0, so this host never asks the solver to stop.
int32_t CallbackInterrupt(void*) {
    Note(kCallback, 4);
    return 0;
}
// The contents of a solution report are dropped; a test can only see in the log that one arrived.
int32_t CallbackSolution(void*, int32_t, const int32_t*, const double*) {
    Note(kCallback, 5);
    return 0;
}

// One bulk retrieval as the host saw it: which arrays were given (a letter
// per array, '.' for a null pointer), the changed-only flag and the count.
struct Retrieval {
    int position;
    int32_t changedOnly, count;
    std::string arrays;
    // Needed by the test that compares the whole list of retrievals with the expected one through
    // EXPECT_EQ.
    bool operator==(const Retrieval& other) const {
        return position == other.position && changedOnly == other.changedOnly &&
               count == other.count && arrays == other.arrays;
    }
};

// GoogleTest finds this operator and uses it when a comparison fails, so the message shows
// readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Retrieval& r) {
    return out << "{pos " << r.position << ", changedOnly " << r.changedOnly << ", count "
               << r.count << ", " << r.arrays << "}";
}

// The letters follow the order of the list passed in, so each place in the result stands for one
// fixed argument. A column retrieval with only indices, priorities and flags gives "i....p..f".
std::string Given(std::initializer_list<std::pair<char, const void*>> arrays) {
    std::string given;
    for (const auto& array : arrays) given += array.second ? array.first : '.';
    return given;
}

struct ProgramState {
    std::vector<std::pair<int32_t, int32_t>> integerChanges;
    std::vector<std::pair<int32_t, double>> realChanges;
    // Goes up by one with every reading, so the difference between two answers is the number of
    // readings and does not depend on real time.
    int32_t clock = 100;
    // This pointer and the next are set by SetUp and point to members of the fixture; the program
    // object hands them out but does not own them.
    RawObject<ChangesState>* changes = nullptr;
    RawObject<CallbackState>* callback = nullptr;
    const HandModel* model = nullptr;  // null: the retrievals deliver nothing
    std::vector<int32_t> prepareModes;
    std::vector<Retrieval> retrievals;
    // Entries stay here after the block is freed, so tests can check the sizes once the solve is
    // over. Whether a block is still outstanding follows only from comparing this list with frees.
    std::vector<std::pair<void*, int32_t>> allocations;  // block, bytes
    // Holds every pointer given to Free in call order, including those that are then reported as
    // wrong.
    std::vector<void*> frees;
};

// Copies the first `count` entries of `from` into `to` when the array is wanted.
template <class T>
void Deliver(T* to, const std::vector<T>& from, int32_t count) {
    // The source must hold at least count entries. Callers clamp count to the length of one vector
    // of the model and rely on the others being as long.
    if (to) std::copy(from.begin(), from.begin() + count, to);
}

// Each list is written from index 0 with its count beside it. No room is passed in, so the link's
// arrays must be large enough for whatever the test has queued.
int32_t ProgramOptionChanges(void* self, int32_t* integerCount, int32_t* integerIndices,
                             int32_t* integerValues, int32_t* realCount, int32_t* realIndices,
                             double* realValues) {
    Note(kProgram, 1);
    ProgramState& program = StateOf<ProgramState>(self);
    *integerCount = static_cast<int32_t>(program.integerChanges.size());
    for (size_t k = 0; k < program.integerChanges.size(); ++k) {
        integerIndices[k] = program.integerChanges[k].first;
        integerValues[k] = program.integerChanges[k].second;
    }
    *realCount = static_cast<int32_t>(program.realChanges.size());
    for (size_t k = 0; k < program.realChanges.size(); ++k) {
        realIndices[k] = program.realChanges[k].first;
        realValues[k] = program.realChanges[k].second;
    }
    // Changes are handed out once. A further request that asks for them gets two counts of 0
    // unless the test queues new ones.
    program.integerChanges.clear();
    program.realChanges.clear();
    return 0;
}

int32_t ProgramPrepare(void* self, int32_t mode) {
    Note(kProgram, 2);
    StateOf<ProgramState>(self).prepareModes.push_back(mode);
    return 0;
}
int32_t ProgramColumns(void* self, int32_t changedOnly, int32_t count, int32_t* indices,
                       double* lower, double* level, double* upper, double* objective,
                       double* priority, int32_t* lengths, void* reserved, int32_t* flags) {
    Note(kProgram, 3);
    ProgramState& program = StateOf<ProgramState>(self);
    // Recorded before the early return below, so a retrieval that delivers nothing still shows up
    // in the list.
    program.retrievals.push_back(
        {3, changedOnly, count,
         Given({{'i', indices}, {'l', lower}, {'v', level}, {'u', upper}, {'o', objective},
                {'p', priority}, {'n', lengths}, {'r', reserved}, {'f', flags}})});
    const HandModel* model = program.model;
    // This host keeps no changed-only data, so such a retrieval answers 0 and writes nothing.
    if (!model || changedOnly != 0) return 0;
    // Keeps the number between 0 and what the model has: with three columns, a request for 3 or
    // for 5 delivers 3 and a negative one delivers 0. The indices and the reserved array are noted
    // above but never written.
    const int32_t delivered =
        std::max(0, std::min(count, static_cast<int32_t>(model->columnLower.size())));
    Deliver(lower, model->columnLower, delivered);
    Deliver(level, model->columnLevel, delivered);
    Deliver(upper, model->columnUpper, delivered);
    Deliver(objective, model->objective, delivered);
    Deliver(priority, model->priority, delivered);
    Deliver(lengths, model->columnLength, delivered);
    Deliver(flags, model->columnFlags, delivered);
    return delivered;
}
int32_t ProgramRows(void* self, int32_t changedOnly, int32_t count, int32_t* indices,
                    double* lower, double* level, double* upper, void* reserved1, void* reserved2,
                    int32_t* flags) {
    Note(kProgram, 4);
    ProgramState& program = StateOf<ProgramState>(self);
    // Both reserved arrays share the letter 'r'; their places, sixth and seventh from the last
    // letter's side excluded, tell them from the other arrays.
    program.retrievals.push_back(
        {4, changedOnly, count,
         Given({{'i', indices}, {'l', lower}, {'v', level}, {'u', upper}, {'r', reserved1},
                {'r', reserved2}, {'f', flags}})});
    const HandModel* model = program.model;
    if (!model || changedOnly != 0) return 0;
    const int32_t delivered =
        std::max(0, std::min(count, static_cast<int32_t>(model->rowLower.size())));
    Deliver(lower, model->rowLower, delivered);
    Deliver(level, model->rowLevel, delivered);
    Deliver(upper, model->rowUpper, delivered);
    Deliver(flags, model->rowFlags, delivered);
    return delivered;
}
int32_t ProgramNonzeros(void* self, int32_t changedOnly, int32_t count, int32_t* rows,
                        int32_t* columns, double* values, void* reserved) {
    Note(kProgram, 6);
    ProgramState& program = StateOf<ProgramState>(self);
    // The letters differ from those of the row retrieval: here 'r' stands for the row indices and
    // 'x' for the reserved array.
    program.retrievals.push_back(
        {6, changedOnly, count,
         Given({{'r', rows}, {'c', columns}, {'v', values}, {'x', reserved}})});
    const HandModel* model = program.model;
    if (!model || changedOnly != 0) return 0;
    const int32_t delivered =
        std::max(0, std::min(count, static_cast<int32_t>(model->nonzeroValue.size())));
    Deliver(rows, model->nonzeroRow, delivered);
    Deliver(columns, model->nonzeroColumn, delivered);
    Deliver(values, model->nonzeroValue, delivered);
    return delivered;
}
void* ProgramAllocate(void* self, int32_t bytes) {
    Note(kProgram, 16);
    // Exactly the bytes asked for, so that the sanitizer sees any overrun.
    void* block =
        bytes < 0 ? nullptr : std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    // The size is recorded as it was asked for, so a request for 0 bytes appears as 0 although the
    // block has one byte. A null answer is not recorded, so freeing null later counts as an error.
    if (block) StateOf<ProgramState>(self).allocations.emplace_back(block, bytes);
    return block;
}
int32_t ProgramFree(void* self, void* block) {
    Note(kProgram, 17);
    ProgramState& program = StateOf<ProgramState>(self);
    const bool allocated =
        std::any_of(program.allocations.begin(), program.allocations.end(),
                    [block](const std::pair<void*, int32_t>& a) { return a.first == block; });
    const bool freed = std::find(program.frees.begin(), program.frees.end(), block) !=
                       program.frees.end();
    // Both lookups must come before this append, or the block would be found in the list and every
    // first Free would look like a second one.
    program.frees.push_back(block);
    // A wrong pointer is reported and not passed to std::free, where an unknown or already freed
    // block would be undefined behaviour. The test can then go on and show its other results.
    if (!allocated || freed) {
        ADD_FAILURE() << "Free of a block that is not outstanding: " << block;
        return 0;
    }
    std::free(block);
    return 0;
}
int32_t ProgramElapsedTime(void* self) {
    Note(kProgram, 25);
    // The old value is returned and then raised: the first reading is 100, the next 101.
    return StateOf<ProgramState>(self).clock++;
}
void* ProgramChanges(void* self) {
    Note(kProgram, 29);
    return StateOf<ProgramState>(self).changes;
}
void* ProgramCallback(void* self) {
    Note(kProgram, 31);
    return StateOf<ProgramState>(self).callback;
}

// Starts with a trap in each position and replaces those listed, so a position left out of the
// list fails the test when it is called. N must be greater than the highest position listed, since
// the index is not checked.
template <size_t N, int InterfaceId>
std::array<void*, N> TableWith(std::initializer_list<std::pair<int, void*>> operations) {
    std::array<void*, N> table = Traps<InterfaceId>(std::make_index_sequence<N>());
    for (const auto& operation : operations)
        table[static_cast<size_t>(operation.first)] = operation.second;
    return table;
}

// Position 1 stays a trap. Like the other tables, this one lives until the program ends, so the
// objects may keep a bare pointer to its data.
const std::array<void*, 5> hostTable = TableWith<5, kHost>({
    {0, Entry(&HostMessage)},
    {2, Entry(&HostEnvironment)},
    {3, Entry(&HostDirectory)},
    {4, Entry(&HostDirectoryW)},
});

// Positions 0 to 31. Ten are served; the other 22 are traps, so any drift in the position the
// library uses is likely to hit one.
const std::array<void*, 32> programTable = TableWith<32, kProgram>({
    {1, Entry(&ProgramOptionChanges)},
    {2, Entry(&ProgramPrepare)},
    {3, Entry(&ProgramColumns)},
    {4, Entry(&ProgramRows)},
    {6, Entry(&ProgramNonzeros)},
    {16, Entry(&ProgramAllocate)},
    {17, Entry(&ProgramFree)},
    {25, Entry(&ProgramElapsedTime)},
    {29, Entry(&ProgramChanges)},
    {31, Entry(&ProgramCallback)},
});

// Positions 0 and 5 stay traps.
const std::array<void*, 11> changesTable = TableWith<11, kChanges>({
    {1, Entry(&ChangesRows)},
    {2, Entry(&ChangesAddedRows)},
    {3, Entry(&ChangesDeletedRows)},
    {4, Entry(&ChangesElements)},
    {6, Entry(&ChangesColumns)},
    {7, Entry(&ChangesAddedColumns)},
    {8, Entry(&ChangesDeletedColumns)},
    {9, Entry(&ChangesColumnInfo)},
    {10, Entry(&ChangesColumnBounds)},
});

// Positions 0 and 2 stay traps.
const std::array<void*, 6> callbackTable = TableWith<6, kCallback>({
    {1, Entry(&CallbackProgress)},
    {3, Entry(&CallbackPhase)},
    {4, Entry(&CallbackInterrupt)},
    {5, Entry(&CallbackSolution)},
});

// ---------------------------------------------------------------------------
// Fixture: the library, one host and one solver-information object per test.

class LayoutProof : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves the library's function references at once, so a missing symbol fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookups of
        // libraries loaded later.
        library = dlopen(KELVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        getSolverInfo = reinterpret_cast<GetSolverInfoFn>(dlsym(library, "GetSolverInfo"));
        ASSERT_NE(getSolverInfo, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        // The library may be missing if opening it failed. Closing it comes after the last test of
        // the suite, when every object whose code lives in it has been released.
        if (library) dlclose(library);
        library = nullptr;
    }

    void SetUp() override {
        // Stops the test before it calls through a null pointer when the entry point was not
        // found.
        ASSERT_NE(getSolverInfo, nullptr);
        // The log has to be connected before the entry point is called; otherwise the check that
        // the log is empty would prove nothing.
        currentLog = &log;
        host.directory = u"/tmp/kelvo layout";
        host.project = "/home/kelvo/project";
        // Connected before any instance is made, because creating an instance already asks the
        // program for both objects.
        programState.changes = &changes;
        programState.callback = &callback;
        info = getSolverInfo(&hostObject);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(log.empty()) << "GetSolverInfo must not call the host";
    }

    void TearDown() override {
        // info is still null when SetUp stopped early. The release comes before the log is
        // disconnected, and the log must be disconnected before the fixture that holds it goes
        // away.
        if (info) Slot<VoidFn>(info, 13)(info);  // Release
        currentLog = nullptr;
    }

    // A passed handshake; returns the record.
    std::array<unsigned char, kHandshakeBytes> Initialize(int32_t version, int32_t capabilities,
                                                          double* values, char* message) {
        std::array<unsigned char, kHandshakeBytes> record;
        for (size_t offset = 0; offset < record.size(); offset += 4)
            WriteInt(record.data(), offset, kSentinel);
        // These two words are the input; all others keep the sentinel unless the library writes
        // them.
        WriteInt(record.data(), 4, version);
        WriteInt(record.data(), 8, capabilities);
        // The operation answers 0 for a refused handshake as well, and the tests use this helper
        // for both cases. Whether it passed shows only in the record, the values and the message.
        EXPECT_EQ(Slot<InitializeFn>(info, 2)(info, record.data(), values, message), 0);
        return record;
    }

    void* NewInstance() {
        // Clearing first leaves just the calls made by the creation itself in the log, for the
        // test that checks them.
        log.clear();
        // The library keeps a pointer to programObject, a fixture member. The test must release or
        // destroy the instance itself, since TearDown releases only info.
        void* instance = Slot<CreateInstanceFn>(info, 12)(info, &programObject);
        EXPECT_NE(instance, nullptr);
        return instance;
    }

    // One Solve by position, with sentinels in the outputs.
    struct Outcome {
        std::array<int64_t, 11> statistics;
        std::array<double, 2> objective;
    };
    Outcome SolveKind(void* instance, int32_t kind, int32_t optionsChanged,
                      unsigned char* model = nullptr, unsigned char* solveRecord = nullptr) {
        Outcome outcome;
        outcome.statistics.fill(kStatisticSentinel);
        outcome.objective.fill(kRealSentinel);
        // Zeroed records take the place of those the caller leaves out, so the library gets a
        // valid address in every case. They live only until this function returns.
        std::array<unsigned char, kModelRecordBytes> emptyModel{};
        std::array<unsigned char, kSolveRecordBytes> emptySolveRecord{};
        Slot<SolveFn>(instance, 1)(instance, kind, optionsChanged,
                                   model ? model : emptyModel.data(),
                                   solveRecord ? solveRecord : emptySolveRecord.data(),
                                   outcome.statistics.data(), outcome.objective.data());
        return outcome;
    }

    static void* library;
    static GetSolverInfoFn getSolverInfo;

    CallLog log;
    HostState host;
    // The table and the state must belong together: the host functions cast to HostState. The same
    // pairing holds for the three objects below.
    RawObject<HostState> hostObject{hostTable.data(), &host};
    ProgramState programState;
    RawObject<ProgramState> programObject{programTable.data(), &programState};
    ChangesState changesState;
    RawObject<ChangesState> changes{changesTable.data(), &changesState};
    CallbackState callbackState;
    RawObject<CallbackState> callback{callbackTable.data(), &callbackState};
    // Null until SetUp has succeeded, which is how TearDown knows whether there is something to
    // release.
    void* info = nullptr;
};

// Shared by all tests of the suite, since the library is opened once and not per test.
void* LayoutProof::library = nullptr;
GetSolverInfoFn LayoutProof::getSolverInfo = nullptr;

// ---------------------------------------------------------------------------

TEST_F(LayoutProof, PassedHandshakeWritesTheListedOffsetsOnly) {
    // The starting -5.0 is none of the values the library should write, so an entry that still
    // holds it was skipped. That is expected of entry 0 only.
    double values[7] = {-5.0, -5.0, -5.0, -5.0, -5.0, -5.0, -5.0};
    char message[128];
    std::memset(message, 'm', sizeof message);
    const auto record = Initialize(kVersion, kVersion, values, message);

    EXPECT_EQ(ReadInt(record.data(), 0), kSentinel);
    EXPECT_EQ(ReadInt(record.data(), 4), kVersion);
    // Compared as unsigned because the top bit is set, which makes the int32_t negative. The word
    // went in as the version number and is replaced by the library.
    EXPECT_EQ(static_cast<uint32_t>(ReadInt(record.data(), 8)), 0x90032900u);
    // This count and the two that follow, 8, 48 and 7, are the numbers of categories, integer
    // options and real options. The same values are the first invalid indices in the test of bad
    // catalogue queries.
    EXPECT_EQ(ReadInt(record.data(), 12), 8);
    EXPECT_EQ(ReadInt(record.data(), 16), 48);
    EXPECT_EQ(ReadInt(record.data(), 20), 7);
    EXPECT_EQ(ReadInt(record.data(), 24), 0);
    EXPECT_EQ(ReadInt(record.data(), 28), 0);
    EXPECT_EQ(ReadInt(record.data(), 32), -1);
    EXPECT_EQ(ReadInt(record.data(), 36), kSentinel);
    EXPECT_EQ(ReadInt(record.data(), 40), 0x1021);

    const double expected[7] = {-5.0, 1e-12, 1e30, -1e30, 1e30, -1e30, 1e30};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(values[k], expected[k]) << "entry " << k;

    // The project directory is asked for at host position 2.
    ASSERT_EQ(host.environmentCalls.size(), 1u);
    EXPECT_EQ(host.environmentCalls[0].first, "KELVOPROJECT");
    EXPECT_EQ(host.environmentCalls[0].second, 511);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LayoutProof, FailedHandshakeWritesOnlyTheVersion) {
    struct Case {
        int32_t version, capabilities;
        const char* text;
    };
    // The first case sends the right version with a capabilities word of 1 and is refused all the
    // same. The text quotes only the version, so it then shows the same number on both sides.
    const Case cases[] = {
        {kVersion, 1, "Solver version (20090414) does not match KELVO version (20090414)"},
        {20080101, 20080101, "Solver version (20090414) does not match KELVO version (20080101)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host.messages.clear();
        host.environmentCalls.clear();
        double values[7] = {-5.0, -5.0, -5.0, -5.0, -5.0, -5.0, -5.0};
        char message[128] = {};
        const auto record = Initialize(c.version, c.capabilities, values, message);

        // The library puts its own version here even when another came in: 20080101 goes in and
        // 20090414 comes out.
        EXPECT_EQ(ReadInt(record.data(), 4), kVersion);
        EXPECT_EQ(ReadInt(record.data(), 8), c.capabilities);
        for (size_t offset : {0, 12, 16, 20, 24, 28, 32, 36, 40})
            EXPECT_EQ(ReadInt(record.data(), offset), kSentinel) << "offset " << offset;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(values[k], -5.0) << "entry " << k;
        EXPECT_STREQ(message, c.text);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, 0);
        EXPECT_EQ(host.messages[0].second, c.text);
        // A refused handshake ends before the project directory is asked for.
        EXPECT_TRUE(host.environmentCalls.empty());
    }
}

TEST_F(LayoutProof, IdentityTexts) {
    char name[32];
    std::memset(name, 'z', sizeof name);
    int32_t value = -1;
    EXPECT_EQ(Slot<GetSolverNameFn>(info, 1)(info, name, &value), 0);
    EXPECT_STREQ(name, "CBC 2.6");
    EXPECT_EQ(value, 3);

    // Version text: cut to size - 1, zero-filled up to size, nothing beyond.
    char version[32];
    std::memset(version, 'z', sizeof version);
    Slot<TextFn>(info, 9)(info, version, 5);
    // Both strings are built with an explicit length of 5 so that the terminator takes part in the
    // comparison; a plain C string compare would stop in front of it.
    EXPECT_EQ(std::string(version, 5), std::string("2.6 \0", 5));
    EXPECT_EQ(version[5], 'z');
    std::memset(version, 'z', sizeof version);
    Slot<TextFn>(info, 9)(info, version, 20);
    EXPECT_STREQ(version, "2.6 (DLL)");
    // The text has 9 characters, so bytes 9 to 19 must be zero and byte 20, the first beyond the
    // size passed, must keep its filling.
    for (int k = 9; k < 20; ++k) EXPECT_EQ(version[k], '\0') << "byte " << k;
    EXPECT_EQ(version[20], 'z');

    char help[64];
    std::memset(help, 'z', sizeof help);
    Slot<TextFn>(info, 10)(info, help, sizeof help);
    EXPECT_STREQ(help, "kelvocbc.chm");

    log.clear();
    char16_t path[128];
    std::fill(std::begin(path), std::end(path), u'z');
    EXPECT_EQ(Slot<GetStatusFileNameFn>(info, 11)(info, path), 0);
    EXPECT_EQ(std::u16string(path), u"/tmp/kelvo layout/cbc.sta");
    // The directory is asked for once, in its wide form at position 4; the narrow form is not
    // used. The library adds the separator, as the fixture's directory ends without one.
    EXPECT_EQ(log, (CallLog{{kHost, 4}}));

    log.clear();
    Slot<VoidFn>(info, 4)(info);  // reserved: does nothing
    EXPECT_TRUE(log.empty());
}

TEST_F(LayoutProof, CatalogueQueries) {
    std::array<unsigned char, kHandshakeBytes> record;
    for (size_t offset = 0; offset < record.size(); offset += 4)
        WriteInt(record.data(), offset, kSentinel);
    EXPECT_EQ(Slot<GetOptionCountsFn>(info, 3)(info, record.data()), 0);
    EXPECT_EQ(ReadInt(record.data(), 4), kVersion);
    EXPECT_EQ(ReadInt(record.data(), 12), 8);
    EXPECT_EQ(ReadInt(record.data(), 16), 48);
    EXPECT_EQ(ReadInt(record.data(), 20), 7);
    // Only four words are written by this query. Offsets 8, 24, 28, 32 and 40, which a passed
    // handshake fills, stay untouched here.
    for (size_t offset : {0, 8, 24, 28, 32, 36, 40})
        EXPECT_EQ(ReadInt(record.data(), offset), kSentinel) << "offset " << offset;

    char name[64] = {};
    // The filling of 9 appears in none of the expected results, so an entry left unwritten would
    // fail the comparison.
    int32_t values[4] = {9, 9, 9, 9};
    int32_t optionInfo[4] = {9, 9, 9, 9};
    Slot<GetIntegerOptionFn>(info, 5)(info, 41, name, values, optionInfo);
    EXPECT_STREQ(name, "Scaling");
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{-1, -1, 2, -1}));
    EXPECT_EQ(std::vector<int32_t>(optionInfo, optionInfo + 4),
              (std::vector<int32_t>{0, 48, 0, 1}));

    char keyword[64] = {};
    Slot<GetIntegerOptionKeywordFn>(info, 6)(info, 41, 0, keyword);
    EXPECT_STREQ(keyword, "Automatic");
    Slot<GetIntegerOptionKeywordFn>(info, 6)(info, 41, 1, keyword);
    EXPECT_STREQ(keyword, "Off");

    double realValues[4] = {9, 9, 9, 9};
    // Three entries, against four for an integer option.
    int32_t realInfo[3] = {9, 9, 9};
    Slot<GetDoubleOptionFn>(info, 7)(info, 2, name, realValues, realInfo);
    EXPECT_STREQ(name, "Integrality");
    EXPECT_EQ(std::vector<double>(realValues, realValues + 4),
              (std::vector<double>{1e-20, 1e-6, 0.5, 1e-6}));
    EXPECT_EQ(std::vector<int32_t>(realInfo, realInfo + 3), (std::vector<int32_t>{2, 19, 0}));

    Slot<GetCategoryNameFn>(info, 8)(info, 3, name);
    EXPECT_STREQ(name, "MIP cuts");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LayoutProof, InvalidCatalogueIndicesAreReportedAtSeverityOne) {
    struct Case {
        const char* what;
        void (*query)(void* info, char* name);
        const char* message;
    };
    // The lambdas below must convert to plain function pointers and so cannot capture anything.
    // Static storage lets them use these arrays by name.
    static int32_t values[4], optionInfo[4];
    static double realValues[4];
    // 48, 7 and 8 are the first indices past the end of each list, and -1 lies just before the
    // start, so an off-by-one in either limit shows.
    const Case cases[] = {
        {"integer option 48",
         [](void* i, char* n) { Slot<GetIntegerOptionFn>(i, 5)(i, 48, n, values, optionInfo); },
         "Invalid integer option number encountered"},
        {"integer option -1",
         [](void* i, char* n) { Slot<GetIntegerOptionFn>(i, 5)(i, -1, n, values, optionInfo); },
         "Invalid integer option number encountered"},
        {"keyword of option 48",
         [](void* i, char* n) { Slot<GetIntegerOptionKeywordFn>(i, 6)(i, 48, 0, n); },
         "Invalid integer option number encountered"},
        {"real option 7",
         [](void* i, char* n) {
             Slot<GetDoubleOptionFn>(i, 7)(i, 7, n, realValues, optionInfo);
         },
         "Invalid double option number encountered"},
        {"category 8", [](void* i, char* n) { Slot<GetCategoryNameFn>(i, 8)(i, 8, n); },
         "Invalid category number encountered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        char name[64];
        std::memset(name, 'z', sizeof name);
        c.query(info, name);
        EXPECT_EQ(name[0], 'z') << "the name must stay untouched";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, 1);
        EXPECT_EQ(host.messages[0].second, c.message);
    }
}

TEST_F(LayoutProof, InstanceAsksForChangesThenCallbackAndAnswersSmallPositions) {
    void* instance = NewInstance();
    // The order counts: the change object is asked for first, then the callback, with one call
    // each.
    EXPECT_EQ(log, (CallLog{{kProgram, 29}, {kProgram, 31}}));

    log.clear();
    const int32_t count = 0;
    EXPECT_EQ(Slot<SetCallbackMaskFn>(instance, 2)(instance, 5, &count), 0);
    // Starting from -1 shows that both zeros are written and not left over.
    int32_t first = -1, second = -1;
    EXPECT_EQ(Slot<GetCountsFn>(instance, 5)(instance, &first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Slot<IntFn>(instance, 6)(instance), 1);
    EXPECT_EQ(Slot<IntFn>(instance, 7)(instance), 1);
    EXPECT_EQ(Slot<IntFn>(instance, 12)(instance), 1);
    Slot<VoidFn>(instance, 10)(instance);
    EXPECT_TRUE(log.empty()) << "the small positions make no host call";

    Slot<VoidFn>(instance, 9)(instance);  // Release
}

TEST_F(LayoutProof, SolveRequestsWithoutModelWork) {
    void* instance = NewInstance();

    // Kind 5 on a new instance: defaults, a clock reading, no work.
    log.clear();
    Outcome outcome = SolveKind(instance, 5, 0);
    EXPECT_EQ(log, (CallLog{{kProgram, 25}}));
    for (int k : {0, 1, 2, 3, 4, 5, 8, 9, 10}) EXPECT_EQ(outcome.statistics[k], 0) << "entry " << k;
    // Entries 6 and 7 are the two that this kind of request does not write.
    EXPECT_EQ(outcome.statistics[6], kStatisticSentinel);
    EXPECT_EQ(outcome.statistics[7], kStatisticSentinel);
    EXPECT_EQ(outcome.objective[0], 0.0);
    EXPECT_EQ(outcome.objective[1], 0.0);

    // Option changes arrive through position 1, after the clock reading; the
    // three options that statistics entries 8 to 10 echo prove the pairs.
    programState.integerChanges = {{31, 2}, {32, 1}, {22, 1}};
    programState.realChanges = {{-2, 0.25}};
    log.clear();
    outcome = SolveKind(instance, 5, 1);
    EXPECT_EQ(log, (CallLog{{kProgram, 25}, {kProgram, 1}}));
    // Entry 8 shows the 2 given to option 31; entries 9 and 10 show the 1 given to the other two.
    EXPECT_EQ(outcome.statistics[8], 2);
    EXPECT_EQ(outcome.statistics[9], 1);
    EXPECT_EQ(outcome.statistics[10], 1);

    // Position 8 is Reset: the defaults come back with the next request.
    outcome = SolveKind(instance, 5, 0);
    // No changes were announced with this request, so the 2 shows that options last from one
    // request to the next until Reset.
    EXPECT_EQ(outcome.statistics[8], 2);
    Slot<VoidFn>(instance, 8)(instance);
    outcome = SolveKind(instance, 5, 0);
    EXPECT_EQ(outcome.statistics[8], 0);
    EXPECT_EQ(outcome.statistics[9], 0);
    EXPECT_EQ(outcome.statistics[10], 0);
    // A new instance answered 0.0 to the same request. After Reset the pair holds 1e20, so Reset
    // does not lead back to exactly the state of a new instance.
    EXPECT_EQ(outcome.objective[0], 1e20);
    EXPECT_EQ(outcome.objective[1], 1e20);

    // Kind 9 is refused; error reporting switched on with (-5, 1).
    programState.integerChanges = {{-5, 1}};
    host.messages.clear();
    outcome = SolveKind(instance, 9, 1);
    EXPECT_EQ(outcome.statistics[0], 13);
    EXPECT_EQ(outcome.statistics[1], 9);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(outcome.statistics[k], 0) << "entry " << k;
    EXPECT_EQ(Bits(outcome.objective[0]), kNotAvailableBits);
    // A refusal writes the first objective entry only and leaves the second as it was.
    EXPECT_EQ(outcome.objective[1], kRealSentinel);
    EXPECT_EQ(host.messages, (std::vector<std::pair<int32_t, std::string>>{
                                 {1, "CBC error: Illegal model type supplied\n"}}));

    // Positions 3 and 4 after a refusal on an instance without a model: zeros.
    double levels[3] = {7, 7, 7}, marginals[3] = {7, 7, 7};
    int32_t basis[3] = {7, 7, 7};
    // The range 0 to 2 includes both ends, so three entries are written. Mask 7 has its three
    // lowest bits set and asks for all three outputs; mask 1 asks for the levels alone.
    Slot<ValuesFn>(instance, 3)(instance, 0, 2, 7u, levels, marginals, basis);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(levels[k], 0.0);
        EXPECT_EQ(marginals[k], 0.0);
        EXPECT_EQ(basis[k], 0);
    }
    // The call above has zeroed the arrays, so they are filled again; otherwise position 4 could
    // write nothing and still pass.
    std::fill(std::begin(levels), std::end(levels), 7.0);
    std::fill(std::begin(marginals), std::end(marginals), 7.0);
    std::fill(std::begin(basis), std::end(basis), 7);
    Slot<ValuesFn>(instance, 4)(instance, 0, 2, 7u, levels, marginals, basis);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(levels[k], 0.0);
        EXPECT_EQ(marginals[k], 0.0);
        EXPECT_EQ(basis[k], 0);
    }

    Slot<VoidFn>(instance, 9)(instance);  // Release
}

TEST_F(LayoutProof, SolveFromMissingFileAnswersTheMemoryMessage) {
    void* instance = NewInstance();
    std::array<unsigned char, kModelRecordBytes> model{};
    WriteInt(model.data(), 84, -1);  // minimise
    std::array<unsigned char, kSolveRecordBytes> solveRecord{};
    WriteDouble(solveRecord.data(), 32, 10.0);  // objective constant
    std::array<int64_t, 11> statistics;
    statistics.fill(kStatisticSentinel);
    double objective[2] = {kRealSentinel, kRealSentinel};
    programState.integerChanges = {{-5, 1}};  // error reporting on

    log.clear();
    const int32_t answer = Slot<SolveFromFileFn>(instance, 11)(
        instance, 1, model.data(), solveRecord.data(), statistics.data(), objective, nullptr,
        u"/nonexistent/kelvo/model.mps", 1);

    // The clock, the option changes, the failure and the memory message; no
    // report reaches the callback.
    EXPECT_EQ(log, (CallLog{{kProgram, 25}, {kProgram, 1}, {kHost, 0}, {kHost, 0}}));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], (std::pair<int32_t, std::string>{
                                    1, "CBC error: Reading MPS file failed\n"}));
    EXPECT_EQ(host.messages[1].first, 3);
    EXPECT_EQ(host.messages[1].second,
              "Memory in use by CBC 2.6: " + std::to_string(statistics[4]) + " bytes.");
    // Two messages were sent, so the expected answer is 4002. The host's answer to the last
    // message is passed through as the result of the whole operation.
    EXPECT_EQ(answer, host.answerBase + 2);  // the answer to the memory message

    EXPECT_EQ(statistics[0], 13);
    EXPECT_EQ(statistics[1], 9);
    // Entry 4 is left out because it carries the memory figure, which the message above quotes and
    // which can vary from run to run.
    for (int k : {2, 3, 5}) EXPECT_EQ(statistics[k], 0) << "entry " << k;
    EXPECT_GE(statistics[4], 0);
    // Entries 8 to 10 stay unwritten as well, unlike in the Solve requests, where they echo
    // options.
    for (int k = 6; k < 11; ++k) EXPECT_EQ(statistics[k], kStatisticSentinel) << "entry " << k;
    // The start values of a minimisation; a bound of 1e20 gets no constant.
    EXPECT_EQ(objective[0], 1e20);
    EXPECT_EQ(objective[1], 1e20);

    Slot<VoidFn>(instance, 9)(instance);  // Release
}

// A tiny integer model, solved by hand:
//   minimise  -5 x0 + 2 x1 + 3 x2 (+ 10)
//   r0:        x0 + 2 x1          <= 6.5
//   r1:      -2 x0 +   x1 +   x2  >= -3
//   x0 integer in [0, 10], x1 in [0, 1.5], x2 in [0.25, infinity)
// Each unit of x0 gains 5 and needs two units of x1 + x2 beyond 3; x1 costs
// 2 and x2 costs 3. The relaxation stops at x0 = 2.375 (-8.125); the integer
// optimum is x0 = 2, x1 = 0.75, x2 = 0.25 with objective -7.75 (x0 = 3 gives
// -7.5, x0 = 1 gives -4.25), rows r0 = 3.5 and r1 = -3.
// The host hands a slack basis: columns at their lower bounds, rows basic.
HandModel TinyIntegerModel() {
    HandModel model;
    model.columnLower = {0.0, 0.0, 0.25};
    model.columnUpper = {10.0, 1.5, 1e20};
    model.columnLevel = {0.0, 0.0, 0.25};
    model.objective = {-5.0, 2.0, 3.0};
    model.priority = {0.0, 0.0, 0.0};
    // These lengths cut the five non-zeros into columns: entries 0 and 1 belong to x0, 2 and 3 to
    // x1, and 4 to x2.
    model.columnLength = {2, 2, 1};
    // The value 2 sets bit 1, which marks x0 as integer. Bit 0 is clear in all three, so no column
    // is basic.
    model.columnFlags = {2, 0, 0};
    model.rowLower = {-1e20, -3.0};
    model.rowUpper = {6.5, 1e20};
    // The row levels follow from the column levels: r0 = 0 + 2 * 0 = 0 and r1 = -2 * 0 + 0 + 0.25
    // = 0.25.
    model.rowLevel = {0.0, 0.25};
    model.rowFlags = {1, 1};
    model.nonzeroRow = {0, 1, 0, 1, 1};
    model.nonzeroColumn = {0, 0, 1, 1, 2};
    model.nonzeroValue = {1.0, -2.0, 2.0, 1.0, 1.0};
    return model;
}

TEST_F(LayoutProof, IntegerSolveCallsTheHostByPosition) {
    const HandModel model = TinyIntegerModel();
    // The program and the change object must see the same model, because the walk over the columns
    // at the end reads it through the change object.
    programState.model = &model;
    changesState.model = &model;
    void* instance = NewInstance();

    // Every word of the records that the request must not read holds junk.
    std::array<unsigned char, kModelRecordBytes> record;
    // Read by mistake, a junk word would act as a huge count or an unknown flag, so a wrong offset
    // is unlikely to go unnoticed.
    for (size_t offset = 0; offset < record.size(); offset += 4)
        WriteInt(record.data(), offset, kSentinel);
    WriteInt(record.data(), 4, 2);     // rows
    WriteInt(record.data(), 16, 0);    // SOS sets
    WriteInt(record.data(), 20, 0);
    WriteInt(record.data(), 24, 3);    // columns
    WriteInt(record.data(), 36, 1);    // has integers
    WriteInt(record.data(), 48, 5);    // non-zeros
    WriteInt(record.data(), 84, -1);   // minimise
    WriteInt(record.data(), 88, 1);    // basis given
    WriteInt(record.data(), 120, 0);   // objective indicator
    WriteInt(record.data(), 124, 0);   // not relaxed
    std::array<unsigned char, kSolveRecordBytes> solveRecord;
    for (size_t offset = 0; offset < solveRecord.size(); offset += 8)
        WriteDouble(solveRecord.data(), offset, kRealSentinel);
    WriteDouble(solveRecord.data(), 8, 0.5);    // marginal for exact zeros
    WriteDouble(solveRecord.data(), 32, 10.0);  // objective constant

    // Error reporting on, no handler during the run (so that the calls are
    // exactly those around it), and the host's basis used for the integer model.
    programState.integerChanges = {{-5, 1}, {-1, 0}, {21, 1}};
    log.clear();
    const Outcome outcome = SolveKind(instance, 1, 1, record.data(), solveRecord.data());

    EXPECT_EQ(log, (CallLog{
                       {kProgram, 25},  // start time
                       {kProgram, 1},   // option changes
                       {kProgram, 16},  // model block
                       {kProgram, 2},   // prepare: model
                       {kProgram, 3},   // columns
                       {kProgram, 4},   // rows
                       {kProgram, 6},   // non-zeros
                       {kProgram, 16},  // column statuses
                       {kProgram, 16},  // row statuses
                       {kProgram, 17},
                       {kProgram, 17},
                       {kProgram, 17},  // model block, after the driver defaults
                       {kProgram, 2},   // prepare: priorities
                       {kProgram, 3},   // priorities
                       {kCallback, 1},  // progress before the run
                       {kCallback, 3},  // branch and bound, from the result collection
                       {kCallback, 1},  // final progress
                       {kHost, 0},      // memory notice
                   }));

    // Mode 2 comes before the retrieval of the model and mode 4 before that of the priorities.
    EXPECT_EQ(programState.prepareModes, (std::vector<int32_t>{2, 4}));
    // In a column retrieval the places are i, l, v, u, o, p, n, r, f. The first one leaves out
    // priorities and the reserved array; the last asks only for indices, priorities and flags.
    EXPECT_EQ(programState.retrievals, (std::vector<Retrieval>{
                                           {3, 0, 3, "ilvuo.n.f"},
                                           {4, 0, 2, "ilvu..f"},
                                           {6, 0, 5, "rcv."},
                                           {3, 0, 3, "i....p..f"},
                                       }));

    // The model block holds 44n + 29m + 16z + 4 bytes; the statuses 4n and 4m.
    ASSERT_EQ(programState.allocations.size(), 3u);
    // With 3 columns, 2 rows and 5 non-zeros this is 132 + 58 + 80 + 4 = 274 bytes.
    EXPECT_EQ(programState.allocations[0].second, 44 * 3 + 29 * 2 + 16 * 5 + 4);
    EXPECT_EQ(programState.allocations[1].second, 4 * 3);
    EXPECT_EQ(programState.allocations[2].second, 4 * 2);
    ASSERT_EQ(programState.frees.size(), 3u);
    // The model block is the first to be allocated and the last to be freed.
    EXPECT_EQ(programState.frees[2], programState.allocations[0].first);
    std::vector<void*> allocated, freed(programState.frees);
    for (const auto& a : programState.allocations) allocated.push_back(a.first);
    // Sorting both lists compares them as sets, so the order in which the two status blocks are
    // freed is left open.
    std::sort(allocated.begin(), allocated.end());
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, allocated);

    // Statistics: optimal, solved; entries 6 and 7 untouched.
    EXPECT_EQ(outcome.statistics[0], 1);
    EXPECT_EQ(outcome.statistics[1], 1);
    EXPECT_GE(outcome.statistics[2], 0);
    EXPECT_GE(outcome.statistics[3], 0);
    EXPECT_GE(outcome.statistics[4], 0);
    EXPECT_EQ(outcome.statistics[5], 0);
    EXPECT_EQ(outcome.statistics[6], kStatisticSentinel);
    EXPECT_EQ(outcome.statistics[7], kStatisticSentinel);
    // None of the options changed for this solve is one of the three that these entries echo, so
    // they show zeros.
    for (int k = 8; k <= 10; ++k) EXPECT_EQ(outcome.statistics[k], 0) << "entry " << k;

    // Objective without the constant; best bound with it.
    EXPECT_NEAR(outcome.objective[0], -7.75, 1e-7);
    EXPECT_NEAR(outcome.objective[1], 2.25, 1e-6);

    // The only message is the memory notice with the figure of entry 4.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, 3);
    EXPECT_EQ(host.messages[0].second,
              "Memory in use by CBC 2.6: " + std::to_string(outcome.statistics[4]) + " bytes.");
    for (const auto& message : host.messages)
        EXPECT_NE(message.first, 1) << "error reported: " << message.second;

    // Two progress records: before the run and the final one.
    ASSERT_EQ(callbackState.progress.size(), 2u);
    const ProgressRecord& before = callbackState.progress[0];
    const ProgressRecord& after = callbackState.progress[1];
    // Entry 5 varies, so the reported value is put into the expected array and matches itself; the
    // check that it is not negative is the only real one for it.
    const std::array<int64_t, 9> beforeIntegers{{0, 0, 0, -1, 0, before.integers[5], 0, 1, 0}};
    EXPECT_EQ(before.integers, beforeIntegers);
    EXPECT_GE(before.integers[5], 0);
    EXPECT_EQ(before.reals[0], 1e20);  // start value of a minimisation, no constant
    EXPECT_EQ(before.reals[1], -1e30);
    EXPECT_EQ(before.reals[2], -1e30);
    EXPECT_EQ(before.reals[3], 0.0);
    // Entries 1 and 2 must repeat statistics entries 2 and 3 of the same solve.
    const std::array<int64_t, 9> afterIntegers{{4, outcome.statistics[2], outcome.statistics[3],
                                                -1, 1, after.integers[5], 0, 1, 0}};
    EXPECT_EQ(after.integers, afterIntegers);
    EXPECT_GE(after.integers[5], 0);
    // Compared exactly, without a tolerance: the report has to be the very sum of the returned
    // objective and the constant.
    EXPECT_EQ(after.reals[0], outcome.objective[0] + 10.0);  // objective with the constant
    EXPECT_NEAR(after.reals[0], 2.25, 1e-7);
    EXPECT_EQ(after.reals[1], after.reals[0]);  // best integer is the objective
    EXPECT_EQ(after.reals[2], outcome.objective[1]);  // best bound with the constant
    EXPECT_EQ(after.reals[3], 0.0);
    EXPECT_EQ(callbackState.phases, (std::vector<int32_t>{64}));

    // Levels by position 3 and 4, mask 1: the other outputs may be null.
    log.clear();
    // The fourth entry lies just past the range asked for and must keep its sentinel.
    double columns[4] = {kRealSentinel, kRealSentinel, kRealSentinel, kRealSentinel};
    Slot<ValuesFn>(instance, 3)(instance, 0, 2, 1u, columns, nullptr, nullptr);
    EXPECT_NEAR(columns[0], 2.0, 1e-7);
    EXPECT_NEAR(columns[1], 0.75, 1e-7);
    EXPECT_NEAR(columns[2], 0.25, 1e-7);
    EXPECT_EQ(columns[3], kRealSentinel);
    double rows[3] = {kRealSentinel, kRealSentinel, kRealSentinel};
    Slot<ValuesFn>(instance, 4)(instance, 0, 1, 1u, rows, nullptr, nullptr);
    // r0 = 2 + 2 * 0.75 = 3.5 and r1 = -2 * 2 + 0.75 + 0.25 = -3, which puts r1 exactly on its
    // lower bound.
    EXPECT_NEAR(rows[0], 3.5, 1e-7);
    EXPECT_NEAR(rows[1], -3.0, 1e-7);
    EXPECT_EQ(rows[2], kRealSentinel);
    // A range that starts at column 1 still writes to index 0: the output counts from the start of
    // the range and not from column 0.
    Slot<ValuesFn>(instance, 3)(instance, 1, 1, 1u, columns, nullptr, nullptr);
    EXPECT_NEAR(columns[0], 0.75, 1e-7);
    EXPECT_TRUE(log.empty()) << "levels of an integer solve need no host block";

    // Kind 11 ends the suspension of a kind 10 (here one with no changes to
    // apply): it walks the columns, info, then bounds, column by column; the
    // statistics are those of the last solve.
    WriteInt(record.data(), 128, 1);  // changes come from the change object
    WriteInt(record.data(), 172, 0);  // no full reload
    WriteInt(record.data(), 208, 1);  // no changes to apply
    // Kind 10 has to come first, as kind 11 ends what it began. The assertion stops the test if
    // that solve was not optimal, since the checks after it rest on its result.
    ASSERT_EQ(SolveKind(instance, 10, 0, record.data(), solveRecord.data()).statistics[0], 1);
    log.clear();
    const Outcome restored = SolveKind(instance, 11, 0);
    EXPECT_EQ(log, (CallLog{{kProgram, 25},
                            {kChanges, 9}, {kChanges, 10},
                            {kChanges, 9}, {kChanges, 10},
                            {kChanges, 9}, {kChanges, 10}}));
    // The log shows only that positions 9 and 10 take turns; this list proves that each pair asks
    // about the same column and that the columns go 0, 1, 2.
    EXPECT_EQ(changesState.columnCalls,
              (std::vector<std::pair<int, int32_t>>{
                  {9, 0}, {10, 0}, {9, 1}, {10, 1}, {9, 2}, {10, 2}}));
    EXPECT_EQ(restored.statistics[0], 1);
    EXPECT_EQ(restored.statistics[1], 1);
    EXPECT_EQ(restored.objective[0], outcome.objective[0]);
    EXPECT_EQ(host.messages.size(), 1u) << "kind 11 sends no notice";

    log.clear();
    Slot<VoidFn>(instance, 9)(instance);  // Release
    EXPECT_TRUE(log.empty());
    // ProgramFree has reported any wrong or repeated free, so equal counts mean that no block is
    // still outstanding.
    EXPECT_EQ(programState.frees.size(), programState.allocations.size());
}

TEST_F(LayoutProof, PositionZeroDestroysAndAnswersTheObject) {
    void* instance = NewInstance();
    // The object is gone after this call; its address is only compared, never used again, and no
    // Release may follow.
    EXPECT_EQ(Slot<DestroyFn>(instance, 0)(instance, 1u), instance);

    // A second object is made for this because TearDown releases info; destroying info here would
    // make that release act on a dead object.
    void* other = getSolverInfo(&hostObject);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Slot<DestroyFn>(other, 0)(other, 1u), other);
}

}  // namespace
