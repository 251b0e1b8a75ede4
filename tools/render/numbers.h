// The tool's own number texts, read and written the same in every locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vwrender {

// A finite decimal number: optional sign, digits with at most one full stop,
// optional e/E exponent; nothing else, not even white space.
bool readDecimal(std::string_view text, double& out);

// Decimal digits only, at most `max`.
bool readCount(std::string_view text, std::int32_t max, std::int32_t& out);

// A picture's size "WxH" (or "WXH"), both at least 1.
bool readDimensions(std::string_view text, std::int32_t& width, std::int32_t& height);

// The shortest text that reads back as exactly `value`.
std::string formatNumber(double value);

// `value` with `decimals` digits after the full stop.
std::string formatFixed(double value, int decimals);

}  // namespace vwrender
