// The solver-information object: handshake, process-wide values, names,
// bounded copies, status file name and instance creation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Instance.h"
#include "LinkSession.h"
#include "OptionCatalogue.h"
#include "ProcessState.h"
#include "SolverInfo.h"

namespace {

using standin::Library;

// A passed handshake carries this number in both the version and the capabilities word. The
// failing cases sit one below and one above it.
constexpr int32_t kVersion = 20090414;
// None of the values a handshake is expected to write equals this fill, so a word that still holds
// it was left alone.
constexpr int32_t kRecordFill = 0x13579BDF;
// 7.25 has an exact binary form, so the untouched entries can be compared with plain equality.
constexpr double kValueFill = 7.25;

// A handshake record with room after it, every word filled with a sentinel.
struct RawRecord {
    // 64 bytes in all. The record takes words 0 to 10, which is 44 bytes, and the last five words
    // stand guard behind it.
    int32_t words[16];

    // The fill must come first, because the two inputs at byte offsets 4 and 8 would otherwise be
    // overwritten by it.
    RawRecord(int32_t version, int32_t capabilities) {
        for (auto& w : words) w = kRecordFill;
        words[1] = version;
        words[2] = capabilities;
    }
    // The solver works directly in this storage, so what it writes shows up in At without a copy
    // back. The pointer is good only as long as this object lives.
    kelvo::HandshakeRecord* Record() { return reinterpret_cast<kelvo::HandshakeRecord*>(words); }
    // The offset counts bytes, not words: At(40) reads words[10]. It must not exceed 60, the start
    // of the last word.
    int32_t At(size_t offset) const {
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(words) + offset, sizeof value);
        return value;
    }
    // Words from byte offset 44 on lie beyond the record.
    bool TailUntouched() const {
        // 11 words of 4 bytes make 44, so index 11 is the first word past the record.
        for (int i = 11; i < 16; ++i)
            if (words[i] != kRecordFill) return false;
        return true;
    }
};

// Entries 1 to 6 receive the handshake values. Entries 0 and 7 keep the fill and show a write that
// starts too early or runs too far.
struct RawValues {
    double value[8];
    RawValues() {
        for (auto& v : value) v = kValueFill;
    }
    kelvo::HandshakeValues* Values() { return reinterpret_cast<kelvo::HandshakeValues*>(value); }
};

// Expects a record built with kVersion in both inputs. Offsets 0 and 36 must still hold the fill,
// since a passed handshake skips these two words inside the record.
void ExpectPassedRecord(const RawRecord& raw) {
    EXPECT_EQ(raw.At(0), kRecordFill);
    EXPECT_EQ(raw.At(4), kVersion);
    // At returns a signed number and this constant has its top bit set, so the comparison is made
    // on the unsigned form.
    EXPECT_EQ(static_cast<uint32_t>(raw.At(8)), 0x90032900u);
    // The next three numbers, 8, 48 and 7, are the same ones GetOptionCounts writes at these
    // offsets.
    EXPECT_EQ(raw.At(12), 8);
    EXPECT_EQ(raw.At(16), 48);
    EXPECT_EQ(raw.At(20), 7);
    EXPECT_EQ(raw.At(24), 0);
    EXPECT_EQ(raw.At(28), 0);
    EXPECT_EQ(raw.At(32), -1);
    EXPECT_EQ(raw.At(36), kRecordFill);
    EXPECT_EQ(raw.At(40), 0x1021);
    EXPECT_TRUE(raw.TailUntouched());
}

void ExpectPassedValues(const RawValues& raw) {
    EXPECT_EQ(raw.value[0], kValueFill);
    const double expected[6] = {1e-12, 1e30, -1e30, 1e30, -1e30, 1e30};
    // The shift by one skips the untouched entry 0: expected[0], 1e-12, belongs in value[1], and
    // expected[5] in value[6].
    for (int i = 0; i < 6; ++i) EXPECT_EQ(raw.value[i + 1], expected[i]) << "entry " << i + 1;
    EXPECT_EQ(raw.value[7], kValueFill);
}

