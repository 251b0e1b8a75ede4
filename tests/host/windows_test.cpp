// What only the real DLL shows: its export directory, ordinals, calling
// convention, imports, version resource, and indifference to the host's
// floating-point state.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/reference.h"
#include "support/worked_examples.h"
#include "support/x87.h"

using namespace vwtest;

namespace {

HMODULE module() { return static_cast<HMODULE>(moduleHandle()); }

// A module handle is the address the DLL is loaded at, where its DOS header stands; e_lfanew is
// the offset from there to the NT headers.
const IMAGE_NT_HEADERS* ntHeaders() {
    auto base = reinterpret_cast<const std::uint8_t*>(module());
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// Relative virtual addresses count from the load address, so adding the base is enough for a
// mapped module; in the file on disk the sections may lie at other offsets.
template <typename T>
const T* atRva(DWORD rva) {
    return reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(module()) + rva);
}

TEST(Exports, ElevenPlainNamesAtOrdinalsOneToEleven) {
    const auto& dir = ntHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = atRva<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    EXPECT_STREQ(atRva<char>(exports->Name), "veilwash.dll");
    EXPECT_EQ(exports->Base, 1u);
    ASSERT_EQ(exports->NumberOfFunctions, 11u);
    ASSERT_EQ(exports->NumberOfNames, 11u);
    const DWORD* names = atRva<DWORD>(exports->AddressOfNames);
    const WORD* ordinals = atRva<WORD>(exports->AddressOfNameOrdinals);
    for (int i = 0; i < 11; ++i) {
        EXPECT_STREQ(atRva<char>(names[i]), kEntryPointNames[i]);
        // The table holds indexes into the function array, not ordinals, so the base is added: the
        // first entry stores 0, and 0 + 1 gives ordinal 1.
        EXPECT_EQ(ordinals[i] + exports->Base, static_cast<DWORD>(i + 1));
        FARPROC byName = GetProcAddress(module(), kEntryPointNames[i]);
        // MAKEINTRESOURCEA puts the number where the name pointer goes, which makes GetProcAddress
        // look up by ordinal.
        FARPROC byOrdinal = GetProcAddress(module(), MAKEINTRESOURCEA(i + 1));
        EXPECT_NE(byName, nullptr) << kEntryPointNames[i];
        EXPECT_EQ(byName, byOrdinal) << kEntryPointNames[i];
    }
    EXPECT_EQ(GetProcAddress(module(), MAKEINTRESOURCEA(12)), nullptr);
}

TEST(Exports, ImportsOnlyWindowsSystemLibraries) {
    const auto& dir = ntHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll",
                                          "advapi32.dll", "ntdll.dll"};
    int count = 0;
    // The table carries no count; a descriptor whose Name is 0 ends it.
    for (auto* d = atRva<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name != 0; ++d) {
        std::string name = atRva<char>(d->Name);
        // Import names may come in any case, so they are lowered to match the set. The cast is
        // needed because tolower is undefined for negative characters.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(system.count(name)) << "imports " << name;
        ++count;
    }
    // Without this, an empty table would pass with nothing checked.
    EXPECT_GT(count, 0);
}

#if defined(__i386__)
// Calls `fn` with the given argument bytes on the stack and returns how many
// bytes of them the callee removed: stdcall removes them all.
extern "C" int vw_bytesRemoved(const void* fn, const void* args, int nbytes);
// Called as cdecl itself, so fn, args and nbytes lie at 8, 12 and 16(%ebp). It copies the bytes
// onto the stack, keeps %esp in %ebx, which callees preserve, and calls. The return address is
// popped by the callee's return, so the rise of %esp is just the arguments removed: 20 for a
// stdcall function taking 20 bytes, 0 for a cdecl one. The leal resets %esp from the frame, so the
// saved registers pop correctly in either case.
__asm__(
    ".text\n"
    ".globl _vw_bytesRemoved\n"
    "_vw_bytesRemoved:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebx\n"
    "  movl 16(%ebp), %ecx\n"
    "  movl 12(%ebp), %esi\n"
    "  subl %ecx, %esp\n"
    "  movl %esp, %edi\n"
    "  cld\n"
    "  rep movsb\n"
    "  movl %esp, %ebx\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %eax\n"
    "  subl %ebx, %eax\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %ebx\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");

