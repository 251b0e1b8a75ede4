/*
 * Runs melt through env, which sets LD_PRELOAD for it alone, and turns a run's arguments and
 * Outcome into text for failure messages.
 */
#include "support/melt.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vwtest {

Outcome runMelt(const std::vector<std::string>& args, const std::string& capture) {
    std::string preload = VEILWASH_AVFORMAT_START;
    // The assignment passed to env replaces an inherited LD_PRELOAD, so without this melt would
    // lose the libraries named there.
    if (const char* more = std::getenv("LD_PRELOAD")) preload += std::string(":") + more;
    std::vector<std::string> command = {"LD_PRELOAD=" + preload, VEILWASH_MELT};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram("/usr/bin/env", command, "", capture);
}

std::string meltLog(const std::vector<std::string>& args, const Outcome& o) {
    std::string log = "melt";
    for (const std::string& a : args) log += " " + a;
    return log + "\nexited " + std::to_string(o.status) + "; its output:\n" + o.out + o.err;
}

}  // namespace vwtest
