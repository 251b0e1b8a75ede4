#include "frame_fade.h"

#include <cstddef>
#include <cstring>

#include "core/fp_guard.h"
#include "core/frame_planes.h"
#include "core/kernels/cpu.h"

namespace vwmlt {
namespace {

using veilwash::SampleOrder;

veilwash::Simd simd() {
    static const veilwash::Simd level = veilwash::detectSimd();
    return level;
}

int renderSlice(int, int index, int jobs, void* cookie) {
    veilwash::fadeSlice(*static_cast<const veilwash::FramePlanes*>(cookie), index, jobs);
    return 0;
}

// A plane of `rows` rows of `stride` bytes each, one after the other.
void addPlane(veilwash::FramePlanes& job, std::uint8_t* data, std::int64_t stride,
              SampleOrder order, std::int64_t rows) {
    job.add({data, static_cast<std::ptrdiff_t>(stride), static_cast<std::int32_t>(stride),
             static_cast<std::int32_t>(rows), order});
}

// The frame's alpha plane, made opaque first when there is none.
std::uint8_t* alphaPlane(mlt_frame frame, int width, int height) {
    int size = 0;
    std::uint8_t* alpha = mlt_frame_get_alpha_size(frame, &size);
    const std::int64_t needed = std::int64_t{width} * height;
    // A size of 0 is a producer that did not say: MLT's planes are w * h.
    if (alpha != nullptr && (size <= 0 || size >= needed)) {
        return alpha;
    }
    mlt_image_s made;
    mlt_image_set_values(&made, nullptr, mlt_image_yuv422, width, height);
    mlt_image_alloc_alpha(&made);
    if (made.planes[3] == nullptr) {
        return nullptr;
    }
    // mlt_image_fill_opaque fills nothing of an image without picture data.
    std::memset(made.planes[3], 255, static_cast<std::size_t>(needed));
    mlt_frame_set_alpha(frame, made.planes[3], static_cast<int>(needed), made.release_alpha);
    return made.planes[3];
}

}  // namespace

bool isNative(mlt_image_format format) {
    switch (format) {
    case mlt_image_rgb:
    case mlt_image_rgba:
    case mlt_image_yuv422:
    case mlt_image_yuv420p:
        return true;
    default:
        return false;
    }
}

bool fadeFrame(mlt_frame frame, std::uint8_t* image, mlt_image_format format, int width, int height,
               const FrameFadeSettings& settings) {
    if (image == nullptr || width <= 0 || height <= 0 || !isNative(format)) {
        return false;
    }
    const veilwash::DefaultFloatingPoint mode;  // for the plans; the slices only look them up
    const veilwash::Simd level = simd();
    veilwash::FramePlanes job;
    const std::int64_t w = width, h = height;
    const bool colour = !settings.alphaOnly;
    switch (format) {
    case mlt_image_rgba:
        job.rgba = true;
        job.rgbaPlan = veilwash::makePlan(settings.factor, settings.alphaOnly, level);
        addPlane(job, image, w * 4, veilwash::kLumaPlane, h);
        break;
    case mlt_image_rgb:
        // Each colour byte scaled toward 0 is the full-range luma rule.
        job.yuvPlan = veilwash::makeYuvPlan(settings.factor, veilwash::YuvRange::Full,
                                            settings.alphaOnly, level);
        if (colour) addPlane(job, image, w * 3, veilwash::kLumaPlane, h);
        break;
    case mlt_image_yuv422:
        job.yuvPlan = veilwash::makeYuvPlan(
            settings.factor,
            settings.fullRange ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited,
            settings.alphaOnly, level);
        if (colour) addPlane(job, image, w * 2, veilwash::kYuyv, h);
        break;
    case mlt_image_yuv420p: {
        job.yuvPlan = veilwash::makeYuvPlan(
            settings.factor,
            settings.fullRange ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited,
            settings.alphaOnly, level);
        if (colour) {
            addPlane(job, image, w, veilwash::kLumaPlane, h);
            // MLT's frame is w * h * 3 / 2 bytes, and every byte past the
            // luma plane is a chroma sample wherever U and V lie: MLT's
            // planes of (w / 2) x (h / 2) one after the other, or for odd
            // sizes as a producer places them. So all of them are faded,
            // as rows of w / 2 and a short last one.
            const std::int64_t chroma = w * h / 2;
            const std::int64_t row = w >= 2 ? w / 2 : 1;
            std::uint8_t* first = image + w * h;
            addPlane(job, first, row, veilwash::kChromaPlane, chroma / row);
            if (chroma % row != 0) {
                addPlane(job, first + chroma / row * row, chroma % row, veilwash::kChromaPlane, 1);
            }
        }
        break;
    }
    default:
        return false;
    }
    if (settings.alphaOnly && !job.rgba) {
        std::uint8_t* alpha = alphaPlane(frame, width, height);
        if (alpha == nullptr) {
            return false;
        }
        addPlane(job, alpha, w, veilwash::kAlphaPlane, h);
    }
    if (job.mostRows <= 0) {
        return true;
    }
    // MLT's own threads, one for each processor unless MLT was told
    // otherwise, and never more slices than rows.
    int most = mlt_slices_count_normal();
    if (most > job.mostRows) most = job.mostRows;
    int threads = settings.threads <= 0 ? most : settings.threads;
    if (threads > most) threads = most;
    if (threads == 1) {
        renderSlice(0, 0, 1, &job);
    } else {
        mlt_slices_run_normal(threads, renderSlice, &job);
    }
    return true;
}

}  // namespace vwmlt
