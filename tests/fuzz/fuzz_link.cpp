// The fuzz target: one host session per input. The input chooses the
// requests and, through the fuzz host, every answer the link asks for; after
// every request no host block may be live and every array the link was given
// keeps its guard, every entry the link must not write its sentinel.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Draw.h"
#include "FuzzHost.h"
#include "Records.h"
#include "SolverInterfaces.h"

namespace fuzz {
namespace {

// Turns one input into a bounded conversation with the link. The entry point empties and enters
// the sandbox, then runs a Session, which shakes hands, creates an instance and lets Act pick
// requests until the input is used up or the limit of actions is reached. The session and its fuzz
// host read from the same Draw, so the bytes the link's questions consume shift what later actions
// draw. Outputs go into guarded arrays that are checked right after the call, and a broken rule
// ends the process through Fault. The instance pointer must stay valid between actions, so
// releasing it and creating the next one happen in a single action.
constexpr int kMaxActions = 12;
// Fills the statistics arrays before a solve. An entry still holding it afterwards was left alone,
// so a traced status of -777 means the link set none.
constexpr int64_t kSentinel = -777;

// KELVO_FUZZ_TRACE set: each request and its statuses go to standard error.
void Trace(const char* request, int32_t kind, const int64_t* statistics) {
    // The environment is read once per process, on the first call; changing the variable later has
    // no effect.
    static const bool on = std::getenv("KELVO_FUZZ_TRACE") != nullptr;
    if (on)
        std::fprintf(stderr, "%s %d: model status %lld, solver status %lld\n", request, kind,
                     static_cast<long long>(statistics[0]), static_cast<long long>(statistics[1]));
}

// Model texts for the file solves: samples that COIN-OR ships and two of
// our own, an LP and an integer MPS model.
const std::vector<std::string>& ModelTexts() {
    // Built on the first call and kept for the whole process, so a given choice means the same
    // text for every later input.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all = {
            "Minimize\n obj: 2 x + 3 y\nSubject To\n c1: x + y >= 4\n c2: x + 3 y >= 5\n"
            "Bounds\n x <= 3\nEnd\n",
            "NAME small\nROWS\n N obj\n G c1\nCOLUMNS\n M1 'MARKER' 'INTORG'\n x obj 3 c1 2\n"
            " y obj 2 c1 3\n M2 'MARKER' 'INTEND'\nRHS\n rhs c1 7\nBOUNDS\n UP bnd x 10\n"
            " UP bnd y 10\nENDATA\n"};
        // A sample that cannot be opened still adds an entry, an empty text, so the number of
        // texts and the meaning of each choice do not depend on which files are present.
        for (const char* sample : {"exmip1.lp", "afiro.mps", "p0033.mps", "exmip1.mps"}) {
            std::ifstream in(std::string(KELVO_SAMPLE_DIR) + "/" + sample, std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }();
    return texts;
}

// Widens byte by byte without decoding UTF-8. Going through unsigned char matters: byte 0xE9
// becomes 0x00E9, where a signed char would be sign-extended to 0xFFE9.
std::u16string Wide(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text) wide.push_back(c);
    return wide;
}

// Whatever has the name is removed first, because an earlier action may have left a directory
// there, which an output stream cannot open. The error code overload keeps a failed removal from
// throwing.
void WriteFile(const std::string& name, const std::string& text) {
    std::error_code ignored;
    std::filesystem::remove_all(name, ignored);
    std::ofstream(name, std::ios::binary) << text;
}

// A model text: one of the known ones, perhaps cut short, or drawn bytes.
std::string ModelText(Draw& draw) {
    const auto& texts = ModelTexts();
    // One choice more than there are texts: with the two built-in models and four samples, 0 to 5
    // pick a known text and 6 asks for drawn bytes.
    const int choice = draw.Below(static_cast<int>(texts.size()) + 1);
    if (choice == static_cast<int>(texts.size())) return draw.Text(255);
    std::string text = texts[static_cast<size_t>(choice)];
    // The cut may fall anywhere from nothing to the full length. For 100 characters the remainder
    // is taken by 101, so a draw of 250 keeps 48. The added one also avoids a division by zero
    // when the text is empty.
    if (draw.Flag()) text.resize(draw.Bits32() % (text.size() + 1));
    return text;
}

// The name of a file solve: a model file, a missing one, a directory, a name
// too long or with a lone surrogate, or the names of standard input.
std::u16string FileName(Draw& draw) {
    static const char* const kExtensions[] = {".mps", ".lp", "", ".mps.v2", ".lpx", ".lp.mps"};
    const std::string base = Sandbox() + "/m";
    switch (draw.Below(6)) {
    case 0: {
        const std::string name = base + kExtensions[draw.Below(6)];
        WriteFile(name, ModelText(draw));
        return Wide(name);
    }
    case 1: return Wide(base + (draw.Flag() ? "-missing.lp" : "-missing.mps"));
    case 2: {
        const std::string name = base + (draw.Flag() ? ".lp" : ".mps");
        std::error_code ignored;
        // Clears a model file that an earlier action wrote under this name; create_directory would
        // otherwise fail and the link would be given a regular file.
        std::filesystem::remove(name, ignored);
        std::filesystem::create_directory(name, ignored);
        return Wide(name);
    }
    case 3: {
        // A single path component of more than 1000 characters, beyond the 255 bytes that common
        // Linux file systems allow. Nothing is written to disk for it.
        const std::string name = base + std::string(1000 + draw.Below(64), 'a') + ".mps";
        return Wide(name);
    }
    // The added unit is a high surrogate, for example 0xD800 + 0x20 = 0xD820, and the full stop
    // after it cannot complete the pair.
    case 4: return Wide(base) + static_cast<char16_t>(0xD800 + draw.Byte()) + u".lp";
    default: {
        const std::string name = draw.Flag() ? "-" : "stdin";
        // These names are relative, so the file lands in the sandbox only because the entry point
        // has made that the working directory.
        WriteFile(name, ModelText(draw));
        return Wide(name);
    }
    }
}

// Fields are drawn independently, so counts may contradict each other and the flags; the link has
// to cope with such records. The order of the draws is the input format: moving or adding one
// changes what saved inputs mean.
kelvo::ModelRecord DrawRecord(Draw& draw) {
    kelvo::ModelRecord record{};
    static const int32_t kSenses[] = {-1, 1, 0, 7};
    static const int32_t kTypes[] = {3, 4, 0, 5};
    record.numRows = draw.Count(6);
    record.numColumns = draw.Count(8);
    record.numNonzeros = draw.Count(20);
    record.objectiveSense = kSenses[draw.Below(4)];
    record.hasIntegers = draw.Flag();
    record.relaxed = draw.Below(4) == 1;
    record.basisGiven = draw.Flag();
    record.objectiveIndicator = draw.Below(3) - 1;
    // Unless this draw is 1, both counts keep the zero from the record's initialisation and no
    // bytes are spent on them.
    if (draw.Below(16) == 1) {
        record.numSos1 = draw.Count(2);
        record.numSos2 = draw.Count(2);
    }
    // What an update request says.
    record.useModelChanges = draw.Flag();
    record.skipChanges = draw.Below(8) == 1;
    const int flags = draw.Byte();
    // The low three bits of the byte select the flags and the rest are dropped: 5 sets the model
    // type and full reload flags but not the objective row flag.
    record.changeFlags = ((flags & 1) ? kelvo::kChangeModelType : 0) |
                         ((flags & 2) ? kelvo::kChangeObjectiveRow : 0) |
                         ((flags & 4) ? kelvo::kChangeFullReload : 0);
    record.newModelType = kTypes[draw.Below(4)];
    record.numChangedRows = draw.Count(4);
    record.numChangedColumns = draw.Count(4);
    record.numChangedNonzeros = draw.Count(6);
    record.deletedRowCount = draw.Count(2);
    record.addedRowCount = draw.Count(2);
    record.changedRowCount = draw.Count(2);
    record.addedColumnCount = draw.Count(2);
    record.deletedColumnCount = draw.Count(2);
    record.changedColumnCount = draw.Count(2);
    record.objectiveChangeCount = draw.Count(2);
    record.changedElementCount = draw.Count(2);
    return record;
}

// Holds the host objects and the two link pointers for one input. Host and program keep references
// to the caller's Draw, so it must outlive the session. The link is handed pointers to both
// objects, so they stay in place until Run has released the instance and the info object.
struct Session {
    explicit Session(Draw& draw) : draw(draw), host(draw), program(draw) {}

