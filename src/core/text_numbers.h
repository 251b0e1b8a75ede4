#pragma once
#include <cstdint>
namespace veilwash {
// Locale-free; never NaN. Text is zero-terminated, never null here.
double readDuration(const char* text);
std::int32_t readSize(const char* text);
}  // namespace veilwash
