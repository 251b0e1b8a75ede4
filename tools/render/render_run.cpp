#include "render_run.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "errors.h"
#include "files.h"
#include "image_io.h"
#include "progress.h"
#include "session.h"
#include "sheet.h"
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

const char kStreamHint[] = " (a stream is written with --raw)";

// Frame i of the clip is DIR/frame-i.png, with at least four digits, more
// when the clip needs them.
std::string frameName(std::int64_t index, std::int64_t lastIndex) {
    const std::size_t digits = std::max<std::size_t>(4, std::to_string(lastIndex).size());
    std::string number = std::to_string(index);
    number.insert(0, digits > number.size() ? digits - number.size() : 0, '0');
    return "frame-" + number + ".png";
}

// Whether `name` is of that naming, with any count of digits: once a run
// has succeeded, its folder holds no other frames.
bool isFrameName(const std::string& name) {
    const std::string head = "frame-", tail = ".png";
    if (name.size() < head.size() + 4 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()),
                       name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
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
        files.protect(sys::idOf(fd, true), streams[fd]);
    }
    if (o.rawOut) {
        if ((closedStreams & 2) != 0) {
            throw Failure("cannot write raw frames: standard output is closed");
        }
        if (in.id().known() && sys::idOf(1) == in.id()) {
            throw UsageError("--raw: standard output is the input " + in.name() +
                             ": the frames would overwrite it");
        }
        setBinary(stdout);
    }
    // The frames are outputs 0, 1, ... in their order; the sheet follows.
    if (!o.framesDir.empty()) {
        sys::Folder& dir = files.frames(o.framesDir, isFrameName);
        for (const std::int64_t i : p.frames) {
            const std::string name = frameName(i, p.lastIndex);
            files.add(dir, name, pathText(osPath(o.framesDir) / name), "frame", kStreamHint);
        }
    }
    const std::size_t sheetFile = o.sheet.empty() ? 0 : files.add(o.sheet, "--sheet", kStreamHint);
    files.prepare();

    ReadLimits limits;
    limits.maxPixels = o.maxPixels;
    // A sheet alone needs no more of a JPEG than twice its tiles' size.
    limits.scaleTo = o.framesDir.empty() && !o.rawOut ? 2 * o.tileSize : 0;
    const Image input = o.raw ? readRawFrame(in, o.width, o.height) : readPicture(in, limits);
    checkStop();
    FadeSession session(o.module.empty() ? defaultModulePath() : o.module);
    session.start(input, ModuleSettings{o.fadeIn, o.alpha, o.duration, o.params});
    std::optional<ContactSheet> sheet;
    if (!o.sheet.empty()) {
        sheet.emplace(layoutSheet(input.width, input.height,
                                  static_cast<std::int32_t>(p.picks.size()), o.columns,
                                  o.tileSize));
    }

    Progress progress(static_cast<std::int64_t>(p.frames.size()), o.quiet);
    std::size_t nextFrame = 0;
    for (const std::int64_t i : p.frames) {
        checkStop();
        const double t = o.oneFrame ? o.time : frameTime(i, o.fps);
        const FrameView frame = session.begin(t);
        if (!o.framesDir.empty()) {
            files.write(nextFrame++, encodePicture(frame, Format::Png));
        }
        for (std::int32_t r = 0; o.rawOut && r < frame.height; ++r) {
            writeAll(1, frame.row(r), static_cast<std::size_t>(frame.width) * 4, "standard output");
        }
        const auto pick = std::lower_bound(p.picks.begin(), p.picks.end(), i);
        if (sheet && pick != p.picks.end() && *pick == i) {
            sheet->place(static_cast<std::int32_t>(pick - p.picks.begin()), frame, t);
        }
        session.end();
        progress.step();
    }
    if (sheet) {
        files.write(sheetFile, encodePicture(view(sheet->image()), Format::Png));
    }
    files.commit();
}

}  // namespace vwrender
