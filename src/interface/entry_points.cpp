// The eleven C functions a host calls. Each stays a few lines; the work is
// in config/ and fade/. Nothing may throw across this boundary.
#include <cstdlib>
#include <cstring>
#include <new>

#include "config/parameters.h"
#include "core/kernels/cpu.h"
#include "fade/binding.h"
#include "fade/frame_buffer.h"
#include "fade/render.h"
#include "interface/export.h"
#include "interface/info_store.h"

using veilwash::bindInput;
using veilwash::freeFrameBuffer;
using veilwash::renderFrame;
using veilwash::setParameter;

namespace {

// The processor's kernel level. A test build of the module (the CMake option
// VEILWASH_LEVEL_MODULES) holds itself to the level it was built for, or to
// the processor's where that is lower.
veilwash::Simd kernelLevel() {
    const veilwash::Simd detected = veilwash::detectSimd();
#ifdef VEILWASH_FIXED_LEVEL
    const auto fixed = static_cast<veilwash::Simd>(VEILWASH_FIXED_LEVEL);
    return fixed < detected ? fixed : detected;
#else
    return detected;
#endif
}

}  // namespace

extern "C" {

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_initInfoStore(InfoStore** store) {
    void* memory = std::malloc(sizeof(InfoStore));
    if (memory == nullptr) {
        *store = nullptr;
        return VEILWASH_REFUSED;
    }
    // Zero-filled first, so the error text reads as empty until a refusal.
    std::memset(memory, 0, sizeof(InfoStore));
    InfoStore* s = new (memory) InfoStore;
    s->inputPixels = nullptr;
    s->frameBuffer = nullptr;
    s->duration = -1.0;
    s->fadein = 1;
    s->simd = static_cast<std::uint8_t>(kernelLevel());
    *store = s;
    return VEILWASH_OK;
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_releaseInfoStore(InfoStore* store) {
    if (store != nullptr) {
        freeFrameBuffer(*store);
        std::free(store);
    }
    return VEILWASH_OK;
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_open(InfoStore*) { return VEILWASH_OK; }
VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_endReadFrame(InfoStore*) { return VEILWASH_OK; }
VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_nextFrame(InfoStore*) { return VEILWASH_OK; }

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_close(InfoStore* store) {
    freeFrameBuffer(*store);
    return VEILWASH_OK;
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_getInputCount(InfoStore*) { return 1; }

VEILWASH_EXPORT const char* VEILWASH_CALL mfilter_getLastError(InfoStore* store) {
    return store->lastError;
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_setParam(InfoStore* store, const char* name,
                                                            const char* value) {
    if (name != nullptr && value != nullptr) {
        try {
            setParameter(*store, name, value);
        } catch (...) {
            // Only an exhausted heap can get here; the setting stays as it was.
        }
    }
    return VEILWASH_OK;
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_setInputImage(
    InfoStore* store, std::int32_t index, double, std::int32_t width, std::int32_t height,
    const unsigned char* pixels, std::int32_t stride) {
    return bindInput(*store, index, width, height, pixels, stride);
}

VEILWASH_EXPORT std::int32_t VEILWASH_CALL mfilter_beginReadFrame(InfoStore* store, double time,
                                                                  unsigned char** frame,
                                                                  std::int32_t* stride) {
    return renderFrame(*store, time, frame, stride);
}

}  // extern "C"
