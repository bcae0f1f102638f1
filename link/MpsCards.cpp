// CoinMpsIO 2.11.4 as OsiClpSolverInterface::readMps has it read a text: its
// card reader (CoinMpsCardReader), which splits the cards into fields, and
// readMps, which asks it for the fields section by section. Followed step by
// step, with every place where the reader goes wrong. The card buffer is kept
// byte for byte: the reader looks at bytes of earlier cards beyond the end of
// a short one.
#include "MpsCards.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvo {
namespace {

constexpr int kFieldBytes = 160;                  // COIN_MAX_FIELD_LENGTH
constexpr int kCardBytes = 5 * kFieldBytes + 80;  // MAX_CARD_LENGTH
constexpr int kCountLineBytes = 1000;             // a line of the reader's own format
constexpr size_t kMessageBytes = 1000;            // CoinMessageHandler's text buffer
constexpr size_t kMessagePrefix = 10;             // "Coin3005W "
constexpr double kSmallElement = 1.0e-14;
constexpr double kInfinity = DBL_MAX;
constexpr double kNoValue = -1.0e100;
constexpr double kStringValue = -1.234567e-101;   // the reader's mark of a string element

// Where the reader writes past a buffer, reads through a null pointer or
// stops the process, the text is refused.
struct Refused {};
[[noreturn]] void Refuse() { throw Refused{}; }

enum Section {
    kNoSection, kNameSection, kRows, kColumns, kRhs, kRanges, kBounds, kEndata, kEof,
    kQuadratic, kConic, kQuad, kSos, kBasis, kUnknownSection
};

enum Type {
    kN, kE, kL, kG, kBlankColumn, kS1Column, kS2Column, kS3Column, kIntOrg, kIntEnd, kSosEnd,
    kUnsetBound, kUp, kFx, kLo, kFr, kMi, kPl, kBv, kUi, kLi, kBothBoundsSet, kSc, kS1Bound,
    kS2Bound, kBs, kXl, kXu, kLl, kUl, kUnknownType
};

// By section: the start of a header card, the types a first field of that
// length may name (from kFirstType up to kEndType).
const char* const kSectionNames[] = {"",       "NAME", "ROW",      "COLUMN",   "RHS",
                                     "RANGES", "BOUNDS", "ENDATA", " ",        "QSECTION",
                                     "CSECTION", "QUADOBJ", "SOS", "BASIS",    " "};
const Type kFirstType[] = {kUnknownType, kUnknownType, kN,          kBlankColumn, kBlankColumn,
                           kBlankColumn, kUp,          kUnknownType, kUnknownType, kBlankColumn,
                           kBlankColumn, kBlankColumn, kS1Bound,    kBs,          kUnknownType};
const Type kEndType[] = {kUnknownType, kUnknownType, kBlankColumn, kUnsetBound,  kS1Column,
                         kS1Column,    kUnknownType, kUnknownType, kUnknownType, kBlankColumn,
                         kBlankColumn, kBlankColumn, kBs,          kUnknownType, kUnknownType};
const int kTypeLength[] = {0, 0, 1, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2, 0};
const char* const kTypeNames[] = {"N",  "E",  "L",  "G",  "  ", "S1", "S2", "S3", "  ", "  ", "  ",
                                  "  ", "UP", "FX", "LO", "FR", "MI", "PL", "BV", "UI", "LI", "XX",
                                  "SC", "X1", "X2", "BS", "XL", "XU", "LL", "UL", "  "};

const double kFraction[] = {1.0,     1.0e-1,  1.0e-2,  1.0e-3,  1.0e-4,  1.0e-5,
                            1.0e-6,  1.0e-7,  1.0e-8,  1.0e-9,  1.0e-10, 1.0e-11,
                            1.0e-12, 1.0e-13, 1.0e-14, 1.0e-15, 1.0e-16, 1.0e-17,
                            1.0e-18, 1.0e-19, 1.0e-20, 1.0e-21, 1.0e-22, 1.0e-23};
const double kExponent[] = {1.0e-9, 1.0e-8, 1.0e-7, 1.0e-6, 1.0e-5, 1.0e-4, 1.0e-3,
                            1.0e-2, 1.0e-1, 1.0,    1.0e1,  1.0e2,  1.0e3,  1.0e4,
                            1.0e5,  1.0e6,  1.0e7,  1.0e8,  1.0e9};

// The multipliers of the reader's name hash.
const int kHashMultipliers[] = {
    262139, 259459, 256889, 254291, 251701, 249133, 246709, 244247, 241667, 239179, 236609,
    233983, 231289, 228859, 226357, 223829, 221281, 218849, 216319, 213721, 211093, 208673,
    206263, 203773, 201233, 198637, 196159, 193603, 191161, 188701, 186149, 183761, 181303,
    178873, 176389, 173897, 171469, 169049, 166471, 163871, 161387, 158941, 156437, 153949,
    151531, 149159, 146749, 144299, 141709, 139369, 136889, 134591, 132169, 129641, 127343,
    124853, 122477, 120163, 117757, 115361, 112979, 110567, 108179, 105727, 103387, 101021,
    98639,  96179,  93911,  91583,  89317,  86939,  84521,  82183,  79939,  77587,  75307,
    72959,  70793,  68447,  66103};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A digit of the reader's IEEE format; -1 for any other character.
int IeeeDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 36;
    if (c == '*' || c == '+') return c - '*' + 62;
    return -1;
}

