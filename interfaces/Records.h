// Host-owned records that cross the boundary by byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvo {

// Argument of Initialize and GetOptionCounts.
struct HandshakeRecord {
    int32_t untouched0;
    int32_t version;
    int32_t capabilities;
    int32_t categoryCount;
    int32_t integerOptionCount;
    int32_t doubleOptionCount;
    int32_t reserved1;
    int32_t reserved2;
    int32_t reserved3;
    int32_t untouched36;
    int32_t capabilities2;
};
// The checks stop the build when an edit moves a field. Without them the code would still compile,
// and would read and write the host's memory at the wrong offsets.
static_assert(offsetof(HandshakeRecord, version) == 4);
static_assert(offsetof(HandshakeRecord, capabilities) == 8);
static_assert(offsetof(HandshakeRecord, categoryCount) == 12);
static_assert(offsetof(HandshakeRecord, integerOptionCount) == 16);
static_assert(offsetof(HandshakeRecord, doubleOptionCount) == 20);
static_assert(offsetof(HandshakeRecord, reserved1) == 24);
static_assert(offsetof(HandshakeRecord, reserved2) == 28);
static_assert(offsetof(HandshakeRecord, reserved3) == 32);
static_assert(offsetof(HandshakeRecord, capabilities2) == 40);
// Eleven int32 fields give 44 bytes, so there is no padding; a field added at the end would reach
// past the host's record.
static_assert(sizeof(HandshakeRecord) == 44);

// Second argument of Initialize: seven reals.
struct HandshakeValues {
    double value[7];
};
// Seven doubles of 8 bytes each.
static_assert(sizeof(HandshakeValues) == 56);

// The host's description of a model; the link only reads it.
struct ModelRecord {
    // Reserved fields carry the offset in their name and exist only to hold the named fields in
    // place.
    int32_t reserved0;
    int32_t numRows;              // +4
    int32_t reserved8;
    int32_t numChangedRows;       // +12
    int32_t numSos1;              // +16
    int32_t numSos2;              // +20
    int32_t numColumns;           // +24
    int32_t reserved28;
    int32_t numChangedColumns;    // +32
    int32_t hasIntegers;          // +36
    // Two entries cover bytes 40 to 47, which puts numNonzeros at 48. Giving a meaning to one of
    // them requires splitting the array without changing its total size.
    int32_t reserved40[2];
    int32_t numNonzeros;          // +48
    int32_t reserved52[3];
    int32_t numChangedNonzeros;   // +64
    int32_t reserved68[4];
    int32_t objectiveSense;       // +84
    int32_t basisGiven;           // +88
    // Seven entries from byte 92 end at 92 + 28 = 120, where objectiveIndicator starts.
    int32_t reserved92[7];
    int32_t objectiveIndicator;   // +120
    int32_t relaxed;              // +124
    int32_t useModelChanges;      // +128
    int32_t addedColumnCount;     // +132
    int32_t changedColumnCount;   // +136
    int32_t reserved140;
    int32_t objectiveChangeCount; // +144
    int32_t deletedColumnCount;   // +148
    int32_t addedRowCount;        // +152
    int32_t changedRowCount;      // +156
    int32_t deletedRowCount;      // +160
    int32_t changedElementCount;  // +164
    int32_t reserved168;
    int32_t changeFlags;          // +172
    int32_t newModelType;         // +176
    // Fills bytes 180 to 207, so that skipChanges lands on 208 as the last field.
    int32_t reserved180[7];
    int32_t skipChanges;          // +208
};
static_assert(offsetof(ModelRecord, numRows) == 4);
static_assert(offsetof(ModelRecord, numChangedRows) == 12);
static_assert(offsetof(ModelRecord, numSos1) == 16);
static_assert(offsetof(ModelRecord, numSos2) == 20);
static_assert(offsetof(ModelRecord, numColumns) == 24);
static_assert(offsetof(ModelRecord, numChangedColumns) == 32);
static_assert(offsetof(ModelRecord, hasIntegers) == 36);
static_assert(offsetof(ModelRecord, numNonzeros) == 48);
static_assert(offsetof(ModelRecord, numChangedNonzeros) == 64);
static_assert(offsetof(ModelRecord, objectiveSense) == 84);
static_assert(offsetof(ModelRecord, basisGiven) == 88);
static_assert(offsetof(ModelRecord, objectiveIndicator) == 120);
static_assert(offsetof(ModelRecord, relaxed) == 124);
static_assert(offsetof(ModelRecord, useModelChanges) == 128);
static_assert(offsetof(ModelRecord, addedColumnCount) == 132);
static_assert(offsetof(ModelRecord, changedColumnCount) == 136);
static_assert(offsetof(ModelRecord, objectiveChangeCount) == 144);
static_assert(offsetof(ModelRecord, deletedColumnCount) == 148);
static_assert(offsetof(ModelRecord, addedRowCount) == 152);
static_assert(offsetof(ModelRecord, changedRowCount) == 156);
static_assert(offsetof(ModelRecord, deletedRowCount) == 160);
static_assert(offsetof(ModelRecord, changedElementCount) == 164);
static_assert(offsetof(ModelRecord, changeFlags) == 172);
static_assert(offsetof(ModelRecord, newModelType) == 176);
static_assert(offsetof(ModelRecord, skipChanges) == 208);
// 53 fields of 4 bytes. All are int32, so alignment adds nothing between them or at the end.
static_assert(sizeof(ModelRecord) == 212);

