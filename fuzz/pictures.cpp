// libFuzzer target: any bytes through veilwash-render's whole decoding
// path (libpng and libjpeg-turbo reading from a stream, the size checks)
// and onto a contact sheet tile, at full size and scaled. A refusal is an answer; a crash, a
// sanitizer report or a leak is not.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "errors.h"
#include "image_io.h"
#include "sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small enough that the fuzzer's memory limit is never the answer.
    vwrender::ReadLimits limits;
    limits.maxPixels = std::int64_t{1} << 16;
    limits.scaleTo = size % 2 == 0 ? 0 : 16;
    try {
        const std::vector<std::uint8_t> bytes(data, data + size);
        const vwrender::Image image = vwrender::decodePicture(bytes, "input", limits);
        vwrender::ContactSheet sheet(vwrender::layoutSheet(image.width, image.height, 1, 1, 16));
        sheet.place(0, vwrender::view(image), 0.0);
    } catch (const vwrender::Failure&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
