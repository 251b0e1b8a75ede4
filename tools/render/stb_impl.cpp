// The one translation unit that holds stb's implementations, with only the
// formats no system library decodes here; all I/O goes through memory.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
#  define STBI_ONLY_BMP
#  define STBI_ONLY_TGA
#else
#  define STBI_ONLY_PNG
#  define STBI_ONLY_JPEG
#  define STBI_ONLY_BMP
#  define STBI_ONLY_TGA
#endif
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// Zeroed, so that a damaged file never hands on bytes it did not decode.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "decoders.h"
#include "errors.h"

namespace vwrender {

Image decodeStb(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Failure("cannot decode " + name + ": the file is larger than 2 GiB");
    }
    const int size = static_cast<int>(bytes.size());
    // 16-bit samples are rounded to 8 bits; stb's own conversion truncates.
    const bool deep = stbi_is_16_bit_from_memory(bytes.data(), size) != 0;
    int w = 0, h = 0, channels = 0;
    void* decoded =
        deep
            ? static_cast<void*>(stbi_load_16_from_memory(bytes.data(), size, &w, &h, &channels, 4))
            : static_cast<void*>(stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4));
    if (decoded == nullptr) {
        // Every failing call sets its reason.
        const char* why = stbi_failure_reason();
        throw Failure("cannot decode " + name + ": " + (why != nullptr ? why : "error"));
    }
    struct Free {
        void operator()(void* p) const { stbi_image_free(p); }
    };
    const std::unique_ptr<void, Free> owned(decoded);
    Image image = blankImage(w, h, name);
    if (deep) {
        const auto* wide = static_cast<const stbi_us*>(decoded);
        std::transform(wide, wide + image.rgba.size(), image.rgba.begin(), roundTo8Bits);
    } else {
        const auto* narrow = static_cast<const stbi_uc*>(decoded);
        std::copy(narrow, narrow + image.rgba.size(), image.rgba.begin());
    }
    return image;
}

bool stbInfo(const std::vector<std::uint8_t>& bytes, std::int32_t& width, std::int32_t& height) {
    int w = 0, h = 0, channels = 0;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) ==
            0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

}  // namespace vwrender
