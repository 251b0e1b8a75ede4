// The table both benchmark programs print: per size and mode, and for each
// fixed factor, the median time of a frame, its ratio to a memcpy of the
// frame timed beside it, and to the scalar path.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "workloads.h"

namespace vwbench {

// Median seconds per frame, by size name, factor name (empty for the walk
// through a fade), alpha mode and work.
using Key = std::tuple<std::string, std::string, bool, Work>;
using Medians = std::map<Key, double>;

void printTable(const Medians& medians);

}  // namespace vwbench
