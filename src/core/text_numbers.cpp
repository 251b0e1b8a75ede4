#include "core/text_numbers.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>

#include <fast_float.h>

// The grammar is ours; rounding the digits it delimits is fast_float's, whose
// only floating-point step is one exact SSE2 operation, blind to the x87
// precision and locale that the host may have set.

namespace veilwash {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p) {
    while (isSpace(*p)) ++p;
    return p;
}

// No halfway point between two doubles has more than 767 significant digits,
// so cutting after this many, plus a sticky 1 for a nonzero tail, rounds the
// same as the full text.
constexpr std::size_t kMaxDigits = 780;

// Far beyond any exponent that still matters, yet far from int64 overflow.
constexpr std::int64_t kExponentCap = 1000000000000;

// 0.d * 10^point is infinite beyond 10^309 and zero below 10^-324, so a point
// held within this reads the same and keeps fast_float's exponent small.
constexpr std::int64_t kPointLimit = 400;

// value = 0.digits * 10^point
struct Decimal {
    char digits[kMaxDigits + 1] = {};
    std::size_t count = 0;
    bool truncated = false;  // a dropped digit was nonzero
    std::int64_t point = 0;
};

bool scanMantissa(const char* p, Decimal& d, const char*& end) {
    bool anyDigit = false;
    bool seenPoint = false;
    for (;; ++p) {
        const char c = *p;
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isDigit(c)) break;
        anyDigit = true;
        if (d.count == 0 && c == '0') {
            if (seenPoint && d.point > -kExponentCap) --d.point;
            continue;
        }
        if (!seenPoint && d.point < kExponentCap) ++d.point;
        if (d.count < kMaxDigits)
            d.digits[d.count++] = c;
        else if (c != '0')
            d.truncated = true;
    }
    end = p;
    return anyDigit;
}

// A marker without digits after it is not part of the number.
std::int64_t scanExponent(const char* p) {
    if (*p != 'e' && *p != 'E' && *p != 'd' && *p != 'D') return 0;
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    for (; isDigit(*p); ++p)
        if (value < kExponentCap) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

// The significant digits as an integer, then "e" and its power of ten.
double magnitude(Decimal& d, std::int64_t exponent) {
    if (d.truncated) d.digits[d.count++] = '1';
    if (d.count == 0) return 0.0;
    std::int64_t point = d.point + exponent;
    if (point > kPointLimit) point = kPointLimit;
    if (point < -kPointLimit) point = -kPointLimit;
    char text[kMaxDigits + 1 + 8];
    std::memcpy(text, d.digits, d.count);
    char* end = text + d.count;
    *end++ = 'e';
    std::int64_t power = point - static_cast<std::int64_t>(d.count);
    if (power < 0) {
        *end++ = '-';
        power = -power;
    }
    // Written by hand: std::to_chars's digit table is a unique symbol, which
    // would pin the native module in memory.
    char* first = end;
    do {
        *end++ = static_cast<char>('0' + power % 10);
        power /= 10;
    } while (power != 0);
    std::reverse(first, end);
    double value = 0.0;
    fast_float::from_chars(text, end, value);
    return value;
}

}  // namespace

double readDuration(const char* text) {
    const char* p = skipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    Decimal d;
    const char* end = p;
    // No digit at all reads as positive zero, whatever the sign.
    if (!scanMantissa(p, d, end)) return 0.0;
    const double value = magnitude(d, scanExponent(end));
    return negative ? -value : value;
}

std::int32_t readSize(const char* text) {
    const char* p = skipSpace(text);
    // from_chars takes a minus sign but not a plus.
    const char* first = p;
    bool negative = false;
    if (*p == '+') {
        first = ++p;
    } else if (*p == '-') {
        negative = true;
        ++p;
    }
    const char* digits = p;
    while (isDigit(*p)) ++p;
    if (p == digits) return 0;
    std::int32_t value = 0;
    const std::from_chars_result result = std::from_chars(first, p, value, 10);
    if (result.ec == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<std::int32_t>::min()
                        : std::numeric_limits<std::int32_t>::max();
    return value;
}

}  // namespace veilwash
