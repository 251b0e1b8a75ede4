// Parameters as a host sees them: the effect of each name and value on
// binding and rendering. The conversions themselves are covered bit for bit
// by the unit tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/fixtures.h"
#include "support/messages.h"

using namespace vwtest;

namespace {

// A 1x1 grey pixel rendered at time 1 of a 2-unit fade: fade-in gives
// 100, fade-out 100 too, so the flag tests use time 0.5.
std::vector<std::uint8_t> renderGrey(Filter& f, double time) {
    // Colour and alpha differ, so a caller can tell from the values which bytes were scaled.
    static const std::uint8_t kPixel[4] = {200, 200, 200, 240};
    // The image lives only for this call, while the instance goes on reading the memory it was
    // bound to. For another frame a test calls this helper again, which binds afresh, instead of
    // rendering directly.
    Image px = Image::packed(1, 1);
    px.fillPixel(kPixel);
    f.setSize(1, 1);
    EXPECT_EQ(f.bind(px), 0);
    const Frame frame = f.render(time);
    EXPECT_EQ(frame.status, 0);
    return frameBytes(frame, 1);
}

// Whether the width setting equals `width`, seen through binding a
// zero-height image (no pixel is ever read).
bool widthIs(Filter& f, std::int32_t width) {
    static const std::uint8_t byte = 0;
    // Binding succeeds only when both dimensions equal the settings, so the height setting must
    // still be 0 here. A success leaves the instance bound to this empty image.
    return api().setInputImage(f.handle(), 0, 0.0, width, 0, &byte, 0) == 0;
}

struct NameCase {
    const char* name;
    bool sets;
    friend std::ostream& operator<<(std::ostream& os, const NameCase& c) {
        return os << '"' << c.name << '"';
    }
};

class ParameterNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParameterNames, OnlyTheExactKeyIsTaken) {
    Filter f;
    // An unknown name is answered with 0 as well, so the return value cannot tell whether the key
    // was taken; only the two width probes can.
    EXPECT_EQ(api().setParam(f.handle(), GetParam().name, "5"), 0);
    EXPECT_EQ(widthIs(f, 5), GetParam().sets);
    // A new instance has width 0, so a name that was not taken leaves 0 in place.
    EXPECT_EQ(widthIs(f, 0), !GetParam().sets);
}

// The wrong names differ by case, by missing or extra letters, or by a space at either end, so
// case folding, prefix matching or trimming would each fail a row.
INSTANTIATE_TEST_SUITE_P(Width, ParameterNames,
                         ::testing::Values(NameCase{"width", true}, NameCase{"WIDTH", false},
                                           NameCase{"Width", false}, NameCase{"wid", false},
                                           NameCase{"width ", false}, NameCase{" width", false},
                                           NameCase{"widths", false}, NameCase{"", false}));

TEST(Parameters, EachKeySetsItsOwnField) {
    Filter f;
    f.set("height", "3");
    static const std::uint8_t byte = 0;
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 0, 3, &byte, 0), 0);
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 3, 0, &byte, 0), -1);

    // fade-out at 0.5 of 2: 0.75; fade-in: 0.25; alpha: only byte 3 scaled.
    Filter d;
    d.set("duration", "2");
    d.set("fadein", "false");
    EXPECT_EQ(renderGrey(d, 0.5), (std::vector<std::uint8_t>{150, 150, 150, 240}));
    d.set("fadein", "true");
    EXPECT_EQ(renderGrey(d, 0.5), (std::vector<std::uint8_t>{50, 50, 50, 240}));
    // The fade-in set above still holds, so byte 3 becomes 240 x 0.25 = 60; a fade-out would give
    // 180.
    d.set("alphafade", "true");
    EXPECT_EQ(renderGrey(d, 0.5), (std::vector<std::uint8_t>{200, 200, 200, 60}));
}

struct FlagCase {
    const char* value;
    bool set;
    friend std::ostream& operator<<(std::ostream& os, const FlagCase& c) {
        return os << '"' << c.value << '"';
    }
};