// A host whose answers the test sets down to the unit.
class RawHost final : public kelvo::ISolverHost {
public:
    int32_t Message(int32_t severity, const char* text) override {
        messages.push_back({severity, text});
        return 0;
    }
    // Notes what was asked and answers with a fixed text. The capacity is recorded but not
    // applied, so the buffer must hold at least five bytes.
    int32_t GetEnvironmentValue(const char* name, char* buffer, int32_t capacity) override {
        ++environmentCalls;
        environmentName = name;
        environmentCapacity = capacity;
        // Five bytes are the four characters of "/raw" and the terminator.
        std::memcpy(buffer, "/raw", 5);
        return 0;
    }
    // Writes nothing, so a directory that turns up in the status path must have come from the wide
    // variant below.
    int32_t GetOutputDirectory(char*, int32_t*) override { return 0; }
    // Writes directoryUnits units whatever length the caller offers, and one more when terminate
    // is set. The length answered is independent of what was written, so a test can make the two
    // disagree.
    int32_t GetOutputDirectoryW(char16_t* buffer, int32_t* length) override {
        // The offered length has to be saved here, because the same variable carries the answer
        // back.
        lengthOnEntry = *length;
        for (int i = 0; i < directoryUnits; ++i) buffer[i] = u'd';
        if (terminate) buffer[directoryUnits] = u'\0';
        *length = answeredLength;
        return 0;
    }

    std::vector<standin::Message> messages;
    int environmentCalls = 0;
    std::string environmentName;
    int32_t environmentCapacity = 0;
    // With these defaults the answer is an empty, terminated directory of length 0.
    int directoryUnits = 0;
    bool terminate = true;
    int32_t answeredLength = 0;
    int32_t lengthOnEntry = 0;
};

// Sets the process-wide values to known contents before a test.
void SetProcessState(int32_t counter, const char* directory) {
    // These variables belong to the process and not to a solver object, so they keep the previous
    // test's contents until they are set here.
    kelvo::solveCounter = counter;
    // Clearing the whole buffer removes the tail of a longer earlier path. The new text must fit
    // with its terminator, which allows 511 characters.
    std::memset(kelvo::projectDirectory, 0, sizeof kelvo::projectDirectory);
    std::strcpy(kelvo::projectDirectory, directory);
}

// Each test gets two solver objects on one host: info, compiled into the test program, and loaded,
// obtained from the library. The concrete type of info gives access to OptionsSorted, while loaded
// is reached through the interface only.
class SolverInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        info = new kelvo::CbcSolverInfo(&host);
        loaded = Library().GetSolverInfo(&host);
    }
    void TearDown() override {
        // Both objects end through Release, not delete. The host is a member of the fixture and is
        // still alive at this point, as the fixture is destroyed after TearDown.
        loaded->Release();
        info->Release();
        // Some tests zero the positions or plant values such as 99 in them. The option arrays
        // outlive the fixture, so the next test would otherwise start with those numbers.
        kelvo::SortOptions();  // positions as a sorted catalogue has them
    }
    // Runs a handshake with matching numbers and tells whether it passed. The return code cannot
    // tell, as it is 0 after a mismatch too. The word at offset 8 can: it is rewritten on a pass
    // and keeps the capabilities on a failure.
    bool Initialize(kelvo::ISolverInfo* target, std::string* message = nullptr) {
        RawRecord record(kVersion, kVersion);
        RawValues values;
        char text[128] = {};
        EXPECT_EQ(target->Initialize(record.Record(), values.Values(), text), 0);
        if (message) *message = text;
        return static_cast<uint32_t>(record.At(8)) == 0x90032900u;
    }

    standin::Host host;
    kelvo::CbcSolverInfo* info = nullptr;
    kelvo::ISolverInfo* loaded = nullptr;
};

// --- the handshake --------------------------------------------------------

TEST_F(SolverInfoTest, PassedHandshakeWritesRecordValuesAndProcessState) {
    // Both values differ from the expected result, so a handshake that forgot to set them would
    // show.
    SetProcessState(42, "stale/");
    host.projectValue = "/work/project";
    RawRecord record(kVersion, kVersion);
    RawValues values;
    char message[128];
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(info->Initialize(record.Record(), values.Values(), message), 0);
    ExpectPassedRecord(record);
    ExpectPassedValues(values);
    EXPECT_EQ(kelvo::solveCounter, 0);
    EXPECT_STREQ(kelvo::projectDirectory, "/work/project/");
    EXPECT_TRUE(info->OptionsSorted());
    EXPECT_TRUE(host.messages.empty());
}

