#include "image_io.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <stb_image_write.h>

#include "veilwash.h"

#include "decoders.h"
#include "errors.h"
#include "files.h"
#include "orientation.h"

namespace vwrender {
namespace {

constexpr std::int64_t kMaxWidth = VEILWASH_MAX_ROW_BYTES / 4;
constexpr int kJpegQuality = 95;

// What a header may take before the picture's size is known, and what a
// file may hold beyond its pixels (metadata, a colour profile).
constexpr std::size_t kHeaderSlack = std::size_t{16} << 20;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

std::string pixels(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p + 2) << 16 | le16(p); }
std::int64_t le32s(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[1]} << 8 | p[0]);
}

// What the first bytes of a file tell.
struct Header {
    enum Verdict { NeedMore, Unknown, Known } verdict = NeedMore;
    Format format = Format::Png;
    bool sized = false;  // else the decoder finds the size, or fails
    std::int64_t width = 0, height = 0;
};

Header sized(Format format, std::int64_t width, std::int64_t height) {
    Header h;
    h.verdict = Header::Known;
    h.format = format;
    h.sized = true;
    h.width = width;
    h.height = height;
    return h;
}

Header unsized(Format format, bool ended) {
    Header h;
    h.verdict = ended ? Header::Known : Header::NeedMore;
    h.format = format;
    return h;
}

// The JPEG frame header may follow any number of other segments.
Header jpegHeader(const std::uint8_t* d, std::size_t size, bool ended) {
    std::size_t at = 2;
    while (true) {
        while (at < size && d[at] == 0xFF && at + 1 < size && d[at + 1] == 0xFF) {
            ++at;  // fill bytes
        }
        if (at + 4 > size) {
            return unsized(Format::Jpeg, ended);
        }
        if (d[at] != 0xFF) {
            return unsized(Format::Jpeg, true);  // damaged: the decoder says how
        }
        const std::uint8_t marker = d[at + 1];
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) {
                return unsized(Format::Jpeg, ended);
            }
            return sized(Format::Jpeg, be16(d + at + 7), be16(d + at + 5));
        }
        if (marker == 0xDA || marker == 0xD9) {
            return unsized(Format::Jpeg, true);  // scans before any frame header
        }
        at += 2 + be16(d + at + 2);
    }
}

Header readHeader(const std::vector<std::uint8_t>& bytes, bool ended) {
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 && !ended) {
        return Header{};
    }
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) {
        if (n < 24) {
            return unsized(Format::Png, ended);
        }
        if (std::memcmp(d + 12, "IHDR", 4) != 0) {
            return unsized(Format::Png, true);
        }
        return sized(Format::Png, be32(d + 16), be32(d + 20));
    }
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        return jpegHeader(d, n, ended);
    }
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') {
        if (n < 26) {
            return unsized(Format::Bmp, ended);
        }
        if (le16(d + 14) == 12) {  // the old OS/2 header: 16-bit sizes
            return sized(Format::Bmp, le16(d + 18), le16(d + 20));
        }
        const std::int64_t height = le32s(d + 22);
        return sized(Format::Bmp, le32s(d + 18), height < 0 ? -height : height);
    }
    if (n < 18 && !ended) {
        return Header{};
    }
    std::int32_t w = 0, h = 0;
    if (stbInfo(bytes, w, h)) {
        return sized(Format::Tga, w, h);
    }
    Header unknown;
    unknown.verdict = Header::Unknown;
    return unknown;
}

