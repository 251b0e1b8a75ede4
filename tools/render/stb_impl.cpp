// The one translation unit that holds stb's implementations: the resizer
// for contact sheets and the JPEG writer (for tests and samples)
// everywhere, and on Windows, where Debian packages no libpng or
// libjpeg-turbo, the PNG and JPEG decoders and the PNG writer.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>

#include "decoders.h"
#include "errors.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#if !defined(VEILWASH_RENDER_SYSTEM_CODECS)
#  define STBI_ONLY_PNG
#  define STBI_ONLY_JPEG
#  define STBI_NO_STDIO
#  define STBI_FAILURE_USERMSG
#  define STB_IMAGE_IMPLEMENTATION
#  include <stb_image.h>

namespace vwrender {
namespace {

// stb reads the header once to tell the size and depth, and again to
// decode: the first reads are kept and handed out again, so that the
// stream is read once. Nothing is thrown through stb's C code.
struct Replay {
    PictureSource* source = nullptr;
    std::vector<std::uint8_t> kept;
    std::size_t at = 0;
    bool keeping = true;
    bool ended = false;                     // the source has no more bytes
    bool overran = false;                   // the decoder asked for bytes past the end
    std::uint64_t budget = kMetadataBytes;  // what may still be read
    std::exception_ptr thrown;
    // Where stb refills its own buffer, which a call's first read fills:
    // those reads take what has arrived, every other one (a PNG chunk's
    // data) needs all it asks for.
    const char* refills = nullptr;
    bool calling = false;  // the next read is a call's first
};

int replayRead(void* user, char* data, int size) {
    auto& r = *static_cast<Replay*>(user);
    if (r.calling) r.refills = data;
    r.calling = false;
    auto* to = reinterpret_cast<std::uint8_t*>(data);
    std::size_t n = std::min(static_cast<std::size_t>(size), r.kept.size() - r.at);
    std::copy_n(r.kept.begin() + static_cast<std::ptrdiff_t>(r.at), n, to);
    r.at += n;
    if (n < static_cast<std::size_t>(size) && !r.ended && !r.thrown) {
        std::size_t more = 0;
        try {
            more = r.source->read(to + n, static_cast<std::size_t>(size) - n, data != r.refills);
        } catch (...) {
            r.thrown = std::current_exception();
        }
        r.ended = more == 0;
        if (r.keeping) {
            r.kept.insert(r.kept.end(), to + n, to + n + more);
            r.at += more;
        }
        const auto allowed = static_cast<std::size_t>(std::min<std::uint64_t>(more, r.budget));
        n += allowed;
        r.budget -= allowed;
        // Past the budget the stream has ended for stb too: some of its
        // loops look for a marker until the end, whatever a read returns.
        r.ended = r.ended || r.budget == 0;
    }
    r.overran = r.overran || (n == 0 && size > 0);
    return static_cast<int>(n);
}

void replaySkip(void* user, int count) {
    char scrap[4096];
    while (count > 0) {
        const int n = replayRead(user, scrap, std::min<int>(count, sizeof scrap));
        if (n <= 0) return;
        count -= n;
    }
}

int replayEnded(void* user) {
    const auto& r = *static_cast<Replay*>(user);
    return r.ended && r.at == r.kept.size();
}

const stbi_io_callbacks kReplay = {replayRead, replaySkip, replayEnded};

// Whether the first `size` bytes are kept, reading them if need be.
bool have(Replay& r, std::size_t size) {
    const std::size_t at = r.at;
    char more[4096];
    while (r.kept.size() < size) {
        r.at = r.kept.size();
        const int want = static_cast<int>(std::min(sizeof more, size - r.kept.size()));
        if (replayRead(&r, more, want) <= 0) break;
    }
    r.at = at;
    return r.kept.size() >= size;
}

// Why stb would misread a JPEG, or nullptr. stb fills a Huffman table from
// its counts without checking that they fit, and calls a coding it does
// not know a damaged header: every marker before the first scan is
// checked here first.
const char* jpegRefusal(Replay& r) {
    const auto& d = r.kept;
    for (std::size_t at = 2; have(r, at + 4) && d[at] == 0xFF;) {
        const std::uint8_t marker = d[at + 1];
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        if (marker >= 0xC9 && marker <= 0xCF && marker != 0xCC) {
            return "an arithmetic-coded JPEG, which the Windows build does not read";
        }
        if (marker == 0xC3 || (marker >= 0xC5 && marker <= 0xC7)) {
            return "a lossless or hierarchical JPEG, which the Windows build does not read";
        }
        const std::size_t end = at + 2 + (std::size_t{d[at + 2]} << 8 | d[at + 3]);
        if (marker == 0xC4 && !have(r, end)) break;
        for (std::size_t t = at + 4; marker == 0xC4 && t + 17 <= end;) {
            std::size_t codes = 0;
            for (int i = 1; i <= 16; ++i) codes += d[t + i];
            if (codes > 256) return "a Huffman table holds more than 256 codes";
            t += 17 + codes;
        }
        at = end;
    }
    return nullptr;
}

[[noreturn]] void refuse(Replay& r, const std::string& name, const char* why) {
    if (r.thrown) std::rethrow_exception(r.thrown);
    throw Failure("cannot decode " + name + ": " + why);
}

}  // namespace

Image decodeStb(PictureSource& source, const ReadLimits& limits) {
    Replay r;
    r.source = &source;
    const char* refusal = have(r, 2) && r.kept[0] == 0xFF ? jpegRefusal(r) : nullptr;
    if (refusal != nullptr) refuse(r, source.name(), refusal);
    int w = 0, h = 0, channels = 0;
    r.calling = true;
    const bool known = stbi_info_from_callbacks(&kReplay, &r, &w, &h, &channels) != 0;
    r.at = 0;
    if (!known) refuse(r, source.name(), "its header is damaged");
    checkPixels(w, h, source.name(), limits.maxPixels);
    r.budget = pictureBytes(w, h);
    r.calling = true;
    const bool deep = stbi_is_16_bit_from_callbacks(&kReplay, &r) != 0;
    r.at = 0;
    r.keeping = false;
    r.overran = false;
    r.calling = true;
    void* decoded =
        deep ? static_cast<void*>(stbi_load_16_from_callbacks(&kReplay, &r, &w, &h, &channels, 4))
             : static_cast<void*>(stbi_load_from_callbacks(&kReplay, &r, &w, &h, &channels, 4));
    struct Free {
        void operator()(void* p) const { stbi_image_free(p); }
    };
    const std::unique_ptr<void, Free> owned(decoded);
    if (r.budget == 0) refuse(r, source.name(), "it holds more than its pixels need");
    if (r.overran) refuse(r, source.name(), "the file ends early");
    if (decoded == nullptr) {
        const char* why = stbi_failure_reason();  // every failing call sets its reason
        refuse(r, source.name(), why != nullptr ? why : "error");
    }
    Image image = startImage(w, h, source.name());
    image.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (deep) {
        const auto* wide = static_cast<const stbi_us*>(decoded);
        std::transform(wide, wide + image.rgba.size(), image.rgba.begin(), roundTo8Bits);
    } else {
        const auto* narrow = static_cast<const stbi_uc*>(decoded);
        std::copy(narrow, narrow + image.rgba.size(), image.rgba.begin());
    }
    return image;
}

}  // namespace vwrender
#endif