// CoinMpsCardReader: the card buffer and the state that decides how the next
// card is split into fields. Positions are offsets into the card; -1 stands
// for the reader's null pointer.
class CardReader {
public:
    explicit CardReader(LineSource& lines) : lines(lines) {
        double one = 1.0;
        unsigned char first;
        std::memcpy(&first, &one, 1);
        ieeeOrder = first == 63 ? 2 : 1;
    }

    Section ReadToNextSection();
    Section NextField();
    // The next line of the reader's own format; false at the end of the text.
    bool CountLine(char* line) { return lines.Gets(line, kCountLineBytes) >= 0; }

    Section section = kEof;
    Type type = kUnknownType;
    double value = 0.0;
    std::string rowName, columnName;
    char card[kCardBytes] = {};
    int cardNumber = 0;
    bool freeFormat = false;

private:
    bool CleanCard();
    void ExpandTabs(int length);
    void ReadName();
    Section HeaderSection() const;
    bool FirstFields(int& next);
    void ReadType(int& next, int& nextBlank, int length);
    void BlankNamePair(int next, int nextBlank);
    void ReadMarker(int next);
    void FieldPair(int next);
    bool ReadValue(int next, int nextBlank);
    int CutField(int next, int nextBlank, int column, bool checksEnd);
    void Advance(int& next, int nextBlank);
    std::string Compressed(int from) const;
    int SkipBlanks(int at) const;
    int NextBlankOr(int at) const;
    bool BlankNameColumns() const { return std::strncmp(card + 4, "        ", 8) == 0; }
    double ParseNumber(int at, int& after) const;
    double ParseIeee(int at, int digits, int& after) const;

    LineSource& lines;
    int position = 0, eol = 0;
    int ieee = 0, ieeeOrder = 1;
    bool eightChar = true;
    char saved = '\0';  // the byte under a field's temporary terminator
};

// cleanCard: the next line into the card, cut at its first control character
// other than a tab and after its last non-blank.
bool CardReader::CleanCard() {
    if (lines.Gets(card, kCardBytes) < 0) return false;
    ++cardNumber;
    int lastNonBlank = -1;
    bool tabs = false;
    for (int k = 0; card[k] != '\0'; ++k) {
        const unsigned char c = static_cast<unsigned char>(card[k]);
        if (c != '\t' && c < ' ') break;
        if (c != '\t' && c != ' ') {
            lastNonBlank = k;
        } else if (c == '\t') {
            tabs = true;
        }
    }
    card[lastNonBlank + 1] = '\0';
    if (tabs && section == kBounds && !freeFormat && eightChar) ExpandTabs(lastNonBlank + 1);
    return true;
}

