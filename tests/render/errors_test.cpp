// Every error path ends with its exit status, one line of message and no
// output left behind.
#include "render_tool.h"

namespace {

using namespace rendertest;

// Feeds the tool bad arguments, damaged inputs and unusable outputs, and checks that each failure
// is reported in the same form. The fixture first fills a folder with what the cases need: cut or
// forged pictures, older outputs, links and pipes. A table row then gives the arguments, the exit
// status and a piece of the message. The one test resolves names marked with @ into that folder,
// records what it holds, runs the tool, and afterwards compares status, message and folder. Status
// 2 marks a command line that cannot be carried out as given, 1 a failure met while doing the
// work.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@name" is a file in the test's folder
    const char* input;              // standard input, a file in the folder
    int status;
    std::string message;
    const char* created = "";  // a folder the run creates, which stays
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

class Errors : public RenderTool, public ::testing::WithParamInterface<ErrorCase> {
  protected:
    // The base class supplies dir_ and at(), which the lines below rely on, so its SetUp runs
    // first. Files that hold "old" stand for earlier output that a failing run must leave alone.
    void SetUp() override {
        RenderTool::SetUp();
        const Bytes png = vwrender::encodePicture(vwrender::view(patterned(4, 3)), Format::Png);
        writeFile(at("in.png"), png);
        // A PNG ends in a 12-byte IEND chunk, so losing 20 bytes also takes the last 8 of the
        // chunk before it, while the header stays whole. The tool can thus learn the size and
        // fails only in decoding.
        writeFile(at("cut.png"), Bytes(png.begin(), png.end() - 20));
        writeFile(at("notes.txt"), "not a picture\n", 14);
        writeFile(at("keep.png"), "old", 3);
        fs::create_directory(dir_ / "old-frames");
        writeFile(at("old-frames/" + frameName(0)), "old", 3);
        writeFile(at("afile"), "x", 1);
        // A number beyond the default clip, which at 2 seconds and 25 fps ends with frame 50. The
        // run would not overwrite this file but remove it as an earlier frame, which is a separate
        // reason to refuse it as input.
        writeFile(at("old-frames/frame-0100.png"), "old", 3);
        writeFile(at("readonly.png"), "old", 3);
        fs::permissions(dir_ / "readonly.png", fs::perms::owner_read | fs::perms::group_read);
        writeFile(at("in.bmp"), bmpHeader(40, 30));
        writeFile(at("empty"), "", 0);
        writeFile(at("empty.png"), pngHeader(0, 5));
        writeFile(at("huge.png"), pngHeader(100000, 100000));
        // 900 million pixels: nine times the default limit, and exactly the limit that
        // PixelLimitRaised sets. That case therefore passes the size check, which allows equality,
        // and fails later because no pixel data follows the header.
        writeFile(at("large.png"), pngHeader(30000, 30000));
        writeFile(at("huffman.jpg"), jpegWithHuffmanCounts(255));
        writeFile(at("arithmetic.jpg"), arithmeticJpeg());
        const Bytes jpeg = vwrender::encodePicture(vwrender::view(patterned(16, 16)), Format::Jpeg);
        writeFile(at("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
        writeFile(at("short.rgba"), Bytes(12, 1));
        writeFile(at("long.rgba"), Bytes(17, 1));
        fs::create_directory(dir_ / "adir");
        // Picks a machine this build is not, by pointer size: a 32-bit build gets an x86-64 DLL
        // and a 64-bit one an x86 DLL, so neither can load it.
        writeFile(at("other.dll"), peHeader(sizeof(void*) == 4 ? 0x8664 : 0x014c));
#if !defined(_WIN32)
        // Where a FIFO cannot be made the file is simply absent, and the test skips the case that
        // names it.
        mkfifo(at("fifo").c_str(), 0644);
        // A second name for the same file as frame 0. Comparing paths as text would miss that, so
        // the tool has to recognise the file itself.
        fs::create_hard_link(dir_ / "old-frames" / frameName(0), dir_ / "linked.png");
        fs::create_directory(dir_ / "fifo-frames");
        // Sits at frame 1 rather than 0. The case asks for 0.2 seconds, at 25 fps frames 0 to 5,
        // so the obstacle lies inside the clip but not at its start, and frame 0 must not be left
        // behind either.
        mkfifo(at("fifo-frames/" + frameName(1)).c_str(), 0644);
        fs::create_directory_symlink("nowhere", dir_ / "dangling");
        fs::create_symlink("afile", dir_ / "linkfile");
        // Link targets are relative to the link's own folder: this one leads back to itself, so
        // following it never reaches a file.
        fs::create_symlink("loop", dir_ / "loop");
        fs::create_symlink("in.png", dir_ / "inlink");
        // /dev/full's own numbers; only root may make it, others skip that case.
        mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 7));
#endif
    }

