// One run of veilwash-render: read the input, drive the module frame by
// frame, write the outputs.
#pragma once

#include "options.h"

namespace vwrender {

// Throws Failure (or std::bad_alloc) when the run cannot complete; output
// files then stay as they were. Bit N of `closedStreams`: the tool started
// with descriptor N closed.
void renderRun(const Options& options, int closedStreams);

}  // namespace vwrender
