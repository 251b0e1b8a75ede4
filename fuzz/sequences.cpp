// Random call sequences over all eleven entry points, against a model of
// what each call must return and leave in the error text. Each image is a
// heap block of exactly the bytes its rows span, so AddressSanitizer catches
// any read outside it; frames are read in full, so it catches a frame buffer
// smaller than its stride and rows claim. Every rendered byte is checked
// against the tests' own reference of the formula, and every image against
// its own copy.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "oracle.h"
#include "support/messages.h"
#include "support/reference.h"
#include "veilwash.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

// Failure aborts the process, so the fuzzer records the input as a crash. The detail string is
// built before the test, even when the check passes.
void check(bool ok, const char* what, const std::string& detail = std::string()) {
    if (!ok) fail(what, detail);
}

using namespace vwtest::messages;

// Larger images and frames are only ever refused or not rendered, so that
// one input stays fast.
constexpr std::int64_t kMaxBytes = 16 * 1024;
// Rows of zero bytes cost a copy call each: 2^31 of them take seconds.
constexpr std::int64_t kMaxRows = 4096;

// Owns the heap block behind one host image and a private copy to compare it with. Copying is
// deleted because the destructor frees the block.
struct Image {
    std::int32_t width, height, stride;
    std::uint8_t* block = nullptr;  // exactly `span` bytes
    std::int64_t span = 0;
    const std::uint8_t* rowZero = nullptr;
    bool readable = false;  // false: a stand-in that no rendering may read
    std::vector<std::uint8_t> copy;

    Image(std::int32_t w, std::int32_t h, std::int32_t s, std::uint32_t seed)
        : width(w), height(h), stride(s) {
        const std::int64_t rowBytes = std::int64_t{w} * 4;
        // Widened before negating, since negating INT32_MIN in 32 bits overflows; here it gives
        // 2^31.
        const std::int64_t step = s < 0 ? -std::int64_t{s} : s;
        if (w >= 0 && h >= 0) {
            // The last row counts for its pixel bytes, not a full stride, so reading the padding
            // after it leaves the block. With w = 2, h = 3 and s = -12, rowBytes is 8, step is 12
            // and span is 2 * 12 + 8 = 32. Extreme 32-bit sizes still fit in 64 bits.
            span = h > 0 ? (std::int64_t{h} - 1) * step + rowBytes : 0;
            readable = span <= kMaxBytes;
        }
        if (!readable) {
            // One byte gives a non-null pointer, so such an image can still be bound or refused
            // for its sizes rather than for being null. Negative sizes also end here, because
            // readable stays false.
            block = static_cast<std::uint8_t*>(std::malloc(1));
            rowZero = block;
            return;
        }
        block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(span)));
        check(span == 0 || block != nullptr, "out of memory");
        // With a negative stride row 0 is the highest in memory. In the example of w = 2, h = 3, s
        // = -12 it starts at byte 24, and row 2 at byte 0.
        rowZero = block + (s < 0 && h > 0 ? (std::int64_t{h} - 1) * step : 0);
        for (std::int64_t i = 0; i < span; ++i) {
            // A linear congruential step, wrapping in 32 bits by design. The top byte is taken
            // because the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            block[i] = static_cast<std::uint8_t>(seed >> 24);
        }
        copy.assign(block, block + span);
    }
    // Runs when the last shared_ptr goes, so the comparison covers each call made while the image
    // was bound.
    ~Image() {
        if (readable && span > 0)
            check(std::memcmp(block, copy.data(), copy.size()) == 0, "image written");
        std::free(block);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const std::uint8_t* row(std::int32_t r) const { return rowZero + std::int64_t{r} * stride; }
};

// The model of one live handle: the settings, binding, buffer and error text that the calls so far
// should have left. The initial values are the defaults promised for a new instance. It does not
// own the handle; Run releases that, so moving an Instance within the vector is harmless.
struct Instance {
    InfoStore* handle = nullptr;
    const char* errorText = nullptr;
    std::string error;
    double duration = -1.0;
    std::int32_t width = 0, height = 0;
    bool fadein = true, alphafade = false;
    // The module keeps a bare pointer to the pixels, so this reference must hold them until
    // another image is bound or the handle is released.
    std::shared_ptr<Image> bound;
    bool hasBuffer = false;
    std::int32_t bufferWidth = 0, bufferHeight = 0;
    unsigned char* frame = nullptr;
};

