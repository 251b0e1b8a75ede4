// The five parameters a host sets by name.
#pragma once

#include "interface/info_store.h"

namespace veilwash {

// Stores the value of the key `name` in its field; unknown names are ignored.
void setParameter(InfoStore& store, const char* name, const char* value);

}  // namespace veilwash