// Builds an argument block as the 32-bit stack holds it, first argument at the lowest address and
// no gaps: a pointer or 32-bit integer adds 4 bytes, a double 8.
struct Args {
    std::vector<std::uint8_t> bytes;
    // Taking the value by copy turns a string literal into a pointer, so its address is appended
    // and not its characters.
    template <typename T>
    Args& operator<<(T value) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
        return *this;
    }
};

TEST(Exports, EveryEntryPointRemovesItsArguments) {
    // Serves the calls that take an instance. The release case passes null instead, because later
    // cases still use this one.
    Filter f;
    // Filled by the initInfoStore case through the stacked address, so this test owns the instance
    // and releases it at the end.
    InfoStore* created = nullptr;
    unsigned char* frame = nullptr;
    std::int32_t stride = 0;
    void* h = f.handle();
    struct Case {
        const char* name;
        Args args;
        int bytes;
    } cases[] = {
        {"mfilter_beginReadFrame", Args() << h << 1.5 << &frame << &stride, 20},
        {"mfilter_close", Args() << h, 4},
        {"mfilter_endReadFrame", Args() << h, 4},
        {"mfilter_getInputCount", Args() << h, 4},
        {"mfilter_getLastError", Args() << h, 4},
        {"mfilter_initInfoStore", Args() << &created, 4},
        {"mfilter_nextFrame", Args() << h, 4},
        {"mfilter_open", Args() << h, 4},
        {"mfilter_releaseInfoStore", Args() << static_cast<void*>(nullptr), 4},
        {"mfilter_setInputImage",
         Args() << h << std::int32_t{1} << 0.0 << std::int32_t{0} << std::int32_t{0}
                << static_cast<const void*>(nullptr) << std::int32_t{0},
         32},
        {"mfilter_setParam",
         Args() << h << "no such key"
                << "1",
         12},
    };
    for (const Case& c : cases) {
        // Checks the row itself first, for example 4 + 8 + 4 + 4 = 20 for beginReadFrame. With too
        // few bytes the callee would read and remove stack that was never laid out for it.
        ASSERT_EQ(static_cast<int>(c.args.bytes.size()), c.bytes) << c.name;
        FARPROC fn = GetProcAddress(module(), c.name);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(vw_bytesRemoved(reinterpret_cast<const void*>(fn), c.args.bytes.data(), c.bytes),
                  c.bytes)
            << c.name;
    }
    ASSERT_NE(created, nullptr);
    api().releaseInfoStore(created);
}
#endif

// The block 040904b0 joins language 0x0409 and code page 0x04b0, which is 1200, the same pair the
// translation entry is checked for. The value points into info, so it is copied into the result. A
// missing entry gets a text of its own, to be told apart from an empty one.
std::string versionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return "<absent>";
    }
    return length == 0 ? std::string() : std::string(value);
}

TEST(VersionResource, ZeroVersionsAndTheModuleName) {
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module(), path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA hands back pointers into this buffer, so it must stay in place as long as
    // fixed and translation are used.
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length counts bytes, and one language and code page pair takes two WORDs.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);  // US English
    EXPECT_EQ(translation[1], 1200);    // Unicode

    EXPECT_EQ(versionString(info, "FileVersion"), "0.0.0.0 (0)");
    EXPECT_EQ(versionString(info, "ProductVersion"), "0.0.0");
    EXPECT_EQ(versionString(info, "OriginalFilename"), "veilwash.dll");
    for (const char* empty :
         {"Comments", "CompanyName", "FileDescription", "InternalName", "LegalCopyright",
          "LegalTrademarks", "PrivateBuild", "ProductName", "SpecialBuild"}) {
        const std::string value = versionString(info, empty);
        EXPECT_TRUE(value.empty() || value == "<absent>") << empty << " = " << value;
    }
}

#if defined(__i386__)
// The host may run with any x87 precision; bytes must still be those of
// double arithmetic, and no entry point may leave the control state changed.
class HostPrecision : public ::testing::TestWithParam<x87::Precision> {};

