#include "render_run.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "errors.h"
#include "files.h"
#include "image_io.h"
#include "outputs.h"
#include "progress.h"
#include "session.h"
#include "signals.h"
#include "timing.h"

namespace vwrender {
namespace {

// Which frames of the clip a run renders.
struct RenderedFrames {
    std::vector<std::int64_t> frames;  // the indices rendered, ascending
    std::vector<std::int64_t> picks;   // those on the sheet
    std::int64_t lastIndex;
};

RenderedFrames chooseFrames(const Options& o) {
    const std::int64_t count = o.oneFrame ? 1 : clipFrameCount(o.duration, o.fps);
    RenderedFrames p;
    p.lastIndex = count - 1;
    if (!o.sheet.empty()) {
        p.picks = evenlySpaced(count, o.sheetFrames);
    }
    if (o.framesDir.empty() && !o.rawOut) {
        p.frames = p.picks;
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            p.frames.push_back(i);
        }
    }
    return p;
}

}  // namespace

void renderRun(const Options& o, int closedStreams) {
    // Every destination is checked, and its folder locked, before the input
    // is read: a run that cannot place its outputs stops at once. The input
    // is only opened, to know which file it is.
    const RenderedFrames p = chooseFrames(o);
    if (isStandardInput(o.input) && (closedStreams & 1) != 0) {
        throw Failure("cannot read standard input: it is closed");
    }
    Input in(o.input);
    StagedFiles files;
    files.protect(in.id(), "the input " + in.name());
    const char* const streams[] = {"standard input", "standard output", "standard error"};
    for (int fd = 0; fd <= 2; ++fd) {
        files.protect(streamId(fd), streams[fd]);
    }
    std::unique_ptr<FrameFiles> frames;
    std::unique_ptr<RawStream> raw;
    std::unique_ptr<SheetFile> sheet;
    if (o.rawOut) {
        if ((closedStreams & 2) != 0) {
            throw Failure("cannot write raw frames: standard output is closed");
        }
        if (in.id().known() && streamId(1) == in.id()) {
            throw UsageError("--raw: standard output is the input " + in.name() +
                             ": the frames would overwrite it");
        }
    }
    if (!o.framesDir.empty()) {
        frames = std::make_unique<FrameFiles>(o.framesDir, p.frames, p.lastIndex, files);
    }
    if (!o.sheet.empty()) {
        sheet = std::make_unique<SheetFile>(o.sheet, p.picks, files);
    }
    if (o.rawOut) {
        raw = std::make_unique<RawStream>(stdout);
    }
    files.lock();

    ReadLimits limits;
    limits.maxPixels = o.maxPixels;
    // A sheet alone needs no more of a JPEG than twice its tiles' size.
    limits.scaleTo = o.framesDir.empty() && !o.rawOut ? 2 * o.tileSize : 0;
    const Image input = o.raw ? readRawFrame(in, o.width, o.height) : readPicture(in, limits);
    checkStop();
    FadeSession session(o.module.empty() ? defaultModulePath() : o.module);
    session.start(input, ModuleSettings{o.fadeIn, o.alpha, o.duration, o.params});
    if (sheet) {
        sheet->start(layoutSheet(input.width, input.height,
                                 static_cast<std::int32_t>(p.picks.size()), o.columns, o.tileSize));
    }

    Progress progress(static_cast<std::int64_t>(p.frames.size()), o.quiet);
    for (const std::int64_t i : p.frames) {
        checkStop();
        const double t = o.oneFrame ? o.time : frameTime(i, o.fps);
        const FrameView frame = session.begin(t);
        if (frames) {
            frames->write(i, frame);
        }
        if (raw) {
            raw->write(frame);
        }
        if (sheet && sheet->wants(i)) {
            sheet->add(i, frame, t);
        }
        session.end();
        progress.step();
    }
    if (sheet) {
        sheet->finish();
    }
    if (raw) {
        raw->finish();
    }
    files.commit();
}

}  // namespace vwrender
