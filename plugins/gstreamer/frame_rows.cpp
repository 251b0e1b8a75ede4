#include "frame_rows.h"

#include "veilwash.h"

namespace vwgst {
namespace {

// The memory plane `p` was mapped in: with a video meta, each plane is
// mapped on its own; without, the whole buffer once.
const GstMapInfo& mapOf(const GstVideoFrame& frame, int p) {
    return frame.meta != nullptr ? frame.map[p] : frame.map[0];
}

// From the lowest row's first byte to the highest row's last, whichever way
// the stride runs, within the map. In 64 bits: a gint stride times a gint
// row count fits, as does any offset within one mapping.
bool withinMap(const std::uint8_t* data, std::int64_t stride, std::int64_t rowBytes,
               std::int64_t rows, const GstMapInfo& map) {
    if (rows == 0 || rowBytes == 0) {
        return true;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto base = reinterpret_cast<std::uintptr_t>(map.data);
    if (map.data == nullptr || start < base || start - base > map.size) {
        return false;
    }
    const std::int64_t offset = static_cast<std::int64_t>(start - base);
    const std::int64_t span = stride * (rows - 1);
    const std::int64_t low = offset + (span < 0 ? span : 0);
    const std::int64_t high = offset + (span > 0 ? span : 0) + rowBytes;
    return low >= 0 && static_cast<std::uint64_t>(high) <= map.size;
}

}  // namespace

bool frameRows(const GstVideoFrame& frame, const Format& format, const FrameFade& fade,
               veilwash::FramePlanes& rows) {
    const gint64 pixels = gint64{GST_VIDEO_FRAME_WIDTH(&frame)} * GST_VIDEO_FRAME_HEIGHT(&frame);
    if (pixels >= VEILWASH_MAX_PIXELS) {
        return false;
    }
    rows.rgba = format.rgba;
    for (int i = 0; i < format.planeCount; ++i) {
        const PlaneOf& p = format.planes[i];
        auto* data = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p.plane));
        const std::int64_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p.plane);
        const std::int64_t rowBytes =
            std::int64_t{GST_VIDEO_FRAME_COMP_WIDTH(&frame, p.component)} *
            GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p.component);
        const std::int64_t height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p.component);
        if (rowBytes < 0 || rowBytes > VEILWASH_MAX_ROW_BYTES || height < 0 ||
            !withinMap(data, stride, rowBytes, height, mapOf(frame, p.plane))) {
            return false;
        }
        rows.add({data, static_cast<std::ptrdiff_t>(stride), static_cast<std::int32_t>(rowBytes),
                  static_cast<std::int32_t>(height), p.order});
    }
    if (!veilwash::rowsApart(rows)) {
        return false;
    }
    if (format.rgba) {
        rows.rgbaPlan = veilwash::makePlan(fade.factor, fade.alpha, fade.simd);
    } else {
        const bool full =
            GST_VIDEO_INFO_COLORIMETRY(&frame.info).range == GST_VIDEO_COLOR_RANGE_0_255;
        rows.yuvPlan = veilwash::makeYuvPlan(
            fade.factor, full ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited, fade.alpha,
            fade.simd);
    }
    return true;
}

}  // namespace vwgst