// A fixed-format bounds card with tabs is copied to column 82 and written back
// with each tab padded to the next tab stop: the reader asserts that the card
// is shorter than 81 bytes, and its last stop lies past the card.
void CardReader::ExpandTabs(int length) {
    if (length >= 81) Refuse();
    std::memcpy(card + 82, card, static_cast<size_t>(length));
    static const int kStops[] = {1, 4, 14, 24, 1000};
    int put = 0;
    int tab = 0;
    for (int i = 0; i < length; ++i) {
        const char look = card[i + 82];
        if (look != '\t') {
            card[put++] = look;
            continue;
        }
        for (; tab < 5; ++tab) {
            if (put < kStops[tab]) {
                if (kStops[tab] > kCardBytes) Refuse();
                while (put < kStops[tab]) card[put++] = ' ';
                break;
            }
        }
    }
    card[put] = '\0';
}

Section CardReader::ReadToNextSection() {
    for (;;) {
        if (!CleanCard()) {
            section = kEof;
            return section;
        }
        if (std::strncmp(card, "NAME", 4) == 0 || std::strncmp(card, "TIME", 4) == 0 ||
            std::strncmp(card, "BASIS", 5) == 0 || std::strncmp(card, "STOCH", 5) == 0) {
            section = kNameSection;
            ReadName();
            return section;
        }
        if (card[0] != '*' && card[0] != '#') {
            section = HeaderSection();
            position = eol = 0;
            return section;
        }
    }
}

// The problem name is copied whole, and the rest of the card sets the format.
void CardReader::ReadName() {
    int next = 5;
    position = eol = static_cast<int>(std::strlen(card));
    while (next < eol && Blank(card[next])) ++next;
    if (next >= eol) {
        columnName = "no_name";
        return;
    }
    const int nextBlank = NextBlankOr(next);
    const int end = nextBlank >= 0 ? nextBlank : eol;
    if (end - next >= kFieldBytes) Refuse();
    columnName.assign(card + next, static_cast<size_t>(end - next));
    if (nextBlank < 0) return;
    const char* rest = card + nextBlank;
    if (std::strstr(rest, "FREEIEEE") != nullptr) {
        freeFormat = true;
        ieee = ieeeOrder;
    } else if (std::strstr(rest, "FREE") != nullptr || std::strstr(rest, "VALUES") != nullptr) {
        freeFormat = true;
    } else if (std::strstr(rest, "IEEE") != nullptr) {
        ieee = ieeeOrder;
    }
}

Section CardReader::HeaderSection() const {
    int i = kRows;
    for (; i < kUnknownSection; ++i)
        if (std::strncmp(card, kSectionNames[i], std::strlen(kSectionNames[i])) == 0) break;
    return static_cast<Section>(i);
}

// nextField: the fields of the next card, or the next pair of the card.
Section CardReader::NextField() {
    type = kBlankColumn;
    int next = SkipBlanks(position);
    if (next == eol) {
        for (;;) {
            if (!CleanCard()) return kEof;
            if (card[0] == ' ' || card[0] == '\0') {
                position = 0;
                eol = static_cast<int>(std::strlen(card));
                next = SkipBlanks(0);
                if (next == eol) continue;
                if (FirstFields(next)) return section;
                break;
            }
            if (card[0] != '*') {
                section = HeaderSection();
                position = eol = 0;
                return section;
            }
        }
    }
    FieldPair(next);
    return section;
}

