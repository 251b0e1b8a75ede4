// The real DLL reading images that touch no-access pages: whatever lies past
// the bytes it may read (and, in a second layout, before them) faults. A
// vectored handler records each fault and opens the page so that the test
// goes on and reports it; the rows themselves are read-only, so a write to
// the input is a fault too.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/reference.h"

using namespace vwtest;

namespace {

struct Fault {
    std::uintptr_t address;
    bool write;
};

struct Region {
    std::uintptr_t lo, hi;
};

// The regions being watched and the faults seen in them.
struct Guard {
    std::vector<Region> regions;
    std::vector<Fault> faults;
    bool watches(std::uintptr_t at) const {
        return std::any_of(regions.begin(), regions.end(),
                           [at](const Region& r) { return at >= r.lo && at < r.hi; });
    }
};

Guard& guard() {
    static Guard g;
    return g;
}

LONG CALLBACK onFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    if (e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::uintptr_t at = e->ExceptionInformation[1];
    Guard& g = guard();
    if (!g.watches(at)) return EXCEPTION_CONTINUE_SEARCH;
    g.faults.push_back({at, e->ExceptionInformation[0] != 0});
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(at), 1, PAGE_READWRITE, &old);
    return EXCEPTION_CONTINUE_EXECUTION;
}

std::size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

enum class Edge { End, Start };

// An image in a region of no-access pages where only the pages that hold
// row bytes are readable. Edge::End puts the end of the highest row on a
// page boundary, Edge::Start the start of the lowest row.
class GuardedImage {
  public:
    GuardedImage(std::int32_t width, std::int32_t height, std::int32_t stride, Edge edge)
        : width_(width), height_(height), stride_(stride) {
        const std::ptrdiff_t last = height > 0 ? std::ptrdiff_t{height - 1} * stride : 0;
        const std::ptrdiff_t rowBytes = height > 0 ? std::ptrdiff_t{width} * 4 : 0;
        const std::ptrdiff_t lo = std::min<std::ptrdiff_t>(0, last);
        const std::ptrdiff_t hi = std::max<std::ptrdiff_t>(0, last) + rowBytes;
        const std::size_t page = pageSize();
        const std::size_t spanPages = (static_cast<std::size_t>(hi - lo) + page - 1) / page;
        size_ = (spanPages + 2) * page;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
        const std::uint8_t* firstPage = base_ + page;
        rowZero_ = edge == Edge::End ? firstPage + spanPages * page - hi : firstPage - lo;
        protectRows(PAGE_READWRITE);
        for (std::int32_t r = 0; r < height_; ++r)
            for (std::int32_t i = 0; i < width_ * 4; ++i)
                mutableRow(r)[i] = static_cast<std::uint8_t>(r * 31 + i * 7 + 1);
        protectRows(PAGE_READONLY);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base_);
        guard().regions.push_back({at, at + size_});
    }
    ~GuardedImage() {
        auto& regions = guard().regions;
        const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(base_);
        regions.erase(std::remove_if(regions.begin(), regions.end(),
                                     [lo](const Region& r) { return r.lo == lo; }),
                      regions.end());
        VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;

    const std::uint8_t* rowZero() const { return rowZero_; }
    const std::uint8_t* row(std::int32_t r) const { return rowZero_ + std::ptrdiff_t{r} * stride_; }
    std::vector<std::uint8_t> packedRows() const {
        return packRows(rowZero_, width_, height_, stride_);
    }
    static bool noAccess(const void* p) {
        MEMORY_BASIC_INFORMATION info;
        return VirtualQuery(p, &info, sizeof info) == sizeof info && info.Protect == PAGE_NOACCESS;
    }

  private:
    std::uint8_t* mutableRow(std::int32_t r) { return const_cast<std::uint8_t*>(row(r)); }
    void protectRows(DWORD protection) {
        for (std::int32_t r = 0; r < height_ && width_ > 0; ++r) {
            DWORD old = 0;
            VirtualProtect(mutableRow(r), static_cast<SIZE_T>(width_) * 4, protection, &old);
        }
    }

    std::int32_t width_, height_, stride_;
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    const std::uint8_t* rowZero_ = nullptr;
};

class GuardPages : public ::testing::Test {
  protected:
    void SetUp() override {
        guard().faults.clear();
        handler_ = AddVectoredExceptionHandler(1, onFault);
    }
    void TearDown() override { RemoveVectoredExceptionHandler(handler_); }

    static void expectNoFaults(const char* when) {
        for (const Fault& f : guard().faults)
            ADD_FAILURE() << when << ": " << (f.write ? "wrote" : "read") << " 0x" << std::hex
                          << f.address << ", outside the bytes it may read";
        guard().faults.clear();
    }
    static std::int32_t bind(Filter& f, std::int32_t w, std::int32_t h, const GuardedImage& img,
                             std::int32_t stride) {
        return api().setInputImage(f.handle(), 0, 0.0, w, h, img.rowZero(), stride);
    }

  private:
    void* handler_ = nullptr;
};

struct Layout {
    std::int32_t width, height, stride;
    bool gapsGuarded;  // each row's own edge touches a no-access page
    friend std::ostream& operator<<(std::ostream& os, const Layout& c) {
        return os << c.width << "x" << c.height << " stride " << c.stride;
    }
};

class GuardedLayouts : public GuardPages, public ::testing::WithParamInterface<Layout> {};

