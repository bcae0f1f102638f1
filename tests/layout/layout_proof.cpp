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
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Raw tables and calls by position.

template <class Function>
Function Slot(void* object, int position) {
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[position]);
}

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

constexpr int32_t kVersion = 20090414;
constexpr int kHandshakeBytes = 44;
constexpr int kModelRecordBytes = 212;
constexpr int kSolveRecordBytes = 40;
constexpr int32_t kSentinel = 0x5A5A5A5A;
constexpr int64_t kStatisticSentinel = -777;
constexpr double kRealSentinel = -777.0;
constexpr uint64_t kNotAvailableBits = 0x0047FFFFFFFFFFFCull;

int32_t ReadInt(const unsigned char* bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void WriteInt(unsigned char* bytes, size_t offset, int32_t value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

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
CallLog* currentLog = nullptr;

void Note(int interface, int position) {
    if (currentLog) currentLog->emplace_back(interface, position);
}

// Positions the link must never call fail the test.
template <int InterfaceId, int Position>
void Unexpected(void*) {
    ADD_FAILURE() << "the link called position " << Position << " of host interface "
                  << InterfaceId << ", which it must not use";
}

template <int InterfaceId, size_t... Positions>
std::array<void*, sizeof...(Positions)> Traps(std::index_sequence<Positions...>) {
    return {{Entry(&Unexpected<InterfaceId, static_cast<int>(Positions)>)...}};
}

// A host object: the table pointer as first word, then the test's state.
template <class State>
struct RawObject {
    void* const* table;
    State* state;
};

template <class State>
State& StateOf(void* self) {
    return *static_cast<RawObject<State>*>(self)->state;
}

struct HostState {
    std::vector<std::pair<int32_t, std::string>> messages;
    std::vector<std::pair<std::string, int32_t>> environmentCalls;  // name, capacity
    std::string project;
    std::u16string directory;
    int32_t answerBase = 4000;  // Message answers answerBase + number of messages
};

int32_t HostMessage(void* self, int32_t severity, const char* text) {
    Note(kHost, 0);
    HostState& host = StateOf<HostState>(self);
    host.messages.emplace_back(severity, text);
    return host.answerBase + static_cast<int32_t>(host.messages.size());
}

int32_t HostEnvironment(void* self, const char* name, char* buffer, int32_t capacity) {
    Note(kHost, 2);
    HostState& host = StateOf<HostState>(self);
    host.environmentCalls.emplace_back(name, capacity);
    const size_t length = std::min(host.project.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, host.project.data(), length);
    buffer[length] = '\0';
    return 0;
}

int32_t HostDirectory(void* self, char* buffer, int32_t* length) {
    Note(kHost, 3);
    const std::u16string& directory = StateOf<HostState>(self).directory;
    for (size_t k = 0; k < directory.size(); ++k) buffer[k] = static_cast<char>(directory[k]);
    buffer[directory.size()] = '\0';
    *length = static_cast<int32_t>(directory.size());
    return 0;
}

int32_t HostDirectoryW(void* self, char16_t* buffer, int32_t* length) {
    Note(kHost, 4);
    const std::u16string& directory = StateOf<HostState>(self).directory;
    std::memcpy(buffer, directory.data(), directory.size() * sizeof(char16_t));
    buffer[directory.size()] = u'\0';
    *length = static_cast<int32_t>(directory.size());
    return 0;
}

struct ChangesState {};
struct CallbackState {};

// IModelChanges: nothing to hand out; every listed position answers 0.
int32_t ChangesRows(void*, int32_t, int32_t*, double*, double*, int32_t*) {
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
int32_t ChangesColumnInfo(void*, int32_t, int32_t* info) {
    Note(kChanges, 9);
    info[0] = info[1] = 0;
    return 0;
}
int32_t ChangesColumnBounds(void*, int32_t, double* lower, double* upper) {
    Note(kChanges, 10);
    *lower = *upper = 0.0;
    return 0;
}

// ISolveCallback.
int32_t CallbackProgress(void*, const int64_t*, const double*) {
    Note(kCallback, 1);
    return 0;
}
int32_t CallbackPhase(void*, int32_t) {
    Note(kCallback, 3);
    return 0;
}
int32_t CallbackInterrupt(void*) {
    Note(kCallback, 4);
    return 0;
}
int32_t CallbackSolution(void*, int32_t, const int32_t*, const double*) {
    Note(kCallback, 5);
    return 0;
}

struct ProgramState {
    std::vector<std::pair<int32_t, int32_t>> integerChanges;
    std::vector<std::pair<int32_t, double>> realChanges;
    int32_t clock = 100;
    RawObject<ChangesState>* changes = nullptr;
    RawObject<CallbackState>* callback = nullptr;
};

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
    program.integerChanges.clear();
    program.realChanges.clear();
    return 0;
}

int32_t ProgramPrepare(void*, int32_t) {
    Note(kProgram, 2);
    return 0;
}
int32_t ProgramColumns(void*, int32_t, int32_t, int32_t*, double*, double*, double*, double*,
                       double*, int32_t*, void*, int32_t*) {
    Note(kProgram, 3);
    return 0;
}
int32_t ProgramRows(void*, int32_t, int32_t, int32_t*, double*, double*, double*, void*, void*,
                    int32_t*) {
    Note(kProgram, 4);
    return 0;
}
int32_t ProgramNonzeros(void*, int32_t, int32_t, int32_t*, int32_t*, double*, void*) {
    Note(kProgram, 6);
    return 0;
}
void* ProgramAllocate(void*, int32_t bytes) {
    Note(kProgram, 16);
    return bytes < 0 ? nullptr : std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
}
int32_t ProgramFree(void*, void* block) {
    Note(kProgram, 17);
    std::free(block);
    return 0;
}
int32_t ProgramElapsedTime(void* self) {
    Note(kProgram, 25);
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

template <size_t N, int InterfaceId>
std::array<void*, N> TableWith(std::initializer_list<std::pair<int, void*>> operations) {
    std::array<void*, N> table = Traps<InterfaceId>(std::make_index_sequence<N>());
    for (const auto& operation : operations)
        table[static_cast<size_t>(operation.first)] = operation.second;
    return table;
}

const std::array<void*, 5> hostTable = TableWith<5, kHost>({
    {0, Entry(&HostMessage)},
    {2, Entry(&HostEnvironment)},
    {3, Entry(&HostDirectory)},
    {4, Entry(&HostDirectoryW)},
});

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
        library = dlopen(KELVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        getSolverInfo = reinterpret_cast<GetSolverInfoFn>(dlsym(library, "GetSolverInfo"));
        ASSERT_NE(getSolverInfo, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        if (library) dlclose(library);
        library = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(getSolverInfo, nullptr);
        currentLog = &log;
        host.directory = u"/tmp/kelvo layout";
        host.project = "/home/kelvo/project";
        programState.changes = &changes;
        programState.callback = &callback;
        info = getSolverInfo(&hostObject);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(log.empty()) << "GetSolverInfo must not call the host";
    }

    void TearDown() override {
        if (info) Slot<VoidFn>(info, 13)(info);  // Release
        currentLog = nullptr;
    }

    // A passed handshake; returns the record.
    std::array<unsigned char, kHandshakeBytes> Initialize(int32_t version, int32_t capabilities,
                                                          double* values, char* message) {
        std::array<unsigned char, kHandshakeBytes> record;
        for (size_t offset = 0; offset < record.size(); offset += 4)
            WriteInt(record.data(), offset, kSentinel);
        WriteInt(record.data(), 4, version);
        WriteInt(record.data(), 8, capabilities);
        EXPECT_EQ(Slot<InitializeFn>(info, 2)(info, record.data(), values, message), 0);
        return record;
    }

    void* NewInstance() {
        log.clear();
        void* instance = Slot<CreateInstanceFn>(info, 12)(info, &programObject);
        EXPECT_NE(instance, nullptr);
        return instance;
    }

    // One Solve by position, with sentinels in the outputs.
    struct Outcome {
        std::array<int64_t, 11> statistics;
        std::array<double, 2> objective;
    };
    Outcome SolveKind(void* instance, int32_t kind, int32_t optionsChanged) {
        Outcome outcome;
        outcome.statistics.fill(kStatisticSentinel);
        outcome.objective.fill(kRealSentinel);
        std::array<unsigned char, kModelRecordBytes> model{};
        std::array<unsigned char, kSolveRecordBytes> solveRecord{};
        Slot<SolveFn>(instance, 1)(instance, kind, optionsChanged, model.data(),
                                   solveRecord.data(), outcome.statistics.data(),
                                   outcome.objective.data());
        return outcome;
    }

    static void* library;
    static GetSolverInfoFn getSolverInfo;

    CallLog log;
    HostState host;
    RawObject<HostState> hostObject{hostTable.data(), &host};
    ProgramState programState;
    RawObject<ProgramState> programObject{programTable.data(), &programState};
    ChangesState changesState;
    RawObject<ChangesState> changes{changesTable.data(), &changesState};
    CallbackState callbackState;
    RawObject<CallbackState> callback{callbackTable.data(), &callbackState};
    void* info = nullptr;
};

void* LayoutProof::library = nullptr;
GetSolverInfoFn LayoutProof::getSolverInfo = nullptr;

// ---------------------------------------------------------------------------

TEST_F(LayoutProof, PassedHandshakeWritesTheListedOffsetsOnly) {
    double values[7] = {-5.0, -5.0, -5.0, -5.0, -5.0, -5.0, -5.0};
    char message[128];
    std::memset(message, 'm', sizeof message);
    const auto record = Initialize(kVersion, kVersion, values, message);

    EXPECT_EQ(ReadInt(record.data(), 0), kSentinel);
    EXPECT_EQ(ReadInt(record.data(), 4), kVersion);
    EXPECT_EQ(static_cast<uint32_t>(ReadInt(record.data(), 8)), 0x90032900u);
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

        EXPECT_EQ(ReadInt(record.data(), 4), kVersion);
        EXPECT_EQ(ReadInt(record.data(), 8), c.capabilities);
        for (size_t offset : {0, 12, 16, 20, 24, 28, 32, 36, 40})
            EXPECT_EQ(ReadInt(record.data(), offset), kSentinel) << "offset " << offset;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(values[k], -5.0) << "entry " << k;
        EXPECT_STREQ(message, c.text);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, 0);
        EXPECT_EQ(host.messages[0].second, c.text);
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
    EXPECT_EQ(std::string(version, 5), std::string("2.6 \0", 5));
    EXPECT_EQ(version[5], 'z');
    std::memset(version, 'z', sizeof version);
    Slot<TextFn>(info, 9)(info, version, 20);
    EXPECT_STREQ(version, "2.6 (DLL)");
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
    for (size_t offset : {0, 8, 24, 28, 32, 36, 40})
        EXPECT_EQ(ReadInt(record.data(), offset), kSentinel) << "offset " << offset;

    char name[64] = {};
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
    static int32_t values[4], optionInfo[4];
    static double realValues[4];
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
    EXPECT_EQ(log, (CallLog{{kProgram, 29}, {kProgram, 31}}));

    log.clear();
    const int32_t count = 0;
    EXPECT_EQ(Slot<SetCallbackMaskFn>(instance, 2)(instance, 5, &count), 0);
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
    EXPECT_EQ(outcome.statistics[8], 2);
    EXPECT_EQ(outcome.statistics[9], 1);
    EXPECT_EQ(outcome.statistics[10], 1);

    // Position 8 is Reset: the defaults come back with the next request.
    outcome = SolveKind(instance, 5, 0);
    EXPECT_EQ(outcome.statistics[8], 2);
    Slot<VoidFn>(instance, 8)(instance);
    outcome = SolveKind(instance, 5, 0);
    EXPECT_EQ(outcome.statistics[8], 0);
    EXPECT_EQ(outcome.statistics[9], 0);
    EXPECT_EQ(outcome.statistics[10], 0);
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
    EXPECT_EQ(outcome.objective[1], kRealSentinel);
    EXPECT_EQ(host.messages, (std::vector<std::pair<int32_t, std::string>>{
                                 {1, "CBC error: Illegal model type supplied\n"}}));

    // Positions 3 and 4 after a refusal on an instance without a model: zeros.
    double levels[3] = {7, 7, 7}, marginals[3] = {7, 7, 7};
    int32_t basis[3] = {7, 7, 7};
    Slot<ValuesFn>(instance, 3)(instance, 0, 2, 7u, levels, marginals, basis);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(levels[k], 0.0);
        EXPECT_EQ(marginals[k], 0.0);
        EXPECT_EQ(basis[k], 0);
    }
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

TEST_F(LayoutProof, SolveFromFileStandsAtPositionElevenAndLeavesTheOutputs) {
    void* instance = NewInstance();
    std::array<unsigned char, kModelRecordBytes> model{};
    WriteInt(model.data(), 84, -1);  // minimise
    std::array<unsigned char, kSolveRecordBytes> solveRecord{};
    std::array<int64_t, 11> statistics;
    statistics.fill(kStatisticSentinel);
    double objective[2] = {kRealSentinel, kRealSentinel};

    const int32_t answer = Slot<SolveFromFileFn>(instance, 11)(
        instance, 0, model.data(), solveRecord.data(), statistics.data(), objective, nullptr,
        u"/nonexistent/kelvo/model.mps", 0);
    Slot<VoidFn>(instance, 9)(instance);  // Release

    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(host.messages.empty());
    for (int k = 0; k < 11; ++k) EXPECT_EQ(statistics[k], kStatisticSentinel) << "entry " << k;
    EXPECT_EQ(objective[0], kRealSentinel);
    EXPECT_EQ(objective[1], kRealSentinel);
}

TEST_F(LayoutProof, PositionZeroDestroysAndAnswersTheObject) {
    void* instance = NewInstance();
    EXPECT_EQ(Slot<DestroyFn>(instance, 0)(instance, 1u), instance);

    void* other = getSolverInfo(&hostObject);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Slot<DestroyFn>(other, 0)(other, 1u), other);
}

}  // namespace