// Nothing to fade, or more than the module (or `maxPixels`) takes.
// The least a BMP or TGA file holds by what its header says: the header
// itself, and all the pixels of a picture stored plainly or run-length
// coded. A shorter file is cut, whatever a decoder would make of it.
std::size_t impliedSize(Format format, const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    const auto clamp = [](double v) {
        return v >= static_cast<double>(SIZE_MAX / 2) ? SIZE_MAX / 2 : static_cast<std::size_t>(v);
    };
    if (format == Format::Bmp) {
        if (n < 18) return 18;
        const std::uint32_t info = le32(d + 14);
        // In 64 bits: a header size near 2^32 must not wrap round to a small one.
        const double headers = 14.0 + std::max<std::uint32_t>(info == 12 ? 12 : 40, info);
        if (static_cast<double>(n) < headers) return clamp(headers);
        const bool os2 = info == 12;
        const double width = os2 ? le16(d + 18) : static_cast<double>(le32s(d + 18));
        const double height = os2 ? le16(d + 20) : std::abs(static_cast<double>(le32s(d + 22)));
        const std::uint32_t bits = le16(d + (os2 ? 24 : 28));
        const std::uint32_t compression = os2 ? 0 : le32(d + 30);
        if (compression != 0 && compression != 3 && compression != 6) {
            return clamp(headers);  // run-length coded: its end marker is the decoder's to find
        }
        const double row = std::floor((width * bits + 31) / 32) * 4;
        return clamp(std::max(headers, le32(d + 10) + row * height));
    }
    if (format == Format::Tga && n >= 18) {
        const std::size_t pixelBytes = (d[16] + 7u) / 8;
        std::size_t at = 18 + d[0] + (d[1] == 1 ? le16(d + 5) * ((d[7] + 7u) / 8) : 0);
        const double count = static_cast<double>(le16(d + 12)) * le16(d + 14);
        if (d[2] >= 1 && d[2] <= 3) {
            return clamp(at + count * pixelBytes);
        }
        // Run-length coded: each packet's head tells how far it reaches.
        for (double left = count; left > 0 && at < n;) {
            const std::uint8_t head = d[at++];
            const std::size_t run = (head & 0x7Fu) + 1;
            at += head & 0x80 ? pixelBytes : run * pixelBytes;
            left -= static_cast<double>(run);
        }
        return at;
    }
    return 0;
}

// Where a PNG (after IEND) or JPEG (after EOI) ends, found as its bytes
// arrive; also where its structure breaks, after which there is nothing a
// decoder could use. Scanning resumes where it stopped.
class EndFinder {
  public:
    explicit EndFinder(Format format) : format_(format), at_(format == Format::Png ? 8 : 2) {}

    // True once the end is found: end() bytes are the picture (or, broken,
    // all that is worth reading).
    bool scan(const std::vector<std::uint8_t>& bytes) {
        return format_ == Format::Png ? scanPng(bytes) : format_ == Format::Jpeg && scanJpeg(bytes);
    }
    std::size_t end() const { return end_; }
    bool broken() const { return broken_; }

  private:
    bool stop(std::size_t at, bool broken) {
        end_ = at;
        broken_ = broken;
        return true;
    }

    bool scanPng(const std::vector<std::uint8_t>& b) {
        while (at_ + 8 <= b.size()) {
            const std::uint32_t length = be32(&b[at_]);
            const bool named = std::all_of(&b[at_ + 4], &b[at_ + 8], [](std::uint8_t c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            });
            if (length > 0x7FFFFFFFu || !named) return stop(b.size(), true);
            const std::size_t next = at_ + 12 + length;
            if (std::memcmp(&b[at_ + 4], "IEND", 4) == 0) {
                return next <= b.size() && stop(next, false);
            }
            at_ = next;
        }
        return false;
    }

    bool scanJpeg(const std::vector<std::uint8_t>& b) {
        const std::size_t n = b.size();
        while (true) {
            // Entropy-coded data runs to the first marker that is not a
            // stuffed 0xFF 0x00 or a restart.
            while (inScan_) {
                const void* ff = at_ < n ? std::memchr(&b[at_], 0xFF, n - at_) : nullptr;
                if (ff == nullptr || static_cast<const std::uint8_t*>(ff) + 1 >= b.data() + n) {
                    at_ = ff == nullptr ? n
                                        : static_cast<std::size_t>(
                                              static_cast<const std::uint8_t*>(ff) - b.data());
                    return false;
                }
                at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - b.data());
                const std::uint8_t next = b[at_ + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                    at_ += next == 0xFF ? 1 : 2;
                } else {
                    inScan_ = false;
                }
            }
            if (at_ + 2 > n) return false;
            if (b[at_] != 0xFF) return stop(n, true);
            const std::uint8_t marker = b[at_ + 1];
            if (marker == 0xD9) return stop(at_ + 2, false);
            if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
                at_ += marker == 0xFF ? 1 : 2;
                continue;
            }
            if (at_ + 4 > n) return false;
            const std::size_t length = be16(&b[at_ + 2]);
            if (length < 2) return stop(n, true);
            at_ += 2 + length;
            inScan_ = marker == 0xDA;
        }
    }

    Format format_;
    std::size_t at_;
    bool inScan_ = false;
    std::size_t end_ = 0;
    bool broken_ = false;
};

