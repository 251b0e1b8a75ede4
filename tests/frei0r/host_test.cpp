// A frei0r host of our own: veilwash.so loaded by path, driven only through
// the f0r_* functions, every frame compared with the module's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if VEILWASH_X86
#  include <xmmintrin.h>
#endif

#include "support.h"
#include "support/process.h"
#include "support/reference.h"

using namespace vwfrei0r;
using vwtest::Image;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One plug-in instance, destructed at the end of the test.
class Instance {
  public:
    // construct gives null for a refused size, which get() passes on. The size is fixed here,
    // since the update calls carry none: their buffers must hold width x height pixels.
    Instance(unsigned int width, unsigned int height) : p_(plugin().construct(width, height)) {}
    ~Instance() {
        if (p_ != nullptr) plugin().destruct(p_);
    }
    // A copy would hold the same handle and destruct it a second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    f0r_instance_t get() const { return p_; }
    void setBool(int index, double value) { plugin().setParam(p_, &value, index); }
    void setText(int index, const char* text) {
        // For a text, setParam gets the address of the char pointer, not the text itself. The cast
        // only drops const to fit f0r_param_string.
        f0r_param_string value = const_cast<char*>(text);
        plugin().setParam(p_, &value, index);
    }
    double getBool(int index) const {
        // Neither of the values a bool reads as, so a getParam that writes nothing fails the
        // comparison with 0.0 or 1.0.
        double value = -1.0;
        plugin().getParam(p_, &value, index);
        return value;
    }
    std::string getText(int index) const {
        f0r_param_string value = nullptr;
        plugin().getParam(p_, &value, index);
        // A std::string may not be made from a null pointer, so null becomes a text that no test
        // expects.
        return value != nullptr ? value : "(null)";
    }
    // Sets the four parameters by the indices that the Frei0rInfo test pins: 0 fadein, 1
    // alphafade, 2 duration, 3 start.
    void set(bool fadein, bool alphafade, const char* duration, const char* start) {
        setBool(0, fadein ? 1.0 : 0.0);
        setBool(1, alphafade ? 1.0 : 0.0);
        setText(2, duration);
        setText(3, start);
    }

  private:
    f0r_instance_t p_;
};

enum class Call { Update, Update2, InPlace };

// Renders one frame and returns its packed bytes. The image must have the instance's size, which
// nothing here checks. Its rows are copied first, so an in-place call leaves the image as it was.
std::vector<std::uint8_t> render(const Instance& vw, const Image& image, double time, Call call) {
    std::vector<std::uint8_t> in = image.packedRows();
    // A byte the plug-in leaves unwritten stays 0xEE and shows as a difference, unless the
    // expected byte is 0xEE too.
    std::vector<std::uint8_t> out(in.size(), 0xEE);
    const auto* src = reinterpret_cast<const std::uint32_t*>(in.data());
    auto* dst = reinterpret_cast<std::uint32_t*>(out.data());
    switch (call) {
    case Call::Update:
        plugin().update(vw.get(), time, src, dst);
        return out;
    case Call::Update2:
        plugin().update2(vw.get(), time, src, nullptr, nullptr, dst);
        return out;
    case Call::InPlace:
        plugin().update(vw.get(), time, reinterpret_cast<const std::uint32_t*>(in.data()),
                        reinterpret_cast<std::uint32_t*>(in.data()));
        return in;
    }
    return {};
}

TEST(Frei0rInfo, NamesTheFilterAndItsParametersInOrder) {
    EXPECT_EQ(plugin().init(), 1);
    f0r_plugin_info_t info{};
    plugin().pluginInfo(&info);
    EXPECT_STREQ(info.name, "veilwash");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_EQ(info.num_params, 4);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_GT(std::strlen(info.explanation), 0u);
    EXPECT_EQ(std::strchr(info.explanation, '\n'), nullptr);

    const struct {
        const char* name;
        int type;
    } params[] = {{"fadein", F0R_PARAM_BOOL},
                  {"alphafade", F0R_PARAM_BOOL},
                  {"duration", F0R_PARAM_STRING},
                  {"start", F0R_PARAM_STRING}};
    for (int i = 0; i < 4; ++i) {
        f0r_param_info_t p{};
        plugin().paramInfo(&p, i);
        EXPECT_STREQ(p.name, params[i].name) << i;
        EXPECT_EQ(p.type, params[i].type) << i;
        EXPECT_NE(p.explanation, nullptr) << i;
    }
    plugin().deinit();
}

