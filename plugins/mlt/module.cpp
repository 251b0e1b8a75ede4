// The module MLT loads from its module folder: one filter, and where its
// description lies.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "filter.h"

namespace {

bool readable(char (&path)[PATH_MAX], const char* folder, const char* middle, const char* file) {
    const int n = std::snprintf(path, sizeof path, "%s/%s/%s", folder, middle, file);
    return n > 0 && n < static_cast<int>(sizeof path) && access(path, R_OK) == 0;
}

// MLT_DATA first, as MLT's own modules look; then the folder the module's
// own prefix holds, for a prefix that is not MLT's.
mlt_properties metadata(mlt_service_type, const char*, void* data) {
    const auto* file = static_cast<const char*>(data);
    char path[PATH_MAX];
    const char* shared = mlt_environment("MLT_DATA");
    if (shared != nullptr && readable(path, shared, "veilwash", file)) {
        return mlt_properties_parse_yaml(path);
    }
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&metadata), &self) == 0 || self.dli_fname == nullptr) {
        return nullptr;
    }
    // Through any link to the file itself: a folder of links to modules
    // is how a test, or a user, adds one to MLT's.
    char folder[PATH_MAX];
    if (realpath(self.dli_fname, folder) == nullptr) {
        return nullptr;
    }
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) {
        return nullptr;
    }
    *slash = '\0';
    if (!readable(path, folder, VEILWASH_MLT_DATA_FROM_MODULE, file)) {
        return nullptr;
    }
    return mlt_properties_parse_yaml(path);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY {
    MLT_REGISTER(mlt_service_filter_type, "veilwash", vwmlt::createFilter);
    MLT_REGISTER_METADATA(mlt_service_filter_type, "veilwash", metadata,
                          const_cast<char*>("filter_veilwash.yml"));
}