// The control word and MXCSR as the host set them, to compare with later.
class ControlState {
  public:
    // The reference state is read at construction, so the object has to be made after the
    // precision is set and before the first call under test.
    ControlState() : cw_(x87::controlWord()), csr_(x87::mxcsrControl()) {}
    void operator()(const char* after) const {
        EXPECT_EQ(x87::controlWord(), cw_) << "after " << after;
        EXPECT_EQ(x87::mxcsrControl(), csr_) << "after " << after;
    }

  private:
    std::uint16_t cw_;
    std::uint32_t csr_;
};

TEST_P(HostPrecision, FramesAreExactAndTheStateIsUntouched) {
    x87::Scoped precision(GetParam());
    const ControlState unchanged;

    Filter f;
    unchanged("mfilter_initInfoStore");
    f.setSize(256, 1);
    unchanged("mfilter_setParam");
    Image ramp = Image::packed(256, 1);
    for (int x = 0; x < 256; ++x) {
        // Pixel x carries the value x in its colour bytes, so one frame tries every possible byte.
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                                    static_cast<std::uint8_t>(x), 255};
        std::memcpy(ramp.row(0) + x * 4, px, 4);
    }
    ASSERT_EQ(f.bind(ramp), 0);
    unchanged("mfilter_setInputImage");

    // Durations whose text needs exact decimal conversion, and times that
    // give factors whose products lie near whole numbers.
    const char* durations[] = {"10.0", "5.0", "2.0", "0.1", "1e22", "23.976", "0.7", "3"};
    // Must stay in the order of the texts above: the compiler's conversion of each literal is the
    // reference for the one behind setParam.
    const double durationValues[] = {10.0, 5.0, 2.0, 0.1, 1e22, 23.976, 0.7, 3};
    for (int d = 0; d < 8; ++d) {
        f.set("duration", durations[d]);
        for (bool fadein : {true, false}) {
            f.set("fadein", fadein ? "true" : "false");
            const ModuleParams fade{durationValues[d], fadein, false};
            // 51 times from 0 to the full duration, in steps of a fiftieth. With 8 durations, two
            // directions and 256 bytes that makes 208,896 comparisons, and the first mismatch ends
            // the test.
            for (int i = 0; i <= 50; ++i) {
                const double t = durationValues[d] * i / 50.0;
                const Frame frame = f.render(t);
                unchanged("mfilter_beginReadFrame");
                ASSERT_EQ(frame.status, 0);
                const double factor = moduleFactor(fade, t);
                for (int x = 0; x < 256; ++x) {
                    ASSERT_EQ(frame.data[x * 4], fadedByte(static_cast<std::uint8_t>(x), factor))
                        << durations[d] << " t=" << t << " x=" << x;
                }
            }
        }
    }
}

// An instance bound to an image of one pixel.
struct OnePixel {
    explicit OnePixel(const std::uint8_t rgba[4]) {
        filter.setSize(1, 1);
        image.fillPixel(rgba);
        // Kept for the caller to check, because the ASSERT macros return from their function and
        // cannot be used in a constructor.
        bound = filter.bind(image);
    }
    Filter filter;
    // A member, because the instance reads this memory on every render and not only while binding.
    Image image = Image::packed(1, 1);
    std::int32_t bound = -1;
};