TEST(Frei0rParams, DefaultsFadeTheColourInOverOneUnitFromZero) {
    Instance vw(7, 3);
    ASSERT_NE(vw.get(), nullptr);
    // First what the getters report, then a frame to show that rendering uses the same values:
    // 0.75 into a one-unit fade-in from 0.
    EXPECT_EQ(vw.getBool(0), 1.0);
    EXPECT_EQ(vw.getBool(1), 0.0);
    EXPECT_EQ(vw.getText(2), "1");
    EXPECT_EQ(vw.getText(3), "0");
    Image image = Image::packed(7, 3);
    image.fillPattern(3);
    EXPECT_EQ(firstDifference(render(vw, image, 0.75, Call::Update),
                              moduleFrame(image, {1.0, true, false}, 0.75), 7),
              "");
}

// Values outside 0 to 1 are not refused: 2.0 reads as 1 and -1.0 as 0. A NaN reads as 0, as it
// would under a plain value >= 0.5.
TEST(Frei0rParams, BoolIsTrueFromOneHalfUp) {
    const struct {
        double value;
        double reads;
    } cases[] = {{0.0, 0.0}, {0.25, 0.0}, {0.4999999999, 0.0}, {0.5, 1.0},  {0.75, 1.0}, {1.0, 1.0},
                 {2.0, 1.0}, {-1.0, 0.0}, {kNaN, 0.0},         {kInf, 1.0}, {-kInf, 0.0}};
    Instance vw(1, 1);
    for (const auto& c : cases) {
        vw.setBool(0, c.value);
        vw.setBool(1, c.value);
        EXPECT_EQ(vw.getBool(0), c.reads) << c.value;
        EXPECT_EQ(vw.getBool(1), c.reads) << c.value;
    }
}

TEST(Frei0rParams, TextsAreCopied) {
    Instance vw(1, 1);
    char text[] = "2.5";
    vw.setText(2, text);
    vw.setText(3, text);
    // Overwrites the caller's memory after the calls: a plug-in that had kept the pointer would
    // now read "9".
    std::strcpy(text, "9");
    EXPECT_EQ(vw.getText(2), "2.5");
    EXPECT_EQ(vw.getText(3), "2.5");
    vw.setText(2, nullptr);  // a host without a value leaves the setting alone
    EXPECT_EQ(vw.getText(2), "2.5");
}

// Each case: the parameters as a host sets them, the host's time, and the
// module's fade and time that must give the same frame: the held time. A
// cut is the module's fade at its end.
struct FrameCase {
    const char* name;
    bool fadein, alphafade;
    const char* duration;
    const char* start;
    double time;
    vwtest::ModuleParams module;
    // For a finite time and a readable positive duration: time less start, held between 0 and the
    // duration. 1.5 with a start of 0.5 is 1.0; 7.0 gives 6.5, held to 2.0.
    double held;
};

