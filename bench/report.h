// The table both benchmark programs print: per size and mode, the median
// time of a frame and its ratio to memcpy and to the scalar path.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "workloads.h"

namespace vwbench {

// Median seconds per frame, by size name, alpha mode and work.
using Medians = std::map<std::tuple<std::string, bool, Work>, double>;

void printTable(const Medians& medians);

}  // namespace vwbench