// The first fields of a card: type, first name, second name and value. False
// for the header line of a set, whose fields are read as a pair.
bool CardReader::FirstFields(int& next) {
    int nextBlank = NextBlankOr(next);
    int length = nextBlank >= 0 ? nextBlank - next : -1;
    type = kBlankColumn;
    if ((section == kRhs || section == kRanges) && !freeFormat && BlankNameColumns()) {
        BlankNamePair(next, nextBlank);
        return true;
    }
    if (section == kColumns && std::strstr(card + next, "'MARKER'") == nullptr) length = -1;
    if (section == kSos) {
        if (std::strncmp(card, " S1", 3) == 0) {
            type = kS1Bound;
            return false;
        }
        if (std::strncmp(card, " S2", 3) == 0) {
            type = kS2Bound;
            return false;
        }
    }
    if (length == kTypeLength[section]) ReadType(next, nextBlank, length);
    if (type == kUnknownType) return true;
    if (section != kBounds || freeFormat || !BlankNameColumns()) {
        nextBlank = CutField(next, nextBlank, 4, true);
        columnName = Compressed(next);
        Advance(next, nextBlank);
    } else {
        columnName = "        ";
    }
    next = SkipBlanks(next);
    if (next == eol) {
        position = eol;
        value = kNoValue;
        if (section == kRows || section == kConic) return true;
        type = kUnknownType;
    } else {
        nextBlank = NextBlankOr(next);
    }
    if (section == kRows) return true;
    nextBlank = CutField(next, nextBlank, 14, false);
    rowName = Compressed(next);
    Advance(next, nextBlank);
    next = SkipBlanks(next);
    if (section == kColumns && rowName.compare(0, 8, "'MARKER'") == 0 && next != eol) {
        ReadMarker(next);
        position = eol;
        return true;
    }
    if (next != eol) {
        if (!ReadValue(next, NextBlankOr(next))) type = kUnknownType;
    } else {
        position = eol;
        if (section == kBounds) {
            value = 0.0;
        } else {
            if (section != kBasis) type = kUnknownType;
            value = kNoValue;
        }
    }
    return true;
}

// A first field of the section's type length may name a type; a bounds card
// with two characters in columns 2 and 3 always does.
void CardReader::ReadType(int& next, int& nextBlank, int length) {
    for (int i = kFirstType[section]; i < kEndType[section]; ++i) {
        if (std::strncmp(card + next, kTypeNames[i], static_cast<size_t>(length)) == 0) {
            type = static_cast<Type>(i);
            break;
        }
    }
    if (type == kBlankColumn) {
        if (section != kBounds || card[0] != ' ' || card[3] != ' ' ||
            (card[1] == ' ' && card[2] == ' '))
            return;
        type = kS3Column;
    }
    next = SkipBlanks(nextBlank);
    if (next == eol) {
        position = eol;
        type = kUnknownType;
    } else {
        nextBlank = NextBlankOr(next);
    }
}

// A fixed-format RHS or RANGES card with blanks in columns 5 to 12: no name,
// a row and a value.
void CardReader::BlankNamePair(int next, int nextBlank) {
    columnName = "        ";
    nextBlank = CutField(next, nextBlank, 14, false);
    rowName = Compressed(next);
    Advance(next, nextBlank);
    next = SkipBlanks(next);
    if (next == eol) {
        position = eol;
        value = kNoValue;
        type = kUnknownType;
        return;
    }
    if (!ReadValue(next, NextBlankOr(next))) type = kUnknownType;
}

void CardReader::ReadMarker(int next) {
    const char* at = card + next;
    if (std::strncmp(at, "'INTORG'", 8) == 0) {
        type = kIntOrg;
    } else if (std::strncmp(at, "'INTEND'", 8) == 0) {
        type = kIntEnd;
    } else if (std::strncmp(at, "'SOSORG'", 8) == 0) {
        if (type == kBlankColumn) type = kS1Column;
    } else if (std::strncmp(at, "'SOSEND'", 8) == 0) {
        type = kSosEnd;
    } else {
        type = kUnknownType;
    }
}

// A further name and value on the card (or the fields of a set's header line).
void CardReader::FieldPair(int next) {
    int nextBlank = CutField(next, NextBlankOr(next), 39, false);
    rowName = Compressed(next);
    Advance(next, nextBlank);
    next = SkipBlanks(next);
    if (next == eol && section != kSos) {
        position = eol;
        type = kUnknownType;
    } else {
        nextBlank = NextBlankOr(next);
    }
    if (!ReadValue(next, nextBlank) && type != kS1Bound && type != kS2Bound) type = kUnknownType;
}

