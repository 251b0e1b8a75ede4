// Symbol visibility of the entry points. Windows exports come from the .def
// file alone (with dllexport too, every name would be exported twice).
#pragma once

#if defined(_WIN32)
#  define VEILWASH_EXPORT
#else
#  define VEILWASH_EXPORT __attribute__((visibility("default")))
#endif
