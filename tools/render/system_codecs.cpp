// PNG through libpng and JPEG through libjpeg-turbo, each reading from the
// stream through its own callbacks: pictures from anywhere go to the
// decoders that are fuzzed and kept secure upstream.
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "decoders.h"
#include "errors.h"
#include "orientation.h"

namespace vwrender {
namespace {

// Where a decoder's callbacks meet the source. The libraries report errors
// by longjmp: only plain data lives in the frames they unwind, and what the
// source throws waits here until the decoder has returned.
struct Feed {
    PictureSource* source = nullptr;
    std::exception_ptr thrown;
    bool counting = true;  // metadata, which has a budget; not pixels
    std::size_t budget = kMetadataBytes;
    char message[JMSG_LENGTH_MAX + 64] = {};

    // The bytes read, or -1 with `message` set.
    long take(std::uint8_t* to, std::size_t size, bool whole) {
        std::size_t n = 0;
        try {
            n = source->read(to, size, whole);
        } catch (...) {
            thrown = std::current_exception();
            std::snprintf(message, sizeof message, "read failed");
            return -1;
        }
        if (counting && n > budget) {
            std::snprintf(message, sizeof message, "it holds more than %zu MiB besides its pixels",
                          kMetadataBytes >> 20);
            return -1;
        }
        if (counting) budget -= n;
        return static_cast<long>(n);
    }
    [[noreturn]] void fail() {
        if (thrown) std::rethrow_exception(thrown);
        throw Failure("cannot decode " + source->name() + ": " + message);
    }
};

void pngRead(png_structp png, png_bytep out, size_t count) {
    auto* f = static_cast<Feed*>(png_get_io_ptr(png));
    const long n = f->take(out, count, true);
    if (n < 0) png_error(png, f->message);
    if (static_cast<size_t>(n) < count) png_error(png, "the file ends early");
}

void pngError(png_structp png, png_const_charp message) {
    auto* f = static_cast<Feed*>(png_get_error_ptr(png));
    if (message != f->message) std::snprintf(f->message, sizeof f->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Runs `step`, calls into libpng or libjpeg that hold no C++ object of
// their own, where the library's longjmp to `jump` lands; throws if it did.
template <typename Step>
void guarded(std::jmp_buf& jump, Feed& feed, Step step) {
    if (setjmp(jump) != 0) feed.fail();
    step();
}

// libjpeg's source and error managers over a Feed.
struct JpegReader {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    jpeg_source_mgr source{};
    std::jmp_buf jump;
    Feed* feed;
    std::uint8_t buffer[65536];
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
};

JpegReader& readerOf(j_common_ptr c) { return *static_cast<JpegReader*>(c->client_data); }

void jpegError(j_common_ptr c) {
    JpegReader& r = readerOf(c);
    if (c->err->msg_code != 0) (*c->err->format_message)(c, r.feed->message);
    std::longjmp(r.jump, 1);
}

// A damaged file is an error, not a picture with a grey remainder.
void jpegMessage(j_common_ptr c, int level) {
    if (level < 0) jpegError(c);
}

// A progressive file of endless scans is refused, as libjpeg-turbo's own
// tools refuse it.
void jpegProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > 500) {
        std::snprintf(readerOf(c).feed->message, sizeof readerOf(c).feed->message,
                      "more than 500 scans");
        c->err->msg_code = 0;
        jpegError(c);
    }
}

void jpegInit(j_decompress_ptr) {}
void jpegTerm(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr d) {
    JpegReader& r = readerOf(reinterpret_cast<j_common_ptr>(d));
    const long n = r.feed->take(r.buffer, sizeof r.buffer, false);
    if (n <= 0) {
        if (n == 0) std::snprintf(r.feed->message, sizeof r.feed->message, "the file ends early");
        d->err->msg_code = 0;
        jpegError(reinterpret_cast<j_common_ptr>(d));
    }
    r.source.next_input_byte = r.buffer;
    r.source.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
}

void jpegSkip(j_decompress_ptr d, long count) {
    JpegReader& r = readerOf(reinterpret_cast<j_common_ptr>(d));
    while (count > 0) {
        if (r.source.bytes_in_buffer == 0) jpegFill(d);
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(count), r.source.bytes_in_buffer);
        r.source.next_input_byte += n;
        r.source.bytes_in_buffer -= n;
        count -= static_cast<long>(n);
    }
}

// The EXIF orientation (1 to 8) of the saved APP1 markers, 1 when none.
int jpegOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (exif == nullptr) continue;
        int orientation = 0;
        const ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        if (e != nullptr && e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->size >= 2) {
            orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
        }
        exif_data_unref(exif);
        if (orientation != 0) return orientation;
    }
    return 1;
}

}  // namespace

