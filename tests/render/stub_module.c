/* A module with ten of the eleven entry points: mfilter_nextFrame is missing.
 * The tool must refuse it by name; nothing here is ever called. */
#if defined(_WIN32)
#  define STUB_EXPORT __declspec(dllexport)
#else
#  define STUB_EXPORT __attribute__((visibility("default")))
#endif

STUB_EXPORT int mfilter_beginReadFrame(void) { return -1; }
STUB_EXPORT int mfilter_close(void) { return 0; }
STUB_EXPORT int mfilter_endReadFrame(void) { return 0; }
STUB_EXPORT int mfilter_getInputCount(void) { return 1; }
STUB_EXPORT int mfilter_getLastError(void) { return 0; }
STUB_EXPORT int mfilter_initInfoStore(void) { return -1; }
STUB_EXPORT int mfilter_open(void) { return 0; }
STUB_EXPORT int mfilter_releaseInfoStore(void) { return 0; }
STUB_EXPORT int mfilter_setInputImage(void) { return -1; }
STUB_EXPORT int mfilter_setParam(void) { return 0; }