TEST_P(GuardedLayouts, ReadsOnlyTheRowsInBothModes) {
    const Layout& c = GetParam();
    for (Edge edge : {Edge::End, Edge::Start}) {
        SCOPED_TRACE(edge == Edge::End ? "end on a page boundary" : "start on a page boundary");
        GuardedImage img(c.width, c.height, c.stride, edge);
        // The layout itself: the byte past (or before) what may be read is
        // guarded, for the outermost row or, where the gaps are, every row.
        const std::int32_t last = std::max(c.height - 1, 0);
        const std::int32_t outermost = (edge == Edge::End) == (c.stride < 0) ? 0 : last;
        for (std::int32_t r = 0; r <= last; ++r) {
            if (!c.gapsGuarded && r != outermost) continue;
            const std::uint8_t* past =
                edge == Edge::End ? img.row(r) + c.width * 4 : img.row(r) - 1;
            ASSERT_TRUE(GuardedImage::noAccess(past)) << "row " << r;
        }
        for (bool alpha : {false, true}) {
            const ModuleParams fade{4.0, true, alpha};
            Filter f;
            f.setSize(c.width, c.height);
            f.set("duration", "4");
            f.set("alphafade", alpha ? "true" : "false");
            ASSERT_EQ(bind(f, c.width, c.height, img, c.stride), 0);
            for (double time : {1.0, 3.0}) {
                const Frame frame = f.render(time);
                expectNoFaults("rendering");
                ASSERT_EQ(frame.status, 0);
                EXPECT_EQ(frame.stride, c.width * 4);
                EXPECT_EQ(frameBytes(frame, c.height), fadedFrame(img.packedRows(), fade, time));
            }
        }
    }
}

// Pages are 4096 bytes. Strides of whole pages put every row's edge on a
// page boundary, so the gaps between rows begin or end with a guard page.
INSTANTIATE_TEST_SUITE_P(
    Strides, GuardedLayouts,
    ::testing::Values(Layout{3, 4, 12, false},       // packed
                      Layout{1024, 3, 4096, false},  // packed, a page a row
                      Layout{3, 4, 20, false},       // padded within a page
                      Layout{3, 4, 8192, true},      // padded, gaps guarded
                      Layout{1250, 3, 12288, true},  // rows across pages, gaps guarded
                      Layout{3, 4, 0, false},        // every row is row 0
                      Layout{1024, 5, 0, true}, Layout{3, 4, -12, false},  // bottom-up
                      Layout{5, 3, -23, false},
                      Layout{3, 4, -8192, true},                       // bottom-up, gaps guarded
                      Layout{5, 3, 6, false},                          // overlapping rows
                      Layout{0, 0, 0, true},                           // no pixel at all
                      Layout{0, 0, -4, true}, Layout{0, 5, 16, true},  // rows of no bytes
                      Layout{7, 0, 28, true},                          // no rows
                      Layout{1, 1, 4, true}, Layout{1, 1, 0, true}, Layout{1, 1, -4, true}));

// Sizes changed after binding, with and without a frame buffer: whatever
// the module does, it reads nothing outside the image it was given.
TEST_F(GuardPages, SizeChangesAfterBindingReadNothingOutside) {
    const std::int32_t w = 6, h = 4;
    for (std::int32_t stride : {w * 4, 8192, 0, -w * 4, -8192}) {
        for (Edge edge : {Edge::End, Edge::Start}) {
            GuardedImage img(w, h, stride, edge);
            Filter f;
            f.setSize(w, h);
            f.set("duration", "2");
            ASSERT_EQ(bind(f, w, h, img, stride), 0);
            const std::pair<std::int32_t, std::int32_t> changes[] = {
                {w + 1, h}, {w, h + 1}, {w * 2, h * 2}, {w - 1, h}, {w, 0}, {1024, 1024}};
            for (bool withBuffer : {true, false}) {
                for (auto [cw, ch] : changes) {
                    f.setSize(w, h);
                    if (withBuffer)
                        ASSERT_EQ(f.render(1.0).status, 0);
                    else
                        api().close(f.handle());
                    f.setSize(cw, ch);
                    const Frame frame = f.render(1.0);
                    expectNoFaults("rendering after a size change");
                    if (frame.status == 0) {
                        // Rendered anyway: then only from rows that exist.
                        EXPECT_LE(ch, h);
                        EXPECT_LE(cw, w);
                    }
                }
            }
            // Back to the bound size: the frame is exact again.
            f.setSize(w, h);
            const Frame frame = f.render(1.0);
            expectNoFaults("rendering at the bound size");
            ASSERT_EQ(frame.status, 0);
            EXPECT_EQ(frameBytes(frame, h),
                      fadedFrame(img.packedRows(), ModuleParams{2.0, true, false}, 1.0));
        }
    }
}

// A frame buffer made for one image, then a larger image and sizes bound
// together: the larger image is read whole and nothing past it.
TEST_F(GuardPages, LargerImageBoundAfterAFrame) {
    GuardedImage small(2, 2, 8, Edge::End);
    Filter f;
    f.setSize(2, 2);
    ASSERT_EQ(bind(f, 2, 2, small, 8), 0);
    ASSERT_EQ(f.render(-1.0).status, 0);
    expectNoFaults("the small image");

    GuardedImage large(300, 20, -1200, Edge::Start);
    f.setSize(300, 20);
    ASSERT_EQ(bind(f, 300, 20, large, -1200), 0);
    const Frame frame = f.render(-1.0);
    expectNoFaults("the large image");
    ASSERT_EQ(frame.status, 0);
    EXPECT_EQ(frameBytes(frame, 20), large.packedRows());
}

}  // namespace