// The value at next; false for a field that is no number, which ends the
// card.
bool CardReader::ReadValue(int next, int nextBlank) {
    if (nextBlank >= 0) {
        saved = card[nextBlank];
        card[nextBlank] = '\0';
    }
    int after = next;
    value = ParseNumber(next, after);
    if (after > next) {
        if (nextBlank >= 0) {
            card[nextBlank] = saved;
            position = nextBlank;
        } else {
            position = eol;
        }
        return true;
    }
    position = eol;
    value = kNoValue;
    return false;
}

// The end of the field at next, terminated as the reader does it: in fixed
// format a field that starts in its column and has a blank or the end of the
// card 8 characters on is those 8. -1 when the field runs to the end of the
// card. Where the field is longer and the reader does not check for that end,
// it writes through its null pointer.
int CardReader::CutField(int next, int nextBlank, int column, bool checksEnd) {
    if (!freeFormat && eightChar && next == column) {
        if (eol - next < 8) return -1;
        if (card[next + 8] != ' ' && card[next + 8] != '\0') {
            eightChar = false;
        } else {
            nextBlank = next + 8;
        }
        if (nextBlank < 0 && !checksEnd) Refuse();
    }
    if (nextBlank >= 0) {
        saved = card[nextBlank];
        card[nextBlank] = '\0';
    }
    return nextBlank;
}

void CardReader::Advance(int& next, int nextBlank) {
    if (nextBlank >= 0) {
        card[nextBlank] = saved;
        next = nextBlank;
    } else {
        next = eol;
    }
}

// strcpyAndCompress: the field without its spaces, into a buffer of
// kFieldBytes.
std::string CardReader::Compressed(int from) const {
    std::string field;
    for (int k = from; card[k] != '\0'; ++k)
        if (card[k] != ' ') field.push_back(card[k]);
    if (field.size() >= static_cast<size_t>(kFieldBytes)) Refuse();
    if (field.empty()) field = " ";
    return field;
}

int CardReader::SkipBlanks(int at) const {
    while (at != eol && Blank(card[at])) ++at;
    return at;
}

// The blank after the field at `at`; a lone sign takes the next field with
// it. -1 when the card ends first.
int CardReader::NextBlankOr(int at) const {
    const int start = at;
    while (!Blank(card[at])) {
        if (card[at] == '\0') return -1;
        ++at;
    }
    if (at - start == 1 && (card[start] == '+' || card[start] == '-')) {
        while (Blank(card[at])) ++at;
        at = NextBlankOr(at);
    }
    return at;
}

// osi_strtod: the number at `at`, which the caller has terminated; `after`
// is past it, or `at` when the field is no number.
double CardReader::ParseNumber(int at, int& after) const {
    int ptr = at;
    while (Blank(card[ptr])) ++ptr;
    if (ieee != 0) return ParseIeee(at, ptr, after);
    double sign = 1.0;
    if (card[ptr] == '-') {
        sign = -1.0;
        ++ptr;
    } else if (card[ptr] == '+') {
        ++ptr;
    }
    while (Blank(card[ptr])) ++ptr;
    double number = 0.0;
    char c = 0;
    while (number < 1.0e30) {
        c = card[ptr++];
        if (c < '0' || c > '9') break;
        number = number * 10.0 + c - '0';
    }
    if (number >= 1.0e30) {
        after = at;
        return kNoValue;
    }
    if (c == '.') {
        double fraction = 0.0;
        int digits = 0;
        while (digits < 24) {
            c = card[ptr++];
            if (c < '0' || c > '9') break;
            fraction = fraction * 10.0 + c - '0';
            ++digits;
        }
        if (digits < 24) {
            number += fraction * kFraction[digits];
        } else {
            c = 'x';
        }
    }
    if (c == 'e' || c == 'E') {
        int exponentSign = 1;
        if (card[ptr] == '-') {
            exponentSign = -1;
            ++ptr;
        } else if (card[ptr] == '+') {
            ++ptr;
        }
        int exponent = 0;
        while (exponent < 1000) {
            c = card[ptr++];
            if (c < '0' || c > '9') break;
            exponent = exponent * 10 + c - '0';
        }
        if (exponent < 300) {
            exponent *= exponentSign;
            if (std::abs(exponent) < 10) {
                number *= kExponent[exponent + 9];
            } else {
                number *= std::pow(10.0, exponent);
            }
        } else {
            number = exponentSign < 0 ? 0.0 : DBL_MAX;
        }
    }
    if (c != '\0' && c != '\t' && c != ' ') {
        after = at;
        return kNoValue;
    }
    after = ptr;
    return number * sign;
}

