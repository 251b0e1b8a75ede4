// Pictures as cameras, print shops and attackers write them, read as
// their libraries read them.
#include "render_tool.h"

namespace {

using namespace rendertest;

// A chunk of type `type`, its CRC as libpng checks it.
Bytes pngChunk(const char* type, const Bytes& data) {
    Bytes c;
    for (int i = 3; i >= 0; --i) c.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<std::uint8_t>(type[i]));
    c.insert(c.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 4; i < c.size(); ++i) {
        crc ^= c[i];
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
    }
    for (int i = 3; i >= 0; --i) c.push_back(static_cast<std::uint8_t>(~crc >> (8 * i)));
    return c;
}

// A text chunk of `size` bytes.
Bytes textChunk(std::size_t size) {
    Bytes text = {'k', 0};
    text.resize(size, 'x');
    return pngChunk("tEXt", text);
}

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
// An APP1 segment holding only an EXIF orientation, big-endian.
Bytes withOrientation(const Bytes& jpeg, std::uint8_t orientation) {
    const Bytes app1 = {0xFF, 0xE1,        0,    34,   'E', 'x', 'i', 'f', 0, 0,  // 2 + 6 bytes
                        'M',  'M',         0,    42,   0,   0,   0,   8,          // TIFF header
                        0,    1,           0x01, 0x12, 0,   3,   0,   0,   0, 1,
                        0,    orientation, 0,    0,   // one entry
                        0,    0,           0,    0};  // no next IFD
    Bytes out = jpeg;                                 // the start of image, then the segment
    out.insert(out.begin() + 2, app1.begin(), app1.end());
    return out;
}

// A PNG written by libpng itself, its `height` rows taken in turn from
// `rows` (one row for all, or every row), interlaced or not.
void writePng(const std::string& path, std::uint32_t width, std::uint32_t height, int depth,
              int colorType, const Bytes& rows, int interlace = PNG_INTERLACE_NONE) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, colorType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y) {
            png_write_row(png, rows.data() + y * rowBytes % rows.size());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Each EXIF orientation turns the stored rows upright: output pixel (X, Y)
// is stored pixel source(X, Y) of a w x h picture.
TEST_F(RenderTool, JpegOrientationIsApplied) {
    const Bytes stored =
        vwrender::encodePicture(vwrender::view(vwrender::makeTestCard(16, 8)), Format::Jpeg);
    const Image plain = vwrender::decodePicture(stored, "plain");
    constexpr int w = 16, h = 8;
    using Source = std::pair<int, int> (*)(int, int);
    const Source sources[] = {
        [](int x, int y) { return std::make_pair(x, y); },
        [](int x, int y) { return std::make_pair(w - 1 - x, y); },
        [](int x, int y) { return std::make_pair(w - 1 - x, h - 1 - y); },
        [](int x, int y) { return std::make_pair(x, h - 1 - y); },
        [](int x, int y) { return std::make_pair(y, x); },
        [](int x, int y) { return std::make_pair(y, h - 1 - x); },
        [](int x, int y) { return std::make_pair(w - 1 - y, h - 1 - x); },
        [](int x, int y) { return std::make_pair(w - 1 - y, x); },
    };
    for (int o = 1; o <= 8; ++o) {
        const Image turned = vwrender::decodePicture(withOrientation(stored, o), "turned");
        ASSERT_EQ(turned.width, o >= 5 ? h : w) << o;
        ASSERT_EQ(turned.height, o >= 5 ? w : h) << o;
        for (int y = 0; y < turned.height; ++y) {
            for (int x = 0; x < turned.width; ++x) {
                const auto [sx, sy] = sources[o - 1](x, y);
                ASSERT_EQ(0, std::memcmp(&turned.rgba[(y * turned.width + x) * 4],
                                         &plain.rgba[(sy * w + sx) * 4], 4))
                    << "orientation " << o << " at " << x << "," << y;
            }
        }
    }
    // Through the tool: a portrait stays a portrait.
    writeFile(at("portrait.jpg"), withOrientation(stored, 6));
    expectDone(run({at("portrait.jpg"), "--time", "2", "--frames", at("frames")}));
    const Image frame = load("frames/" + frameName(0));
    EXPECT_EQ(std::make_pair(frame.width, frame.height), std::make_pair(h, w));
}

// A CMYK picture as a YCCK JPEG, the way print software stores it: read
// as the colour C * K, M * K, Y * K (Adobe's inverted values).
TEST_F(RenderTool, CmykJpegIsRead) {
    const std::uint8_t cmyk[4] = {250, 128, 40, 200};
    Bytes pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), cmyk, cmyk + 4);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(
        tjCompress2(tj, pixels.data(), 16, 64, 16, TJPF_CMYK, &out, &size, TJSAMP_444, 100, 0), 0);
    const Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    writeFile(at("cmyk.jpg"), jpeg);
    const Image image = load("cmyk.jpg");
    ASSERT_EQ(image.width, 16);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(image.rgba[c], cmyk[c] * cmyk[3] / 255.0, 2.0) << c;
    }
    EXPECT_EQ(image.rgba[3], 255);
    expectDone(run({at("cmyk.jpg"), "--sheet", at("sheet.png")}));
}