Image decodePng(PictureSource& source, const ReadLimits& limits) {
    Feed feed;
    feed.source = &source;
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &feed, pngError, pngWarning);
    if (r.png == nullptr || (r.info = png_create_info_struct(r.png)) == nullptr) {
        throw std::bad_alloc();
    }
    png_set_read_fn(r.png, &feed, pngRead);
    png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
    // Chunks that do not change the pixels are skipped as they are read,
    // never held: a text chunk may claim 2 GB.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0eXIf\0sPLT\0tIME\0pHYs\0hIST";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 9);
    png_set_benign_errors(r.png, 1);
    guarded(png_jmpbuf(r.png), feed, [&] { png_read_info(r.png, r.info); });
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    checkPixels(width, height, source.name(), limits.maxPixels);
    // Every conversion to 8-bit RGBA; gamma is left alone, as the JPEG
    // decoder leaves it.
    guarded(png_jmpbuf(r.png), feed, [&] {
        png_set_expand(r.png);
        png_set_scale_16(r.png);  // rounded, not cut
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(r.png);
        png_read_update_info(r.png, r.info);
        if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) {
            png_error(r.png, "unsupported pixel layout");
        }
    });
    Image image = startImage(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                             source.name());
    feed.counting = false;
    if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        // Every pass visits every row.
        image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) {
            rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        }
        guarded(png_jmpbuf(r.png), feed, [&] { png_read_image(r.png, rows.data()); });
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = addRow(image);
            guarded(png_jmpbuf(r.png), feed, [&] { png_read_row(r.png, row, nullptr); });
        }
    }
    feed.counting = true;
    guarded(png_jmpbuf(r.png), feed, [&] { png_read_end(r.png, nullptr); });
    return image;
}

Image decodeJpeg(PictureSource& source, const ReadLimits& limits) {
    Feed feed;
    feed.source = &source;
    auto r = std::make_unique<JpegReader>();
    r->feed = &feed;
    r->cinfo.err = jpeg_std_error(&r->errors);
    r->errors.error_exit = jpegError;
    r->errors.emit_message = jpegMessage;
    r->cinfo.client_data = r.get();
    r->progress.progress_monitor = jpegProgress;
    r->source.init_source = jpegInit;
    r->source.fill_input_buffer = jpegFill;
    r->source.skip_input_data = jpegSkip;
    r->source.resync_to_restart = jpeg_resync_to_restart;
    r->source.term_source = jpegTerm;
    guarded(r->jump, feed, [&] {
        jpeg_create_decompress(&r->cinfo);
        r->cinfo.src = &r->source;
        r->cinfo.progress = &r->progress;
        jpeg_save_markers(&r->cinfo, JPEG_APP0 + 1, 0xFFFF);  // EXIF
        jpeg_read_header(&r->cinfo, TRUE);
    });
    jpeg_decompress_struct& c = r->cinfo;
    checkPixels(c.image_width, c.image_height, source.name(), limits.maxPixels);
    const int orientation = jpegOrientation(c);  // its markers go with the decoding
    // CMYK and YCCK files come out as CMYK, stored inverted as Adobe writes
    // it; each channel times K is then the colour, as libjpeg-turbo's own
    // tools convert it.
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // For a sheet alone, as small as its tiles allow.
    const unsigned longer = std::max(c.image_width, c.image_height);
    for (unsigned denom = 8; denom > 1 && limits.scaleTo > 0; denom /= 2) {
        if ((longer + denom - 1) / denom >= static_cast<unsigned>(limits.scaleTo)) {
            c.scale_denom = denom;
            break;
        }
    }
    feed.counting = false;
    guarded(r->jump, feed, [&] { jpeg_start_decompress(&c); });
    Image image = startImage(static_cast<std::int32_t>(c.output_width),
                             static_cast<std::int32_t>(c.output_height), source.name());
    for (JDIMENSION y = 0; y < c.output_height; ++y) {
        JSAMPROW row = addRow(image);
        guarded(r->jump, feed, [&] { jpeg_read_scanlines(&c, &row, 1); });
    }
    feed.counting = true;
    guarded(r->jump, feed, [&] { jpeg_finish_decompress(&c); });
    if (cmyk) {
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            std::uint8_t* p = &image.rgba[i];
            const unsigned k = p[3];
            for (int ch = 0; ch < 3; ++ch) {
                p[ch] = static_cast<std::uint8_t>((p[ch] * k + 127) / 255);
            }
            p[3] = 255;
        }
    }
    return orientation == 1 ? image : orient(image, orientation);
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

}  // namespace vwrender
