// mfilter_setParam with any bytes: the value is the input up to its first
// zero byte, a name (if any) the bytes after it. Every call returns 0, writes
// at most the field its key names, and the conversions agree bit for bit with
// the references in oracle.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/info_store.h"
#include "oracle.h"

namespace {

// Comparing the bit patterns tells -0.0 from 0.0 and lets a NaN equal itself, neither of which ==
// on doubles does.
std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Prints the bytes in hex, since the input can hold zeros and unprintable characters. The abort is
// what makes the fuzzer record the input as a crash.
[[noreturn]] void fail(const char* what, const std::string& value) {
    std::fprintf(stderr, "%s; value (%zu bytes):", what, value.size());
    for (unsigned char c : value) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

// Every field a host can change, and the error text.
struct Snapshot {
    // Both pointers are compared as addresses; the pixels behind them are not looked at.
    const std::uint8_t* inputPixels;
    const std::uint8_t* frameBuffer;
    std::uint64_t duration;
    std::int32_t inputStride, width, height;
    std::uint8_t fadein, alphafade;
    char lastError[kErrorTextSize];

    explicit Snapshot(const InfoStore& s)
        : inputPixels(s.inputPixels),
          frameBuffer(s.frameBuffer),
          duration(bits(s.duration)),
          inputStride(s.inputStride),
          width(s.width),
          height(s.height),
          fadein(s.fadein),
          alphafade(s.alphafade) {
        std::memcpy(lastError, s.lastError, sizeof lastError);
    }
    // The error text is compared over its whole buffer, so a stray write after its terminator
    // counts as a difference too.
    bool operator==(const Snapshot& o) const {
        return inputPixels == o.inputPixels && frameBuffer == o.frameBuffer &&
               duration == o.duration && inputStride == o.inputStride && width == o.width &&
               height == o.height && fadein == o.fadein && alphafade == o.alphafade &&
               std::memcmp(lastError, o.lastError, sizeof lastError) == 0;
    }
};

// What the record must hold after setParam(name, value).
Snapshot expected(Snapshot s, const std::string& name, const char* value) {
    // Names match exactly, case included. Any other name falls through and returns the snapshot
    // unchanged, which is how a write under an unknown key shows up.
    if (name == "fadein")
        s.fadein = vwfuzz::flagOracle(value);
    else if (name == "alphafade")
        s.alphafade = vwfuzz::flagOracle(value);
    else if (name == "duration")
        s.duration = bits(vwfuzz::durationOracle(value));
    else if (name == "width")
        s.width = vwfuzz::sizeOracle(value);
    else if (name == "height")
        s.height = vwfuzz::sizeOracle(value);
    return s;
}

// Makes one call and compares the whole record with the one predicted from its state just before,
// so a field the key does not name has to keep its value.
void setAndCheck(InfoStore* store, const char* name, const char* value, const std::string& input) {
    const Snapshot before(*store);
    if (mfilter_setParam(store, name, value) != 0) fail("setParam did not return 0", input);
    // With a null name or value the record must stay as it was; the oracles are not called, as
    // they read through the pointer.
    const Snapshot want =
        name != nullptr && value != nullptr ? expected(before, name, value) : before;
    if (!(Snapshot(*store) == want)) {
        std::fprintf(stderr, "name \"%s\": duration %.17g, oracle %.17g\n",
                     name != nullptr ? name : "(null)", store->duration,
                     value != nullptr ? vwfuzz::durationOracle(value) : 0.0);
        fail("the record differs from the reference", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Without a zero byte, find gives npos and the whole input is the value. The bytes 2.5, zero,
    // width give the value 2.5 and, further down, the name width.
    const std::string value = input.substr(0, input.find('\0'));
    InfoStore* store = nullptr;
    mfilter_initInfoStore(&store);
    if (store == nullptr) fail("no instance", input);

    static const char* const kKeys[] = {"fadein", "alphafade", "duration", "width", "height"};
    // The calls share one instance, so each starts from what the last one left behind.
    for (const char* key : kKeys) setAndCheck(store, key, value.c_str(), input);
    // The value is shorter only if a zero byte was found, so the substr below starts at most at
    // the end of the input. A zero in last place gives an empty name.
    if (value.size() < input.size()) {
        const std::string rest = input.substr(value.size() + 1);
        const std::string name = rest.substr(0, rest.find('\0'));
        setAndCheck(store, name.c_str(), value.c_str(), input);
        // The same two strings with their roles swapped, so the front of the input is tried as a
        // name as well.
        setAndCheck(store, value.c_str(), name.c_str(), input);
    }
    setAndCheck(store, nullptr, value.c_str(), input);
    setAndCheck(store, value.c_str(), nullptr, input);

    mfilter_releaseInfoStore(store);
    return 0;
}
