#include "config/text_numbers.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>

// The duration is converted with integers only: the host may have changed the
// x87 precision control, which makes floating-point parsing round wrongly.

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

// Decimal point positions outside these give infinity or zero outright:
// 10^309 exceeds the largest double, 10^-324 is below half the smallest.
constexpr std::int64_t kMaxPoint = 309;
constexpr std::int64_t kMinPoint = -323;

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

// Room for 10^(kMaxDigits + 1 - kMinPoint), the largest divisor, with two
// spare bits for alignment and long division and a limb of carry.
constexpr std::size_t kLimbs = 128;
constexpr std::int64_t kMaxDivisorDigits =
    static_cast<std::int64_t>(kMaxDigits) + 1 - kMinPoint;
static_assert(static_cast<std::int64_t>(kLimbs) * 32 >=
                  kMaxDivisorDigits * 3322 / 1000 + 1 + 2 + 32,
              "big number too small for the longest divisor");

// Unsigned, little-endian limbs; size never counts a zero top limb.
struct BigNum {
    std::uint32_t limb[kLimbs] = {};
    std::size_t size = 0;
};

void trim(BigNum& n) {
    while (n.size > 0 && n.limb[n.size - 1] == 0) --n.size;
}

void mulAdd(BigNum& n, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < n.size; ++i) {
        const std::uint64_t t = std::uint64_t{n.limb[i]} * factor + carry;
        n.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) n.limb[n.size++] = static_cast<std::uint32_t>(carry);
}

void mulPow10(BigNum& n, std::int64_t exponent) {
    static const std::uint32_t kPow10[9] = {1,      10,      100,
                                            1000,   10000,   100000,
                                            1000000, 10000000, 100000000};
    for (; exponent >= 9; exponent -= 9) mulAdd(n, 1000000000, 0);
    if (exponent > 0) mulAdd(n, kPow10[exponent], 0);
}

void shiftLeft(BigNum& n, std::size_t bits) {
    if (n.size == 0) return;
    const std::size_t whole = bits / 32;
    const unsigned part = bits % 32;
    const std::size_t top = n.size + whole;
    // Top down, so every source limb is read before it is overwritten.
    for (std::size_t j = top + 1; j-- > whole;) {
        const std::size_t i = j - whole;
        const std::uint32_t hi = i < n.size ? n.limb[i] : 0;
        const std::uint32_t lo = i > 0 ? n.limb[i - 1] : 0;
        n.limb[j] = part == 0 ? hi : (hi << part) | (lo >> (32 - part));
    }
    for (std::size_t j = 0; j < whole; ++j) n.limb[j] = 0;
    n.size = top + 1;
    trim(n);
}

int compare(const BigNum& a, const BigNum& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (std::size_t i = a.size; i-- > 0;)
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

// a -= b, with a >= b.
void subtract(BigNum& a, const BigNum& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint64_t sub = (i < b.size ? b.limb[i] : 0) + borrow;
        borrow = a.limb[i] < sub ? 1 : 0;
        a.limb[i] = static_cast<std::uint32_t>(a.limb[i] - sub);
    }
    trim(a);
}

std::size_t bitLength(const BigNum& n) {
    if (n.size == 0) return 0;
    std::size_t bits = (n.size - 1) * 32;
    for (std::uint32_t top = n.limb[n.size - 1]; top != 0; top >>= 1) ++bits;
    return bits;
}

// value ~ bits * 2^(exponent - 63); the top bit of bits is set and sticky
// tells whether anything was left over below the last bit.
struct Quotient {
    std::uint64_t bits;
    bool sticky;
    std::int64_t exponent;
};

Quotient divide(BigNum& num, BigNum& den) {
    const std::size_t numBits = bitLength(num);
    const std::size_t denBits = bitLength(den);
    std::int64_t exponent =
        static_cast<std::int64_t>(numBits) - static_cast<std::int64_t>(denBits);
    if (numBits < denBits)
        shiftLeft(num, denBits - numBits);
    else
        shiftLeft(den, numBits - denBits);
    // Bring the ratio into [1, 2) so the first quotient bit is the top one.
    if (compare(num, den) < 0) {
        shiftLeft(num, 1);
        --exponent;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
        bits <<= 1;
        if (compare(num, den) >= 0) {
            subtract(num, den);
            bits |= 1;
        }
        shiftLeft(num, 1);
    }
    return {bits, num.size != 0, exponent};
}

constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000;

// Rounds to nearest, ties to even, on the 53-bit or the 2^-1074 grid.
std::uint64_t roundToDouble(const Quotient& q) {
    if (q.exponent > 1023) return kInfinityBits;
    const std::int64_t kept = q.exponent >= -1022 ? 53 : q.exponent + 1075;
    if (kept < 0) return 0;
    const unsigned drop = static_cast<unsigned>(64 - kept);
    std::uint64_t mantissa = drop < 64 ? q.bits >> drop : 0;
    const std::uint64_t rest =
        drop < 64 ? q.bits & ((std::uint64_t{1} << drop) - 1) : q.bits;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (q.sticky || (mantissa & 1) != 0)))
        ++mantissa;
    // Adding, not or-ing, lets a carry out of the mantissa step into the
    // exponent: subnormal to normal, binade to binade, largest to infinity.
    const std::uint64_t biased =
        kept == 53 ? static_cast<std::uint64_t>(q.exponent + 1022) : 0;
    return (biased << 52) + mantissa;
}

BigNum digitsToBigNum(const Decimal& d) {
    BigNum n;
    std::size_t i = 0;
    while (i < d.count) {
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (int k = 0; k < 9 && i < d.count; ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(d.digits[i] - '0');
            scale *= 10;
        }
        mulAdd(n, scale, chunk);
    }
    return n;
}

std::uint64_t magnitudeBits(Decimal& d, std::int64_t exponent) {
    if (d.truncated) {
        d.digits[d.count++] = '1';
    } else {
        while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    }
    if (d.count == 0) return 0;
    const std::int64_t point = d.point + exponent;
    if (point > kMaxPoint) return kInfinityBits;
    if (point < kMinPoint) return 0;

    BigNum num = digitsToBigNum(d);
    BigNum den;
    den.limb[0] = 1;
    den.size = 1;
    const std::int64_t scale = point - static_cast<std::int64_t>(d.count);
    if (scale >= 0)
        mulPow10(num, scale);
    else
        mulPow10(den, -scale);
    return roundToDouble(divide(num, den));
}

double fromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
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
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    return fromBits(sign | magnitudeBits(d, scanExponent(end)));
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
