#include "arguments.h"

#if defined(_WIN32)
// windows.h first: shellapi.h builds on its macros.
#  include <windows.h>

#  include <shellapi.h>

#  include "windows_text.h"
#endif

namespace vwrender {

Arguments::Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide != nullptr && i < count; ++i) {
        words_.push_back(vwhost::utf8(wide[i]));
    }
    LocalFree(wide);
#endif
    if (words_.empty()) {
        words_.assign(argv, argv + argc);
    }
    for (const std::string& w : words_) {
        pointers_.push_back(w.c_str());
    }
}

}  // namespace vwrender