// 16-bit samples come out as the nearest 8-bit value, not cut to their
// high byte.
TEST_F(RenderTool, SixteenBitPngIsRounded) {
    constexpr int kWidth = 1024;
    std::vector<std::uint16_t> samples(kWidth * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(i * 64 + (i % 3) * 21);  // 0 .. 65535 and between
    }
    samples.back() = 65535;
    Bytes row;
    for (std::uint16_t v : samples) {
        row.push_back(static_cast<std::uint8_t>(v >> 8));
        row.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    writePng(at("deep.png"), kWidth, 1, 16, PNG_COLOR_TYPE_RGBA, row);
    const Image image = load("deep.png");
    ASSERT_EQ(image.rgba.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(image.rgba[i], (samples[i] * 255u + 32767) / 65535) << "sample " << samples[i];
    }
}
// An interlaced PNG, its passes written by libpng, reads as its rows:
// every size where passes are empty or narrow, and a wide one.
TEST_F(RenderTool, InterlacedPngIsReadAsItsRows) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {1, 1}, {1, 9}, {9, 1}, {2, 3}, {5, 5}, {13, 17}, {33, 64}, {300, 7}}) {
        const Image image = patterned(width, height, static_cast<std::uint32_t>(width * height));
        writePng(at("interlaced.png"), width, height, 8, PNG_COLOR_TYPE_RGBA, image.rgba,
                 PNG_INTERLACE_ADAM7);
        const Image read = load("interlaced.png");
        EXPECT_EQ(std::make_pair(read.width, read.height), std::make_pair(width, height));
        EXPECT_EQ(read.rgba, image.rgba) << width << "x" << height;
    }
}
#endif

#if defined(VEILWASH_RENDER_SYSTEM_CODECS) && !defined(VEILWASH_SANITIZED_BUILD)
// A few bytes that declare a large picture and then end take no memory
// for its pixels: they fail as the cut files they are, also where memory
// is short, interlaced or not.
TEST_F(RenderTool, TinyFilesDeclaringLargePicturesTakeNoMemory) {
    Bytes plain = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const Bytes ihdr = pngChunk("IHDR", {0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 8, 6, 0, 0, 0});
    plain.insert(plain.end(), ihdr.begin(), ihdr.end());  // 10000x10000 RGBA
    for (const Bytes& chunk : {pngChunk("IDAT", {0x78, 0x01}), pngChunk("IEND", {})}) {
        plain.insert(plain.end(), chunk.begin(), chunk.end());
    }
    Bytes interlaced = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const Bytes adam7 = pngChunk("IHDR", {0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 8, 6, 0, 0, 1});
    interlaced.insert(interlaced.end(), adam7.begin(), adam7.end());
    interlaced.insert(interlaced.end(), plain.begin() + 33, plain.end());
    // A JPEG's header and the start of its scan, its size made 10000x10000.
    Bytes jpeg = vwrender::encodePicture(vwrender::view(patterned(16, 16)), Format::Jpeg);
    std::size_t m = 2;  // at a marker
    while (jpeg[m + 1] != 0xC0) m += 2 + (jpeg[m + 2] << 8 | jpeg[m + 3]);
    jpeg[m + 5] = 0x27, jpeg[m + 6] = 0x10, jpeg[m + 7] = 0x27, jpeg[m + 8] = 0x10;
    while (jpeg[m + 1] != 0xDA) m += 2 + (jpeg[m + 2] << 8 | jpeg[m + 3]);
    jpeg.resize(m + 2 + (jpeg[m + 2] << 8 | jpeg[m + 3]) + 16);
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {{"plain.png", plain, "Not enough image data"},
                 {"interlaced.png", interlaced, "Not enough image data"},
                 {"cut.jpg", jpeg, "the file ends early"}};
    for (const auto& c : cases) {
        writeFile(at(c.name), c.bytes);
        // Its 400 MB of pixels would not fit.
        const vwtest::Outcome o = vwtest::runProgram(
            "/usr/bin/prlimit", {"--as=100000000", "--", toolPath(), "-", "--sheet", at("s.png")},
            at(c.name), (io_ / "limited").string());
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_EQ(o.err,
                  std::string("veilwash-render: cannot decode standard input: ") + c.reason + "\n");
    }
}

