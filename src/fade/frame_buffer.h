// The instance's frame buffer: obtained, replaced and freed here only.
#pragma once

#include <cstdint>

#include "interface/info_store.h"

namespace veilwash {

// Makes sure a buffer of the current, non-negative width and height exists.
// A buffer of another size is replaced; if no new one can be had, the old
// one stays and false is returned.
bool ensureFrameBuffer(InfoStore& store);

void freeFrameBuffer(InfoStore& store);

}  // namespace veilwash