    Draw& draw;
    FuzzHost host;
    FuzzProgram program;
    kelvo::ISolverInfo* info = nullptr;
    kelvo::ISolverMathProgramInstance* instance = nullptr;

    // The request name is printed separately because the text given to Fault is fixed and does not
    // tell which request left the block.
    void CheckNoLiveBlock(const char* request) const {
        if (program.LiveBlocks() != 0) {
            std::fprintf(stderr, "after %s:\n", request);
            Fault("a host block is live after the request");
        }
    }

    // Runs first in every session and may be repeated as an action while an instance exists, so
    // the link must accept a second Initialize.
    void Handshake() {
        kelvo::HandshakeRecord record{};
        record.version = draw.Below(8) == 1 ? static_cast<int32_t>(draw.Bits32())
                                            : kelvo::kInterfaceVersion;
        // Reads the version just drawn, so it must follow that assignment: an unusual version is
        // normally repeated here, and a draw of 1 gives 0 instead.
        record.capabilities = draw.Below(8) == 1 ? 0 : record.version;
        GuardedArray<kelvo::HandshakeValues> values(1, kelvo::HandshakeValues{});
        // Exactly 69 characters of room, so a 70th that is written hits the guard. The guard is
        // four entries long, four bytes here.
        GuardedArray<char> message(69, 'm');
        info->Initialize(&record, values.Data(), message.Data());
        values.CheckGuard("handshake values written past their end");
        message.CheckGuard("handshake message written past its end");
    }

