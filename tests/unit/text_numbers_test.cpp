/*
 * Checks that readDuration and readSize turn text into exactly the expected number, including
 * partial, empty, oversized and malformed text. Tables of cases feed three parameterized suites.
 * Inputs that sit exactly on a rounding boundary are built by exactBinary in decimal digits, so no
 * floating-point formatting can distort them. Outside Windows, random texts are also compared with
 * strtod. Doubles are compared through bitsOf, and the PrintTo overloads keep failure reports
 * readable.
 */
#include "core/text_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#  include <clocale>
#  include <cstdio>
#  include <cstdlib>
#  include <random>
#endif

namespace veilwash {
namespace {

// Comparing bits tells -0.0 from 0.0, which == treats as equal, so the tests can hold the reader
// to the sign of a zero.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Long texts would flood a failure report; show their start and length.
std::string shortened(const std::string& text) {
    if (text.size() <= 60) return "\"" + text + "\"";
    return "\"" + text.substr(0, 40) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

struct DurationCase {
    std::string text;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DurationCase.
void PrintTo(const DurationCase& c, std::ostream* os) { *os << shortened(c.text); }

struct SizeCase {
    std::string text;
    std::int32_t expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << shortened(c.text) << " -> " << c.expected;
}

// Exact decimal text of m * 2^k, by schoolbook multiplication.
void multiplyDigits(std::string& digits, unsigned factor) {
    // Works from the last digit to the first: "75" times 2 writes 0 and carries 1, then 7 x 2 + 1
    // = 15 writes 5 and carries 1, which goes in front to give "150".
    unsigned carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        const unsigned t = static_cast<unsigned>(*it - '0') * factor + carry;
        *it = static_cast<char>('0' + t % 10);
        carry = t / 10;
    }
    for (; carry != 0; carry /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
}

std::string exactBinary(std::uint64_t m, int k) {
    std::string digits = std::to_string(m);
    if (k >= 0) {
        for (int i = 0; i < k; ++i) multiplyDigits(digits, 2);
        return digits;
    }
    // m * 2^-n == m * 5^n / 10^n
    const std::size_t n = static_cast<std::size_t>(-k);
    for (std::size_t i = 0; i < n; ++i) multiplyDigits(digits, 5);
    // Padding keeps a digit before the point and the insert position inside the string. For 3 x
    // 2^-2 the digits are 3 x 25 = 75, no longer than n = 2, so one zero goes in front and the
    // result is "0.75".
    if (digits.size() <= n) digits.insert(0, n - digits.size() + 1, '0');
    digits.insert(digits.size() - n, ".");
    return digits;
}

// The same text one unit lower in its last digit, which is never 0 here.
std::string lowerLastDigit(std::string text) {
    --text.back();
    return text;
}

class DurationText : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationText, ReadsBitForBit) {
    const DurationCase& c = GetParam();
    const double got = readDuration(c.text.c_str());
    EXPECT_EQ(bitsOf(got), bitsOf(c.expected)) << "got " << got;
}

// Reading ends at the first character that cannot continue the number, and an exponent marker
// without digits is dropped, so "1e+" is 1.0. Text with no number gives 0.0, while "-1e-400"
// underflows and keeps its sign as -0.0.
const DurationCase kDocumentedDurations[] = {
    {"2.5", 2.5},      {"  2.5e1", 25.0}, {"0.5E1", 5.0},  {"-.5e-1", -0.05}, {"+.5", 0.5},
    {"5.", 5.0},       {"1d2", 100.0},    {"2.5D1", 25.0}, {"1e", 1.0},       {"1e+", 1.0},
    {"1+5", 1.0},      {"2,5", 2.0},      {"2.5s", 2.5},   {"1.2.3", 1.2},    {"1 000", 1.0},
    {"", 0.0},         {"abc", 0.0},      {".", 0.0},      {"-", 0.0},        {"- 1", 0.0},
    {"+-1", 0.0},      {"inf", 0.0},      {"nan", 0.0},    {"-inf", 0.0},     {"0x10", 0.0},
    {"-0", -0.0},      {"1e308", 1e308},  {"1e309", kInf}, {"-1e309", -kInf}, {"1e-400", 0.0},
    {"-1e-400", -0.0}, {"0e9999", 0.0},
};
INSTANTIATE_TEST_SUITE_P(Documented, DurationText, ::testing::ValuesIn(kDocumentedDurations));

const DurationCase kGrammarDurations[] = {
    {".5", 0.5},         {"1.e2", 100.0},   {"1D-2", 0.01},
    {"1E+2x", 100.0},    {"1e-", 1.0},      {"1e+-5", 1.0},
    {"1ee5", 1.0},       {"1e 5", 1.0},     {"1e5e3", 1e5},
    {"1d", 1.0},         {".e5", 0.0},      {"-.e5", 0.0},
    {"-nan", 0.0},       {"INFINITY", 0.0}, {"-0x10", -0.0},  // reads as "-0"
    {"-0.000e-5", -0.0}, {"+0", 0.0},       {"1e0000000000000000000000000002", 100.0},
};
INSTANTIATE_TEST_SUITE_P(Grammar, DurationText, ::testing::ValuesIn(kGrammarDurations));

// The largest double is (2^53 - 1) x 2^971. Half a step more is (2^54 - 1) x 2^970, the tie that
// rounds to infinity; one digit lower must still give kMax, even with 900 nines after the point.
std::vector<DurationCase> roundingCases() {
    // Exact halfway points: past the largest double, below the smallest.
    const std::string overflowHalf = exactBinary((std::uint64_t{1} << 54) - 1, 970);
    // 2^-1075 is half the smallest subnormal, and the tie goes to the even neighbour, zero. A
    // single 1 after a thousand more zeros must still tip it up to kMinSub, so distant digits
    // count.
    const std::string underflowHalf = exactBinary(1, -1075);
    const std::string zeros(1000, '0');
    // The exponent cancels these zeros: 1 with 10000 zeros and e-10000 is 1.0. Digit count and
    // exponent have to be combined before either is judged out of range.
    const std::string manyZeros(10000, '0');
    // Ties go to the even neighbour: 3 x 2^-1075 and 5 x 2^-1075 are 1.5 and 2.5 steps of 2^-1074,
    // and both give 2 steps. Likewise 9007199254740993, which is 2^53 + 1, gives 2^53.
    return {
        {"1.7976931348623157e308", kMax},
        {lowerLastDigit(overflowHalf), kMax},
        {lowerLastDigit(overflowHalf) + "." + std::string(900, '9'), kMax},
        {overflowHalf, kInf},
        {"-" + overflowHalf, -kInf},

        {"4.9406564584124654e-324", kMinSub},
        {"2.4703282292062327e-324", 0.0},
        {"2.4703282292062328e-324", kMinSub},
        {underflowHalf, 0.0},
        {"-" + underflowHalf, -0.0},
        {underflowHalf + zeros + "1", kMinSub},
        {lowerLastDigit(underflowHalf) + std::string(900, '9'), 0.0},
        {exactBinary(3, -1075), 0x2p-1074},
        {exactBinary(5, -1075), 0x2p-1074},
        {exactBinary((std::uint64_t{1} << 53) - 3, -1075), 0x0.ffffffffffffep-1022},
        {exactBinary((std::uint64_t{1} << 53) - 1, -1075), kMinNormal},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"2.2250738585072012e-308", kMinNormal},

        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740991.5", 9007199254740992.0},
        {"9007199254740993." + zeros + "1", 9007199254740994.0},
        {"9007199254740993" + zeros + "e-1000", 9007199254740992.0},
        {"1e22", 1e22},
        {"1e23", 1e23},

        {"0." + manyZeros + "1e10001", 1.0},
        {"1" + manyZeros + "e-10000", 1.0},
        {"-0." + manyZeros, -0.0},
        {"0." + std::string(10000, '9'), 1.0},
        {std::string(10000, '1'), kInf},
        {"1e999999999999", kInf},
        {"-1e999999999999", -kInf},
        {"1e99999999999999999999999999999999", kInf},
        {"1e-999999999999", 0.0},
        {"-1e-99999999999999999999999999999999", -0.0},
        {"0e999999999999", 0.0},
        {"-0e-99999999999999999999999999", -0.0},
        {"1" + manyZeros + "e-99999999999999999999", 0.0},
        {"0." + manyZeros + "1e99999999999999999999", kInf},
    };
}
INSTANTIATE_TEST_SUITE_P(Rounding, DurationText, ::testing::ValuesIn(roundingCases()));

struct LeadingByte {
    const char* prefix;
    bool skipped;
};

void PrintTo(const LeadingByte& c, std::ostream* os) {
    // Where char is signed, the byte a0 widens to 0xFFFFFFA0, and the mask leaves a0. std::dec
    // returns the stream to decimal for whatever is printed next.
    for (const char* p = c.prefix; *p != '\0'; ++p)
        *os << "\\x" << std::hex << (static_cast<unsigned>(*p) & 0xFF) << std::dec;
}

class LeadingBytes : public ::testing::TestWithParam<LeadingByte> {};

TEST_P(LeadingBytes, OnlyWhiteSpaceIsSkipped) {
    const LeadingByte& c = GetParam();
    const std::string duration = std::string(c.prefix) + "-2.5";
    const std::string size = std::string(c.prefix) + "-12";
    // A prefix that is not skipped stops the reading before any digit, so both readers give zero.
    EXPECT_EQ(bitsOf(readDuration(duration.c_str())), bitsOf(c.skipped ? -2.5 : 0.0));
    EXPECT_EQ(readSize(size.c_str()), c.skipped ? -12 : 0);
}

const LeadingByte kLeadingBytes[] = {
    {"\t", true},    {"\n", true},          {"\v", true},    {"\f", true},
    {"\r", true},    {" \t\n\v\f\r", true}, {"\b", false},   {"\x0e", false},
    {"\x1f", false}, {"\x7f", false},       {"\xa0", false},
};
INSTANTIATE_TEST_SUITE_P(All, LeadingBytes, ::testing::ValuesIn(kLeadingBytes));

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, Reads) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(readSize(c.text.c_str()), c.expected);
}