// Checks what the caller receives through the interface: the record, the values and the absence of
// messages.
TEST_F(SolverInfoTest, PassedHandshakeThroughTheLoadedLibrary) {
    RawRecord record(kVersion, kVersion);
    RawValues values;
    char message[128] = {};
    EXPECT_EQ(loaded->Initialize(record.Record(), values.Values(), message), 0);
    ExpectPassedRecord(record);
    ExpectPassedValues(values);
    EXPECT_TRUE(host.messages.empty());
}

// A mismatch sends the text at severity 0, rewrites only the version and
// leaves the counts, the values and the process-wide values alone.
TEST_F(SolverInfoTest, FailedHandshake) {
    // Version and capabilities vary separately because both must match. The text quotes the
    // version alone, so a wrong capabilities word gives a message in which both numbers read
    // 20090414.
    struct Case {
        int32_t version, capabilities;
        const char* text;
    };
    const Case cases[] = {
        {20090413, 20090413, "Solver version (20090414) does not match KELVO version (20090413)"},
        {20090415, 20090415, "Solver version (20090414) does not match KELVO version (20090415)"},
        {kVersion, 0, "Solver version (20090414) does not match KELVO version (20090414)"},
        {kVersion, 20090415, "Solver version (20090414) does not match KELVO version (20090414)"},
        {20090415, kVersion, "Solver version (20090414) does not match KELVO version (20090415)"},
        {0, 0, "Solver version (20090414) does not match KELVO version (0)"},
        {-1, kVersion, "Solver version (20090414) does not match KELVO version (-1)"},
        // 68 characters, the longest the buffer receives
        {INT_MIN, INT_MIN,
         "Solver version (20090414) does not match KELVO version (-2147483648)"},
    };
    for (const Case& c : cases) {
        // The cast gives both list elements the same type. Without it the braced list would mix
        // two pointer types and the loop would not compile.
        for (kelvo::ISolverInfo* target : {static_cast<kelvo::ISolverInfo*>(info), loaded}) {
            SCOPED_TRACE(std::string(target == info ? "linked " : "loaded ") + c.text);
            // A pass would turn these into 0 and "changed/", so 42 and "previous/" prove that the
            // mismatch stopped before either was set.
            SetProcessState(42, "previous/");
            host.projectValue = "changed";
            // Both targets report to the same host, so old messages must go before the count of
            // one below can refer to this call.
            host.Clear();
            RawRecord record(c.version, c.capabilities);
            RawValues values;
            char message[128];
            std::memset(message, '#', sizeof message);

            // A mismatch is not reported through the return value, which stays 0.
            EXPECT_EQ(target->Initialize(record.Record(), values.Values(), message), 0);

            EXPECT_STREQ(message, c.text);
            const size_t length = std::strlen(message);
            // The fixed text and 20090414 take 57 characters with the closing bracket, and INT_MIN
            // prints as 11 more, which gives 68.
            EXPECT_LE(length, 68u);
            // Starts behind the terminator. Bytes there must keep the '#', so the text is written
            // without padding the rest of the buffer.
            for (size_t i = length + 1; i < sizeof message; ++i) ASSERT_EQ(message[i], '#') << i;
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].severity, 0);
            EXPECT_EQ(host.messages[0].text, c.text);

            EXPECT_EQ(record.At(0), kRecordFill);
            // The solver puts its own version here even on a mismatch, which lets the host see
            // what to answer with.
            EXPECT_EQ(record.At(4), kVersion);
            EXPECT_EQ(record.At(8), c.capabilities);
            for (size_t offset = 12; offset <= 40; offset += 4)
                EXPECT_EQ(record.At(offset), kRecordFill) << "offset " << offset;
            EXPECT_TRUE(record.TailUntouched());
            for (double v : values.value) EXPECT_EQ(v, kValueFill);
            EXPECT_EQ(kelvo::solveCounter, 42);
            EXPECT_STREQ(kelvo::projectDirectory, "previous/");
        }
    }
    EXPECT_FALSE(info->OptionsSorted());  // a failed handshake does not sort
}

TEST_F(SolverInfoTest, HandshakePassesAfterAFailedOne) {
    // Neither number matches, so this first attempt fails but still returns the solver's version
    // in the record.
    RawRecord bad(1, 1);
    RawValues values;
    char message[128] = {};
    info->Initialize(bad.Record(), values.Values(), message);
    EXPECT_EQ(bad.At(4), kVersion);
    // The host answers with the version it was told.
    RawRecord good(bad.At(4), bad.At(4));
    // The same object is used again, so this also shows that a failure leaves nothing behind that
    // blocks a later handshake.
    info->Initialize(good.Record(), values.Values(), message);
    ExpectPassedRecord(good);
}

