/*
 * Converts between numbers and text with <charconv> and a plain digit loop. The readers accept a
 * text only as a whole, and on false they leave their output arguments untouched.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vwrender {
bool readDecimal(std::string_view text, double& out) {
    // from_chars reads the rest of the grammar, whatever the locale, but
    // takes no leading '+'.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // from_chars takes a '-' itself, so "+-5" would otherwise pass.
        if (!text.empty() && text[0] == '-') return false;
    }
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto result = std::from_chars(text.data(), last, value);
    // from_chars stops at the first character it cannot use and also takes "inf" and "nan"; the
    // last two tests refuse these.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

bool readCount(std::string_view text, std::int32_t max, std::int32_t& out) {
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Testing after each digit keeps `value` from overflowing, however long the text.
        if (c < '0' || c > '9' || value > max) return false;
    }
    if (text.empty()) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool readDimensions(std::string_view text, std::int32_t& width, std::int32_t& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return false;
    }
    std::int32_t w = 0, h = 0;
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // Only the first x splits: "4x5x6" leaves "5x6", which is no count.
    if (!readCount(text.substr(0, x), max, w) || !readCount(text.substr(x + 1), max, h) || w < 1 ||
        h < 1) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

std::string formatNumber(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatFixed(double value, int decimals) {
    // The largest double has 309 digits before the full stop, which leaves room for a sign, the
    // stop and 89 decimals.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

}  // namespace vwrender