// 2147483648 is one past the top and sticks at kIntMax, while -2147483648 is itself in range.
const SizeCase kDocumentedSizes[] = {
    {"640", 640},
    {"  +480", 480},
    {" -12", -12},
    {"007", 7},
    {"12px", 12},
    {"12.9", 12},
    {"1e3", 1},
    {"0x280", 0},
    {"", 0},
    {"abc", 0},
    {"+", 0},
    {"-", 0},
    {"- 5", 0},
    {"+-5", 0},
    {"2147483647", kIntMax},
    {"2147483648", kIntMax},
    {"4294967296", kIntMax},
    {"-2147483648", kIntMin},
    {"-2147483649", kIntMin},
};
INSTANTIATE_TEST_SUITE_P(Documented, SizeText, ::testing::ValuesIn(kDocumentedSizes));

// Values whose low 32 bits, or a 64-bit long, would give another answer.
const SizeCase kSaturatedSizes[] = {
    {"4294967308", kIntMax},
    {"-4294967296", kIntMin},
    {"9223372036854775808", kIntMax},
    {"-9223372036854775809", kIntMin},
    {"18446744073709551617", kIntMax},
    {"-0000000000000000000000000002147483648", kIntMin},
    {"0000000000000000000000000000042", 42},
    {std::string(10000, '9'), kIntMax},
    {"-" + std::string(10000, '9'), kIntMin},
    {"-0", 0},
    {"+0", 0},
    {"12 34", 12},
    {"1-2", 1},
};
INSTANTIATE_TEST_SUITE_P(Saturation, SizeText, ::testing::ValuesIn(kSaturatedSizes));