// A duration of zero, below zero, empty or not a number leaves no fade to follow, so those rows
// expect a one-unit fade at 1.0, its end, whatever the time and start. The comma row tells two
// readings apart: "0,5" read as 0 holds 0.25 at time 0.25, where 0.5 would hold 0.
const FrameCase kFrameCases[] = {
    {"within", true, false, "2", "0", 0.5, {2.0, true, false}, 0.5},
    {"shifted by start", true, false, "2", "0.5", 1.5, {2.0, true, false}, 1.0},
    {"before start", true, false, "2", "0.5", 0.2, {2.0, true, false}, 0.0},
    {"at start", true, false, "2", "0.5", 0.5, {2.0, true, false}, 0.0},
    {"past the end", true, false, "2", "0.5", 7.0, {2.0, true, false}, 2.0},
    // A time that is not a number is the start: black on a fade-in, the
    // whole picture on a fade-out.
    {"fade-in at a time not a number", true, false, "2", "0.5", kNaN, {2.0, true, false}, 0.0},
    {"fade-out at a time not a number", false, false, "2", "0.5", kNaN, {2.0, false, false}, 0.0},
    {"alpha fade-out at a time not a number", false, true, "3", "0", kNaN, {3.0, false, true}, 0.0},
    {"time minus infinity", false, false, "2", "0", -kInf, {2.0, false, false}, 0.0},
    {"time plus infinity", true, false, "2", "0", kInf, {2.0, true, false}, 2.0},
    {"fade-out of alpha", false, true, "2", "1", 2.25, {2.0, false, true}, 1.25},
    {"fade-out past the end", false, false, "2", "1", 9.0, {2.0, false, false}, 2.0},
    {"negative start", true, true, "4", "-1", 0.0, {4.0, true, true}, 1.0},
    {"zero duration cuts in", true, false, "0", "0", 0.0, {1.0, true, false}, 1.0},
    {"negative duration cuts out", false, false, "-3", "5", 0.0, {1.0, false, false}, 1.0},
    {"duration not a number cuts", false, false, "nan", "0", 0.5, {1.0, false, false}, 1.0},
    {"unreadable duration cuts", false, true, "abc", "0", 1.0, {1.0, false, true}, 1.0},
    {"empty duration cuts", true, true, "", "0", 0.0, {1.0, true, true}, 1.0},
    {"infinite duration", true, false, "1e999", "0", 5.0, {kInf, true, false}, 5.0},
    // The module's reader, not strtod: a d exponent, white space, a tail,
    // and a comma that ends the number.
    {"d exponent", true, false, "25d-1", "0", 1.0, {2.5, true, false}, 1.0},
    {"space and tail", false, false, " \t2.5e0s", "0", 1.0, {2.5, false, false}, 1.0},
    {"comma ends the start", true, false, "2", "0,5", 0.25, {2.0, true, false}, 0.25},
};

TEST(Frei0rFrames, EqualTheModulesAtTheHeldTime) {
    // An odd width, so that the kernels' tails are in every row.
    Image image = Image::packed(37, 5);
    image.fillPattern(11);
    for (const FrameCase& c : kFrameCases) {
        Instance vw(37, 5);
        vw.set(c.fadein, c.alphafade, c.duration, c.start);
        // One expected frame serves the three calls, which run on one instance in turn, so a call
        // that left something behind for the next would show as well.
        const std::vector<std::uint8_t> expected = moduleFrame(image, c.module, c.held);
        ASSERT_FALSE(expected.empty()) << c.name;
        for (Call call : {Call::Update, Call::Update2, Call::InPlace}) {
            EXPECT_EQ(firstDifference(render(vw, image, c.time, call), expected, 37), "")
                << c.name << ", call " << static_cast<int>(call);
        }
    }
}

