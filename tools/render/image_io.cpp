/*
 * Turns compressed pictures or raw RGBA bytes into an Image, and frames into PNG or JPEG bytes.
 * Compressed input goes through a PictureSource, whose peek shows the first bytes without using
 * them up: decode picks the format from these, checks a PNG's size from its header and passes the
 * same source to a decoder, whose reads begin with the peeked bytes again. Raw frames go from the
 * Input straight into the image's buffer. Both ways in pass checkPixels, and a refused picture
 * ends in a Failure that names its input.
 */
#include "image_io.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <stb_image_write.h>

#include "decoders.h"
#include "errors.h"

namespace vwrender {
namespace {

// A pixel takes 4 bytes, so the module's limit on a row's bytes becomes a limit on the width.
constexpr std::int64_t kMaxWidth = VEILWASH_MAX_ROW_BYTES / 4;
constexpr int kJpegQuality = 95;

std::string pixels(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Gathers what stb writes. `failed` carries the news of a caught exception past the C code, which
// cannot learn of it; encodePicture looks at it afterwards.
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

// What the first bytes say the picture is.
Image decode(PictureSource& source, const ReadLimits& limits) {
    // The result can be shorter than asked (a short input) or longer (more is already buffered),
    // hence the size tests below. It is the source's own buffer, which the longer peek further
    // down extends.
    const std::vector<std::uint8_t>& head = source.peek(8);
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = head.size() >= 8 && std::memcmp(head.data(), kPng, 8) == 0;
    const bool jpeg = head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    if (!png && !jpeg) {
        const bool bmp = head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
        throw Failure(source.name() + (head.empty() ? ": it is empty, not a PNG or JPEG image"
                                       : bmp        ? ": a BMP image; only PNG and JPEG are read"
                                                    : ": not a PNG or JPEG image"));
    }
    if (png) {
        // Its size first, from the header chunk: a decoder reads on past it.
        const std::vector<std::uint8_t>& ihdr = source.peek(24);
        // PNG stores numbers with the high byte first: 00 00 02 80 is 2 * 256 + 128 = 640. The top
        // byte is widened before its shift, so a value from 2^31 up stays positive.
        const auto be32 = [&](std::size_t at) {
            return std::int64_t{ihdr[at]} << 24 | ihdr[at + 1] << 16 | ihdr[at + 2] << 8 |
                   ihdr[at + 3];
        };
        // After the 8-byte signature come the chunk's length (4 bytes), its type at 12, the width
        // at 16 and the height at 20. An input that is shorter or starts with another chunk is
        // left to the decoder.
        if (ihdr.size() >= 24 && std::memcmp(&ihdr[12], "IHDR", 4) == 0) {
            checkPixels(be32(16), be32(20), source.name(), limits.maxPixels);
        }
    }
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    Image image = png ? decodePng(source, limits) : decodeJpeg(source, limits);
#else
    Image image = decodeStb(source, limits);
#endif
    // Holds the size the decoder really produced to the module's maximum, whatever the header
    // said.
    checkPixels(image.width, image.height, source.name(), kMaxPixels);
    return image;
}

}  // namespace

// Hands out buffered bytes first, then the stream's. With `whole` it goes on until `size` bytes
// are there or the input ends; without it, it returns as soon as it has any.
std::size_t PictureSource::read(std::uint8_t* to, std::size_t size, bool whole) {
    constexpr std::size_t kBlock = 65536;
    std::size_t done = 0;
    while (true) {
        const std::size_t n = std::min(size - done, head_.size() - headAt_);
        std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(headAt_), n, to + done);
        headAt_ += n;
        done += n;
        if (done == size || in_ == nullptr || (done > 0 && !whole)) return done;
        // The buffer is used up here. A large rest goes straight to the caller: of 100000 bytes
        // after 24 peeked ones, 99976 skip the buffer. A smaller rest refills it with a block, so
        // that many small reads share one read of the stream.
        if (size - done >= kBlock) return done + in_->read(to + done, size - done, whole);
        head_.resize(kBlock);
        head_.resize(in_->read(head_.data(), kBlock, false));
        headAt_ = 0;
        if (head_.empty()) return done;
    }
}

const std::vector<std::uint8_t>& PictureSource::peek(std::size_t size) {
    const std::size_t have = head_.size();
    // Fetches only what is lacking: peek(24) after peek(8) reads 16 bytes. Peek before the first
    // read, as this ignores headAt_ and read() replaces the buffer.
    if (have < size && in_ != nullptr) {
        head_.resize(size);
        head_.resize(have + in_->read(head_.data() + have, size - have));
    }
    return head_;
}

void checkPixels(std::int64_t width, std::int64_t height, const std::string& name,
                 std::int64_t maxPixels) {
    if (width <= 0 || height <= 0) {
        throw Failure(name + ": the picture is " + pixels(width, height) +
                      " pixels: nothing to fade");
    }
    // Both sides are bounded before they are multiplied: two header values near 2^32 would
    // overflow even 64 bits.
    if (width > kMaxWidth || height > kMaxPixels || width * height > kMaxPixels) {
        throw Failure(name + ": " + pixels(width, height) +
                      " pixels is too large for the module (a frame holds fewer than " +
                      std::to_string(VEILWASH_MAX_PIXELS) + " pixels, rows at most " +
                      std::to_string(kMaxWidth) + ")");
    }
    if (width * height > maxPixels) {
        throw Failure(name + ": " + pixels(width, height) + " pixels is more than the limit of " +
                      std::to_string(maxPixels) + " (--max-pixels raises it)");
    }
}

// Sets the size but only reserves the memory: `rgba` is still empty, and whoever fills it must
// grow it to width * height * 4 bytes.
Image startImage(std::int32_t width, std::int32_t height, const std::string& name) {
    Image image;
    image.width = width;
    image.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    try {
        image.rgba.reserve(size);
    } catch (const std::bad_alloc&) {
        outOfMemory(name, width, height);
    }
    return image;
}

// Does not return: it always throws. The casts come before the product, since 30000 x 20000 x 4 is
// already beyond 32-bit signed range.
void outOfMemory(const std::string& name, std::int32_t width, std::int32_t height) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    throw Failure("cannot decode " + name + ": out of memory for its " + pixels(width, height) +
                  " pixels (" + std::to_string(size) + " bytes)");
}