// Twelve digits of the IEEE format make the eight bytes of a double, in
// groups of three digits per 16 bits.
double CardReader::ParseIeee(int at, int digits, int& after) const {
    // The field's terminator is no digit: no digit is looked for beyond it.
    for (int k = 0; k < 12; ++k) {
        if (IeeeDigit(card[digits + k]) < 0) {
            after = at;
            return 0.0;
        }
    }
    uint16_t shorts[4];
    for (int group = 0; group < 4; ++group) {
        uint16_t bits = 0;
        for (int j = 2; j >= 0; --j)
            bits = static_cast<uint16_t>((bits << 6) | IeeeDigit(card[digits + 3 * group + j]));
        shorts[ieee == 1 ? 3 - group : group] = bits;
    }
    double number;
    std::memcpy(&number, shorts, sizeof number);
    after = digits + 12;
    return number;
}

// readMps(numberSets, sets): the order in which it asks for fields, and what
// it does with them where that can go wrong.
class MpsRead {
public:
    explicit MpsRead(LineSource& lines) : cards(lines) {}

    void Run() {
        const Section first = cards.ReadToNextSection();
        if (first == kNameSection) {
            Sections();
        } else if (first != kUnknownSection && first != kEof) {
            CountLine();
        }
    }

private:
    void Sections();
    void CountLine();
    void Rows();
    void Columns();
    void ColumnEntry(std::string& lastColumn, std::unordered_set<int>& usedRows);
    bool FirstVector(Section section, std::string& last, bool& got);
    void Rhs();
    void Ranges();
    void Bounds();
    void Sets();
    void AddSet(int& sets) const;
    int FindRow(const std::string& name) const { return Find(name, rowIndex, rowNames.size()); }
    int FindColumn(const std::string& name) const {
        return Find(name, columnIndex, columnNames.size());
    }
    static int Find(const std::string& name, const std::unordered_map<std::string, int>& index,
                    size_t number);
    static void Index(const std::vector<std::string>& names,
                      std::unordered_map<std::string, int>& index);
    static void CheckHash(const std::string& name, size_t number);
    void CheckMessage(const char* format, const std::string& name) const;

    CardReader cards;
    // The row names in the reader's order: rows, the objective, the other free
    // rows; numberRows counts the rows.
    std::vector<std::string> rowNames;
    int numberRows = 0;
    std::vector<std::string> columnNames;
    std::unordered_map<std::string, int> rowIndex, columnIndex;
};

void MpsRead::Sections() {
    cards.NextField();
    if (std::strncmp(cards.card, "OBJSENSE", 8) == 0) {
        cards.NextField();
        cards.NextField();
    }
    if (cards.section != kRows) return;
    Rows();
    if (cards.section != kColumns) return;
    Columns();
    if (cards.section != kRhs) return;
    Rhs();
    if (cards.section == kRanges) Ranges();
    Index(columnNames, columnIndex);
    if (cards.section == kBounds) Bounds();
    if (cards.section == kSos) Sets();
}

