// libFuzzer target: any bytes through veilwash-render's whole decoding
// path (the header checks, libpng, libjpeg-turbo, stb for BMP and TGA) and
// onto a contact sheet tile. A refusal is an answer; a crash, a sanitizer
// report or a leak is not.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "errors.h"
#include "image_io.h"
#include "sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small enough that the fuzzer's memory limit is never the answer.
    constexpr std::int64_t kMaxPixels = std::int64_t{1} << 16;
    try {
        const std::vector<std::uint8_t> bytes(data, data + size);
        const vwrender::Image image = vwrender::decodePicture(bytes, "input", kMaxPixels);
        vwrender::ContactSheet sheet(vwrender::layoutSheet(image.width, image.height, 1, 1, 16));
        sheet.place(0, vwrender::view(image), 0.0);
    } catch (const vwrender::Failure&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
