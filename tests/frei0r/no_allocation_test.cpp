// f0r_update allocates nothing: this program's own malloc family stands in
// for the C library's (the plug-in binds to it like any other library) and
// counts the calls made while frames are rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "support.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
void count() {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    count();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    count();
    return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t n) {
    count();
    void* m = __libc_memalign(alignment, n);
    if (m == nullptr) return ENOMEM;
    *p = m;
    return 0;
}
}

namespace {

using vwfrei0r::plugin;

// Counts the allocations `work` makes.
template <typename Work>
long allocationsOf(Work work) {
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}

TEST(Frei0rUpdate, AllocatesNothing) {
    // 2048 x 2048 is large enough for the streaming stores.
    for (unsigned int side : {45u, 2048u}) {
        f0r_instance_t vw = nullptr;
        // The counter sees the plug-in's own allocations.
        EXPECT_GT(allocationsOf([&] { vw = plugin().construct(side, side); }), 0);
        ASSERT_NE(vw, nullptr);
        std::vector<std::uint32_t> in(std::size_t{side} * side, 0x80C0FF40u), out(in.size());
        for (double alpha : {0.0, 1.0}) {
            plugin().setParam(vw, &alpha, 1);
            // Copy, vector and table plans, before, within and after the fade.
            for (double time : {-1.0, 0.0, 0.3337, 0.5, 0.999, 1.0, 3.0}) {
                EXPECT_EQ(allocationsOf([&] {
                              plugin().update(vw, time, in.data(), out.data());
                              plugin().update2(vw, time, in.data(), nullptr, nullptr, out.data());
                              plugin().update(vw, time, out.data(), out.data());
                          }),
                          0)
                    << side << " alpha " << alpha << " time " << time;
            }
        }
        plugin().destruct(vw);
    }
}

}  // namespace
