/* A minimal host: loads the module at run time (LoadLibrary on Windows,
 * dlopen elsewhere), resolves the entry points by their plain names, fades a
 * 2x2 image in over two seconds and prints the first pixel of each frame.
 * The module's path may be given as the one argument. */
#include <stdio.h>

#include "veilwash.h"

#ifdef _WIN32
#  include <windows.h>
#  define DEFAULT_MODULE "veilwash.dll"
typedef HMODULE Module;
static Module openModule(const char* path) { return LoadLibraryA(path); }
static void (*entryPoint(Module module, const char* name))(void) {
    return (void (*)(void))GetProcAddress(module, name);
}
static void closeModule(Module module) { FreeLibrary(module); }
#else
#  include <dlfcn.h>
#  include <string.h>
#  define DEFAULT_MODULE "libveilwash.so.0"
typedef void* Module;
static Module openModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void (*entryPoint(Module module, const char* name))(void) {
    /* POSIX keeps a function's address whole in a void *; ISO C has no cast
     * between the two, so the bits are copied. */
    void* symbol = dlsym(module, name);
    void (*function)(void);
    memcpy(&function, &symbol, sizeof function);
    return function;
}
static void closeModule(Module module) { dlclose(module); }
#endif

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : DEFAULT_MODULE;
    Module module = openModule(path);
    if (!module) {
        fprintf(stderr, "cannot load %s\n", path);
        return 1;
    }
#define RESOLVE(name) name##_fn name = (name##_fn)entryPoint(module, #name)
    RESOLVE(mfilter_initInfoStore);
    RESOLVE(mfilter_setParam);
    RESOLVE(mfilter_setInputImage);
    RESOLVE(mfilter_beginReadFrame);
    RESOLVE(mfilter_getLastError);
    RESOLVE(mfilter_releaseInfoStore);
    if (!mfilter_initInfoStore || !mfilter_setParam || !mfilter_setInputImage ||
        !mfilter_beginReadFrame || !mfilter_getLastError || !mfilter_releaseInfoStore) {
        fprintf(stderr, "%s lacks an entry point\n", path);
        return 1;
    }

    unsigned char image[2 * 2 * 4];
    for (int i = 0; i < (int)sizeof image; ++i) image[i] = 200;

    InfoStore* vw = NULL;
    if (mfilter_initInfoStore(&vw) != VEILWASH_OK) return 1;
    mfilter_setParam(vw, "width", "2");
    mfilter_setParam(vw, "height", "2");
    mfilter_setParam(vw, "duration", "2.0");
    mfilter_setParam(vw, "fadein", "true");
    if (mfilter_setInputImage(vw, 0, 0.0, 2, 2, image, 2 * 4) != VEILWASH_OK) {
        fprintf(stderr, "%s\n", mfilter_getLastError(vw));
        return 1;
    }
    for (int i = 0; i <= 4; ++i) {
        unsigned char* frame;
        int32_t stride;
        if (mfilter_beginReadFrame(vw, i * 0.5, &frame, &stride) != VEILWASH_OK) {
            fprintf(stderr, "%s\n", mfilter_getLastError(vw));
            return 1;
        }
        printf("t=%.1f rgba=%d,%d,%d,%d stride=%d\n", i * 0.5, frame[0], frame[1], frame[2],
               frame[3], (int)stride);
    }
    mfilter_releaseInfoStore(vw);
    closeModule(module);
    return 0;
}
