// MLT's factory, opened once for the whole program with MLT's core modules
// and the service, and a 25 fps profile.
#pragma once

extern "C" {
#include <framework/mlt.h>
}

namespace vwtest {

mlt_profile mltProfile();

}  // namespace vwtest