// A valid picture whose pixels do not fit the memory the tool may take: the
// message names memory, not a reason a decoder left from something else.
TEST_F(RenderTool, PictureBeyondTheMemoryLimitSaysSo) {
    constexpr std::uint32_t kSide = 16000;  // 1 GB as RGBA, 32 MB as 1-bit grey
    writePng(at("large.png"), kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, Bytes(kSide / 8, 0xAA));
    const std::string capture = (io_ / "limited").string();
    const vwtest::Outcome o = vwtest::runProgram(
        "/usr/bin/prlimit",
        {"--as=500000000", "--", toolPath(), at("large.png"), "--raw", "--max-pixels", "300000000"},
        "", capture);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "veilwash-render: cannot decode " + at("large.png") +
                         ": out of memory for its 16000x16000 pixels (1024000000 bytes)\n");
    EXPECT_EQ(o.out, "");
}
#endif

// Metadata a picture may well hold: a 17 MB text chunk in a PNG, 19.6 MB
// of APP2 segments (a colour profile's way) in a JPEG. Both are read.
TEST_F(RenderTool, LargeMetadataIsRead) {
    const Image input = patterned(4, 3);
    const Bytes png = vwrender::encodePicture(vwrender::view(input), Format::Png);
    Bytes bigText(png.begin(), png.begin() + 33);
    const Bytes text = textChunk(17000000);
    bigText.insert(bigText.end(), text.begin(), text.end());
    bigText.insert(bigText.end(), png.begin() + 33, png.end());
    writeFile(at("text.png"), bigText);
    Bytes jpeg = vwrender::encodePicture(vwrender::view(input), Format::Jpeg);
    Bytes app2 = {0xFF, 0xE2, 0xFF, 0xFF};
    app2.resize(0x10001, 'p');
    for (int i = 0; i < 300; ++i) jpeg.insert(jpeg.begin() + 2, app2.begin(), app2.end());
    writeFile(at("profile.jpg"), jpeg);
    for (const char* name : {"text.png", "profile.jpg"}) {
        const vwtest::Outcome o = run({at(name), "--time", "9", "--raw"});
        expectDone(o);
        EXPECT_EQ(o.out.size(), input.rgba.size()) << name;
    }
}

#if defined(VEILWASH_RENDER_SYSTEM_CODECS) && !defined(VEILWASH_SANITIZED_BUILD)
// A sheet alone takes a large JPEG scaled down as it is decoded: a
// 6000x6000 picture fits where its full size would not.
TEST_F(RenderTool, SheetOfALargeJpegDecodesItScaledDown) {
    constexpr int kSide = 6000;
    Bytes grey(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 7 / kSide);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, grey.data(), kSide, kSide, kSide, TJPF_GRAY, &out, &size, TJSAMP_GRAY,
                          80, 0),
              0);
    writeFile(at("large.jpg"), out, size);
    tjFree(out);
    tjDestroy(tj);
    // Its full size alone, 144 MB as RGBA, and the module's frame as large.
    const auto limited = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--as=200000000", "--", toolPath(), at("large.jpg")};
        all.insert(all.end(), args.begin(), args.end());
        return vwtest::runProgram("/usr/bin/prlimit", all, "", (io_ / "limited").string());
    };
    expectDone(limited({"--sheet", at("sheet.png"), "--sheet-frames", "2"}));
    const vwrender::SheetLayout layout = vwrender::layoutSheet(750, 750, 2, 3, 320);
    const Image sheet = load("sheet.png");
    EXPECT_EQ(std::make_pair(sheet.width, sheet.height),
              std::make_pair(layout.width, layout.height));
    const vwtest::Outcome full = limited({"--frames", at("frames"), "--time", "1"});
    EXPECT_EQ(full.status, 1) << "the frames need it whole";
}
#endif

// A picture through a pipe arrives in pieces, which no decoder may take
// for its end: the same as from its file.
TEST_F(Outputs, PicturesFromAPipeReadAsFromTheirFile) {
    const Image input = patterned(256, 256, 9);
    for (const Format format : {Format::Png, Format::Jpeg}) {
        const Bytes bytes = vwrender::encodePicture(vwrender::view(input), format);
        writeFile(at("in"), bytes);
        const vwtest::Outcome direct = run({at("in"), "--time", "9", "--raw"});
        vwtest::Child tool(toolPath(), {"-", "--time", "9", "--raw"}, setup(true));
        for (std::size_t at = 0; at < bytes.size(); at += 1000) {
            tool.feed(Bytes(
                bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1000))));
        }
        const vwtest::Outcome piped = tool.wait();
        expectDone(piped);
        EXPECT_EQ(piped.out.size(), input.rgba.size());
        EXPECT_TRUE(piped.out == direct.out) << "the same frame";
    }
}