// Bits of ModelRecord::changeFlags.
constexpr int32_t kChangeModelType = 0x4;
// The three change bits are separate and can be set together, so test each with a bitwise and, not
// by equality: 0x1004 carries this one and kChangeModelType.
constexpr int32_t kChangeObjectiveRow = 0x1000;
constexpr int32_t kChangeFullReload = 0x4000;

// Solve parameters; read only.
struct SolveRecord {
    // The record is made of doubles only, so entry k lies at byte 8 * k.
    double reserved0;
    double zeroMarginalValue;  // +8
    // Two doubles cover bytes 16 to 31 and put objectiveConstant at 32.
    double reserved16[2];
    double objectiveConstant;  // +32
};
static_assert(offsetof(SolveRecord, zeroMarginalValue) == 8);
static_assert(offsetof(SolveRecord, objectiveConstant) == 32);
static_assert(sizeof(SolveRecord) == 40);

// Entries of the statistics array of Solve (11 int64) and SolveFromFile (6).
constexpr int kSolveStatisticsEntries = 11;
// The two calls need arrays of different size, 11 * 8 = 88 bytes against 6 * 8 = 48, so code that
// fills the longer one must not run on the array of SolveFromFile.
constexpr int kFileSolveStatisticsEntries = 6;

// Column flags of GetColumns, row flags of GetRows.
constexpr int32_t kColumnBasic = 0x1;
// Also selects the bound limit in LoadChanges: a column with this bit is converted with
// kIntegerInfinity, others with kHostInfinity.
constexpr int32_t kColumnInteger = 0x2;
// A bit of its own, not the absence of kColumnInteger: when neither is set, LoadChanges leaves the
// column's type as it is.
constexpr int32_t kColumnContinuous = 0x4;
// Has the same value as kColumnBasic but belongs to the row flags.
constexpr int32_t kRowBasic = 0x1;

// The host's "not available" real, compared by bit pattern only.
constexpr uint64_t kNotAvailableBits = 0x0047FFFFFFFFFFFCull;

// Builds the marker from its bits. Read as a double it is an ordinary, tiny positive number, not a
// NaN or an infinity, so isnan does not detect it and arithmetic would treat it as almost zero.
inline double NotAvailable() {
    double value;
    // Copying the bytes keeps the exact pattern and avoids the undefined behaviour of reading an
    // integer through a double pointer.
    std::memcpy(&value, &kNotAvailableBits, sizeof value);
    return value;
}

// Use this before calculating with a real that may be missing, as BuildArguments does with the
// cutoff. Only the exact pattern matches; a result computed from the marker generally no longer
// does.
inline bool IsNotAvailable(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kNotAvailableBits;
}

}  // namespace kelvo
