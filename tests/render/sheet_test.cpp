// Contact sheets: evenly spaced frames, transparency over a checkerboard,
// large frames scaled down, and the sheet the README shows.
#include "render_tool.h"

namespace {

using namespace rendertest;

// Checks which frames are chosen and that small ones are copied unscaled: each 6 by 4 tile must
// match, byte for byte, the frame computed directly from the input.
TEST_F(RenderTool, SheetShowsEvenlySpacedFrames) {
    const Image input = opaque(patterned(6, 4));
    save(input, Format::Png, "in.png");
    // These values must agree with --duration and --fps below, because moduleFrame derives the
    // expected pixels from them.
    const ToolFade f{true, false, "0.4", 0.4, "10", 10};
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--sheet-frames", "3", "--columns",
                    "2", "--duration", "0.4", "--fps", "10"}));
    const Image sheet = load("sheet.png");
    // Three tiles in two columns need two rows and leave the fourth cell empty. The 320 is the
    // tile size limit assumed when --tile-size is not given.
    const vwrender::SheetLayout layout = vwrender::layoutSheet(6, 4, 3, 2, 320);
    ASSERT_EQ(layout.columns, 2);
    ASSERT_EQ(layout.rows, 2);
    // The sizes must match before pixels are read, since the offsets below are computed from the
    // layout but index the loaded sheet.
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    // 0.4 s at 10 fps ends on frame 4, so three tiles step by two frames and include both ends, at
    // 0, 0.2 and 0.4 s.
    const int picks[] = {0, 2, 4};  // of frames 0 .. 4
    for (int tile = 0; tile < 3; ++tile) {
        const Bytes frame = moduleFrame(input, f, picks[tile] / 10.0);
        for (int y = 0; y < 4; ++y) {
            const auto* drawn =
                &sheet.rgba[((layout.tileY(tile) + y) * sheet.width + layout.tileX(tile)) * 4];
            EXPECT_TRUE(std::equal(drawn, drawn + 6 * 4, frame.begin() + y * 6 * 4))
                << "tile " << tile << " row " << y;
        }
    }
    // Nothing else on the sheet is transparent.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) {
        // Starting at 3 and stepping by 4 visits the alpha bytes, those of the empty fourth cell
        // included.
        ASSERT_EQ(sheet.rgba[i], 255);
    }
}

TEST_F(RenderTool, SheetDrawsTransparencyOverACheckerboard) {
    const Image input = opaque(patterned(20, 12));
    save(input, Format::Png, "in.png");
    // Two sheet frames give just the two ends of the fade, so the expected pixels need no blending
    // arithmetic.
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--alpha", "--sheet-frames", "2",
                    "--duration", "1"}));
    const Image sheet = load("sheet.png");
    const vwrender::SheetLayout layout = vwrender::layoutSheet(20, 12, 2, 3, 320);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            // At time 0 of an alpha fade-in nothing of the frame is left ...
            const auto* first =
                &sheet.rgba[((layout.tileY(0) + y) * sheet.width + layout.tileX(0) + x) * 4];
            // The board is looked up with coordinates inside the tile, so its pattern starts
            // afresh at the tile's corner, not at the sheet's.
            const std::uint8_t grey = vwrender::checkerAt(x, y);
            EXPECT_EQ(Bytes(first, first + 4), (Bytes{grey, grey, grey, 255})) << x << "," << y;
            // ... and at its end the frame covers the board.
            const auto* last =
                &sheet.rgba[((layout.tileY(1) + y) * sheet.width + layout.tileX(1) + x) * 4];
            // The input was made opaque, so at full strength no grey shows through and its alpha
            // of 255 matches the sheet's.
            const auto* pixel = &input.rgba[(y * 20 + x) * 4];
            EXPECT_EQ(Bytes(last, last + 4), Bytes(pixel, pixel + 4)) << x << "," << y;
        }
    }
}

