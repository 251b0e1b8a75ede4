#include "core/frame_planes.h"

#include "core/fade_image.h"
#include "core/row_at.h"
#include "core/yuv_image.h"

namespace veilwash {
namespace {

// A plane's rows from the lowest address up, in 64 bits so that no sum of
// a gint stride times a row count wraps.
struct Rows {
    std::uint64_t low;   // the lowest row's first byte
    std::uint64_t step;  // from one row to the next; 0 for a single row
    std::uint64_t bytes;
    std::uint64_t count;

    std::uint64_t end() const { return low + step * (count - 1) + bytes; }
};

Rows rowsOf(const PlaneRows& p) {
    Rows r{reinterpret_cast<std::uintptr_t>(p.data), 0, static_cast<std::uint64_t>(p.rowBytes),
           static_cast<std::uint64_t>(p.rows)};
    if (p.rows > 1) {
        const std::int64_t stride = p.stride;
        r.step = static_cast<std::uint64_t>(stride < 0 ? -stride : stride);
        if (stride < 0) r.low -= r.step * (r.count - 1);
    }
    return r;
}

// Whether a row of `a` overlaps a row of `b`, each plane's rows apart. For
// each row of the plane with fewer, only the first row of the other that
// ends after it starts can reach it; its successors start later still.
bool overlap(const Rows& a, const Rows& b) {
    if (a.low >= b.end() || b.low >= a.end()) {
        return false;
    }
    const Rows& few = a.count <= b.count ? a : b;
    const Rows& many = a.count <= b.count ? b : a;
    for (std::uint64_t i = 0; i < few.count; ++i) {
        const std::uint64_t start = few.low + i * few.step;
        std::uint64_t j = 0;
        if (start >= many.low + many.bytes) {
            if (many.step == 0) continue;
            j = (start - many.low - many.bytes) / many.step + 1;
        }
        if (j < many.count && many.low + j * many.step < start + few.bytes) {
            return true;
        }
    }
    return false;
}

}  // namespace

void FramePlanes::add(const PlaneRows& plane) {
    planes[count++] = plane;
    if (plane.rows > mostRows) mostRows = plane.rows;
}

bool rowsApart(const FramePlanes& frame) {
    Rows rows[FramePlanes::kMaxPlanes];
    int n = 0;
    for (int i = 0; i < frame.count; ++i) {
        const PlaneRows& p = frame.planes[i];
        if (p.rows <= 0 || p.rowBytes <= 0) continue;  // no bytes
        rows[n] = rowsOf(p);
        if (rows[n].count > 1 && rows[n].step < rows[n].bytes) return false;
        for (int k = 0; k < n; ++k) {
            if (overlap(rows[k], rows[n])) return false;
        }
        ++n;
    }
    return true;
}

void fadeSlice(const FramePlanes& frame, int index, int count) {
    for (int i = 0; i < frame.count; ++i) {
        const PlaneRows& p = frame.planes[i];
        const auto first = static_cast<std::int32_t>(std::int64_t{p.rows} * index / count);
        const auto last = static_cast<std::int32_t>(std::int64_t{p.rows} * (index + 1) / count);
        std::uint8_t* at = rowAt(p.data, first, p.stride);
        if (frame.rgba) {
            // Each slice writes as the whole plane would.
            const std::size_t planeBytes = std::size_t(p.rowBytes) * std::size_t(p.rows);
            fadeImage(frame.rgbaPlan, at, p.stride, at, p.stride, p.rowBytes / 4, last - first,
                      planeBytes);
        } else {
            fadeSamples(frame.yuvPlan, p.order, at, p.stride, at, p.stride, p.rowBytes,
                        last - first);
        }
    }
}

}  // namespace veilwash
