// The command line in UTF-8. On Windows it comes from the wide one: the
// narrow one passes through the ANSI code page and loses other scripts.
#pragma once

#include <string>
#include <vector>

namespace vwrender {

std::vector<std::string> commandLine(int argc, char** argv);

}  // namespace vwrender