#if VEILWASH_X86
// A host in another floating-point mode (rounding down, up or toward zero,
// flushing subnormals) still gets the default mode's frame, and its own
// mode back from each call.
TEST(Frei0rFloatingPoint, EveryHostModeGetsTheDefaultFrameAndKeepsItsMode) {
    constexpr unsigned int kDefault = 0x1F80;           // MXCSR: nearest, all masked
    constexpr unsigned int kFlushes = 0x8000 | 0x0040;  // FTZ, DAZ
    Image image = Image::packed(23, 3);
    image.fillPattern(17);
    const std::vector<std::uint8_t> rows = image.packedRows();
    struct Case {
        const char* duration;
        double time;  // from a start of 0, so the held time
        vwtest::ModuleParams fade;
    };
    std::vector<Case> cases;
    // k stops at 66, so the last time is 66 / 25 = 2.64. Apart from 0 these times, like 2.7, have
    // no exact binary form, which gives the rounding mode something to change.
    for (int k = 0; k <= 67; k += 3) {  // within the 2.7 s
        cases.push_back({"2.7", k / 25.0, {2.7, true, false}});
        cases.push_back({"2.7", k / 25.0, {2.7, false, true}});
    }
    // Subnormal: DAZ would read both as 0, a factor that is not a number.
    cases.push_back({"4e-310", 1e-310, {4e-310, true, false}});
    cases.push_back({"4e-310", 3e-310, {4e-310, false, false}});

    // The rounding field of MXCSR is bits 13 and 14: 0 nearest, 1 down, 2 up, 3 toward zero. Down
    // without flushing is 0x1F80 | 0x2000 = 0x3F80.
    for (unsigned int rounding = 0; rounding < 4; ++rounding) {
        for (unsigned int flush : {0u, kFlushes}) {
            const unsigned int host = kDefault | rounding << 13 | flush;
            int live = 0;  // frames this mode would change, were it kept
            for (const Case& c : cases) {
                Instance vw(23, 3);
                std::vector<std::uint8_t> in = rows, out(rows.size(), 0xEE);
                // From here to the reset this thread runs in the host's mode, so setting the
                // parameters is covered as well as the update.
                _mm_setcsr(host);
                vw.set(c.fade.fadein, c.fade.alphafade, c.duration, "0");
                plugin().update(vw.get(), c.time, reinterpret_cast<const std::uint32_t*>(in.data()),
                                reinterpret_cast<std::uint32_t*>(out.data()));
                // Read straight after the update, before other code on this thread can change it.
                const unsigned int after = _mm_getcsr();
                // The reference fade, run on purpose while the host's mode is still on: the frame
                // to expect from a plug-in that did not switch modes.
                const std::vector<std::uint8_t> inHostMode =
                    vwtest::fadedFrame(rows, c.fade, c.time);
                // The expected frame must come from the default mode, so the reset has to precede
                // moduleFrame.
                _mm_setcsr(kDefault);
                EXPECT_EQ(after, host) << std::hex << host;
                const std::vector<std::uint8_t> expected = moduleFrame(image, c.fade, c.time);
                live += inHostMode != expected;
                EXPECT_EQ(firstDifference(out, expected, 23), "")
                    << "mode " << std::hex << host << std::dec << ", " << c.duration << " at "
                    << c.time << (c.fade.fadein ? " in" : " out");
            }
            // A mode that alters no frame would let the comparisons above pass without proving
            // anything. The default mode itself can change nothing, and rounding up or toward zero
            // without flushing is not held to this.
            if (rounding == 1 || flush != 0) {
                EXPECT_GT(live, 0) << "mode " << std::hex << host << " changes no frame";
            }
        }
    }
}
#endif

TEST(Frei0rSizes, ConstructRefusesWhatTheModuleRefuses) {
    const struct {
        unsigned int width, height;
        bool accepted;
        bool askModule;  // small enough to render through the module
    } cases[] = {
        {0, 0, true, true},
        {1, 1, true, true},
        {536870911, 0, true, true},  // rows of INT32_MAX - 3 bytes, none of them
        {0, 2147483647u, true, true},
        {32767, 32767, true, false},  // just under 2^30 pixels
        {32768, 32768, false, true},  // 2^30 pixels
        {1u << 30, 1, false, true},
        {536870912, 0, false, true},  // a row of 2^31 bytes
        {0, 2147483648u, false, false},
        {4294967295u, 1, false, false},
    };
    // One pixel serves all the module's cases: those accepted have one pixel or none, and the
    // others are expected to be refused.
    std::uint8_t pixel[4] = {1, 2, 3, 4};
    for (const auto& c : cases) {
        Instance vw(c.width, c.height);
        EXPECT_EQ(vw.get() != nullptr, c.accepted) << c.width << "x" << c.height;
        // 32767 x 32767 would be a frame of about 4 GB, and the last two sizes do not fit the
        // std::int32_t casts below.
        if (!c.askModule) continue;
        vwtest::Filter filter;
        filter.setSize(static_cast<std::int32_t>(c.width), static_cast<std::int32_t>(c.height));
        ASSERT_EQ(
            vwtest::api().setInputImage(filter.handle(), 0, 0.0, static_cast<std::int32_t>(c.width),
                                        static_cast<std::int32_t>(c.height), pixel, 0),
            0);
        EXPECT_EQ(filter.render(0.0).status == 0, c.accepted)
            << "module, " << c.width << "x" << c.height;
    }
}

