// A real exhausted heap, not a size the module can refuse up front: each
// case runs in a child process whose address space is capped, so malloc
// itself fails. The sanitizers and valgrind reserve far more address space
// than any cap allows, so there the cases are skipped.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#  include <malloc.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cstdio>
#  include <cstdlib>
#  include <cstring>

#  if __has_include(<valgrind/valgrind.h>)
#    include <valgrind/valgrind.h>
#  endif

#  include "support/fixtures.h"
#  include "support/messages.h"
#  include "support/reference.h"

using namespace vwtest;

namespace {

bool underSanitizerOrValgrind() {
#  if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#    endif
#  endif
#  if defined(RUNNING_ON_VALGRIND)
    if (RUNNING_ON_VALGRIND) return true;
#  endif
    return false;
}

std::size_t addressSpaceInUse() {
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs `body` in a child whose address space may grow by `headroom` bytes
// at most; the child's exit code is the body's result (0: every check held).
int inChild(std::size_t headroom, int (*body)()) {
    api();  // loaded before the cap
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlim_t cap = addressSpaceInUse() + headroom;
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return 91;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#  define CHILD_CHECK(code, condition)                                \
    do {                                                              \
      if (!(condition)) {                                             \
        std::fprintf(stderr, "child check failed: %s\n", #condition); \
        return code;                                                  \
      }                                                               \
    } while (0)

// 30000 x 30000 pixels is a legal frame (under 2^30 pixels) of 3.6 GB. One
// cycle: refused twice, then rendered at a sane size, then released.
int hugeFrameThenSaneOne() {
    static std::uint8_t row[30000 * 4];  // every row, stride 0
    std::memset(row, 200, sizeof row);
    const Api& vw = api();
    InfoStore* s = nullptr;
    vw.initInfoStore(&s);
    CHILD_CHECK(1, s != nullptr);
    vw.setParam(s, "width", "30000");
    vw.setParam(s, "height", "30000");
    CHILD_CHECK(2, vw.setInputImage(s, 0, 0.0, 30000, 30000, row, 0) == 0);

    const std::size_t before = heapInUse();
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned char* frame = Filter::kUnwrittenFrame;
        std::int32_t stride = Filter::kUnwrittenStride;
        CHILD_CHECK(3, vw.beginReadFrame(s, 1.0, &frame, &stride) == -1);
        CHILD_CHECK(4, std::strcmp(vw.getLastError(s), messages::kNoFrameBuffer) == 0);
        CHILD_CHECK(5, frame == Filter::kUnwrittenFrame && stride == Filter::kUnwrittenStride);
        CHILD_CHECK(6, heapInUse() == before);  // nothing kept
    }

    vw.setParam(s, "width", "64");
    vw.setParam(s, "height", "48");
    vw.setParam(s, "duration", "4");
    CHILD_CHECK(7, vw.setInputImage(s, 0, 0.0, 64, 48, row, 0) == 0);
    unsigned char* frame = nullptr;
    std::int32_t stride = 0;
    CHILD_CHECK(8, vw.beginReadFrame(s, 1.0, &frame, &stride) == 0 && stride == 256);
    for (int i = 0; i < 256 * 48; ++i)
        CHILD_CHECK(9, frame[i] == (i % 4 == 3 ? 200 : fadedByte(200, 0.25)));
    vw.releaseInfoStore(s);
    return 0;
}

// Freed blocks wait in malloc's caches (seven a size per thread) and count
// as in use, so the heap only settles after a few cycles; from then on a
// leak would show as growth.
int hugeFramesLeakNothing() {
    std::size_t settled = 0;
    for (int cycle = 0; cycle < 30; ++cycle) {
        if (const int failed = hugeFrameThenSaneOne()) return failed;
        if (cycle == 10) settled = heapInUse();
        if (cycle > 10) CHILD_CHECK(10, heapInUse() == settled);
    }
    return 0;
}

// Takes every block malloc can still give, down to the smallest, so that
// not even an instance record fits; then gives them back.
int instanceWithNoHeapLeft() {
    struct Block {
        Block* next;
    };
    Block* hoard = nullptr;
    for (std::size_t size = std::size_t{1} << 26; size >= sizeof(Block); size /= 2) {
        while (void* p = std::malloc(size)) {
            Block* b = static_cast<Block*>(p);
            b->next = hoard;
            hoard = b;
        }
    }
    InfoStore* s = reinterpret_cast<InfoStore*>(&hoard);  // must be overwritten
    const std::int32_t status = api().initInfoStore(&s);
    while (hoard != nullptr) {
        Block* next = hoard->next;
        std::free(hoard);
        hoard = next;
    }
    CHILD_CHECK(1, status == -1);
    CHILD_CHECK(2, s == nullptr);
    CHILD_CHECK(3, api().initInfoStore(&s) == 0 && s != nullptr);
    api().releaseInfoStore(s);
    return 0;
}

TEST(HeapExhaustion, FrameBufferRefusedThenASaneSizeSucceeds) {
    if (underSanitizerOrValgrind()) GTEST_SKIP() << "needs a capped address space";
    EXPECT_EQ(inChild(std::size_t{256} << 20, hugeFramesLeakNothing), 0);
}

TEST(HeapExhaustion, InstanceRecordRefusedThenCreated) {
    if (underSanitizerOrValgrind()) GTEST_SKIP() << "needs a capped address space";
    EXPECT_EQ(inChild(std::size_t{64} << 20, instanceWithNoHeapLeft), 0);
}

}  // namespace

#endif  // !_WIN32