class FlagValues : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagValues, OnlyTrueSetsAFlag) {
    for (const char* key : {"fadein", "alphafade"}) {
        Filter f;
        f.set("duration", "2");
        f.set("fadein", "false");  // so that both flags start from a known value
        // Starting from true makes a rejected text visible: "1" has to switch the flag off, not
        // leave it alone.
        f.set("alphafade", "true");
        f.set(key, GetParam().value);
        const auto px = renderGrey(f, 0.5);
        const bool fadein = std::string(key) == "fadein" ? GetParam().set : false;
        const bool alpha = std::string(key) == "alphafade" ? GetParam().set : true;
        // With alphafade on, 240 becomes 60 at factor 0.25 and 180 at 0.75; with it off, the
        // fade-out turns 200 into 150 and byte 3 stays at 240.
        const std::uint8_t colour = alpha ? 200 : (fadein ? 50 : 150);
        const std::uint8_t a = !alpha ? 240 : (fadein ? 60 : 180);
        EXPECT_EQ(px, (std::vector<std::uint8_t>{colour, colour, colour, a})) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FlagValues,
                         ::testing::Values(FlagCase{"true", true}, FlagCase{"TRUE", false},
                                           FlagCase{"True", false}, FlagCase{" true", false},
                                           FlagCase{"true ", false}, FlagCase{"tru", false},
                                           FlagCase{"truex", false}, FlagCase{"1", false},
                                           FlagCase{"yes", false}, FlagCase{"on", false},
                                           FlagCase{"false", false}, FlagCase{"", false}));

struct DurationCase {
    const char* text;
    double time;
    std::uint8_t byte;  // 200 faded in at `time`
    friend std::ostream& operator<<(std::ostream& os, const DurationCase& c) {
        return os << '"' << c.text << "\" at " << c.time;
    }
};

class DurationTexts : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTexts, ReadWithoutLocale) {
    Filter f;
    f.set("duration", GetParam().text);
    // Direction and mode are left as created, a fade-in of the colour bytes, so byte 0 is 200 x
    // time / duration: "2.5" at time 1 gives 80.
    EXPECT_EQ(renderGrey(f, GetParam().time)[0], GetParam().byte);
}

// The byte shows how far the text was read: "2,5" stops at the comma and counts as 2, "1d1" is 10
// with d as the exponent mark, and "1e309" becomes infinity, which makes the factor 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, DurationTexts,
    ::testing::Values(DurationCase{"2.5", 1.0, 80}, DurationCase{"2,5", 1.0, 100},
                      DurationCase{"  2.5e1", 5.0, 40}, DurationCase{"1d1", 5.0, 100},
                      DurationCase{"\t\n\v\f\r4", 1.0, 50}, DurationCase{"1e309", 1.0, 0},
                      // A zero duration: the factor is infinite, so products saturate.
                      DurationCase{"abc", 1.0, 255}, DurationCase{"abc", 0.0, 0}));

struct SizeCase {
    const char* text;
    std::int32_t width;
    friend std::ostream& operator<<(std::ostream& os, const SizeCase& c) {
        return os << '"' << c.text << '"';
    }
};

class SizeTexts : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, ReadAsSaturatingDecimal) {
    Filter f;
    f.set("width", GetParam().text);
    EXPECT_TRUE(widthIs(f, GetParam().width)) << GetParam().text;
}

// Reading skips leading white space, takes one sign and then digits up to the first other
// character, so "1e3" is 1 and "- 5" is 0. Values past either end stop at the limit: 4294967296
// would wrap to 0 in 32 bits but must give 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Texts, SizeTexts,
    ::testing::Values(SizeCase{"640", 640}, SizeCase{"  +480", 480}, SizeCase{" -12", -12},
                      SizeCase{"007", 7}, SizeCase{"12px", 12}, SizeCase{"12.9", 12},
                      SizeCase{"1e3", 1}, SizeCase{"0x280", 0}, SizeCase{"", 0}, SizeCase{"- 5", 0},
                      SizeCase{"2147483648", 2147483647}, SizeCase{"4294967296", 2147483647},
                      SizeCase{"-2147483649", INT32_MIN}, SizeCase{"\r\f\v\n\t9", 9}));

TEST(Parameters, LastCallWinsAndNothingElseChanges) {
    Filter f;
    // Index 1 is refused and leaves an error text behind, which the settings calls below must not
    // clear or replace, not even the one with an unknown name.
    EXPECT_EQ(api().setInputImage(f.handle(), 1, 0.0, 0, 0, nullptr, 0), -1);
    f.set("fadein", "true");
    f.set("fadein", "false");
    f.set("duration", "4");
    f.set("duration", "2");
    f.set("nonsense", "1");
    EXPECT_EQ(f.error(), messages::kBadIndex);
    // 200 x (1 - 0.5 / 2) = 150; the earlier duration 4 would give 175, and the earlier fade-in
    // 50.
    EXPECT_EQ(renderGrey(f, 0.5)[0], 150);
}

TEST(Parameters, NullTextsAreIgnored) {
    Filter f;
    EXPECT_EQ(api().setParam(f.handle(), nullptr, "5"), 0);
    EXPECT_EQ(api().setParam(f.handle(), "width", nullptr), 0);
    EXPECT_TRUE(widthIs(f, 0));
}

TEST(Parameters, ChangesApplyFromTheNextFrame) {
    Filter f;
    f.set("duration", "2");
    EXPECT_EQ(renderGrey(f, 0.5)[0], 50);
    f.set("duration", "1");
    // The same instance now gives 200 x 0.5 / 1 = 100; a factor kept from the earlier frame would
    // show as 50.
    EXPECT_EQ(renderGrey(f, 0.5)[0], 100);
}

}  // namespace
