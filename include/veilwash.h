/*
 * veilwash.h - the whole contract between a host and the veilwash fade filter.
 *
 * veilwash fades RGBA frames in or out. A host creates an instance, sets its
 * parameters as text, binds an input image by pointer and stride, and asks for
 * frames by time; each frame is a faded copy of the bound image in a buffer
 * that the instance owns.
 *
 * Typical use:
 *
 *     InfoStore *vw;
 *     mfilter_initInfoStore(&vw);
 *     mfilter_setParam(vw, "width", "640");
 *     mfilter_setParam(vw, "height", "480");
 *     mfilter_setParam(vw, "duration", "2.0");
 *     mfilter_setParam(vw, "fadein", "true");
 *     if (mfilter_setInputImage(vw, 0, 0.0, 640, 480, pixels, 640 * 4) != VEILWASH_OK)
 *         puts(mfilter_getLastError(vw));
 *     for (each frame time t) {
 *         unsigned char *frame; int32_t stride;
 *         if (mfilter_beginReadFrame(vw, t, &frame, &stride) == VEILWASH_OK)
 *             use(frame, stride);
 *         mfilter_endReadFrame(vw);
 *         mfilter_nextFrame(vw);
 *     }
 *     mfilter_releaseInfoStore(vw);
 *
 * Pixels are 4 bytes: bytes 0 to 2 are colour (treated alike), byte 3 is alpha.
 * Parameters ("fadein", "alphafade", "duration", "width", "height") are read
 * without regard to the process locale; see mfilter_setParam.
 *
 * Calling contract: every handle comes from mfilter_initInfoStore and is
 * released exactly once; no entry point but mfilter_releaseInfoStore accepts
 * null. Calls on one instance never overlap; different instances share nothing
 * and may be driven from different threads. No entry point changes the
 * process's floating-point settings or locale.
 *
 * On 32-bit Windows every entry point uses the stdcall convention and is
 * exported under its plain name, ordinals 1 to 11 in alphabetical order.
 * This header is plain C99 and C++; it is built and tested with GCC, Clang
 * and MinGW-w64.
 */
#ifndef VEILWASH_H
#define VEILWASH_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#  define VEILWASH_CALL __stdcall
#else
#  define VEILWASH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Opaque instance record. A host holds only the pointer and reaches the
 * settings, the binding and the error text through the entry points; the
 * record's fields and their layout are not part of this interface.
 */
typedef struct InfoStore InfoStore;

/*
 * Status values. Two calls refuse, returning -1 and leaving a message for
 * mfilter_getLastError: mfilter_setInputImage and mfilter_beginReadFrame.
 * mfilter_initInfoStore returns -1 only when memory is exhausted, with a null
 * handle and so no message. The other calls that return a status always
 * return 0.
 */
#define VEILWASH_OK      0
#define VEILWASH_REFUSED (-1)

/* Size of the per-instance error text, terminating zero included. */
#define VEILWASH_ERROR_TEXT_SIZE 512

/*
 * Largest frame: fewer than VEILWASH_MAX_PIXELS pixels (width * height), so
 * that its byte count fits 32 bits, and rows of at most INT32_MAX bytes.
 * mfilter_beginReadFrame refuses a larger frame as an allocation failure.
 */
#define VEILWASH_MAX_PIXELS    1073741824LL
#define VEILWASH_MAX_ROW_BYTES 2147483647LL

/*
 * Creates an instance with fadein 1, alphafade 0, duration -1.0, width and
 * height 0, no image bound and an empty error text, and stores its handle in
 * *store. Returns 0; if memory is exhausted it stores a null handle and
 * returns -1.
 */
int32_t VEILWASH_CALL mfilter_initInfoStore(InfoStore **store);

/*
 * Frees the instance and its frame buffer. Null is accepted and ignored.
 * The bound image is the host's and is not touched. Returns 0.
 */
int32_t VEILWASH_CALL mfilter_releaseInfoStore(InfoStore *store);

/* Do nothing, read nothing (not even the handle) and return 0. */
int32_t VEILWASH_CALL mfilter_open(InfoStore *store);
int32_t VEILWASH_CALL mfilter_endReadFrame(InfoStore *store);
int32_t VEILWASH_CALL mfilter_nextFrame(InfoStore *store);

/*
 * Frees the frame buffer, if any. Settings, the bound image and the error
 * text stay; the next frame creates a new buffer from the sizes then in
 * force. Returns 0.
 */
int32_t VEILWASH_CALL mfilter_close(InfoStore *store);

/* Returns 1, the number of input images; the handle is not read. */
int32_t VEILWASH_CALL mfilter_getInputCount(InfoStore *store);

/*
 * Returns the instance's zero-terminated error text: the message of the
 * latest refusal (successes never clear it), empty before the first one.
 * The pointer is the same for the life of the instance; read it before the
 * next call that can refuse, and never write or free it.
 */