    void QueryCatalogue() {
        GuardedArray<char> text(256, 't');
        GuardedArray<int32_t> integers(4, 0);
        GuardedArray<double> reals(4, 0.0);
        GuardedArray<char16_t> path(1024, u't');
        kelvo::HandshakeRecord record{};
        switch (draw.Below(8)) {
        case 0: info->GetIntegerOption(draw.Index(48), text.Data(), integers.Data(),
                                       integers.Data()); break;
        case 1: info->GetIntegerOptionKeyword(draw.Index(48), draw.Index(12), text.Data()); break;
        case 2: info->GetDoubleOption(draw.Index(7), text.Data(), reals.Data(), integers.Data());
            break;
        case 3: info->GetCategoryName(draw.Index(8), text.Data()); break;
        case 4: {
            // The size is the buffer's own, also when it is none.
            const int32_t size = std::min(draw.Count(40), 4096);
            // A negative size would turn into a huge unsigned count, so it becomes an empty array
            // while the link still receives the size as drawn. For a size of -3 the guard starts
            // at the first byte, and a stray terminator there is caught.
            GuardedArray<char> buffer(static_cast<size_t>(std::max(size, 0)), 'v');
            if (draw.Flag())
                info->GetVersionText(buffer.Data(), size);
            else
                info->GetHelpFileName(buffer.Data(), size);
            buffer.CheckGuard("version or help text written past its end");
            break;
        }
        case 5: info->GetStatusFileName(path.Data()); break;
        case 6: info->GetOptionCounts(&record); break;
        default: {
            int32_t value = 0;
            info->GetSolverName(text.Data(), &value);
            info->Reserved4();
            break;
        }
        }
        // All four guards are checked whichever query ran, so the query branches need no checks of
        // their own for these arrays.
        text.CheckGuard("catalogue text written past its end");
        integers.CheckGuard("catalogue integers written past their end");
        reals.CheckGuard("catalogue reals written past their end");
        path.CheckGuard("status file name written past its end");
        CheckNoLiveBlock("a catalogue query");
    }

    void Solve() {
        static const int32_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 12, -1};
        // Besides 1 to 11 the table offers 0, 12 and -1, the values around that range. The bound
        // passed to Below must equal the number of entries in the table.
        const int32_t kind = kKinds[draw.Below(14)];
        const int32_t optionsChanged = draw.Byte() % 3 == 1 ? 1 : 0;
        kelvo::ModelRecord record = DrawRecord(draw);
        kelvo::SolveRecord solveRecord{};
        solveRecord.zeroMarginalValue = draw.Real();
        solveRecord.objectiveConstant = draw.Real();
        // The program answers with indices drawn around these sizes while Solve is running, so
        // they must be set before the call.
        program.SetSizes(record.numRows, record.numColumns);
        // Copied before the call, so that the comparison at the end can tell whether the link
        // changed the record it was lent.
        const kelvo::ModelRecord before = record;
        GuardedArray<int64_t> statistics(kelvo::kSolveStatisticsEntries, kSentinel);
        GuardedArray<double> objective(2, 0.0);