// `times` copies of `bytes`.
Bytes repeated(const Bytes& bytes, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// A stream that never ends is read only as far as its decoder needs: a
// PNG or JPEG up to its end marker, or to where its structure breaks, or
// to the most a picture may hold before its first row and besides its
// pixels. One that reads on regardless gets its input closed after 256 MiB
// and fails on the message; one that spins is stopped by a CPU-time limit.
TEST_F(Outputs, EndlessInputIsReadOnlyAsFarAsItsDecoderNeeds) {
    const Image input = patterned(4, 3);
    const Bytes png = vwrender::encodePicture(vwrender::view(input), Format::Png);
    const Bytes jpeg = vwrender::encodePicture(vwrender::view(input), Format::Jpeg);
    Bytes claims4096(png.begin(), png.begin() + 33);  // its header, then zeros
    claims4096[18] = 0x10, claims4096[19] = 0, claims4096[22] = 0x10, claims4096[23] = 0;
    const Bytes header(png.begin(), png.begin() + 33);
    Bytes texts;
    while (texts.size() < (std::size_t{1} << 20)) {
        const Bytes chunk = textChunk(4000);
        texts.insert(texts.end(), chunk.begin(), chunk.end());
    }
    const Bytes zeros(1 << 20, 0);
    // Pixel data that never ends and never makes a row: empty IDAT chunks;
    // a zlib stream of empty stored blocks; a JPEG scan of fill bytes. The
    // same past the last row, where the file should end.
    const Bytes emptyIdats = repeated(pngChunk("IDAT", Bytes()), 1 << 16);
    Bytes zlibStart = header;
    const Bytes zlibHeader = pngChunk("IDAT", Bytes{0x78, 0x01});
    zlibStart.insert(zlibStart.end(), zlibHeader.begin(), zlibHeader.end());
    const Bytes storedBlocks =
        repeated(pngChunk("IDAT", repeated(Bytes{0, 0, 0, 0xFF, 0xFF}, 13000)), 16);
    const Bytes pngWithoutEnd(png.begin(), png.end() - 12);  // IEND is 12 bytes
    std::size_t scan = 2;
    while (jpeg[scan + 1] != 0xDA) scan += 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]);
    const Bytes jpegScanStart(jpeg.begin(),
                              jpeg.begin() + scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]));
    // Tall enough that its first rows are complete before the last scan data.
    const Bytes tall = vwrender::encodePicture(vwrender::view(patterned(4, 64)), Format::Jpeg);
    const Bytes jpegWithoutEnd(tall.begin(), tall.end() - 2);
    const Bytes fill(1 << 20, 0xFF);
#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
    const char* const noRow =
        "cannot decode standard input: its first row of pixels is not complete after 64 MiB";
    const char* const tooMuch =
        "cannot decode standard input: it holds more than 64 MiB besides its pixels";
#else
    // stb decodes a picture in one call: it has no first row to wait for.
    const char* const noRow = "cannot decode standard input: it holds more than its pixels need";
    const char* const tooMuch = noRow;
#endif
    const struct {
        Bytes head, filler;
        int status;
        const char* message;
        std::size_t most;  // fed at most
    } cases[] = {{Bytes(), zeros, 1, "standard input: not a PNG or JPEG image", 16},
                 {claims4096, zeros, 1, "cannot decode standard input", 16},
                 {header, texts, 1, tooMuch, 80},
                 {header, emptyIdats, 1, noRow, 80},
                 {zlibStart, storedBlocks, 1, noRow, 80},
                 {jpegScanStart, fill, 1, noRow, 80},
                 {pngWithoutEnd, emptyIdats, 1, tooMuch, 80},
                 {jpegWithoutEnd, fill, 1, tooMuch, 80},
                 {png, zeros, 0, "", 16},
                 {jpeg, zeros, 0, "", 16}};
    for (const auto& c : cases) {
#if defined(_WIN32)
        vwtest::Child tool(toolPath(), {"-", "--time", "9", "--raw"}, setup(true));
#else
        // A tool that spins instead of reading is killed by its CPU limit.
        vwtest::Child tool("/usr/bin/prlimit",
                           {"--cpu=30", "--", toolPath(), "-", "--time", "9", "--raw"},
                           setup(true));
#endif
        tool.feed(c.head);
        std::size_t fed = 0;
        for (; fed < (std::size_t{256} << 20); fed += c.filler.size()) {
            if (!tool.feed(c.filler)) break;
        }
        if (c.status == 0) tool.closeInput();  // it waits for nothing more
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_LT(fed, c.most << 20) << "it read on past the picture";
        if (c.status == 0) {
            EXPECT_EQ(o.out.size(), input.rgba.size());
        }
    }
}

}  // namespace