#ifndef _WIN32
// glibc's strtod rounds correctly; under the "C" locale it reads the same
// texts as readDuration, apart from the d and D markers left out here.
struct RandomFamily {
    int cases;
    int minDigits;
    int maxDigits;
    int minExponent;
    int maxExponent;
    bool exponentFromPoint;  // the exponent places the point, not digit 1
};

std::string randomDecimal(std::mt19937_64& rng, const RandomFamily& f) {
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    const int count = f.minDigits + pick(rng) % (f.maxDigits - f.minDigits + 1);
    // A value equal to count leaves the text without a point, since the loop ends before reaching
    // it.
    const int pointAt = pick(rng) % (count + 1);
    std::string text;
    const int sign = pick(rng) % 3;
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    for (int i = 0; i < count; ++i) {
        if (i == pointAt) text += '.';
        text += static_cast<char>('0' + pick(rng) % 10);
    }
    text += pick(rng) % 2 == 0 ? 'e' : 'E';
    int exponent = f.minExponent + pick(rng) % (f.maxExponent - f.minExponent + 1);
    // This makes the value 0.ddd x 10^exponent wherever the point falls: with 300 digits before
    // it, an exponent of 5 is written as -295. Otherwise hundreds of leading digits would push
    // many of the long numbers to infinity.
    if (f.exponentFromPoint) exponent -= pointAt;
    text += std::to_string(exponent);
    return text;
}

void expectSameAsStrtod(const std::string& text, int& failures) {
    const double want = std::strtod(text.c_str(), nullptr);
    const double got = readDuration(text.c_str());
    // Every mismatch is counted, but only the first five are reported.
    if (bitsOf(got) != bitsOf(want) && ++failures <= 5)
        ADD_FAILURE() << shortened(text) << ": got " << got << ", want " << want;
}

TEST(DurationAgainstStrtod, RandomNumbersMatchBitForBit) {
    // strtod takes its decimal point from LC_NUMERIC; under a locale with a comma it would stop at
    // the point. The setting is process-wide and outlasts the test.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::mt19937_64 rng(0x5eed1234);
    const RandomFamily families[] = {
        {40000, 1, 25, -350, 350, false}, {300, 700, 900, -330, 312, true},  // past the digit limit
    };
    int failures = 0;
    for (const RandomFamily& f : families)
        for (int i = 0; i < f.cases; ++i) expectSameAsStrtod(randomDecimal(rng, f), failures);
    EXPECT_EQ(failures, 0);
}

TEST(DurationAgainstStrtod, RandomGrammarMatches) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::mt19937_64 rng(0x600d);
    // Leaves out x and the letters of inf and nan, since strtod reads those forms and readDuration
    // does not. The point appears twice to be drawn more often.
    static const char kAlphabet[] = "0123456789..eE+- ";
    std::uniform_int_distribution<std::size_t> length(0, 10);
    // sizeof counts the closing null and the upper bound is inclusive, so the last usable index is
    // sizeof - 2.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kAlphabet - 2);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (std::size_t n = length(rng); n > 0; --n) text += kAlphabet[letter(rng)];
        expectSameAsStrtod(text, failures);
    }
    EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
}  // namespace veilwash