// --- the project directory ------------------------------------------------

TEST_F(SolverInfoTest, ProjectDirectoryGetsOneSeparatorAppended) {
    // The longest value that still fits: 510 characters, one separator and one terminator fill the
    // 512 bytes.
    const std::string long510(510, 'a');
    struct Case {
        std::string value, expected;
    };
    // The separator is appended without looking at the last character, so a value that already
    // ends in one gets a second. Only the empty value stays as it is, since a lone "/" would name
    // the root directory.
    const Case cases[] = {
        {"", ""},
        {"/home/project", "/home/project/"},
        {"/home/project/", "/home/project//"},
        {"C:\\models\\", "C:\\models\\/"},
        {"x", "x/"},
        {long510, long510 + "/"},  // 511 characters and the terminator: the whole buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value \"" + c.value.substr(0, 20) + "\"");
        // Leaves 511 old characters in front of the terminator. If the new text were not
        // terminated at its own end, these would follow it and the comparison would fail.
        std::memset(kelvo::projectDirectory, 'Q', sizeof kelvo::projectDirectory - 1);
        kelvo::projectDirectory[sizeof kelvo::projectDirectory - 1] = '\0';
        host.projectValue = c.value;
        ASSERT_TRUE(Initialize(info));
        EXPECT_EQ(std::string(kelvo::projectDirectory), c.expected);
    }
}

// A host that fills all 511 bytes it may write, without a terminator: the text
// still ends inside the 512-byte buffer.
TEST_F(SolverInfoTest, UnterminatedProjectValueStaysInsideTheBuffer) {
    // Even the last byte is non-zero here, so a terminator found afterwards must have been written
    // by Initialize.
    std::memset(kelvo::projectDirectory, 'Q', sizeof kelvo::projectDirectory);  // no terminator
    host.writeUnterminated = true;
    ASSERT_TRUE(Initialize(info));
    // The search is limited to the buffer, so a missing terminator gives null instead of a read
    // past the end. The strlen below may run only after this check.
    const void* end = std::memchr(kelvo::projectDirectory, '\0', sizeof kelvo::projectDirectory);
    ASSERT_NE(end, nullptr);
    const size_t length = std::strlen(kelvo::projectDirectory);
    // The length may be 510 or 511. What stands in the last place is left open, but the first 510
    // characters must be the host's own.
    EXPECT_GE(length, 510u);
    EXPECT_EQ(std::string(kelvo::projectDirectory, 510), std::string(510, 'x'));
}

TEST(SolverInfoEnvironment, AsksForKelvoProjectWithCapacity511) {
    RawHost host;
    kelvo::CbcSolverInfo* info = new kelvo::CbcSolverInfo(&host);
    RawRecord record(kVersion, kVersion);
    RawValues values;
    char message[128] = {};
    info->Initialize(record.Record(), values.Values(), message);
    EXPECT_EQ(host.environmentCalls, 1);
    EXPECT_EQ(host.environmentName, "KELVOPROJECT");
    // One less than the 512-byte buffer.
    EXPECT_EQ(host.environmentCapacity, 511);
    EXPECT_STREQ(kelvo::projectDirectory, "/raw/");
    info->Release();
    kelvo::SortOptions();
}

// Each round asks for a shorter directory than the one before, so remains of the older text would
// show. The 23 characters of the first result give way to three and then to none.
TEST_F(SolverInfoTest, InitializeTwiceResetsCounterAndRewritesDirectory) {
    kelvo::solveCounter = 17;
    host.projectValue = "/first/and/longer/path";
    ASSERT_TRUE(Initialize(info));
    EXPECT_EQ(kelvo::solveCounter, 0);
    EXPECT_STREQ(kelvo::projectDirectory, "/first/and/longer/path/");

    kelvo::solveCounter = 5;
    host.projectValue = "/b";
    ASSERT_TRUE(Initialize(info));
    EXPECT_EQ(kelvo::solveCounter, 0);
    EXPECT_STREQ(kelvo::projectDirectory, "/b/");

    kelvo::solveCounter = 3;
    // An empty value must also clear the "/b/" of the previous round and must not leave a lone
    // separator.
    host.projectValue = "";
    ASSERT_TRUE(Initialize(info));
    EXPECT_EQ(kelvo::solveCounter, 0);
    EXPECT_STREQ(kelvo::projectDirectory, "");
}