// Six times in ten the size is 0 to 5, so that many images are small enough to render. The fixed
// values sit at arithmetic limits: 46341 squared just passes INT32_MAX, 2^15 squared is exactly
// the refused 2^30 pixels, and 2^29 * 4 is one more than INT32_MAX.
std::int32_t pickSize(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return -in.ConsumeIntegralInRange<std::int32_t>(1, 3);
    case 1:
        return in.PickValueInArray<std::int32_t>(
            {INT32_MIN, INT32_MAX, 1 << 15, 46341, 1 << 16, 1 << 29, 536870912 + 1, 20000});
    case 2:
        return in.ConsumeIntegral<std::int32_t>();
    case 3:
        return in.ConsumeIntegralInRange<std::int32_t>(0, 70);
    default:
        return in.ConsumeIntegralInRange<std::int32_t>(0, 5);
    }
}

std::int32_t pickStride(FuzzedDataProvider& in, std::int32_t width) {
    // Below 2^28 the row takes at most 2^30 - 4 bytes, so adding or subtracting pad cannot
    // overflow. Other widths count as an empty row.
    const std::int32_t row = width >= 0 && width < (1 << 28) ? width * 4 : 0;
    const std::int32_t pad = in.ConsumeIntegralInRange<std::int32_t>(1, 67);
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return row + pad;
    case 1:
        return 0;
    case 2:
        return -row;
    case 3:
        return -row - pad;
    case 4:
        return row > 0 ? in.ConsumeIntegralInRange<std::int32_t>(1, row) : 1;  // overlap
    case 5:
        return in.ConsumeIntegral<std::int32_t>();
    default:
        return row;
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

double pickDouble(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: {
        std::uint64_t b = in.ConsumeIntegral<std::uint64_t>();
        double d;
        // Any bit pattern may come out, NaNs and subnormals included.
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    case 1:
        return in.PickValueInArray<double>({0.0, -0.0, 1.0, -1.0, 2.0, 1e308, 1e-310, kInf, -kInf});
    default:
        // Sixteenths from -2.5 to 5.0, all exact in binary, so times and durations often coincide
        // or have simple ratios.
        return in.ConsumeIntegralInRange(-40, 80) / 16.0;
    }
}

std::string pickValue(FuzzedDataProvider& in, const char* key) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(24);
    char text[64];
    if (std::strcmp(key, "duration") == 0) {
        // Seventeen significant digits are enough for a finite double to survive the trip through
        // text.
        std::snprintf(text, sizeof text, "%.17g", pickDouble(in));
    } else if (std::strcmp(key, "width") == 0 || std::strcmp(key, "height") == 0) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(pickSize(in)));
    } else {
        return in.ConsumeBool() ? "true" : "false";
    }
    return text;
}

// Makes one call at a time on a random instance, works out the expected result from the model,
// then compares status, error text and frame. The provider is held by reference and must outlive
// this object.
class Run {
  public:
    explicit Run(FuzzedDataProvider& in) : in_(in) {}
    ~Run() {
        // The handles go first; live_ and its images are destroyed after this body, so the pixels
        // outlast the instances that point at them.
        for (Instance& i : live_) mfilter_releaseInfoStore(i.handle);
    }

    void step() {
        switch (in_.ConsumeIntegralInRange(0, 10)) {
        case 0:
            create();
            break;
        case 1:
            release();
            break;
        case 2:
            noOp(mfilter_open);
            break;
        case 3:
            noOp(mfilter_endReadFrame);
            break;
        case 4:
            noOp(mfilter_nextFrame);
            break;
        case 5:
            check(mfilter_getInputCount(anyHandle()) == 1, "input count");
            break;
        case 6:
            close();
            break;
        case 7:
            setParam();
            break;
        case 8:
            bind();
            break;
        case 9:
            render();
            break;
        default:
            if (Instance* i = pick()) expectError(*i);
            break;
        }
    }

