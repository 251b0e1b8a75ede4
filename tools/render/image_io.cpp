#include "image_io.h"

#include <climits>
#include <cstring>
#include <new>

#include <stb_image.h>
#include <stb_image_write.h>

#include "errors.h"
#include "files.h"

namespace vwrender {
namespace {

constexpr std::int64_t kModuleMaxPixels = (std::int64_t{1} << 30) - 1;
constexpr std::int32_t kModuleMaxWidth = INT32_MAX / 4;
constexpr int kJpegQuality = 95;

std::string displayName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

std::string pixels(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

struct Sink {
    std::vector<std::uint8_t> bytes;
    bool failed = false;
};

// stb calls this from C code: nothing may be thrown through it.
void append(void* context, void* data, int size) {
    Sink& sink = *static_cast<Sink*>(context);
    try {
        const auto* p = static_cast<const std::uint8_t*>(data);
        sink.bytes.insert(sink.bytes.end(), p, p + size);
    } catch (...) {
        sink.failed = true;
    }
}

}  // namespace

void checkFitsModule(std::int32_t width, std::int32_t height, const std::string& name) {
    if (std::int64_t{width} * height > kModuleMaxPixels || width > kModuleMaxWidth) {
        throw Failure(name + ": " + pixels(width, height) +
                      " pixels is too large for the module (a frame holds fewer than 2^30 "
                      "pixels, rows at most " +
                      std::to_string(kModuleMaxWidth) + ")");
    }
}

Image decodePicture(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Failure(name + ": the file is too large to decode");
    }
    const auto* data = bytes.data();
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        if (bytes.empty() || why == nullptr ||
            std::strcmp(why, "Image not of any known type, or corrupt") == 0) {
            throw Failure(name + ": not a PNG, JPEG, BMP or TGA image");
        }
        throw Failure("cannot decode " + name + ": " + why);
    }
    // Before decoding, so that a huge picture is refused without the memory.
    checkFitsModule(w, h, name);
    stbi_uc* decoded = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (decoded == nullptr) {
        const char* why = stbi_failure_reason();
        throw Failure("cannot decode " + name + ": " + (why != nullptr ? why : "error"));
    }
    Image image;
    try {
        image.width = w;
        image.height = h;
        image.rgba.assign(decoded, decoded + static_cast<std::size_t>(w) * h * 4);
    } catch (...) {
        stbi_image_free(decoded);
        throw;
    }
    stbi_image_free(decoded);
    return image;
}

Image readPicture(const std::string& path) {
    return decodePicture(readAll(path, static_cast<std::size_t>(INT_MAX)), displayName(path));
}

Image readRawFrame(const std::string& path, std::int32_t width, std::int32_t height) {
    const std::string name = displayName(path);
    checkFitsModule(width, height, name);
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    Image image;
    image.width = width;
    image.height = height;
    image.rgba = readAll(path, expected);
    if (image.rgba.size() > expected) {
        throw Failure(name + " holds more than one " + pixels(width, height) +
                      " RGBA frame (" + std::to_string(expected) + " bytes)");
    }
    if (image.rgba.size() < expected) {
        throw Failure(name + " holds " + std::to_string(image.rgba.size()) + " bytes, but one " +
                      pixels(width, height) + " RGBA frame is " + std::to_string(expected));
    }
    return image;
}

std::vector<std::uint8_t> encodePicture(const FrameView& frame, Format format) {
    // Only the PNG writer takes a stride.
    std::vector<std::uint8_t> packed;
    const std::uint8_t* rows = frame.data;
    const std::int32_t rowBytes = frame.width * 4;
    if (format != Format::Png && frame.stride != rowBytes) {
        for (std::int32_t r = 0; r < frame.height; ++r) {
            packed.insert(packed.end(), frame.row(r), frame.row(r) + rowBytes);
        }
        rows = packed.data();
    }
    Sink sink;
    int ok = 0;
    switch (format) {
        case Format::Png:
            ok = stbi_write_png_to_func(append, &sink, frame.width, frame.height, 4, rows,
                                        frame.stride);
            break;
        case Format::Jpeg:
            ok = stbi_write_jpg_to_func(append, &sink, frame.width, frame.height, 4, rows,
                                        kJpegQuality);
            break;
        case Format::Bmp:
            ok = stbi_write_bmp_to_func(append, &sink, frame.width, frame.height, 4, rows);
            break;
        case Format::Tga:
            ok = stbi_write_tga_to_func(append, &sink, frame.width, frame.height, 4, rows);
            break;
    }
    if (!ok || sink.failed) {
        throw std::bad_alloc();
    }
    return std::move(sink.bytes);
}

}  // namespace vwrender
