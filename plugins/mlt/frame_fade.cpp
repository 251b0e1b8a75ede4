#include "frame_fade.h"

#include <cstddef>
#include <cstring>

#include "core/fade_image.h"
#include "core/fp_guard.h"
#include "core/kernels/cpu.h"
#include "core/kernels/plan.h"
#include "core/yuv_image.h"

namespace vwmlt {
namespace {

using veilwash::SampleOrder;

struct Plane {
    std::uint8_t* data;
    std::ptrdiff_t stride;
    std::int32_t rowBytes;
    SampleOrder order;
};

// A frame as slices see it: planes whose rows are split alike. A unit is
// one row, or for 4:2:0 two luma rows and the chroma row they share.
struct Job {
    Plane planes[4];
    int count;
    std::int32_t units;
    std::int32_t rowsPerUnit[4];
    bool rgba;  // the one packed plane goes through the RGBA core
    veilwash::FadePlan rgbaPlan;
    veilwash::YuvPlan yuvPlan;
};

veilwash::Simd simd() {
    static const veilwash::Simd level = veilwash::detectSimd();
    return level;
}

int renderSlice(int, int index, int jobs, void* cookie) {
    const Job& job = *static_cast<const Job*>(cookie);
    const std::int64_t first = std::int64_t{job.units} * index / jobs;
    const std::int64_t last = std::int64_t{job.units} * (index + 1) / jobs;
    for (int p = 0; p < job.count; ++p) {
        const Plane& plane = job.planes[p];
        const std::int32_t per = job.rowsPerUnit[p];
        const auto row = static_cast<std::int32_t>(first * per);
        const auto rows = static_cast<std::int32_t>((last - first) * per);
        std::uint8_t* at = plane.data + static_cast<std::ptrdiff_t>(row) * plane.stride;
        if (job.rgba) {
            // Each slice writes as the whole plane would.
            const std::size_t planeBytes =
                std::size_t(plane.rowBytes) * std::size_t(job.units) * std::size_t(per);
            veilwash::fadeImage(job.rgbaPlan, at, plane.stride, at, plane.stride,
                                plane.rowBytes / 4, rows, planeBytes);
        } else {
            veilwash::fadeSamples(job.yuvPlan, plane.order, at, plane.stride, at, plane.stride,
                                  plane.rowBytes, rows);
        }
    }
    return 0;
}

void addPlane(Job& job, std::uint8_t* data, std::int64_t stride, std::int64_t rowBytes,
              SampleOrder order, std::int32_t rowsPerUnit) {
    job.planes[job.count] = {data, static_cast<std::ptrdiff_t>(stride),
                             static_cast<std::int32_t>(rowBytes), order};
    job.rowsPerUnit[job.count] = rowsPerUnit;
    ++job.count;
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

bool isNative(mlt_image_format format, int width, int height) {
    switch (format) {
    case mlt_image_rgb:
    case mlt_image_rgba:
    case mlt_image_yuv422:
        return true;
    case mlt_image_yuv420p:
        // MLT sizes a 4:2:0 frame as w * h * 3 / 2 bytes, which holds the
        // chroma planes of even sizes only.
        return width % 2 == 0 && height % 2 == 0;
    default:
        return false;
    }
}

bool fadeFrame(mlt_frame frame, std::uint8_t* image, mlt_image_format format, int width, int height,
               const FrameFadeSettings& settings) {
    if (image == nullptr || width <= 0 || height <= 0 || !isNative(format, width, height)) {
        return false;
    }
    const veilwash::DefaultFloatingPoint mode;  // for the plans; the slices only look them up
    const veilwash::Simd level = simd();
    Job job{};
    job.units = height;
    const std::int64_t w = width, h = height;
    const bool colour = !settings.alphaOnly;
    switch (format) {
    case mlt_image_rgba:
        job.rgba = true;
        job.rgbaPlan = veilwash::makePlan(settings.factor, settings.alphaOnly, level);
        addPlane(job, image, w * 4, w * 4, veilwash::kLumaPlane, 1);
        break;
    case mlt_image_rgb:
        // Each colour byte scaled toward 0 is the full-range luma rule.
        job.yuvPlan = veilwash::makeYuvPlan(settings.factor, veilwash::YuvRange::Full,
                                            settings.alphaOnly, level);
        if (colour) addPlane(job, image, w * 3, w * 3, veilwash::kLumaPlane, 1);
        break;
    case mlt_image_yuv422:
        job.yuvPlan = veilwash::makeYuvPlan(
            settings.factor,
            settings.fullRange ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited,
            settings.alphaOnly, level);
        if (colour) addPlane(job, image, w * 2, w * 2, veilwash::kYuyv, 1);
        break;
    case mlt_image_yuv420p: {
        job.yuvPlan = veilwash::makeYuvPlan(
            settings.factor,
            settings.fullRange ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited,
            settings.alphaOnly, level);
        job.units = height / 2;
        if (colour) {
            std::uint8_t* u = image + w * h;
            std::uint8_t* v = u + (w / 2) * (h / 2);
            addPlane(job, image, w, w, veilwash::kLumaPlane, 2);
            addPlane(job, u, w / 2, w / 2, veilwash::kChromaPlane, 1);
            addPlane(job, v, w / 2, w / 2, veilwash::kChromaPlane, 1);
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
        addPlane(job, alpha, w, w, veilwash::kAlphaPlane, format == mlt_image_yuv420p ? 2 : 1);
    }
    if (job.units <= 0 || job.count == 0) {
        return true;
    }
    const int most = mlt_slices_count_normal();
    int threads = settings.threads < 0 ? 0 : settings.threads;
    if (threads > most) threads = most;
    if (threads == 1) {
        renderSlice(0, 0, 1, &job);
    } else {
        mlt_slices_run_normal(threads, renderSlice, &job);
    }
    return true;
}

}  // namespace vwmlt