const char *VEILWASH_CALL mfilter_getLastError(InfoStore *store);

/*
 * Sets one parameter by exact, case-sensitive name:
 *   "fadein"    "true" fades in, any other text fades out     (default true)
 *   "alphafade" "true" fades only alpha, otherwise colour     (default false)
 *   "duration"  decimal number, length of the fade in the unit of the frame
 *               times; full stop as decimal point, e/E/d/D exponent, leading
 *               white space skipped, text after the number ignored, unreadable
 *               text gives 0, out of range gives an infinity or zero (default -1)
 *   "width", "height"  decimal integer in pixels, saturating at the 32-bit
 *               limits, unreadable text gives 0                (default 0)
 * Unknown names, and a null name or value, are ignored. Texts are not kept.
 * Always returns 0.
 *
 * A host that never sets "duration" renders with -1: f is -time for a
 * fade-in and 1 + time for a fade-out (see mfilter_beginReadFrame). At time 0
 * a fade-in has every scaled byte 0 and a fade-out is the image; at later
 * times a fade-in stays at 0 and a fade-out brightens (a byte of 100 is 150 at
 * time 0.5 and 255 at time 2), so a fade needs a duration.
 *
 * Sizes: the order width and height, then an image of that size, then frames
 * is a rule, since binding refuses an image of other sizes. Closing before a
 * size change is not needed: with a new size and a new image bound, the next
 * frame replaces the frame buffer. A frame asked for while the sizes differ
 * from the bound image's is refused, and the binding stays: setting the old
 * sizes again renders from that image.
 */
int32_t VEILWASH_CALL mfilter_setParam(InfoStore *store, const char *name, const char *value);

/*
 * Binds the host's image by reference: row r starts at pixels + r * stride
 * (stride in bytes, may be zero or negative), and the first width * 4 bytes of
 * each row are read at every frame, so the image must stay readable while it
 * is bound. Refusals, tested in this order, return -1 with the message:
 *   index != 0                      "veilwash: index can only be 0 for this filter"
 *   height or width != the settings "veilwash: input image has other dimensions than previous settings"
 *   pixels == NULL                  "veilwash: input image is NULL"
 * A refusal keeps the previous binding. `ignored` is never read.
 */
int32_t VEILWASH_CALL mfilter_setInputImage(InfoStore *store, int32_t index, double ignored,
                                            int32_t width, int32_t height,
                                            const unsigned char *pixels, int32_t stride);

/*
 * Renders the frame at `time`: copies the bound image into the instance's
 * packed frame buffer and multiplies the colour bytes (or, with alphafade,
 * the alpha byte) by f = time / duration for a fade-in, 1 - time / duration
 * for a fade-out, in IEEE double, truncating; f is not clamped, products
 * below 0 (or not a number) give 0 and above 255 give 255. On success stores
 * the frame pointer in *frame and width * 4 in *stride and returns 0; the
 * frame is valid until the next rendering, mfilter_close or release.
 * Refusals return -1, write neither out-parameter, and set the message:
 *   no image bound                  "input picture has not been set"
 *   width or height negative        "veilwash: frame width and height must not be negative"
 *   sizes differ from the image's   "veilwash: frame size differs from the bound input image"
 *   buffer cannot be obtained       "veilwash: cannot allocate the frame buffer"
 * If the sizes changed since the frame buffer was made, it is replaced.
 */
int32_t VEILWASH_CALL mfilter_beginReadFrame(InfoStore *store, double time, unsigned char **frame,
                                             int32_t *stride);

/* Entry point types, for hosts that resolve them by name at run time.
 * (Kept out of clang-format, which reads `int32_t (VEILWASH_CALL *f)` as a cast.) */
/* clang-format off */
typedef int32_t (VEILWASH_CALL *mfilter_initInfoStore_fn)(InfoStore **store);
typedef int32_t (VEILWASH_CALL *mfilter_releaseInfoStore_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_open_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_close_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_endReadFrame_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_nextFrame_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_getInputCount_fn)(InfoStore *store);
typedef const char *(VEILWASH_CALL *mfilter_getLastError_fn)(InfoStore *store);
typedef int32_t (VEILWASH_CALL *mfilter_setParam_fn)(InfoStore *store, const char *name,
                                                     const char *value);
typedef int32_t (VEILWASH_CALL *mfilter_setInputImage_fn)(InfoStore *store, int32_t index,
                                                          double ignored, int32_t width,
                                                          int32_t height,
                                                          const unsigned char *pixels,
                                                          int32_t stride);
typedef int32_t (VEILWASH_CALL *mfilter_beginReadFrame_fn)(InfoStore *store, double time,
                                                           unsigned char **frame,
                                                           int32_t *stride);
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* VEILWASH_H */