    // The 54-byte header of a 24-bit BMP, without its pixels.
    static Bytes bmpHeader(std::uint32_t width, std::uint32_t height) {
        Bytes b = {'B', 'M'};
        auto le = [&b](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        // With the two letters above, the 14-byte file header: total size, a reserved field and
        // the offset of the pixels, 14 + 40 = 54. For 40 x 30 the size is 54 + 3600 = 3654. The
        // sum holds for widths whose rows need no padding to a multiple of 4, as here with 120
        // bytes.
        le(54 + width * height * 3, 4), le(0, 4), le(54, 4);
        le(40, 4), le(width, 4), le(height, 4), le(1, 2), le(24, 2);
        for (int i = 0; i < 6; ++i) le(0, 4);
        return b;
    }

    // The start of a Windows DLL built for `machine`.
    static Bytes peHeader(std::uint16_t machine) {
        Bytes b(512, 0);
        // Byte 60 of the DOS header holds the offset of the PE header, here 64. The signature
        // there is P, E and two zero bytes, which puts the machine field at 68, low byte first:
        // 0x8664 is stored as 64 86.
        b[0] = 'M', b[1] = 'Z', b[60] = 64;
        b[64] = 'P', b[65] = 'E';
        b[68] = static_cast<std::uint8_t>(machine), b[69] = static_cast<std::uint8_t>(machine >> 8);
        return b;
    }

    // A PNG signature and header chunk claiming width x height, no pixels.
    static Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
        // After the 8-byte signature comes the chunk's length, 13: two 4-byte sizes, high byte
        // first, and the 5 bytes added below.
        Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        for (std::uint32_t v : {width, height}) {
            for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        b.insert(b.end(), {8, 6, 0, 0, 0});  // RGBA, 8 bits
        std::uint32_t crc = 0xFFFFFFFFu;     // of the chunk's type and data
        // Starts at 12 to leave out the signature and the length field, and covers 17 bytes. The
        // checksum has to be right, or a decoder could reject the header as damaged before it
        // looks at the size.
        for (std::size_t i = 12; i < b.size(); ++i) {
            crc ^= b[i];
            // CRC-32 one bit at a time, with the reflected polynomial. The shift binds tighter
            // than the exclusive or, so the polynomial is applied to the value already shifted.
            for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
        }
        for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(~crc >> (8 * i)));
        return b;
    }

    // An 8x8 grey JPEG whose Huffman table gives `count` codes of every
    // length, far more than the 256 a table can hold.
    static Bytes jpegWithHuffmanCounts(std::uint8_t count) {
        Bytes b = {0xFF, 0xD8, 0xFF, 0xC0,    0,   11,   8, 0,
                   8,    0,    8,    1,       1,   0x11, 0,  // frame: 8x8, one component
                   0xFF, 0xC4, 0,    19 + 16, 0x00};         // DC table 0
        // With 255 this claims 16 * 255 = 4080 codes, while the table's length field above, 2 + 1
        // + 16 + 16 = 35, leaves room for only 16 symbols. A decoder has to check the sum before
        // it copies any.
        b.insert(b.end(), 16, count);
        b.insert(b.end(), 16, 0);  // the first symbols; the rest is missing
        b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0, 0, 0xFF, 0xD9});
        return b;
    }

    // The markers of an 8x8 grey JPEG whose scans are arithmetic-coded (SOF9).
    static Bytes arithmeticJpeg() {
        // Has frame marker C9 where the Huffman file has C0. Decoders tell the coding from that
        // byte, so no tables are needed to reach the refusal.
        return {0xFF, 0xD8, 0xFF, 0xC9, 0, 11, 8, 0, 8,  0, 8, 1, 1, 0x11, 0,
                0xFF, 0xDA, 0,    8,    1, 1,  0, 0, 63, 0, 0, 0, 0, 0xFF, 0xD9};
    }

    std::string resolve(const std::string& arg) const {
        // The stub module has a path of its own, not one in the folder. A lone @ and anything
        // without one, such as an option or - for standard input, pass through unchanged.
        if (arg == "@stub") return stubModulePath();
        return arg.size() > 1 && arg[0] == '@' ? at(arg.substr(1)) : arg;
    }
};