// --- counts and sorting ---------------------------------------------------

TEST_F(SolverInfoTest, OptionCountsBeforeInitializeSortAndInitializeDoesNotSortAgain) {
    // With all positions at zero, the numbers checked below can come only from a sort made during
    // this test.
    for (auto& option : kelvo::integerOptions) option.position = 0;
    for (auto& option : kelvo::doubleOptions) option.position = 0;
    // Zeros would fail a handshake, but the counts are delivered without comparing versions.
    RawRecord record(0, 0);
    EXPECT_EQ(info->GetOptionCounts(record.Record()), 0);
    EXPECT_EQ(record.At(0), kRecordFill);
    EXPECT_EQ(record.At(4), kVersion);
    EXPECT_EQ(record.At(8), 0);  // capabilities stay
    EXPECT_EQ(record.At(12), 8);
    EXPECT_EQ(record.At(16), 48);
    EXPECT_EQ(record.At(20), 7);
    // Unlike a passed handshake, this call leaves offsets 24 to 32 and 40 alone.
    for (size_t offset = 24; offset <= 40; offset += 4)
        EXPECT_EQ(record.At(offset), kRecordFill) << "offset " << offset;
    EXPECT_TRUE(record.TailUntouched());
    EXPECT_TRUE(info->OptionsSorted());
    // Positions run over both arrays together. The 48 integer and 7 double options share 0 to 54,
    // so this first double option at 8 pushes integer option 8 to 9 and the last one to 54.
    EXPECT_EQ(kelvo::doubleOptions[0].position, 8);   // Dual_feasibility_tolerance
    EXPECT_EQ(kelvo::integerOptions[8].position, 9);  // Dual_pivot
    EXPECT_EQ(kelvo::integerOptions[47].position, 54);

    // 99 lies outside 0 to 54. A second sort would put 54 back, so finding 99 after Initialize
    // proves that the sort was skipped.
    kelvo::integerOptions[47].position = 99;
    ASSERT_TRUE(Initialize(info));
    EXPECT_EQ(kelvo::integerOptions[47].position, 99);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SolverInfoTest, InitializeSortsAndLaterCountsDoNotSortAgain) {
    for (auto& option : kelvo::integerOptions) option.position = 0;
    for (auto& option : kelvo::doubleOptions) option.position = 0;
    EXPECT_FALSE(info->OptionsSorted());
    ASSERT_TRUE(Initialize(info));
    EXPECT_TRUE(info->OptionsSorted());
    // Four double options come before integer option 33, and 33 + 4 gives 37. In the same way 34
    // integer options precede double option 4, which gives 38.
    EXPECT_EQ(kelvo::integerOptions[33].position, 37);  // Presolve
    EXPECT_EQ(kelvo::doubleOptions[4].position, 38);    // Presolve_tolerance
    EXPECT_EQ(kelvo::doubleOptions[6].position, 45);    // RHS_scale_factor
    EXPECT_EQ(kelvo::integerOptions[39].position, 46);  // RINS_heuristic

    // The same trick in the other order: the handshake has sorted, so asking for the counts must
    // keep this planted number.
    kelvo::integerOptions[0].position = 77;
    RawRecord record(0, 0);
    info->GetOptionCounts(record.Record());
    EXPECT_EQ(kelvo::integerOptions[0].position, 77);
    EXPECT_EQ(record.At(4), kVersion);
}

// --- names ----------------------------------------------------------------

TEST_F(SolverInfoTest, SolverName) {
    for (kelvo::ISolverInfo* target : {static_cast<kelvo::ISolverInfo*>(info), loaded}) {
        char name[16];
        // The method takes no buffer size, so the caller must offer at least 8 bytes: seven
        // characters and the terminator. The fill shows that nothing more is written.
        std::memset(name, '#', sizeof name);
        int32_t value = -5;
        EXPECT_EQ(target->GetSolverName(name, &value), 0);
        EXPECT_STREQ(name, "CBC 2.6");
        for (size_t i = 8; i < sizeof name; ++i) EXPECT_EQ(name[i], '#') << i;
        EXPECT_EQ(value, 3);
    }
}