// A text that begins with a section other than NAME is in the reader's own
// format: counts of rows, columns and elements, then the rows and columns by
// number. The reader trusts the counts (it writes past its arrays when the
// elements outnumber them, asserts on row numbers out of order and leaves the
// names unset, which OsiClpSolverInterface then reads through a null pointer)
// and reads a missing count uninitialised: only the empty model is read.
void MpsRead::CountLine() {
    char line[kCountLineBytes];
    if (!cards.CountLine(line)) Refuse();
    int rows = 0, columns = 0, elements = 0;
    if (std::sscanf(line, "%d %d %d", &rows, &columns, &elements) != 3 || rows != 0 ||
        columns != 0 || elements < 0)
        Refuse();
}

void MpsRead::Rows() {
    bool gotObjective = false;
    std::string objective;
    std::vector<std::string> freeRows;
    while (cards.NextField() == kRows) {
        switch (cards.type) {
        case kN:
            if (gotObjective) {
                freeRows.push_back(cards.columnName);
            } else {
                gotObjective = true;
                objective = cards.columnName;
            }
            break;
        case kE:
        case kL:
        case kG: rowNames.push_back(cards.columnName); break;
        default: break;
        }
    }
    if (cards.section != kColumns) return;
    numberRows = static_cast<int>(rowNames.size());
    rowNames.push_back(objective);
    rowNames.insert(rowNames.end(), freeRows.begin(), freeRows.end());
    Index(rowNames, rowIndex);
}

void MpsRead::Columns() {
    std::string lastColumn;
    std::unordered_set<int> usedRows;
    while (cards.NextField() == kColumns) {
        switch (cards.type) {
        case kBlankColumn: ColumnEntry(lastColumn, usedRows); break;
        // Sets in the COLUMNS section end in abort().
        case kS1Column:
        case kS2Column:
        case kS3Column:
        case kSosEnd: Refuse();
        default: break;
        }
    }
}

void MpsRead::ColumnEntry(std::string& lastColumn, std::unordered_set<int>& usedRows) {
    if (cards.columnName != lastColumn) {
        columnNames.push_back(cards.columnName);
        lastColumn = cards.columnName;
        usedRows.clear();
    }
    if (std::fabs(cards.value) > kSmallElement) {
        const int row = FindRow(cards.rowName);
        if (row < 0) {
            CheckMessage("No match for row %s at line %d < %s >", cards.rowName);
        } else if (row < numberRows && !usedRows.insert(row).second) {
            CheckMessage("Duplicate row %s at line %d < %s >", cards.rowName);
        }
    } else if (cards.value == kStringValue) {
        // A tiny element of that value is taken for a string: the reader
        // asserts that there is one.
        Refuse();
    }
}

// Whether the card belongs to the first vector of its section (the first name
// met, `last`); at the name of another one the rest of the section is skipped.
bool MpsRead::FirstVector(Section section, std::string& last, bool& got) {
    if (cards.columnName == last) return true;
    if (got) {
        while (cards.NextField() == section) {
        }
        return false;
    }
    got = true;
    last = cards.columnName;
    return true;
}

// Only the first right-hand side is read; after the rest of the section is
// skipped, one more field is read.
void MpsRead::Rhs() {
    std::string last;
    bool got = false;
    std::vector<double> lower(static_cast<size_t>(numberRows), -kInfinity);
    while (cards.NextField() == kRhs) {
        if (cards.type != kBlankColumn) continue;
        if (!FirstVector(kRhs, last, got)) continue;
        const int row = FindRow(cards.rowName);
        if (row < 0) {
            CheckMessage("No match for row %s at line %d < %s >", cards.rowName);
        } else if (row == numberRows) {
            if (cards.value == kStringValue) Refuse();
        } else if (row < numberRows) {
            if (lower[static_cast<size_t>(row)] != -kInfinity) {
                CheckMessage("Duplicate row %s at line %d < %s >", cards.rowName);
            } else {
                if (cards.value == kStringValue) Refuse();
                lower[static_cast<size_t>(row)] = cards.value;
            }
        }
    }
}

