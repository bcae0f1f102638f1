// Values drawn from the fuzzer's input, front to back, one decision at a
// time; an input that has run out answers zeros, so a short input takes the
// plain roads. Script writes the bytes that make Draw give chosen values: the
// seed corpus is written with it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Records.h"

namespace fuzz {

// Codes of a count byte at or above kCountSpecial.
constexpr int kCountSpecial = 200;
inline int64_t SpecialCount(int code, int64_t typical) {
    switch (code % 12) {
    case 0: return -1;
    case 1: return -100;
    case 2: return std::numeric_limits<int32_t>::min();
    case 3: return std::numeric_limits<int32_t>::max();
    case 4: return typical + 1;
    case 5: return 100;
    case 6: return 101;
    case 7: return 1000;
    case 8: return 65536;
    case 9: return 48000000;
    case 10: return 99;
    default: return 250;
    }
}

// Codes of a real byte: below 128 small integers -20 to 20, then quarters
// -8 to 7.75, then the special values.
constexpr int kRealQuarters = 128;
constexpr int kRealSpecial = 192;
constexpr int kRealSpecialCount = 26;
inline double SpecialReal(int code) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (code % kRealSpecialCount) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return inf;
    case 2: return -inf;
    case 3: return 1e308;
    case 4: return -1e308;
    case 5: return -0.0;
    case 6: return kelvo::NotAvailable();
    case 7: return 1e20;
    case 8: return -1e20;
    case 9: return 1e30;
    case 10: return -1e30;
    case 11: return 2147483647.0;
    case 12: return -2147483647.0;
    case 13: return 1e25;
    case 14: return -1e25;
    case 15: return 1e-150;
    case 16: return 1e100;
    case 17: return 0.5;
    case 18: return 1e15;
    case 19: return 1e12;
    case 20: return 1e6;
    case 21: return 1e-6;
    case 22: return 5e9;
    case 23: return -5e9;
    case 24: return 2.5;
    default: return std::numeric_limits<double>::denorm_min();
    }
}
constexpr int kRealRawCode = kRealSpecial + kRealSpecialCount;  // eight raw bytes follow

class Draw {
public:
    Draw(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Exhausted() const { return at >= size; }
    size_t Position() const { return at; }

    uint8_t Byte() { return at < size ? data[at++] : 0; }

    uint32_t Bits32() {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= static_cast<uint32_t>(Byte()) << (8 * k);
        return value;
    }

    // 0 to n - 1.
    int Below(int n) { return n <= 1 ? 0 : Byte() % n; }
    bool Flag() { return (Byte() & 1) != 0; }

    // A count around 0 to typical, now and then a hostile one.
    int32_t Count(int32_t typical) {
        const int b = Byte();
        const int64_t value = b < kCountSpecial ? b % (static_cast<int64_t>(typical) + 1)
                                                : SpecialCount(b - kCountSpecial, typical);
        return static_cast<int32_t>(value);
    }

    // An index below limit, now and then one outside.
    int32_t Index(int32_t limit) {
        const int b = Byte();
        if (b < 240) return limit > 0 ? b % limit : 0;
        switch (b % 4) {
        case 0: return -1;
        case 1: return limit;
        case 2: return std::numeric_limits<int32_t>::max();
        default: return std::numeric_limits<int32_t>::min();
        }
    }

    double Real() {
        const int b = Byte();
        if (b < kRealQuarters) return (b % 41) - 20;
        if (b < kRealSpecial) return (b - kRealQuarters) / 4.0 - 8.0;
        if (b < kRealRawCode) return SpecialReal(b - kRealSpecial);
        uint64_t bits = Bits32();
        bits |= static_cast<uint64_t>(Bits32()) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::string Text(size_t limit) {
        const size_t length = Byte() % (limit + 1);
        std::string text;
        for (size_t k = 0; k < length; ++k) text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The bytes that make Draw answer the values given, in the same order.
class Script {
public:
    Script& Byte(int value) {
        bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Script& Below(int value) { return Byte(value); }
    Script& Flag(bool value) { return Byte(value ? 1 : 0); }
    Script& Count(int value) { return Byte(value); }  // 0 to 199
    Script& Index(int value) { return Byte(value); }  // 0 to 239
    // Small integers -20 to 20 and quarters -8 to 7.75.
    Script& Real(double value) {
        if (value == std::floor(value) && value >= -20 && value <= 20)
            return Byte(static_cast<int>(value) + 20);
        return Byte(kRealQuarters + static_cast<int>((value + 8.0) * 4.0));
    }
    Script& Special(int code) { return Byte(kRealSpecial + code); }
    Script& Text(const std::string& text) {
        Byte(static_cast<int>(text.size()));
        for (char c : text) Byte(static_cast<unsigned char>(c));
        return *this;
    }

    std::vector<uint8_t> bytes;
};

}  // namespace fuzz