// MLT's slice threads: one instance one slice high, slices of many frames
// rendered at once from many threads.
TEST(Frei0rThreads, SlicesOfManyFramesAtOnce) {
    constexpr int kThreads = 8, kFrames = 32, kSlices = 9, kSliceRows = 4, kWidth = 45;
    constexpr int kHeight = kSlices * kSliceRows;
    const struct {
        const char* duration;
        const char* start;
        vwtest::ModuleParams fade;
        double from;  // start, read
    } cases[] = {{"2", "0.25", {2.0, true, false}, 0.25}, {"1.5", "0", {1.5, false, true}, 0.0}};
    for (const auto& c : cases) {
        // The instance has a slice's height, not the frame's: one update covers 4 rows of 45
        // pixels, 720 bytes.
        Instance vw(kWidth, kSliceRows);
        vw.set(c.fade.fadein, c.fade.alphafade, c.duration, c.start);
        std::vector<Image> images;
        std::vector<std::vector<std::uint8_t>> in, out;
        for (int f = 0; f < kFrames; ++f) {
            images.push_back(Image::packed(kWidth, kHeight));
            images.back().fillPattern(static_cast<std::uint32_t>(100 + f));
            in.push_back(images.back().packedRows());
            out.emplace_back(in.back().size(), 0xEE);
        }
        // Frame 31 is at 2.48, past the ends of both fades (2.25 and 1.5), and frames 0 to 3 lie
        // before the first case's start of 0.25.
        const auto timeOf = [](int f) { return f * 0.08; };
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop changes it. The rest go by reference, which
            // holds because the threads are joined before those objects are destroyed.
            threads.emplace_back([&, t] {
                ++ready;
                // Spins until all threads are running, so that the updates overlap instead of the
                // first thread finishing early.
                while (ready.load() < kThreads) {
                }
                // Each thread takes every kThreads-th slice of all frames.
                for (int job = t; job < kFrames * kSlices; job += kThreads) {
                    // Jobs run through all frames, slice by slice: job 35 is frame 35 % 32 = 3 and
                    // slice 35 / 32 = 1, which starts 720 bytes in. A job belongs to one thread,
                    // so no two threads write the same bytes.
                    const int f = job % kFrames, s = job / kFrames;
                    const std::size_t offset =
                        static_cast<std::size_t>(s) * kSliceRows * kWidth * 4;
                    plugin().update(vw.get(), timeOf(f),
                                    reinterpret_cast<const std::uint32_t*>(in[f].data() + offset),
                                    reinterpret_cast<std::uint32_t*>(out[f].data() + offset));
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (int f = 0; f < kFrames; ++f) {
            // Finite times: held by a clamp (the frame cases hold the rest).
            const double held = std::clamp(timeOf(f) - c.from, 0.0, c.fade.duration);
            EXPECT_EQ(firstDifference(out[f], moduleFrame(images[f], c.fade, held), kWidth), "")
                << "frame " << f;
        }
    }
}

// A host that has set a comma-decimal locale, as many desktop programs do:
// "2.5" still reads as two and a half.
TEST(Frei0rLocale, CommaDecimalHostReadsTheSameTexts) {
    // The locale is built into the test's own folder, so no compiled de_DE locale has to be
    // installed.
    const std::string folder = VEILWASH_FREI0R_WORK "/locale";
    std::filesystem::create_directories(folder);
    const vwtest::Outcome made = vwtest::runProgram(
        VEILWASH_LOCALEDEF, {"-c", "-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"}, "",
        VEILWASH_FREI0R_WORK "/localedef");
    ASSERT_LE(made.status, 1) << made.err;  // 1: made, with warnings
    // glibc looks in LOCPATH for compiled locales, so it must be set before setlocale.
    ASSERT_EQ(setenv("LOCPATH", folder.c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "localedef made no locale";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.0);  // the trap is live

    Image image = Image::packed(19, 4);
    image.fillPattern(5);
    // heldTime is the time less 0.5. In the first case that is 1.25 of 2.5, half way; texts cut
    // off at the point would read as 2 and 0 and give 1.75 of 2.
    const struct {
        bool fadein, alphafade;
        double time;
        vwtest::ModuleParams fade;
        double heldTime;
    } cases[] = {{true, false, 1.75, {2.5, true, false}, 1.25},
                 {false, true, 2.0, {2.5, false, true}, 1.5}};
    for (const auto& c : cases) {
        Instance vw(19, 4);
        vw.set(c.fadein, c.alphafade, "2.5", "0.5");
        EXPECT_EQ(firstDifference(render(vw, image, c.time, Call::Update),
                                  vwtest::fadedFrame(image.packedRows(), c.fade, c.heldTime), 19),
                  "");
    }
    // The locale belongs to the whole process, so the tests that follow need "C" back.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
