// The tables both benchmark programs print: per size and mode, and for each
// fixed factor, the median time of a frame, its ratio to a memcpy of the
// frame timed beside it, and to the scalar path; then the sweep of the
// factors fades walk and the kernels' costs, per kernel level.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "workloads.h"

namespace vwbench {

// Median seconds per frame, by size name, factor name (empty for the walk
// through a fade), alpha mode and work.
using Key = std::tuple<std::string, std::string, bool, Work>;
using Medians = std::map<Key, double>;

void printTable(const Medians& medians);

// The name of a core case's benchmark, and its medians in the cases' order.
std::string coreName(const char* section, const CoreCase& c);
void printSweep(const std::vector<CoreCase>& cases, const std::vector<Workload::Pair>& medians);
void printCosts(const std::vector<CoreCase>& cases, const std::vector<Workload::Pair>& medians);

}  // namespace vwbench