  private:
    Instance* pick() {
        if (live_.empty()) return nullptr;
        // The empty case has already returned, because size() - 1 would wrap. The pointer holds
        // until create or release changes the vector.
        return &live_[in_.ConsumeIntegralInRange<std::size_t>(0, live_.size() - 1)];
    }
    // The no-op entry points read no handle, so any will do.
    InfoStore* anyHandle() {
        Instance* i = pick();
        return i != nullptr && in_.ConsumeBool() ? i->handle : nullptr;
    }
    // Also called after successes, which must leave the earlier message in place.
    void expectError(const Instance& i) {
        const char* text = mfilter_getLastError(i.handle);
        check(text == i.errorText, "the error text moved");
        check(i.error == text, "error text", "'" + std::string(text) + "' want '" + i.error + "'");
    }
    // Records the message before the real call is made, so the expectError after that call already
    // wants the new text.
    std::int32_t refused(Instance& i, const char* message) {
        i.error = message;
        return -1;
    }

    void create() {
        if (live_.size() >= 3) return;
        Instance i;
        check(mfilter_initInfoStore(&i.handle) == 0 && i.handle != nullptr, "init");
        i.errorText = mfilter_getLastError(i.handle);
        live_.push_back(std::move(i));
        expectError(live_.back());
    }
    void release() {
        if (live_.empty() || in_.ConsumeIntegralInRange(0, 4) == 0) {
            check(mfilter_releaseInfoStore(nullptr) == 0, "release null");
            return;
        }
        const std::size_t at = in_.ConsumeIntegralInRange<std::size_t>(0, live_.size() - 1);
        check(mfilter_releaseInfoStore(live_[at].handle) == 0, "release");
        // Erased after the release, so the handle is gone before its image may be freed.
        live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void noOp(std::int32_t (*fn)(InfoStore*)) { check(fn(anyHandle()) == 0, "no-op"); }
    void close() {
        Instance* i = pick();
        if (i == nullptr) return;
        check(mfilter_close(i->handle) == 0, "close");
        // The next render then counts as a replacement: the size limits apply again and no earlier
        // address is expected. Settings and binding stay.
        i->hasBuffer = false;
        i->frame = nullptr;
        expectError(*i);
    }

    void setParam() {
        Instance* i = pick();
        if (i == nullptr) return;
        // The last three names match no parameter, so the model stays as it was; a module that
        // ignored case or matched prefixes would show up in later calls.
        static const char* const kNames[] = {"fadein", "alphafade", "duration", "width",
                                             "height", "Width",     "",         "durations"};
        const char* name = in_.PickValueInArray(kNames);
        const std::string value = pickValue(in_, name);
        check(mfilter_setParam(i->handle, name, value.c_str()) == 0, "setParam");
        const std::string n = name;
        if (n == "fadein") i->fadein = vwfuzz::flagOracle(value.c_str()) != 0;
        if (n == "alphafade") i->alphafade = vwfuzz::flagOracle(value.c_str()) != 0;
        if (n == "duration") i->duration = vwfuzz::durationOracle(value.c_str());
        if (n == "width") i->width = vwfuzz::sizeOracle(value.c_str());
        if (n == "height") i->height = vwfuzz::sizeOracle(value.c_str());
        expectError(*i);
    }

    void bind() {
        Instance* i = pick();
        if (i == nullptr) return;
        const std::int32_t index =
            in_.ConsumeIntegralInRange(0, 7) == 0 ? in_.ConsumeIntegral<std::int32_t>() : 0;
        const bool matching = in_.ConsumeIntegralInRange(0, 3) != 0;
        // Three times in four the sizes follow the settings, or few bindings would succeed.
        // Negative settings can match too: such an image binds and is refused at render.
        const std::int32_t w = matching ? i->width : pickSize(in_);
        const std::int32_t h = matching ? i->height : pickSize(in_);
        const std::int32_t stride = pickStride(in_, w);
        const bool null = in_.ConsumeIntegralInRange(0, 9) == 0;
        auto image = std::make_shared<Image>(w, h, stride, in_.ConsumeIntegral<std::uint32_t>());
        const std::uint8_t* pixels = null ? nullptr : image->rowZero;

        std::int32_t want = 0;
        // The order of these tests is part of the contract, as a call wrong in several ways must
        // report the first.
        if (index != 0)
            want = refused(*i, kBadIndex);
        else if (h != i->height || w != i->width)
            want = refused(*i, kOtherDimensions);
        else if (pixels == nullptr)
            want = refused(*i, kNullImage);
        const std::int32_t got =
            mfilter_setInputImage(i->handle, index, pickDouble(in_), w, h, pixels, stride);
        check(got == want, "setInputImage status", std::to_string(got));
        // Replacing the old reference may free the previous image, which is why it waits until the
        // module has accepted the new one. A refused image is freed on return, so a module that
        // kept its pointer would later read freed memory.
        if (want == 0) i->bound = image;
        expectError(*i);
    }

    void render() {
        Instance* i = pick();
        if (i == nullptr) return;
        const double time = pickDouble(in_);
        const std::int64_t w = i->width, h = i->height;
        // An existing buffer of the right size is reused, so the allocation limits below matter
        // only when this is true. A refusal leaves the buffer fields alone: the model expects the
        // old buffer to survive.
        const bool replace = !i->hasBuffer || i->bufferWidth != w || i->bufferHeight != h;
        std::int32_t want = 0;
        if (!i->bound)
            want = refused(*i, kNotBound);
        else if (w < 0 || h < 0)
            want = refused(*i, kNegativeSize);
        else if (w != i->bound->width || h != i->bound->height)
            want = refused(*i, kSizeChanged);
        else if (replace && (w * h >= (std::int64_t{1} << 30) || w * 4 > INT32_MAX))
            want = refused(*i, kNoFrameBuffer);
        else if (!i->bound->readable || (replace && w * h * 4 > kMaxBytes) || h > kMaxRows)
            return;  // a host would need that much memory; not this harness

        // Marker values that a successful call does not produce, since its stride is w * 4 and not
        // negative. The pointer is compared, not followed.
        unsigned char* const kUnwritten = reinterpret_cast<unsigned char*>(std::uintptr_t{8});
        unsigned char* frame = kUnwritten;
        std::int32_t stride = -7777;
        const std::int32_t got = mfilter_beginReadFrame(i->handle, time, &frame, &stride);
        check(got == want, "beginReadFrame status", std::to_string(got) + " " + i->error);
        expectError(*i);
        if (want != 0) {
            check(frame == kUnwritten && stride == -7777, "a refusal wrote an out-parameter");
            return;
        }
        check(frame != nullptr && stride == w * 4, "frame or stride");
        if (!replace) check(frame == i->frame, "the frame buffer moved");
        i->hasBuffer = true;
        i->bufferWidth = static_cast<std::int32_t>(w);
        i->bufferHeight = static_cast<std::int32_t>(h);
        i->frame = frame;

        const double f = vwtest::moduleFactor({i->duration, i->fadein, i->alphafade}, time);
        const Image& img = *i->bound;
        for (std::int32_t r = 0; r < h; ++r) {
            const std::uint8_t* src = img.row(r);
            const unsigned char* out = frame + std::int64_t{r} * stride;
            for (std::int64_t b = 0; b < w * 4; ++b) {
                // With alphafade off, bytes 0 to 2 give false == false and are scaled, while byte
                // 3 must be copied unchanged. With it on, the roles swap.
                const bool scaled = (b % 4 == 3) == i->alphafade;
                const std::uint8_t expect = scaled ? vwtest::fadedByte(src[b], f) : src[b];
                if (out[b] != expect)
                    fail("frame byte", "row " + std::to_string(r) + " byte " + std::to_string(b));
            }
        }
    }

    FuzzedDataProvider& in_;
    std::vector<Instance> live_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Run run(in);
    // Once the input is used up the provider returns the lowest value of each range, so further
    // steps would just repeat create.
    for (int n = 0; n < 96 && in.remaining_bytes() > 0; ++n) run.step();
    return 0;
}
