// Solves of a model read from an MPS or LP file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CoinPragma.hpp"
#include "CbcModel.hpp"
#include "CbcOrClpParam.hpp"
#include "CoinError.hpp"
#include "CoinFileIO.hpp"
#include "OsiClpSolverInterface.hpp"

#include "Instance.h"
#include "MpsCards.h"

namespace kelvo {
namespace {

// CoinMpsIO copies the name into a buffer of this many bytes.
constexpr size_t kMpsReaderNameBytes = 400;

// Appends the UTF-8 form of one code point; false when it does not fit
// before the terminator.
bool Append(uint32_t code, char* narrow, size_t capacity, size_t& length) {
    unsigned char bytes[4];
    size_t count;
    if (code < 0x80) {
        bytes[0] = static_cast<unsigned char>(code);
        count = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        count = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        count = 4;
    }
    if (length + count >= capacity) return false;
    std::memcpy(narrow + length, bytes, count);
    length += count;
    return true;
}

// The host's UTF-16 name in UTF-8. An unpaired surrogate or a text that needs
// more than kFileNameBytes with its terminator leaves the name unusable: it is
// never cut or patched into the name of another file. Whether the name takes
// the LP reader is decided on the whole wide name, so that a refused name
// fails with the reason of the reader it would have taken.
ModelFileName ConvertFileName(const char16_t* wide) {
    ModelFileName name;
    name.text[0] = '\0';
    name.usable = false;
    name.lp = false;
    if (wide == nullptr) return name;
    for (const char16_t* at = wide; at[0] != u'\0'; ++at)
        if (at[0] == u'.' && at[1] == u'l' && at[2] == u'p') name.lp = true;

    size_t length = 0;
    for (const char16_t* at = wide; *at != u'\0'; ++at) {
        uint32_t code = *at;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const uint32_t low = at[1];
            if (low < 0xDC00 || low > 0xDFFF) return name;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++at;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return name;
        }
        if (!Append(code, name.text, sizeof name.text, length)) {
            name.text[length] = '\0';
            return name;
        }
    }
    name.text[length] = '\0';
    name.usable = true;
    return name;
}

// Closes a descriptor however the read is left.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A text as the COIN-OR readers find it through CoinFileInput: under the name
// as fileCoinReadable completes it (also with ".gz" or ".bz2" added),
// compressed or not.
std::unique_ptr<CoinFileInput> OpenLikeCoinFileInput(const char* name) {
    try {
        std::string found(name);
        if (!fileCoinReadable(found)) return nullptr;
        return std::unique_ptr<CoinFileInput>(CoinFileInput::create(found));
    } catch (const CoinError&) {
        return nullptr;
    }
}

// The MPS text as CoinMpsIO opens it. CoinMpsIO overruns its name buffer for
// names of 400 bytes or more and reads standard input for "-" and "stdin", so
// those names are opened as the file they name, through a descriptor.
std::unique_ptr<CoinFileInput> OpenMpsText(const char* name) {
    if (std::strlen(name) < kMpsReaderNameBytes && std::strcmp(name, "-") != 0 &&
        std::strcmp(name, "stdin") != 0)
        return OpenLikeCoinFileInput(name);
    const Descriptor file{::open(name, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return nullptr;
    return OpenLikeCoinFileInput(DescriptorPath(file.fd).c_str());
}

// The lines the reader reads, each also written to a copy.
class CopiedLines : public LineSource {
public:
    CopiedLines(CoinFileInput& input, std::FILE* copy) : input(input), copy(copy) {}

    int Gets(char* buffer, int size) override {
        // What gets leaves of the filling marks the end of the line.
        line.assign(static_cast<size_t>(size), '\n');
        if (input.gets(&line[0], size) == nullptr) return -1;
        const size_t length = line.rfind('\0');
        std::memcpy(buffer, line.data(), length + 1);
        std::fwrite(line.data(), 1, length, copy);
        return static_cast<int>(length);
    }

private:
    CoinFileInput& input;
    std::FILE* copy;
    std::string line;
};

// Whether a text begins as CoinFileInput::create takes a compressed file to.
bool StartsLikeCompressedData(const std::string& file) {
    char head[3] = {};
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return true;
    const size_t got = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    return (got >= 2 && head[0] == '\x1f' && head[1] == '\x8b') ||
           (got == 3 && std::memcmp(head, "BZh", 3) == 0);
}

// CoinLpIO 2.11.4 at the end of its text: newCardLpIO sets the line buffer's
// length and position to 0 but leaves the last line in it, and fscanfLpIO,
// after putting the "End" it promises into the token, scans that stale line
// again. The End is lost; once the position has passed the length of 0, the
// next token that no space ends gets a negative length, and copying it
// overruns the caller's stack (with no line read at all, the scan runs
// through an uninitialised buffer). Short of that the reader can loop for
// ever on the empty tokens it then hands out. The reader only gets there
// when it asks for a token after the last one, that is when no End of the
// text stopped it. So a text without an End is refused, and the reader reads
// a copy of the text with the End it would insert on a line of its own after
// it: the copy reads as the text wherever an End of the text stops the
// reader, and elsewhere the added End stops it before the end.

// The reader's input as CoinLpIO::readLp opens it: a name ending in ".lp" as
// a plain file, any other (which holds ".lp") as CoinFileInput finds it,
// compressed or not.
std::unique_ptr<CoinFileInput> OpenLikeTheLpReader(const char* name) {
    const size_t length = std::strlen(name);
    if (length > 3 && std::strcmp(name + length - 3, ".lp") == 0) {
        std::FILE* file = std::fopen(name, "r");
        if (file == nullptr) return nullptr;
        return std::make_unique<CoinPlainFileInput>(file);
    }
    return OpenLikeCoinFileInput(name);
}

// Finds a token "End" (any case) as the reader splits the text: tokens end at
// white space, one that begins with a backslash or a slash comments out the
// rest of its line, and a null byte ends what the reader sees of its line.
class EndFinder {
public:
    void Scan(const char* text, size_t size) {
        for (size_t k = 0; k < size; ++k) Take(text[k]);
    }
    bool Found() {
        Take('\n');
        return found;
    }

private:
    void Take(char c) {
        if (c == '\n' || c == '\r') {
            EndToken();
            skipLine = false;
            return;
        }
        if (skipLine) return;
        if (c == ' ' || c == '\t') {
            EndToken();
        } else if (c == '\0' || (length == 0 && (c == '\\' || c == '/'))) {
            EndToken();
            skipLine = true;
        } else {
            if (length < sizeof token) token[length] = c;
            ++length;
        }
    }
    void EndToken() {
        if (length == 3 && (token[0] | 0x20) == 'e' && (token[1] | 0x20) == 'n' &&
            (token[2] | 0x20) == 'd')
            found = true;
        length = 0;
    }

    char token[3] = {};
    size_t length = 0;
    bool skipLine = false;
    bool found = false;
};

// A file in the temporary directory, removed with this object.
struct TemporaryFile {
    std::string name;
    std::FILE* file = nullptr;

    explicit TemporaryFile(const char* suffix) {
        const char* directory = std::getenv("TMPDIR");
        name = std::string(directory && *directory ? directory : "/tmp") + "/kelvo-XXXXXX" + suffix;
        const int fd = ::mkstemps(&name[0], static_cast<int>(std::strlen(suffix)));
        if (fd < 0) {
            name.clear();
        } else if ((file = ::fdopen(fd, "w")) == nullptr) {
            ::close(fd);
        }
    }
    ~TemporaryFile() {
        if (file != nullptr) std::fclose(file);
        if (!name.empty()) std::remove(name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Closes the file; false when anything written was lost.
    bool Close() {
        const bool written = std::ferror(file) == 0;
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        return written && closed;
    }
};

// readLp on the text with the End line after it (see above).
int ReadLp(OsiClpSolverInterface& solver, const char* name) {
    const std::unique_ptr<CoinFileInput> input = OpenLikeTheLpReader(name);
    if (!input) return -1;
    TemporaryFile copy(".lp");
    if (copy.file == nullptr) return -1;
    EndFinder finder;
    char chunk[1 << 16];
    int got;
    while ((got = input->read(chunk, sizeof chunk)) > 0) {
        finder.Scan(chunk, static_cast<size_t>(got));
        std::fwrite(chunk, 1, static_cast<size_t>(got), copy.file);
    }
    std::fputs("\nEnd\n", copy.file);
    if (got < 0 || !copy.Close() || !finder.Found()) return -1;
    return solver.readLp(copy.name.c_str(), 1e-8);
}

// readMps with the name unchanged, on a copy of the lines it reads (see
// MpsCards.h): the text is refused where the reader would overrun its buffers
// or stop the process. The copy is read as a plain file: one that begins like
// a compressed file is refused, as the reader finds no section in it. Its
// name, in the reader's messages, is short.
int ReadMps(OsiClpSolverInterface& solver, const char* name) {
    const std::unique_ptr<CoinFileInput> input = OpenMpsText(name);
    if (!input) return -1;
    TemporaryFile copy(".mps");
    if (copy.file == nullptr) return -1;
    CopiedLines lines(*input, copy.file);
    const bool safe = MpsReadIsSafe(lines);
    if (!copy.Close() || !safe || StartsLikeCompressedData(copy.name)) return -1;
    const Descriptor copied{::open(copy.name.c_str(), O_RDONLY | O_CLOEXEC)};
    if (copied.fd < 0) return -1;
    return solver.readMps(DescriptorPath(copied.fd).c_str(), "");
}

// CBC's solution file beside the model file: the first ".mps", else the first
// ".lp", becomes ".sol" and ends the name. A name without either, or whose
// solution name does not fit kFileNameBytes, gets none.
void SaveSolutionFile(CbcModel& model, const char* modelName) {
    char name[kFileNameBytes];
    std::snprintf(name, sizeof name, "%s", modelName);
    char* found = std::strstr(name, ".mps");
    if (found == nullptr) found = std::strstr(name, ".lp");
    if (found == nullptr) return;
    static const char kSuffix[] = ".sol";
    if (static_cast<size_t>(found - name) + sizeof kSuffix > sizeof name) return;
    std::memcpy(found, kSuffix, sizeof kSuffix);
    auto* run = dynamic_cast<OsiClpSolverInterface*>(model.solver());
    if (run != nullptr) saveSolution(run->getModelPtr(), name);
}

}  // namespace

int32_t CbcMathProgramInstance::SolveFromFile(int32_t optionsChanged, ModelRecord* model,
                                              SolveRecord* solveRecord, int64_t* statisticsArray,
                                              double* objectivePair, void*,
                                              const char16_t* fileName, int32_t writeSolution) {
    if (!defaultsApplied) {
        ApplyDefaults();
        defaultsApplied = true;
    }
    for (int i = 0; i < kFileSolveStatisticsEntries; ++i) statisticsArray[i] = 0;
    objectivePair[0] = NotAvailable();
    startTime = mathProgram->GetElapsedTime();
    interrupted = false;
    if (optionsChanged != 0) ReadOptionChanges();

    const ModelFileName name = ConvertFileName(fileName);
    SolveFile(*model, *solveRecord, name, writeSolution);

    statisticsArray[0] = stats.modelStatus;
    statisticsArray[1] = stats.solverStatus;
    statisticsArray[2] = stats.iterations;
    statisticsArray[3] = stats.nodes;
    statisticsArray[4] = static_cast<int64_t>(MemoryInUse());
    statisticsArray[5] = 0;
    WriteObjectivePair(objectivePair);
    return SendMemoryNotice(statisticsArray[4]);
}

int CbcMathProgramInstance::SolveFile(const ModelRecord& model, const SolveRecord& solveRecord,
                                      const ModelFileName& fileName, int32_t writeSolution) {
    InitSolveStatistics(model, solveRecord);
    stats.callbackMask = 0;
    if (ReadModelFile(fileName) != 0) return 1;

    ItemList items;
    if (BuildArguments(items) != 0) return 1;
    if (intOptionValues[option::kPresolve] != 0) solveCallback->SetPhase(kPhasePresolve);
    SendProgress(false);
    if (RunSolve(items) != 0) return 1;
    SendProgress(true);
    if (writeSolution != 0) SaveSolutionFile(*cbcModel, fileName.text);
    return 0;
}

int CbcMathProgramInstance::ReadModelFile(const ModelFileName& fileName) {
    if (CreateSolver() != 0) return 1;
    const char* reason = fileName.lp ? "Reading LP file failed" : "Reading MPS file failed";
    const int errors = !fileName.usable ? 1
                       : fileName.lp    ? ReadLp(*solver, fileName.text)
                                        : ReadMps(*solver, fileName.text);
    if (errors != 0) {
        // The solver may hold part of the file: no model is kept.
        DropMasterSolver();
        ReportError(reason);
        return 1;
    }
    if (BuildCbcModel() != 0) return 1;
    CbcMain0(*cbcModel);
    if (cbcModel->numberIntegers() > 0) {
        stats.modelKind = kModelInteger;
        stats.fileSolveKind = 2;
    } else {
        stats.modelKind = kModelContinuous;
        stats.fileSolveKind = 1;
    }
    // The file's sense stands in the solver: CbcModel::getObjSense answers the
    // model's own direction, which a new model sets to minimise.
    const double direction = cbcModel->solver()->getObjSense();
    stats.objectiveSense = direction == -1.0 ? 1 : (direction == 1.0 ? -1 : 0);
    return 0;
}

}  // namespace kelvo