void checkSize(std::int64_t width, std::int64_t height, const std::string& name,
               std::int64_t maxPixels) {
    if (width <= 0 || height <= 0) {
        throw Failure(name + ": the picture is " + pixels(width, height) +
                      " pixels: nothing to fade");
    }
    if (width > kMaxWidth || height > VEILWASH_MAX_PIXELS || width * height > maxPixels) {
        throw Failure(name + ": " + pixels(width, height) +
                      " pixels is too large for the module (a frame holds fewer than " +
                      std::to_string(VEILWASH_MAX_PIXELS) + " pixels, rows at most " +
                      std::to_string(kMaxWidth) + ")");
    }
}

// The largest file a picture of its header's size can fill: every format's
// worst case of 8 bytes a pixel (twice over where it is not deflated), and
// room for metadata.
std::size_t readBound(const Header& h) {
    const std::size_t cap = sizeof(std::size_t) < 8 ? std::size_t{INT_MAX} : std::size_t{1} << 40;
    if (!h.sized) {
        return kHeaderSlack;
    }
    const double raw = static_cast<double>(h.height) * (static_cast<double>(h.width) * 8 + 1);
    // Deflate stores what it cannot shrink with a few bytes a block.
    const double bound =
        (h.format == Format::Png ? 1.02 : 2.0) * raw + static_cast<double>(kHeaderSlack);
    return bound >= static_cast<double>(cap) ? cap : static_cast<std::size_t>(bound);
}

const char* formatName(Format f) {
    switch (f) {
    case Format::Png:
        return "PNG";
    case Format::Jpeg:
        return "JPEG";
    case Format::Bmp:
        return "BMP";
    case Format::Tga:
        return "TGA";
    }
    return "";
}

#if !defined(VEILWASH_RENDER_SYSTEM_CODECS)
// stb_image fills a Huffman table from its counts without checking that they
// fit: every table before the first scan is checked here first.
bool jpegTablesFit(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    for (std::size_t at = 2; at + 4 <= n && d[at] == 0xFF;) {
        const std::uint8_t marker = d[at + 1];
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const std::size_t end = at + 2 + be16(d + at + 2);
        for (std::size_t t = at + 4; marker == 0xC4 && t + 17 <= std::min(end, n);) {
            std::size_t codes = 0;
            for (int i = 1; i <= 16; ++i) codes += d[t + i];
            if (codes > 256) return false;
            t += 17 + codes;
        }
        at = end;
    }
    return true;
}
#endif

