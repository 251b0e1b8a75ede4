// melt as the tests run it: the build's melt, with MLT's avformat consumer
// started in the right order (see avformat_start.c).
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace vwtest {

// As runProgram with melt and `args`, standard input empty.
Outcome runMelt(const std::vector<std::string>& args, const std::string& capture);

// What to add to a failure that a render of melt's shows: its arguments
// and everything it wrote.
std::string meltLog(const std::vector<std::string>& args, const Outcome& o);

}  // namespace vwtest