// The next double toward zero.
double towardZero(double d) {
    // The sign is the top bit, so taking 1 from the pattern lowers the magnitude by one step for
    // either sign: 1.0 becomes about 0.99999999999999989, and a negative value moves up. Integer
    // arithmetic keeps the x87 setting out of it. Zero must not be passed, as its pattern would
    // turn into a NaN.
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    --bits;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A fade-in frame at time D of a pixel of 255s keeps 255 only if the stored
// duration is D or below, and one a step below D gives 254 only if it is
// above that step: together the bytes show the duration bit for bit.
TEST_P(HostPrecision, DurationTextsConvertBitForBit) {
    x87::Scoped precision(GetParam());
    struct Text {
        const char* text;
        // The compiler rounds the literal to the nearest double, and the text must land on the
        // same one: 9007199254740993 is 2^53 + 1, which a double cannot hold, and goes to
        // 9007199254740992.
        double value;
    } const texts[] = {
        {"0.1", 0.1},
        {"0.3", 0.3},
        {"0.7", 0.7},
        {"23.976", 23.976},
        {"29.97", 29.97},
        {"  -2.5e-3", -2.5e-3},
        {"1d-5", 1e-5},
        {"4.35679886e-5", 4.35679886e-5},
        {"8.589973e9", 8.589973e9},
        {"1e23", 1e23},
        {"9007199254740993", 9007199254740992.0},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        {"0.000000000000000000000000000000000000001234567890123456789",
         0.000000000000000000000000000000000000001234567890123456789},
    };
    const std::uint8_t white[4] = {255, 255, 255, 255};
    OnePixel px(white);
    ASSERT_EQ(px.bound, 0);
    Filter& f = px.filter;
    for (const Text& t : texts) {
        f.set("duration", t.text);
        // Equal time and duration give factor 1 and leave 255 whole. A larger stored duration
        // gives a factor below 1, and dropping the fraction makes the byte 254 or less.
        EXPECT_EQ(f.render(t.value).data[0], 255) << t.text << " read above its value";
        EXPECT_EQ(f.render(towardZero(t.value)).data[0], 254) << t.text << " read below its value";
    }
}

TEST_P(HostPrecision, NoEntryPointChangesTheControlState) {
    x87::Scoped precision(GetParam());
    const ControlState after;
    const Api& vw = api();
    static const std::uint8_t pixel[4] = {90, 100, 255, 7};
    InfoStore* s = nullptr;
    unsigned char* frame = nullptr;
    std::int32_t stride = 0;
    // Called directly and not through Filter, so that the state can be checked after each entry
    // point by itself.
    ASSERT_EQ(vw.initInfoStore(&s), 0);
    after("mfilter_initInfoStore");
    // Nothing is bound yet, so this takes the refusal path, which must leave the state alone too.
    EXPECT_EQ(vw.beginReadFrame(s, 0.5, &frame, &stride), -1);
    after("mfilter_beginReadFrame, refused");
    for (const char* name : {"width", "height"}) vw.setParam(s, name, "1");
    vw.setParam(s, "duration", "23.976e-1");
    after("mfilter_setParam");
    EXPECT_EQ(vw.setInputImage(s, 1, 0.0, 1, 1, pixel, 4), -1);
    after("mfilter_setInputImage, refused");
    EXPECT_EQ(vw.setInputImage(s, 0, 0.0, 1, 1, pixel, 4), 0);
    after("mfilter_setInputImage");
    EXPECT_EQ(vw.beginReadFrame(s, 1.7, &frame, &stride), 0);
    after("mfilter_beginReadFrame");
    // Read before close, which frees the buffer. 90 x 1.7 / 2.3976 is about 63.8, so the byte is
    // 63.
    EXPECT_EQ(frame[0], fadedByte(90, 1.7 / 2.3976));
    vw.getLastError(s);
    after("mfilter_getLastError");
    vw.endReadFrame(s);
    after("mfilter_endReadFrame");
    vw.nextFrame(s);
    after("mfilter_nextFrame");
    vw.open(s);
    after("mfilter_open");
    vw.getInputCount(s);
    after("mfilter_getInputCount");
    vw.close(s);
    after("mfilter_close");
    // No Filter owns this instance, so it is released by hand, after the last call that uses it.
    vw.releaseInfoStore(s);
    after("mfilter_releaseInfoStore");
}

INSTANTIATE_TEST_SUITE_P(Settings, HostPrecision, ::testing::Values(x87::k24, x87::k53, x87::k64),
                         [](const auto& tp) {
                             return tp.param == x87::k24   ? std::string("Bits24")
                                    : tp.param == x87::k53 ? std::string("Bits53")
                                                           : std::string("Bits64");
                         });

// A plain test can share the name because the parameterised ones run as Settings/HostPrecision, a
// separate suite with its own fixture type.
TEST(HostPrecision, WorkedExamplesUnderEverySetting) {
    for (x87::Precision p : {x87::k24, x87::k53, x87::k64}) {
        x87::Scoped precision(p);
        for (const WorkedExample& w : kWorkedExamples) {
            const std::uint8_t in[4] = {w.before, w.before, w.before, 0};
            OnePixel px(in);
            ASSERT_EQ(px.bound, 0);
            px.filter.set("duration", w.durationText);
            px.filter.set("fadein", w.fadeIn ? "true" : "false");
            EXPECT_EQ(px.filter.render(w.time).data[0], w.after) << w << ", x87 " << int(p);
        }
    }
}
#endif

}  // namespace