// Copied by at most size bytes, zero-filled up to size, cut to size - 1.
TEST_F(SolverInfoTest, VersionTextAndHelpFileBoundedCopy) {
    enum Which { Version, Help };
    struct Text {
        Which which;
        std::string text;
    };
    const Text texts[] = {{Version, "2.6 (DLL)"}, {Help, "kelvocbc.chm"}};
    for (kelvo::ISolverInfo* target : {static_cast<kelvo::ISolverInfo*>(info), loaded}) {
        for (const Text& t : texts) {
            // The sizes surround the two lengths, 9 and 12 characters. At size 9 the version text
            // loses its last character and at 10 it just fits; 12 and 13 do the same for the help
            // file. Size 1 leaves room for the terminator alone, and 20 shows the zero padding.
            for (int32_t size : {1, 2, 5, 9, 10, 12, 13, 20}) {
                SCOPED_TRACE(t.text + " size " + std::to_string(size));
                char buffer[40];
                std::memset(buffer, '#', sizeof buffer);
                if (t.which == Version)
                    target->GetVersionText(buffer, size);
                else
                    target->GetHelpFileName(buffer, size);
                // At size 5 the version text gives "2.6 " in bytes 0 to 3; at size 20 bytes 9 to
                // 18 must be zero.
                for (int32_t i = 0; i < size - 1; ++i)
                    EXPECT_EQ(buffer[i], i < static_cast<int32_t>(t.text.size()) ? t.text[i] : '\0')
                        << "byte " << i;
                EXPECT_EQ(buffer[size - 1], '\0');
                for (size_t i = size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
            }
        }
    }
}

// --- status file name -----------------------------------------------------

constexpr char16_t kUnitFill = 0xBEEF;

// Turns each char into one unit, which is correct for the plain ASCII paths used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(SolverInfoTest, StatusFileName) {
    struct Case {
        std::string directory;
        bool negativeLength;
        std::string expected;
    };
    // The text "/cbc.sta" is joined on without looking at the directory, so an empty one yields a
    // path at the root and a trailing separator is doubled.
    const Case cases[] = {
        {"/tmp/out", false, "/tmp/out/cbc.sta"},
        {"/tmp/out", true, "/tmp/out/cbc.sta"},  // the length is not examined
        {"", false, "/cbc.sta"},
        {"/a/", false, "/a//cbc.sta"},
    };
    for (kelvo::ISolverInfo* target : {static_cast<kelvo::ISolverInfo*>(info), loaded}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.directory);
            host.outputDirectory = c.directory;
            host.reportNegativeLength = c.negativeLength;
            // GetStatusFileName is given no capacity, so the buffer must be large enough
            // beforehand. The longest path here needs 17 units.
            char16_t path[64];
            for (auto& unit : path) unit = kUnitFill;
            EXPECT_EQ(target->GetStatusFileName(path), 0);
            EXPECT_EQ(std::u16string(path), Wide(c.expected));
            for (size_t i = c.expected.size() + 1; i < 64; ++i) ASSERT_EQ(path[i], kUnitFill) << i;
        }
    }
}

// A host that writes all 1000 units without a terminator: the path holds the
// 1000 units, "/cbc.sta" and the terminator, and nothing beyond.
TEST(SolverInfoStatusFile, UnterminatedDirectoryOf1000Units) {
    RawHost host;
    // Neither a terminator nor the answered length of -3 marks the end of the directory, so the
    // limit must come from the solver's own side.
    host.directoryUnits = 1000;
    host.terminate = false;
    host.answeredLength = -3;
    kelvo::CbcSolverInfo* linked = new kelvo::CbcSolverInfo(&host);
    kelvo::ISolverInfo* loaded = Library().GetSolverInfo(&host);
    for (kelvo::ISolverInfo* target : {static_cast<kelvo::ISolverInfo*>(linked), loaded}) {
        std::vector<char16_t> path(1200, kUnitFill);
        // Reset for each target, so that the second check cannot pass on the length left by the
        // first.
        host.lengthOnEntry = 0;
        EXPECT_EQ(target->GetStatusFileName(path.data()), 0);
        EXPECT_EQ(host.lengthOnEntry, 1000);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(path[i], u'd') << i;
        EXPECT_EQ(std::u16string(path.data() + 1000), u"/cbc.sta");
        // Units 1000 to 1007 hold "/cbc.sta" and 1008 the terminator, so the untouched part begins
        // at 1009.
        for (size_t i = 1009; i < path.size(); ++i) ASSERT_EQ(path[i], kUnitFill) << i;
    }
    loaded->Release();
    linked->Release();
    EXPECT_TRUE(host.messages.empty());
}

