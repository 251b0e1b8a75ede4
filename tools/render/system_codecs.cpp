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
    std::uint64_t taken = 0;
    // What may be read in all: the metadata until the size is known, then
    // the first rows, then the whole picture.
    std::uint64_t limit = kMetadataBytes;
    bool firstRow = false;  // the limit is that of the first rows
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
        taken += n;
        if (taken > limit && firstRow) {
            std::snprintf(message, sizeof message,
                          "its first row of pixels is not complete after %llu MiB",
                          static_cast<unsigned long long>(limit >> 20));
            return -1;
        }
        if (taken > limit) {
            std::snprintf(message, sizeof message, "it holds more than %llu MiB besides its pixels",
                          static_cast<unsigned long long>(kMetadataBytes >> 20));
            return -1;
        }
        return static_cast<long>(n);
    }
    // Until the first row is complete (`rows` of `width` pixels may come
    // before it), then of the whole picture.
    void allowFirst(std::int64_t width, std::int64_t rows) {
        limit = pictureBytes(width, rows);
        firstRow = true;
    }
    void allowAll(std::int64_t width, std::int64_t height) {
        limit = pictureBytes(width, height);
        firstRow = false;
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

// libpng's writer into memory; nothing is thrown through it.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> bytes;
    bool full = false;  // out of memory
    char message[256] = {};
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void pngWrite(png_structp png, png_bytep data, size_t size) {
    auto& w = *static_cast<PngWriter*>(png_get_io_ptr(png));
    try {
        w.bytes.insert(w.bytes.end(), data, data + size);
    } catch (...) {
        w.full = true;
    }
    if (w.full) png_error(png, "out of memory");
}

void pngWriteError(png_structp png, png_const_charp message) {
    auto& w = *static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(w.message, sizeof w.message, "%s", message);
    png_longjmp(png, 1);
}

// Deflated once, into a buffer that grows (libpng's simplified writer
// deflates a frame twice, the first time to learn its size), as the same
// file as that writer's, sRGB chunk included. False if libpng failed.
bool writePng(PngWriter& w, const FrameView& frame) {
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_set_write_fn(w.png, &w, pngWrite, nullptr);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_sRGB(w.png, w.info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(w.png, w.info);
    for (std::int32_t r = 0; r < frame.height; ++r) png_write_row(w.png, frame.row(r));
    png_write_end(w.png, w.info);
    return true;
}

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

// An interlaced PNG's pixels: its first six passes, which hold half its
// pixels, are kept as libpng hands them out until they are all there;
// only then is the picture allocated, and the seventh pass, every other
// row, decoded into it. A short file takes only what it held.
void readInterlaced(PngReader& r, Feed& feed, Image& image, const std::string& name) {
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    std::vector<std::uint8_t> early;
    std::size_t earlyBytes = 0;
    for (int pass = 0; pass < 6; ++pass) {
        earlyBytes += std::size_t{PNG_PASS_COLS(width, pass)} * PNG_PASS_ROWS(height, pass) * 4;
    }
    // libpng fills a whole row's width, whatever the pass's.
    std::vector<std::uint8_t> scratch(std::size_t{width} * 4);
    for (int pass = 0; pass < 6; ++pass) {
        const std::size_t rowBytes = std::size_t{PNG_PASS_COLS(width, pass)} * 4;
        for (png_uint_32 y = 0; rowBytes > 0 && y < PNG_PASS_ROWS(height, pass); ++y) {
            guarded(png_jmpbuf(r.png), feed, [&] { png_read_row(r.png, scratch.data(), nullptr); });
            feed.allowAll(width, height);
            try {
                if (early.empty()) early.reserve(earlyBytes);  // once a row has come
                early.insert(early.end(), scratch.begin(),
                             scratch.begin() + static_cast<std::ptrdiff_t>(rowBytes));
            } catch (const std::bad_alloc&) {
                outOfMemory(name, w, h);
            }
        }
    }
    image = startImage(w, h, name);
    image.rgba.resize(std::size_t{width} * height * 4);
    const std::uint8_t* from = early.data();
    for (int pass = 0; pass < 6; ++pass) {
        const png_uint_32 cols = PNG_PASS_COLS(width, pass);
        for (png_uint_32 y = 0; cols > 0 && y < PNG_PASS_ROWS(height, pass); ++y) {
            std::uint8_t* to =
                image.rgba.data() + std::size_t{PNG_ROW_FROM_PASS_ROW(y, pass)} * width * 4;
            for (png_uint_32 x = 0; x < cols; ++x, from += 4) {
                std::copy_n(from, 4, to + std::size_t{PNG_COL_FROM_PASS_COL(x, pass)} * 4);
            }
        }
    }
    early = std::vector<std::uint8_t>();
    for (png_uint_32 y = 0; y < PNG_PASS_ROWS(height, 6); ++y) {
        png_bytep row = image.rgba.data() + std::size_t{PNG_ROW_FROM_PASS_ROW(y, 6)} * width * 4;
        guarded(png_jmpbuf(r.png), feed, [&] { png_read_row(r.png, row, nullptr); });
    }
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
    // decoder leaves it. Interlaced rows come out pass by pass.
    guarded(png_jmpbuf(r.png), feed, [&] {
        png_set_expand(r.png);
        png_set_scale_16(r.png);  // rounded, not cut
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(r.png, r.info);
        if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) {
            png_error(r.png, "unsupported pixel layout");
        }
    });
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    feed.allowFirst(width, std::min<std::int64_t>(height, kFirstRows));
    Image image;
    if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        readInterlaced(r, feed, image, source.name());
    } else {
        // The picture's memory only once a row has come.
        std::vector<std::uint8_t> first(std::size_t{width} * 4);
        guarded(png_jmpbuf(r.png), feed, [&] { png_read_row(r.png, first.data(), nullptr); });
        feed.allowAll(width, height);
        image = startImage(w, h, source.name());
        std::copy(first.begin(), first.end(), addRow(image));
        for (png_uint_32 y = 1; y < height; ++y) {
            png_bytep row = addRow(image);
            guarded(png_jmpbuf(r.png), feed, [&] { png_read_row(r.png, row, nullptr); });
        }
    }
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
    // A file of several scans is read whole before its first row.
    feed.allowFirst(c.image_width, jpeg_has_multiple_scans(&c)
                                       ? c.image_height
                                       : std::min<JDIMENSION>(c.image_height, kFirstRows));
    guarded(r->jump, feed, [&] { jpeg_start_decompress(&c); });
    // The picture's memory only once a row has come.
    std::vector<std::uint8_t> first(std::size_t{c.output_width} * 4);
    JSAMPROW row = first.data();
    guarded(r->jump, feed, [&] { jpeg_read_scanlines(&c, &row, 1); });
    feed.allowAll(c.image_width, c.image_height);
    Image image = startImage(static_cast<std::int32_t>(c.output_width),
                             static_cast<std::int32_t>(c.output_height), source.name());
    std::copy(first.begin(), first.end(), addRow(image));
    for (JDIMENSION y = 1; y < c.output_height; ++y) {
        row = addRow(image);
        guarded(r->jump, feed, [&] { jpeg_read_scanlines(&c, &row, 1); });
    }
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
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, pngWriteError, pngWarning);
    if (w.png == nullptr || (w.info = png_create_info_struct(w.png)) == nullptr) {
        throw std::bad_alloc();
    }
    if (!writePng(w, frame)) {
        if (w.full) throw std::bad_alloc();
        throw Failure(std::string("cannot encode a PNG: ") + w.message);
    }
    return std::move(w.bytes);
}

}  // namespace vwrender