void MpsRead::Ranges() {
    std::string last;
    bool got = false;
    std::vector<double> upper(static_cast<size_t>(numberRows), kInfinity);
    while (cards.NextField() == kRanges) {
        if (cards.type != kBlankColumn) continue;
        if (!FirstVector(kRanges, last, got)) continue;
        const int row = FindRow(cards.rowName);
        if (row < 0) {
            CheckMessage("No match for row %s at line %d < %s >", cards.rowName);
        } else if (row > numberRows) {
            // A free row other than the objective has no range entry to use.
            Refuse();
        } else if (row < numberRows) {
            if (upper[static_cast<size_t>(row)] != kInfinity) {
                CheckMessage("Duplicate row %s at line %d < %s >", cards.rowName);
            } else {
                upper[static_cast<size_t>(row)] = cards.value;
            }
        }
    }
}

void MpsRead::Bounds() {
    std::string last;
    bool got = false;
    while (cards.NextField() == kBounds) {
        if (!FirstVector(kBounds, last, got)) return;
        if (FindColumn(cards.rowName) < 0) {
            CheckMessage("No match for column %s at line %d < %s >", cards.rowName);
            continue;
        }
        const Type type = cards.type;
        const bool takesString = type == kUp || type == kLo || type == kFx || type == kUi ||
                                 type == kLi || type == kSc;
        if (takesString && cards.value == kStringValue) Refuse();
    }
}

// The SOS section, in free format: a set's members go into arrays of one
// entry per column, the sets into another.
void MpsRead::Sets() {
    cards.freeFormat = true;
    const int columns = static_cast<int>(columnNames.size());
    int inSet = 0;
    int sets = 0;
    while (cards.NextField() == kSos) {
        if (cards.type == kS1Bound || cards.type == kS2Bound) {
            if (inSet != 0) AddSet(sets);
            inSet = 0;
            continue;
        }
        if (FindColumn(cards.columnName) < 0) {
            CheckMessage("No match for column %s at line %d < %s >", cards.columnName);
            continue;
        }
        if (inSet >= columns) Refuse();
        ++inSet;
    }
    if (inSet != 0) AddSet(sets);
}

void MpsRead::AddSet(int& sets) const {
    if (sets >= static_cast<int>(columnNames.size())) Refuse();
    ++sets;
}

// findHash: the index of the first name of its kind, -1 for none.
int MpsRead::Find(const std::string& name, const std::unordered_map<std::string, int>& index,
                  size_t number) {
    if (number == 0) return -1;
    CheckHash(name, number);
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

// startHash: every name is hashed.
void MpsRead::Index(const std::vector<std::string>& names,
                    std::unordered_map<std::string, int>& index) {
    for (size_t i = 0; i < names.size(); ++i) {
        CheckHash(names[i], names.size());
        index.emplace(names[i], static_cast<int>(i));
    }
}

// The reader's hash sums the name's (signed) bytes times its multipliers in
// an int and takes the absolute value modulo 4 * number: a sum of INT_MIN
// stays negative and indexes before the table.
void MpsRead::CheckHash(const std::string& name, size_t number) {
    uint32_t sum = 0;
    for (size_t j = 0; j < name.size(); ++j)
        sum += static_cast<uint32_t>(kHashMultipliers[j % 81]) *
               static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[j])));
    if (sum != 0x80000000u) return;
    if (INT64_C(0x80000000) % (4 * static_cast<int64_t>(number)) != 0) Refuse();
}

// The reader's messages with a name and the card go into a buffer of
// kMessageBytes, behind a prefix.
void MpsRead::CheckMessage(const char* format, const std::string& name) const {
    const int digits = std::snprintf(nullptr, 0, "%d", cards.cardNumber);
    const size_t bytes = kMessagePrefix + std::strlen(format) - 6 + name.size() +
                         static_cast<size_t>(digits) + std::strlen(cards.card) + 1;
    if (bytes > kMessageBytes) Refuse();
}

}  // namespace

bool MpsReadIsSafe(LineSource& lines) {
    try {
        MpsRead(lines).Run();
        return true;
    } catch (const Refused&) {
        return false;
    }
}

}  // namespace kelvo