Image decodeKnown(const std::vector<std::uint8_t>& bytes, const Header& h, const std::string& name,
                  std::int64_t maxPixels) {
    if (h.sized) {
        checkSize(h.width, h.height, name, maxPixels);
    }
    const std::size_t implied = impliedSize(h.format, bytes);
    if (bytes.size() < implied) {
        throw Failure("cannot decode " + name + ": the file ends early: its " +
                      formatName(h.format) + " header implies at least " + std::to_string(implied) +
                      " bytes, the file holds " + std::to_string(bytes.size()));
    }
#if !defined(VEILWASH_RENDER_SYSTEM_CODECS)
    if (h.format == Format::Jpeg && !jpegTablesFit(bytes)) {
        throw Failure("cannot decode " + name + ": a Huffman table holds more than 256 codes");
    }
#endif
    Image image;
    switch (h.format) {
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    case Format::Png:
        image = decodePng(bytes, name);
        break;
    case Format::Jpeg:
        image = decodeJpeg(bytes, name);
        break;
#endif
    default:
        image = decodeStb(bytes, name);
        break;
    }
    if (h.sized && (image.width != h.width || image.height != h.height)) {
        throw Failure("cannot decode " + name + ": its " + formatName(h.format) + " header says " +
                      pixels(h.width, h.height) + " pixels, its data " +
                      pixels(image.width, image.height));
    }
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    if (h.format == Format::Jpeg) {
        image = orient(image, jpegOrientation(bytes));
    }
#endif
    // Also a picture of no pixels, before anything scales it.
    checkFitsModule(image.width, image.height, name, maxPixels);
    return image;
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

Image blankImage(std::int32_t width, std::int32_t height, const std::string& name) {
    Image image;
    image.width = width;
    image.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    try {
        image.rgba.resize(size);
    } catch (const std::bad_alloc&) {
        throw Failure("cannot decode " + name + ": out of memory for its " + pixels(width, height) +
                      " pixels (" + std::to_string(size) + " bytes)");
    }
    return image;
}

void checkFitsModule(std::int32_t width, std::int32_t height, const std::string& name,
                     std::int64_t maxPixels) {
    checkSize(width, height, name, maxPixels);
}

Image decodePicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                    std::int64_t maxPixels) {
    const Header h = readHeader(bytes, true);
    if (h.verdict != Header::Known) {
        throw Failure(name + ": not a PNG, JPEG, BMP or TGA image");
    }
    return decodeKnown(bytes, h, name, maxPixels);
}

Image readPicture(const std::string& path) {
    Input in(path);
    return readPicture(in);
}

Image readPicture(Input& in) {
    // Only as much as the header allows is read: a device or an endless
    // stream is refused as soon as its first bytes decide.
    std::vector<std::uint8_t> bytes;
    bool ended = false;
    Header h;
    while (h.verdict == Header::NeedMore) {
        ended = in.fill(bytes, bytes.size() + kReadChunk);
        h = readHeader(bytes, ended || bytes.size() >= kHeaderSlack);
    }
    if (h.verdict == Header::Unknown || bytes.empty()) {
        throw Failure(in.name() + ": not a PNG, JPEG, BMP or TGA image");
    }
    if (h.sized) {
        checkSize(h.width, h.height, in.name(), kMaxPixels);
    }
    const std::size_t bound = readBound(h);
    // A PNG or JPEG is read up to its end marker, the rest to the bound.
    EndFinder finder(h.format);
    bool found = finder.scan(bytes);
    while (!ended && !found && bytes.size() <= bound) {
        ended = in.fill(bytes, std::min(bound + 1, bytes.size() + (std::size_t{1} << 20)));
        found = finder.scan(bytes);
    }
    if (found && !finder.broken()) {
        bytes.resize(finder.end());  // what follows is not the picture's
    } else if (bytes.size() > bound) {
        const std::string size = h.sized ? pixels(h.width, h.height) + " " : std::string();
        throw Failure(in.name() + ": over " + std::to_string(bound) + " bytes, more than any " +
                      size + formatName(h.format) + " holds");
    }
    return decodeKnown(bytes, h, in.name(), kMaxPixels);
}

Image readRawFrame(Input& in, std::int32_t width, std::int32_t height) {
    const std::string& name = in.name();
    checkFitsModule(width, height, name);
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    Image image;
    image.width = width;
    image.height = height;
    image.rgba = readAll(in, expected);
    if (image.rgba.size() > expected) {
        throw Failure(name + " holds more than one " + pixels(width, height) + " RGBA frame (" +
                      std::to_string(expected) + " bytes)");
    }
    if (image.rgba.size() < expected) {
        throw Failure(name + " holds " + std::to_string(image.rgba.size()) + " bytes, but one " +
                      pixels(width, height) + " RGBA frame is " + std::to_string(expected));
    }
    return image;
}

std::vector<std::uint8_t> encodePicture(const FrameView& frame, Format format) {
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    if (format == Format::Png) {
        return encodePng(frame);
    }
    if (format == Format::Jpeg) {
        return encodeJpeg(frame, kJpegQuality);
    }
#endif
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
        ok =
            stbi_write_png_to_func(append, &sink, frame.width, frame.height, 4, rows, frame.stride);
        break;
    case Format::Jpeg:
        ok =
            stbi_write_jpg_to_func(append, &sink, frame.width, frame.height, 4, rows, kJpegQuality);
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
