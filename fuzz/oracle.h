// Independent references for the two number conversions, written from the
// grammar rather than from the module's code: the duration through the C
// library's strtod (correctly rounded in glibc) on a text first cut down to
// the accepted grammar, the size through a saturating 64-bit accumulator.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vwfuzz {

inline bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The part of `text` that the grammar reads, spelled for strtod ("d" and "D"
// become "e"); empty when the mantissa holds no digit.
inline std::string durationGrammar(const char* p) {
    while (space(*p)) ++p;
    std::string out;
    if (*p == '+' || *p == '-') out += *p++;
    bool point = false, any = false;
    for (;; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (digit(*p)) {
            any = true;
        } else {
            break;
        }
        out += *p;
    }
    if (!any) return std::string();
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-') exponent += *q++;
        if (digit(*q)) {
            while (digit(*q)) exponent += *q++;
            out += exponent;
        }
    }
    return out;
}

// Assumes the "C" numeric locale, which a program has until it calls setlocale.
inline double durationOracle(const char* text) {
    const std::string grammar = durationGrammar(text);
    return grammar.empty() ? 0.0 : std::strtod(grammar.c_str(), nullptr);
}

inline std::int32_t sizeOracle(const char* p) {
    while (space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const std::int64_t cap = std::int64_t{1} << 32;  // past either limit
    std::int64_t magnitude = 0;
    for (; digit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > cap) magnitude = cap;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

inline std::uint8_t flagOracle(const char* text) { return std::string(text) == "true" ? 1 : 0; }

}  // namespace vwfuzz
