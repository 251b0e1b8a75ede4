// The decoders behind readPicture(), one per format, each pulling bytes
// from a PictureSource as far as it needs them. Each returns its picture as
// RGBA, or throws Failure naming the source and the cause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"
#include "image_io.h"

namespace vwrender {

// What a picture may hold besides its pixels (metadata, a colour profile,
// empty chunks or blocks between its data) before it is refused: no
// stream is read for ever.
constexpr std::uint64_t kMetadataBytes = std::uint64_t{64} << 20;
// What a pixel may take in the file: twice what the widest samples
// (16-bit RGBA) take raw, more than a JPEG's worst coding.
constexpr std::uint64_t kBytesPerPixel = 16;
// The rows a decoder may need before it hands out the first: a JPEG's
// tallest band of blocks.
constexpr std::int64_t kFirstRows = 32;

// The most a picture `width` pixels wide may hold up to the end of its
// first `rows` rows.
inline std::uint64_t pictureBytes(std::int64_t width, std::int64_t rows) {
    return kMetadataBytes +
           kBytesPerPixel * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows);
}

// The bytes of a picture, from an input or from memory.
class PictureSource {
  public:
    explicit PictureSource(Input& in) : in_(&in), name_(in.name()) {}
    PictureSource(std::vector<std::uint8_t> bytes, std::string name)
        : head_(std::move(bytes)), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // Up to `size` bytes, fewer only at the end; or, not `whole`, what
    // has arrived. Throws Failure (or Interrupted) if the input cannot be read.
    std::size_t read(std::uint8_t* to, std::size_t size, bool whole = true);
    // At least the first `size` bytes where there are so many, which
    // read() then hands out again; only before anything is read.
    const std::vector<std::uint8_t>& peek(std::size_t size);

  private:
    Input* in_ = nullptr;
    // From memory, or the input's first bytes, then blocks of what has
    // arrived of it: a decoder's small reads (a PNG chunk's 12-byte frame,
    // stb's 128-byte refills) take no call to the system each.
    std::vector<std::uint8_t> head_;
    std::size_t headAt_ = 0;
    std::string name_;
};

// Throws Failure unless a picture of this size may be read and faded.
void checkPixels(std::int64_t width, std::int64_t height, const std::string& name,
                 std::int64_t maxPixels);

// An image to decode into, its memory reserved but not yet touched, which
// addRow() fills one row at a time; Failure when there is no memory for it.
Image startImage(std::int32_t width, std::int32_t height, const std::string& name);
[[noreturn]] void outOfMemory(const std::string& name, std::int32_t width, std::int32_t height);
inline std::uint8_t* addRow(Image& image) {
    image.rgba.resize(image.rgba.size() + static_cast<std::size_t>(image.width) * 4);
    return image.rgba.data() + image.rgba.size() - static_cast<std::size_t>(image.width) * 4;
}

// A 16-bit sample as the nearest 8-bit one.
inline std::uint8_t roundTo8Bits(std::uint16_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
// libpng and libjpeg-turbo, where the system has them.
Image decodePng(PictureSource& source, const ReadLimits& limits);
Image decodeJpeg(PictureSource& source, const ReadLimits& limits);
std::vector<std::uint8_t> encodePng(const FrameView& frame);
#else
// stb_image, where they are missing (Windows): both formats.
Image decodeStb(PictureSource& source, const ReadLimits& limits);
#endif

}  // namespace vwrender