TEST_P(Errors, ExitWithStatusAndOneLineAndWriteNothing) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        args.push_back(resolve(a));
        std::error_code ec;
        // Only these four names may be missing because the system could not make them; others,
        // such as @missing.png, are absent on purpose. symlink_status looks at the link itself, so
        // @dangling counts as present although its target does not exist.
        if (a[0] == '@' && a != "@stub" &&
            fs::symlink_status(args.back(), ec).type() == fs::file_type::not_found &&
            (a == "@device" || a == "@fifo" || a == "@dangling" || a == "@fifo-frames")) {
            GTEST_SKIP() << a << " cannot be made here";
        }
    }
    const auto before = kinds();
    const vwtest::Outcome o = run(args, c.input[0] != '\0' ? at(c.input) : "");

    EXPECT_EQ(o.status, c.status) << o.err;
    std::string message = c.message;
    for (const std::string& a : c.args) {  // messages name files as given
        // Each argument replaces one occurrence, the first still left. SheetIsTheInput names
        // @in.png twice in its message and passes it twice, so both become real paths.
        const std::size_t p = message.find(a);
        if (a[0] == '@' && p != std::string::npos) message.replace(p, a.size(), resolve(a));
    }
    EXPECT_EQ(o.err.rfind("veilwash-render: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
    // One line end, and the next check wants it last. Names with line ends in them must therefore
    // come out escaped, or they would break the message in two.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.back(), '\n');
    // Matters most for --raw, which writes pictures to standard output: a failing run must stop
    // before the first byte.
    EXPECT_EQ(o.out, "");
    auto expected = before;
    // Some runs fail only after creating the folder for their frames; that folder is the sole
    // change allowed.
    if (c.created[0] != '\0') expected[c.created] = fs::file_type::directory;
    EXPECT_EQ(kinds(), expected) << "no file left behind, none removed or replaced";
    // Names and kinds would match even if a file were rewritten in place, so the contents of two
    // older files are read back as well.
    for (const char* kept : {"keep.png", "old-frames/frame-0000.png"}) {
        EXPECT_EQ(readFile(at(kept)), (Bytes{'o', 'l', 'd'})) << kept;
    }
}

// Each message is a fragment to be found in the output, so system texts can be left off its end.
// Limits are tested from beyond: 32768 x 32768 is 1073741824 pixels, one more than the largest
// --max-pixels; 100000 seconds at 100 fps is ten million frames against one million; 1e11 seconds
// gives 10^13 against 10^12. ModuleRefusesTheImage passes width=3 for a picture 4 pixels wide. In
// SheetIsOneOfTheFrames, 0.1 seconds at 25 fps reaches past frame 1, which lies at 0.04.
const ErrorCase kErrors[] = {
    // Wrong usage: 2.
    {"NoArguments", {}, "", 2, "no input"},
    {"NoOutput", {"@in.png"}, "", 2, "nothing to write"},
    {"UnknownOption", {"@in.png", "--raw", "--colour"}, "", 2, "unknown option '--colour'"},
    {"MissingValue", {"@in.png", "--raw", "--fps"}, "", 2, "--fps needs a value"},
    {"TwoInputs", {"@in.png", "@notes.txt", "--raw"}, "", 2, "more than one input"},
    {"FpsNotANumber", {"@in.png", "--raw", "--fps", "fast"}, "", 2, "--fps: not a number: 'fast'"},
    {"FpsWithDecimalComma", {"@in.png", "--raw", "--fps", "12,5"}, "", 2, "--fps: not a number"},
    {"FpsZero", {"@in.png", "--raw", "--fps", "0"}, "", 2, "--fps must be greater than 0"},
    {"DurationNegative",
     {"@in.png", "--raw", "--duration", "-2"},
     "",
     2,
     "--duration must be greater than 0"},
    {"DurationBeyondDouble",
     {"@in.png", "--raw", "--duration", "1e999"},
     "",
     2,
     "--duration: not a number"},
    {"TimeNotANumber", {"@in.png", "--raw", "--time", "soon"}, "", 2, "--time: not a number"},
    {"SizeWithoutHeight", {"-", "--raw", "--size", "640"}, "", 2, "--size wants WIDTHxHEIGHT"},
    {"SizeZero", {"-", "--raw", "--size", "0x5"}, "", 2, "--size wants WIDTHxHEIGHT"},
    {"SizeBeyond32Bits", {"-", "--raw", "--size", "4294967296x1"}, "", 2, "--size wants"},
    {"FadeSideways",
     {"@in.png", "--raw", "--fade", "sideways"},
     "",
     2,
     "--fade must be 'in' or 'out'"},
    {"ParamWithoutValue",
     {"@in.png", "--raw", "--param", "duration"},
     "",
     2,
     "--param wants NAME=VALUE"},
    {"ParamUnknown",
     {"@in.png", "--raw", "--param", "nosuch=1"},
     "",
     2,
     "--param: the module has no parameter 'nosuch'"},
    {"ParamFlagInCapitals",
     {"@in.png", "--raw", "--param", "fadein=True"},
     "",
     2,
     "--param fadein wants true or false, not 'True'"},
    {"ParamDurationNotANumber",
     {"@in.png", "--raw", "--param", "duration=2s"},
     "",
     2,
     "--param duration wants a number, not '2s'"},
    {"ParamWidthNotAWholeNumber",
     {"@in.png", "--raw", "--param", "width=4.5"},
     "",
     2,
     "--param width wants a whole number, not '4.5'"},
    {"FramesTwice",
     {"@in.png", "--frames", "@a", "--frames", "@b"},
     "",
     2,
     "--frames is given more than once"},
    {"SheetTwice",
     {"@in.png", "--sheet", "@a.png", "--sheet=@b.png"},
     "",
     2,
     "--sheet is given more than once"},
    {"MaxPixelsZero",
     {"@in.png", "--raw", "--max-pixels", "0"},
     "",
     2,
     "--max-pixels: not a whole number from 1 to 1073741823: '0'"},
    {"FlagWithValue", {"@in.png", "--raw", "--alpha=yes"}, "", 2, "--alpha takes no value"},
    {"SheetFramesZero",
     {"@in.png", "--sheet", "@s.png", "--sheet-frames", "0"},
     "",
     2,
     "--sheet-frames: not a whole number"},
    {"TooManyFrames",
     {"@in.png", "--raw", "--duration", "100000", "--fps", "100"},
     "",
     2,
     "more than 1000000 frames"},
    // A sheet alone renders only its own frames, of a clip of at most 10^12.
    {"SheetAloneClipTooLong",
     {"@in.png", "--sheet", "@s.png", "--duration", "1e11", "--fps", "100"},
     "",
     2,
     "at --fps 100 gives more than 1000000000000 frames"},
    // Failures: 1.
    {"InputMissing", {"@missing.png", "--raw"}, "", 1, "cannot open @missing.png"},
    {"InputNotAPicture", {"@notes.txt", "--raw"}, "", 1, "@notes.txt: not a PNG or JPEG image"},
    {"InputEmpty", {"@empty", "--raw"}, "", 1, "@empty: it is empty, not a PNG or JPEG image"},
    {"BmpIsNotRead",
     {"@in.bmp", "--raw"},
     "",
     1,
     "@in.bmp: a BMP image; only PNG and JPEG are read"},
    {"PngCutShort", {"@cut.png", "--raw"}, "", 1, "cannot decode @cut.png: the file ends early"},
    {"JpegCutShort", {"@cut.jpg", "--raw"}, "", 1, "cannot decode @cut.jpg: the file ends early"},
    {"PngHeaderTooLargeForTheModule",
     {"@huge.png", "--raw"},
     "",
     1,
     "@huge.png: 100000x100000 pixels is too large for the module"},
    // A few bytes that claim a huge picture take no memory: the header's
    // size is checked before anything is allocated.
    {"PictureBeyondThePixelLimit",
     {"@large.png", "--sheet", "@s.png"},
     "",
     1,
     "@large.png: 30000x30000 pixels is more than the limit of 100000000 (--max-pixels raises it)"},
    {"PixelLimitRaised",
     {"@large.png", "--sheet", "@s.png", "--max-pixels", "900000000"},
     "",
     1,
     "cannot decode @large.png: "},
    {"PictureWithNoPixels",
     {"@empty.png", "--raw"},
     "",
     1,
     "@empty.png: the picture is 0x5 pixels: nothing to fade"},
    {"JpegHuffmanTableOverflows", {"@huffman.jpg", "--raw"}, "", 1, "cannot decode @huffman.jpg: "},
    {"RawTooLargeForTheModule",
     {"-", "--size", "32768x32768", "--raw"},
     "",
     1,
     "standard input: 32768x32768 pixels is too large for the module"},
    {"RawTooShort",
     {"@short.rgba", "--size", "2x2", "--raw"},
     "",
     1,
     "@short.rgba holds 12 bytes, but one 2x2 RGBA frame is 16"},
    {"RawTooLong",
     {"-", "--size", "2x2", "--raw"},
     "long.rgba",
     1,
     "standard input holds more than one 2x2 RGBA frame"},
    {"ModuleMissing",
     {"@in.png", "--raw", "--module", "@nowhere/veilwash.mod"},
     "",
     1,
     "cannot load module @nowhere/veilwash.mod: "},
    {"ModuleNotALibrary",
     {"@in.png", "--raw", "--module", "@notes.txt"},
     "",
     1,
     "cannot load module @notes.txt: "},
    {"ModuleLacksAnEntryPoint",
     {"@in.png", "--raw", "--module", "@stub"},
     "",
     1,
     "lacks the entry point mfilter_nextFrame"},
    {"ModuleRefusesTheImage",
     {"@in.png", "--sheet", "@keep.png", "--param", "width=3"},
     "",
     1,
     "the module refused the image: veilwash: input image has other dimensions than previous "
     "settings"},
    {"SheetCannotBeWritten",
     {"@in.png", "--frames", "@frames", "--sheet", "@nowhere/s.png"},
     "",
     1,
     "cannot write @nowhere/s.png",
     "frames"},
    {"FailureKeepsOlderFrames",
     {"@in.png", "--frames", "@old-frames", "--sheet", "@nowhere/s.png"},
     "",
     1,
     "cannot write @nowhere/s.png"},
    {"FramesOntoAFile",
     {"@in.png", "--frames", "@afile"},
     "",
     1,
     "cannot write frames into @afile: it is not a folder"},
    // Outputs that exist as anything but a regular file stay as they are.
    {"SheetOntoAFolder",
     {"@in.png", "--frames", "@old-frames", "--sheet", "@adir"},
     "",
     1,
     "cannot write @adir: it is a folder"},
    {"SheetOntoADevice",
     {"@in.png", "--sheet", "@device"},
     "",
     1,
     "cannot write @device: it is a device, not a regular file (a stream is written with --raw)"},
    {"SheetOntoAFifo",
     {"@in.png", "--frames", "@old-frames", "--sheet", "@fifo"},
     "",
     1,
     "cannot write @fifo: it is a FIFO, not a regular file"},
    {"FrameOntoAFifo",
     {"@in.png", "--frames", "@fifo-frames", "--duration", "0.2"},
     "",
     1,
     "frame-0001.png: it is a FIFO, not a regular file"},
    {"FramesIntoADanglingLink",
     {"@in.png", "--frames", "@dangling"},
     "",
     1,
     "cannot write frames into @dangling: it is a symbolic link to a folder that does not exist"},
#if !defined(_WIN32)
    {"FolderNameTooLong",
     {"@in.png", "--frames", "@" + std::string(300, 'n')},
     "",
     1,
     "cannot write frames into @" + std::string(300, 'n') +
         ": it cannot be opened: the name is too long"},
#endif
#if !defined(_WIN32)
    // A link is neither followed nor replaced.
    {"SheetOntoALinkToAFile",
     {"@in.png", "--sheet", "@linkfile"},
     "",
     1,
     "cannot write @linkfile: it is a symbolic link to a regular file; links are not followed: "
     "give the file's own name"},
    {"SheetOntoALinkLoop",
     {"@in.png", "--sheet", "@loop"},
     "",
     1,
     "cannot write @loop: it is a loop of symbolic links"},
    {"SheetIsALinkToTheInput",
     {"@in.png", "--sheet", "@inlink"},
     "",
     2,
     "--sheet @inlink is a symbolic link to the input @in.png (see --help)"},
#endif
    {"InputIsAFolder", {"@adir", "--raw"}, "", 1, "cannot read @adir: it is a folder"},
    {"SheetOntoAReadOnlyFile",
     {"@in.png", "--sheet", "@readonly.png"},
     "",
     1,
     "cannot write @readonly.png: it is read-only"},
    {"NameWithControlCharacters",
     {"@in.png", "--sheet", "@no\nwhere/\x1b[31ms.png"},
     "",
     1,
     "no\\nwhere/\\x1b[31ms.png: its folder"},
// Not on Windows, where the test's own paths are ANSI text.
#if !defined(_WIN32)
    {"NameWithC1AndBidiControls",
     {"@in.png", "--sheet", "@no\xc2\x9bwhere/\xe2\x80\xaes.png"},
     "",
     1,
     "no\\u009bwhere/\\u202es.png: its folder"},
    {"NameNotUtf8", {"@in.png", "--sheet", "@no\xffwhere/s.png"}, "", 1, "no\\xffwhere/s.png"},
    // A backslash in a name shows doubled: this name and the one with a line
    // end above print differently.
    {"NameWithABackslash",
     {"@in.png", "--sheet", "@no\\nwhere/s.png"},
     "",
     1,
     "no\\\\nwhere/s.png: its folder"},
#endif
    {"SheetNamesAFolder",
     {"@in.png", "--sheet", "@nd/"},
     "",
     1,
     "cannot write @nd/: the name ends in a folder's, not a file's"},
    // The input is never an output, by whatever name, nor swept away.
    {"SheetIsTheInput",
     {"@in.png", "--sheet", "@in.png"},
     "",
     2,
     "--sheet @in.png is the input @in.png: the output would replace it"},
    {"SheetIsTheInputByAnotherName",
     {"@./in.png", "--sheet", "@in.png"},
     "",
     2,
     "is the input @./in.png"},
    {"FrameIsTheInput",
     {"@old-frames/frame-0000.png", "--frames", "@old-frames"},
     "",
     2,
     "frame-0000.png is the input"},
    {"InputAmongEarlierFrames",
     {"@old-frames/frame-0100.png", "--frames", "@old-frames"},
     "",
     2,
     "is one of the earlier frames in @old-frames, which this run removes"},
    {"SheetIsOneOfTheFrames",
     {"@in.png", "--frames", "@new", "--sheet", "@new/frame-0001.png", "--duration", "0.1"},
     "",
     2,
     "--sheet @new/frame-0001.png is one of the frames this run writes",
     "new"},
#if !defined(_WIN32)
    {"SheetIsAFrameByAnotherName",
     {"@in.png", "--frames", "@old-frames", "--sheet", "@linked.png"},
     "",
     2,
     "--sheet @linked.png is one of the frames this run writes"},
#endif
#if defined(_WIN32)
    // Windows compares names ignoring case.
    {"SheetIsAFrameByCase",
     {"@in.png", "--frames", "@new", "--sheet", "@new/FRAME-0001.png", "--duration", "0.1"},
     "",
     2,
     "--sheet @new/FRAME-0001.png is one of the frames this run writes",
     "new"},
    // ... and without the dots and spaces that end them.
    {"SheetIsAFrameWithATrailingDot",
     {"@in.png", "--frames", "@new", "--sheet", "@new/frame-0001.png.", "--duration", "0.1"},
     "",
     2,
     "--sheet @new/frame-0001.png. is one of the frames this run writes",
     "new"},
    {"SheetIsAFrameWithTrailingSpaces",
     {"@in.png", "--frames", "@new", "--sheet", "@new/Frame-0000.png .", "--duration", "0.1"},
     "",
     2,
     "--sheet @new/Frame-0000.png . is one of the frames this run writes",
     "new"},
    {"ModuleForAnotherMachine",
     {"@in.png", "--raw", "--module", "@other.dll"},
     "",
     1,
     sizeof(void*) == 4 ? "cannot load module @other.dll: a DLL for 64-bit x86-64, and this "
                          "program is 32-bit x86"
                        : "cannot load module @other.dll: a DLL for 32-bit x86, and this "
                          "program is 64-bit x86-64"},
    // stb reads no arithmetic coding, which libjpeg-turbo reads elsewhere.
    {"ArithmeticJpeg",
     {"@arithmetic.jpg", "--raw"},
     "",
     1,
     "cannot decode @arithmetic.jpg: an arithmetic-coded JPEG, which the Windows build does not "
     "read"},
#endif
};

// GoogleTest wants the names of the cases unique and free of spaces and punctuation, which a new
// row has to respect.
INSTANTIATE_TEST_SUITE_P(RenderTool, Errors, ::testing::ValuesIn(kErrors), caseName);

}  // namespace
