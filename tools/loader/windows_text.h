// Text at the edge of Windows' wide-character functions: UTF-8 in the
// program, UTF-16 for the system, and system messages as one line.
#pragma once

#if defined(_WIN32)
#  include <string>

namespace vwhost {

std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);

// FormatMessageW's text for `code` without its closing ".\r\n", then
// " (Windows error N)".
std::string systemMessage(unsigned long code);

}  // namespace vwhost
#endif