Image readPicture(const std::string& path) {
    Input in(path);
    return readPicture(in, ReadLimits{});
}

// The source reads ahead in blocks, so `in` may end up well past the picture's last byte.
Image readPicture(Input& in, const ReadLimits& limits) {
    PictureSource source(in);
    return decode(source, limits);
}

Image decodePicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                    const ReadLimits& limits) {
    PictureSource source(bytes, name);
    return decode(source, limits);
}

Image readRawFrame(Input& in, std::int32_t width, std::int32_t height) {
    const std::string& name = in.name();
    checkPixels(width, height, name, kMaxPixels);
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Into one buffer of the frame's size, filled as the bytes arrive.
    Image image = startImage(width, height, name);
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (image.rgba.size() < expected) {
        const std::size_t have = image.rgba.size();
        const std::size_t want = std::min(expected - have, kChunk);
        // Stays within the reserved memory, so nothing is moved. A 640x480 frame of 1228800 bytes
        // takes one chunk of 1048576 and one of 180224.
        image.rgba.resize(have + want);
        const std::size_t got = in.read(image.rgba.data() + have, want);
        if (got < want) {
            // Cut back to what arrived, so that the message gives the input's true length.
            image.rgba.resize(have + got);
            throw Failure(name + " holds " + std::to_string(image.rgba.size()) +
                          " bytes, but one " + pixels(width, height) + " RGBA frame is " +
                          std::to_string(expected));
        }
    }
    std::uint8_t more = 0;
    // A surplus byte shows that --size does not fit the input. Swapped sides go unnoticed, as
    // 480x640 has as many bytes as 640x480.
    if (in.read(&more, 1) != 0) {
        throw Failure(name + " holds more than one " + pixels(width, height) + " RGBA frame (" +
                      std::to_string(expected) + " bytes)");
    }
    return image;
}

std::vector<std::uint8_t> encodePicture(const FrameView& frame, Format format) {
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    if (format == Format::Png) return encodePng(frame);
#endif
    // Only stb's PNG writer takes a stride.
    std::vector<std::uint8_t> packed;
    const std::uint8_t* rows = frame.data;
    // Rows with padding are copied together for the JPEG writer: at width 100 and stride 512, 400
    // bytes of each row are kept. Otherwise the frame's own memory is used.
    if (format != Format::Png && frame.stride != frame.width * 4) {
        for (std::int32_t r = 0; r < frame.height; ++r) {
            packed.insert(packed.end(), frame.row(r), frame.row(r) + frame.width * 4);
        }
        rows = packed.data();
    }
    Sink sink;
    const int ok = format == Format::Png
                       ? stbi_write_png_to_func(append, &sink, frame.width, frame.height, 4, rows,
                                                frame.stride)
                       : stbi_write_jpg_to_func(append, &sink, frame.width, frame.height, 4, rows,
                                                kJpegQuality);
    // stb can report success although an append failed, so both are checked.
    if (!ok || sink.failed) {
        throw std::bad_alloc();
    }
    // A member of a local is not moved by itself; without std::move the bytes would be copied.
    return std::move(sink.bytes);
}

}  // namespace vwrender
