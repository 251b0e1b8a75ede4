/*
 * Returns the program's words as strings, taking argv as it stands when the wide command line is
 * unavailable or gives none.
 */
#include "arguments.h"

#if defined(_WIN32)
// windows.h first: shellapi.h builds on its macros.
#  include <windows.h>

#  include <shellapi.h>

#  include "windows_text.h"
#endif

namespace vwrender {

std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> words;
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide != nullptr && i < count; ++i) {
        words.push_back(vwhost::utf8(wide[i]));
    }
    // The pointers and their strings are one allocation, so one call frees both.
    LocalFree(wide);
#endif
    if (words.empty()) words.assign(argv, argv + argc);
    return words;
}

}  // namespace vwrender