TEST_F(RenderTool, SheetScalesLargeFramesDown) {
    save(patterned(40, 20), Format::Png, "wide.png");
    save(patterned(10, 30), Format::Png, "tall.png");
    expectDone(run({at("wide.png"), "--sheet", at("wide-sheet.png"), "--tile-size", "10"}));
    expectDone(run({at("tall.png"), "--sheet", at("tall-sheet.png"), "--tile-size", "15"}));
    // The limit applies to the longer side and the other follows in proportion: 40x20 at 10
    // becomes 10x5, and 10x30 at 15 becomes 5x15. Six frames in three columns are the defaults
    // these runs rely on.
    const vwrender::SheetLayout wide = vwrender::layoutSheet(40, 20, 6, 3, 10);
    const vwrender::SheetLayout tall = vwrender::layoutSheet(10, 30, 6, 3, 15);
    EXPECT_EQ(wide.tileWidth, 10);
    EXPECT_EQ(wide.tileHeight, 5);
    EXPECT_EQ(tall.tileWidth, 5);
    EXPECT_EQ(tall.tileHeight, 15);
    const Image wideSheet = load("wide-sheet.png"), tallSheet = load("tall-sheet.png");
    EXPECT_EQ(std::make_pair(wideSheet.width, wideSheet.height),
              std::make_pair(wide.width, wide.height));
    EXPECT_EQ(std::make_pair(tallSheet.width, tallSheet.height),
              std::make_pair(tall.width, tall.height));
}

// Far wider than its tile, a frame still lands on the sheet whole: every
// pixel of the tile is the frame's one colour, none the blank background.
TEST_F(RenderTool, SheetTileOfAVeryWideFrame) {
    // Each of the 320 tile columns stands for 6250 source columns.
    constexpr std::int32_t kWidth = 2000000;
    Bytes frame(static_cast<std::size_t>(kWidth) * 2 * 4);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 200, frame[i + 1] = 100, frame[i + 2] = 50, frame[i + 3] = 255;
    }
    writeFile(at("wide.rgba"), frame);
    // Raw pixels carry no dimensions, so --size supplies them. A fade-out starts from the whole
    // picture, so the single tile can be expected to keep the input colour.
    expectDone(run({at("wide.rgba"), "--size", std::to_string(kWidth) + "x2", "--fade", "out",
                    "--sheet", at("sheet.png"), "--sheet-frames", "1"}));
    const vwrender::SheetLayout layout = vwrender::layoutSheet(kWidth, 2, 1, 3, 320);
    ASSERT_EQ(layout.tileWidth, 320);
    const Image sheet = load("sheet.png");
    ASSERT_EQ(sheet.width, layout.width);
    // In proportion the tile would be only 0.00032 pixels high, so the row read here exists only
    // if the height is kept to at least one.
    for (std::int32_t x = 0; x < layout.tileWidth; ++x) {
        const auto* p = &sheet.rgba[(layout.tileY(0) * sheet.width + layout.tileX(0) + x) * 4];
        EXPECT_EQ(Bytes(p, p + 4), (Bytes{200, 100, 50, 255})) << x;
    }
}

#if defined(VEILWASH_DOCS_SHEET)
// The README shows this sheet; it must stay what scripts/demo.sh renders.
TEST_F(RenderTool, ReadmeSheetIsWhatTheDemoRenders) {
    const vwtest::Outcome card =
        vwtest::runProgram(VEILWASH_TESTCARD_TOOL, {at("card.png")}, "", (io_ / "card").string());
    ASSERT_EQ(card.status, 0) << card.err;
    // Changing these options changes the expected picture. Two seconds at 25 fps run from frame 0
    // to 50, which six tiles cover in steps of ten.
    expectDone(run({at("card.png"), "--fade", "in", "--duration", "2", "--fps", "25", "--sheet",
                    at("sheet.png")}));
    const Image docs = vwrender::readPicture(VEILWASH_DOCS_SHEET);
    const Image sheet = load("sheet.png");
    // Sizes are compared on their own because equal byte counts do not prove equal shape: 2x3 and
    // 3x2 pictures both hold 24 bytes.
    EXPECT_EQ(std::make_pair(sheet.width, sheet.height), std::make_pair(docs.width, docs.height));
    EXPECT_TRUE(sheet.rgba == docs.rgba) << "run scripts/demo.sh and copy its colour-fade-in.png";
}
#endif

}  // namespace
