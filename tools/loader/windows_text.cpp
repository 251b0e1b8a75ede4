/*
 * Converts between UTF-8 and UTF-16 by asking the system for the length first and then filling a
 * string of that size; systemMessage() passes the system's wide text through utf8().
 */
#include "windows_text.h"

#include <windows.h>

namespace vwhost {

std::wstring wide(const std::string& text) {
    // The length is passed in, so no terminator is counted in n or written; empty text gives n = 0
    // and an empty result.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

std::string systemMessage(unsigned long code) {
    wchar_t text[512] = {0};
    // IGNORE_INSERTS leaves placeholders such as %1 in the text, as no arguments are passed to
    // fill them.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' ' ||
                     text[n - 1] == L'.')) {
        --n;
    }
    const std::string out = n > 0 ? utf8(std::wstring(text, n)) : std::string("error");
    return out + " (Windows error " + std::to_string(code) + ")";
}

}  // namespace vwhost