        static const bool trace = std::getenv("KELVO_FUZZ_TRACE") != nullptr;
        if (trace)
            std::fprintf(stderr,
                         "request %d: %d rows, %d columns, %d non-zeros, changes %d, flags %#x, "
                         "changed %d/%d/%d\n",
                         kind, record.numRows, record.numColumns, record.numNonzeros,
                         record.useModelChanges, record.changeFlags, record.numChangedColumns,
                         record.numChangedRows, record.numChangedNonzeros);
        // Set only around the call, so callbacks can query the instance while it solves and no
        // pointer remains that a later Release would leave dangling.
        program.callback.solving = instance;
        instance->Solve(kind, optionsChanged, &record, &solveRecord, statistics.Data(),
                        objective.Data());
        program.callback.solving = nullptr;
        Trace("Solve", kind, statistics.Data());

        CheckNoLiveBlock("Solve");
        statistics.CheckGuard("statistics written past their end");
        objective.CheckGuard("objective pair written past its end");
        // The link must leave these two entries alone. The guard cannot show this because they lie
        // inside the array, so they are compared with the sentinel.
        if (statistics[6] != kSentinel || statistics[7] != kSentinel)
            Fault("statistics entries 6 and 7 written");
        if (std::memcmp(&before, &record, sizeof record) != 0) Fault("model record written");
    }

    void SolveFromFile() {
        // Drawn before everything else in this request; for most choices this also prepares the
        // disk, so the file or directory is in place when the link opens the name.
        const std::u16string name = FileName(draw);
        static const bool trace = std::getenv("KELVO_FUZZ_TRACE") != nullptr;
        if (trace) {
            std::string narrow;
            for (char16_t c : name) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            std::fprintf(stderr, "file %s\n", narrow.c_str());
        }
        const int32_t optionsChanged = draw.Byte() % 3 == 1 ? 1 : 0;
        kelvo::ModelRecord record = DrawRecord(draw);
        kelvo::SolveRecord solveRecord{};
        solveRecord.objectiveConstant = draw.Real();
        const int32_t writeSolution = draw.Flag();
        const kelvo::ModelRecord before = record;
        // This array has its own length, separate from that of Solve, and just its guard is
        // checked, not the sentinel in its entries.
        GuardedArray<int64_t> statistics(kelvo::kFileSolveStatisticsEntries, kSentinel);
        GuardedArray<double> objective(2, 0.0);
        program.callback.solving = instance;
        instance->SolveFromFile(optionsChanged, &record, &solveRecord, statistics.Data(),
                                objective.Data(), nullptr, name.c_str(), writeSolution);
        program.callback.solving = nullptr;
        Trace("SolveFromFile", writeSolution, statistics.Data());
        CheckNoLiveBlock("SolveFromFile");
        statistics.CheckGuard("file solve statistics written past their end");
        objective.CheckGuard("file solve objective pair written past its end");
        if (std::memcmp(&before, &record, sizeof record) != 0) Fault("model record written");
    }

