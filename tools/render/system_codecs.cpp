// PNG through libpng and JPEG through libjpeg-turbo: pictures from anywhere
// go to the decoders that are fuzzed and kept secure upstream.
#include <libexif/exif-data.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "decoders.h"
#include "errors.h"

namespace vwrender {
namespace {

// libpng reports errors by longjmp: only plain C data lives in the frames
// it unwinds, and the C++ objects wait outside them.
struct PngSource {
    const std::uint8_t* data;
    std::size_t size, at;
    char message[256];
};

void pngRead(png_structp png, png_bytep out, size_t count) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > s->size - s->at) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, s->data + s->at, count);
    s->at += count;
}

void pngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// The header, and every conversion to 8-bit RGBA; gamma is left alone, as
// every other format's decoder leaves it.
bool pngHeader(PngReader& r, PngSource& s, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(r.png)) != 0) {
        return false;
    }
    png_set_read_fn(r.png, &s, pngRead);
    png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
    png_read_info(r.png, r.info);
    width = png_get_image_width(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    png_set_expand(r.png);
    png_set_scale_16(r.png);  // rounded, not cut
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) {
        png_error(r.png, "unsupported pixel layout");
    }
    return true;
}

bool pngPixels(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png)) != 0) {
        return false;
    }
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

std::string jpegReason(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    return text != nullptr && text[0] != '\0' ? text : "error";
}

struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {
        if (h == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~TjHandle() { tjDestroy(h); }
};

}  // namespace

Image decodePng(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    PngSource source{bytes.data(), bytes.size(), 0, {0}};
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    if (r.png == nullptr || (r.info = png_create_info_struct(r.png)) == nullptr) {
        throw std::bad_alloc();
    }
    png_uint_32 width = 0, height = 0;
    if (!pngHeader(r, source, width, height)) {
        throw Failure("cannot decode " + name + ": " + source.message);
    }
    Image image =
        blankImage(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), name);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    }
    if (!pngPixels(r, rows.data())) {
        throw Failure("cannot decode " + name + ": " + source.message);
    }
    return image;
}

Image decodeJpeg(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const unsigned long size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj.h, data, size, &width, &height, &subsampling, &colourspace) != 0) {
        throw Failure("cannot decode " + name + ": " + jpegReason(tj.h));
    }
    Image image = blankImage(width, height, name);
    // CMYK and YCCK files come out as CMYK, stored inverted as Adobe writes
    // it; each channel times K is then the colour, as libjpeg-turbo's own
    // tools convert it.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    // A damaged file is an error, not a picture with a grey remainder; and
    // a progressive file with no end of scans is refused.
    if (tjDecompress2(tj.h, data, size, image.rgba.data(), width, width * 4, height,
                      cmyk ? TJPF_CMYK : TJPF_RGBA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        throw Failure("cannot decode " + name + ": " + jpegReason(tj.h));
    }
    if (cmyk) {
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            std::uint8_t* p = &image.rgba[i];
            const unsigned k = p[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((p[c] * k + 127) / 255);
            }
            p[3] = 255;
        }
    }
    return image;
}

int jpegOrientation(const std::vector<std::uint8_t>& bytes) {
    ExifData* exif = exif_data_new_from_data(
        bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu)));
    if (exif == nullptr) {
        return 1;
    }
    int orientation = 1;
    const ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (e != nullptr && e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->size >= 2) {
        orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
    }
    exif_data_unref(exif);
    return orientation;
}

std::vector<std::uint8_t> encodePng(const FrameView& frame) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, frame.data, frame.stride, nullptr)) {
        throw Failure(std::string("cannot encode a PNG: ") + image.message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, frame.data, frame.stride,
                                   nullptr)) {
        throw Failure(std::string("cannot encode a PNG: ") + image.message);
    }
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> encodeJpeg(const FrameView& frame, int quality) {
    TjHandle tj(tjInitCompress());
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.h, frame.data, frame.width, frame.stride, frame.height, TJPF_RGBA, &out,
                    &size, TJSAMP_444, quality, 0) != 0) {
        tjFree(out);
        throw Failure("cannot encode a JPEG: " + jpegReason(tj.h));
    }
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

}  // namespace vwrender