// --- instances and the object's own end ------------------------------------

// A model object that notes the order of the calls it receives.
class OrderProgram final : public standin::EmptyProgram {
public:
    // This call and the two after it are noted although CreateInstance must not make them. One
    // stray call would lengthen the list and fail the comparison.
    int32_t GetOptionChanges(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, double*) override {
        calls.push_back("GetOptionChanges");
        return 0;
    }
    void* Allocate(int32_t) override {
        calls.push_back("Allocate");
        return nullptr;
    }
    int32_t Free(void*) override {
        calls.push_back("Free");
        return 0;
    }
    // Hands out the address of this object's own member, so the test can check that the instance
    // kept exactly this pointer.
    kelvo::IModelChanges* GetChanges() override {
        calls.push_back("GetChanges");
        return &changes;
    }
    kelvo::ISolveCallback* GetCallback() override {
        calls.push_back("GetCallback");
        return &callback;
    }

    std::vector<std::string> calls;
};

TEST_F(SolverInfoTest, CreateInstanceAsksForChangesThenCallbackOnce) {
    OrderProgram program;
    kelvo::ISolverMathProgramInstance* created = info->CreateInstance(&program);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(program.calls, (std::vector<std::string>{"GetChanges", "GetCallback"}));
    // The fields are not part of the interface. The cast relies on CreateInstance making exactly
    // this class.
    auto* instance = static_cast<kelvo::CbcMathProgramInstance*>(created);
    EXPECT_EQ(instance->host, &host);
    EXPECT_EQ(instance->mathProgram, &program);
    EXPECT_EQ(instance->modelChanges, &program.changes);
    EXPECT_EQ(instance->solveCallback, &program.callback);
    created->Release();
    EXPECT_EQ(program.calls.size(), 2u);  // Release asks the host for nothing
    EXPECT_TRUE(host.messages.empty());
}

// Each instance lives until its own Release, also past the object that made it.
TEST_F(SolverInfoTest, InstancesOfTheLoadedLibraryOutliveTheirCreator) {
    standin::Program program;
    // A creator of its own is needed, because the test releases it early and TearDown still
    // releases the fixture's loaded object.
    kelvo::ISolverInfo* creator = Library().GetSolverInfo(&host);
    kelvo::ISolverMathProgramInstance* first = creator->CreateInstance(&program);
    kelvo::ISolverMathProgramInstance* second = creator->CreateInstance(&program);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(program.getChangesCalls, 2);
    EXPECT_EQ(program.getCallbackCalls, 2);
    creator->Release();
    // Start values other than 0 show that GetCounts really wrote both results after the creator
    // was released.
    int32_t a = -1, b = -1;
    EXPECT_EQ(first->GetCounts(&a, &b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    first->Release();
    second->Release();
    EXPECT_EQ(program.getChangesCalls, 2);
    // Blocks that the instances took from the program must all be back once both are released.
    EXPECT_TRUE(program.liveBlocks.empty());
    EXPECT_TRUE(host.messages.empty());
}

// Position 0 frees the memory only when bit 0 is set, and answers the object.
TEST(SolverInfoDestroy, FreesOnlyWithBitZero) {
    standin::Host host;
    // The test allocates the memory itself, so it can give it back after Destroy(0) has left it in
    // place.
    void* memory = ::operator new(sizeof(kelvo::CbcSolverInfo));
    auto* info = new (memory) kelvo::CbcSolverInfo(&host);
    EXPECT_EQ(info->Destroy(0), memory);
    ::operator delete(memory);  // still ours: a second free would be reported

    auto* other = new kelvo::CbcSolverInfo(&host);
    // 3 has bits 0 and 1 set, so the extra bit must not prevent the release. The answer is
    // compared as an address only, since the object is gone.
    EXPECT_EQ(other->Destroy(3), static_cast<void*>(other));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SolverInfoTest, Reserved4DoesNothing) {
    // 6 and "kept/" are values that a reset would change.
    SetProcessState(6, "kept/");
    info->Reserved4();
    loaded->Reserved4();
    EXPECT_EQ(kelvo::solveCounter, 6);
    EXPECT_STREQ(kelvo::projectDirectory, "kept/");
    EXPECT_FALSE(info->OptionsSorted());
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