    // A range around the host's counts; arrays of as many entries as it spans.
    void Values(bool columns) {
        const int32_t count = std::clamp(draw.Count(8), 0, 1000);
        const int32_t first = draw.Index(count + 2);
        const int32_t span = std::min(draw.Count(count + 1), 512);
        // Computed in 64 bits because first may lie near the limits of int32_t. With first 2 and
        // span 3 the last index is 4; with span 0 it is 1, an empty range.
        const int64_t lastWide = static_cast<int64_t>(first) + span - 1;
        const int32_t last = static_cast<int32_t>(
            std::clamp<int64_t>(lastWide, INT32_MIN, INT32_MAX));
        // Counted again from the clamped end, not taken from span. If first is INT32_MAX and span
        // is 3, last is cut to INT32_MAX and one entry remains. Zero or less gives empty arrays,
        // where any write meets the guard.
        const int64_t entries = static_cast<int64_t>(last) - first + 1;
        const size_t n = entries > 0 ? static_cast<size_t>(entries) : 0;
        const uint32_t what = draw.Byte();
        GuardedArray<double> levels(n, -1.0), marginals(n, -1.0);
        GuardedArray<int32_t> basis(n, -1);
        // An output whose bit is clear may be null.
        double* levelsOut = (what & kelvo::kWantLevels) || draw.Flag() ? levels.Data() : nullptr;
        // The flag is drawn only when the bit is clear, since the operator short-circuits. A
        // requested output thus has a real array and uses no input for this choice.
        double* marginalsOut =
            (what & kelvo::kWantMarginals) || draw.Flag() ? marginals.Data() : nullptr;
        int32_t* basisOut = (what & kelvo::kWantBasis) || draw.Flag() ? basis.Data() : nullptr;
        if (columns)
            instance->GetColumnValues(first, last, what, levelsOut, marginalsOut, basisOut);
        else
            instance->GetRowValues(first, last, what, levelsOut, marginalsOut, basisOut);
        CheckNoLiveBlock(columns ? "GetColumnValues" : "GetRowValues");
        levels.CheckGuard("levels written past their end");
        marginals.CheckGuard("marginals written past their end");
        basis.CheckGuard("basis written past its end");
    }

    void SmallOperations() {
        int32_t first = -1, second = -1;
        switch (draw.Below(5)) {
        case 0: instance->GetCounts(&first, &second); break;
        case 1: instance->Unsupported6(); break;
        case 2: instance->Unsupported7(); break;
        case 3: instance->Unsupported12(); break;
        default: instance->Reserved10(); break;
        }
        CheckNoLiveBlock("a small operation");
    }

    void Act() {
        // Taken before the action is drawn, so the trace names the byte at which the action starts
        // in the input.
        const size_t at = draw.Position();
        const int action = draw.Below(12);
        static const bool trace = std::getenv("KELVO_FUZZ_TRACE") != nullptr;
        if (trace) std::fprintf(stderr, "action %d at byte %zu\n", action, at);
        switch (action) {
        case 0: case 1: case 2: Solve(); break;
        case 3: Values(true); break;
        case 4: Values(false); break;
        case 5: {
            static const int32_t kMasks[] = {0, 1, 4, 5};
            const int32_t mask =
                draw.Below(8) == 7 ? static_cast<int32_t>(draw.Bits32()) : kMasks[draw.Below(4)];
            // Lives only in this block, so the link has to read the value during the call and may
            // not keep the pointer.
            const int32_t iterations = draw.Count(50);
            instance->SetCallbackMask(mask, &iterations);
            break;
        }
        case 6: SolveFromFile(); break;
        case 7:
            instance->Reset();
            CheckNoLiveBlock("Reset");
            break;
        case 8: SmallOperations(); break;
        case 9: QueryCatalogue(); break;
        case 10:
            // The old instance is replaced at once, so later actions and the final Release in Run
            // find a current pointer. The new instance shares the same program and its block
            // ledger.
            instance->Release();
            instance = info->CreateInstance(&program);
            break;
        default: Handshake(); break;
        }
    }

    void Run() {
        info = GetSolverInfo(&host);
        Handshake();
        instance = info->CreateInstance(&program);
        // The limit bounds the time spent on a long input, and a used-up input stops the loop
        // early. Either way the releases below still run.
        for (int k = 0; k < kMaxActions && !draw.Exhausted(); ++k) Act();
        instance->Release();
        info->Release();
        // The ledger belongs to the session's program, which outlives both link objects, so blocks
        // they should have freed on release can still be counted here.
        CheckNoLiveBlock("Release");
    }
};

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Files left by the previous input would otherwise decide whether a name exists, and a fault
    // could not be reproduced from its input alone.
    fuzz::ClearSandbox();
    // Relative names land in the sandbox too; the fuzzer's own files stay where they are.
    const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous < 0 || ::chdir(fuzz::Sandbox().c_str()) != 0) fuzz::Fault("cannot enter the sandbox");
    fuzz::Draw draw(data, size);
    fuzz::Session session(draw);
    session.Run();
    // Returns through the descriptor opened at the start, so the fuzzer's own relative paths
    // resolve as before once the input is done.
    if (::fchdir(previous) != 0) fuzz::Fault("cannot leave the sandbox");
    ::close(previous);
    // Zero tells libFuzzer that the input may be kept in the corpus.
    return 0;
}
