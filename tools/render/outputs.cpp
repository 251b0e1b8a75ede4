/*
 * Takes rendered frames to their three destinations: numbered PNG files, a raw byte stream and a
 * contact sheet. FrameFiles and SheetFile check their paths in their constructors, before a frame
 * is encoded, and later pass finished PNG bytes to the StagedFiles they share; RawStream writes
 * straight to its FILE. For a sheet, start() must come before add() and finish(), since it creates
 * the ContactSheet they use.
 */
#include "outputs.h"

#include <algorithm>
#include <filesystem>

#include "errors.h"
#include "image_io.h"

namespace vwrender {
namespace {

const char kStreamHint[] = "a stream is written with --raw";

}  // namespace

FrameFiles::FrameFiles(const std::string& dir, const std::vector<std::int64_t>& indices,
                       std::int64_t lastIndex, StagedFiles& files)
    : dir_(dir), lastIndex_(lastIndex), files_(files) {
    files_.makeDir(dir_);
    for (const std::int64_t i : indices) {
        files_.check(path(i), "frame", kStreamHint);
    }
    files_.sweep(dir_, isFrameName);
}

std::string FrameFiles::path(std::int64_t index) const {
    return pathText(osPath(dir_) / fileName(index, lastIndex_));
}

std::string FrameFiles::fileName(std::int64_t index, std::int64_t lastIndex) {
    // The last index sets the width, with four digits at least, so the names of one run sort in
    // frame order: with last index 12345, frame 7 is frame-00007.png.
    const std::size_t digits = std::max<std::size_t>(4, std::to_string(lastIndex).size());
    std::string number = std::to_string(index);
    // The sizes are unsigned, so a number longer than `digits` must not reach the subtraction.
    number.insert(0, digits > number.size() ? digits - number.size() : 0, '0');
    return "frame-" + number + ".png";
}

bool FrameFiles::isFrameName(const std::string& name) {
    const std::string head = "frame-", tail = ".png";
    // The length test comes first: it keeps the position of the tail from wrapping below zero on a
    // short name. Four digits or more pass, so frame-001.png does not.
    if (name.size() < head.size() + 4 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()),
                       name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

void FrameFiles::write(std::int64_t index, const FrameView& frame) {
    files_.write(path(index), encodePicture(frame, Format::Png));
}

RawStream::RawStream(std::FILE* out) : out_(out) { setBinary(out_); }

void RawStream::write(const FrameView& frame) {
    // Only the pixels of a row are written; bytes between rows, where the stride is larger, stay
    // out of the stream.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    for (std::int32_t r = 0; r < frame.height; ++r) {
        writeBytes(out_, frame.row(r), rowBytes, "standard output");
    }
}

void RawStream::finish() { flushStream(out_, "standard output"); }

SheetFile::SheetFile(const std::string& path, std::vector<std::int64_t> picks, StagedFiles& files)
    : picks_(std::move(picks)), path_(path), files_(files) {
    if (files_.claimed(path)) {
        throw UsageError("--sheet " + path + " is one of the frames this run writes");
    }
    files_.check(path, "--sheet", kStreamHint);
}

void SheetFile::start(const SheetLayout& layout) {
    sheet_ = std::make_unique<ContactSheet>(layout);
}

bool SheetFile::wants(std::int64_t index) const {
    // Needs `picks_` in ascending order, as does add().
    return std::binary_search(picks_.begin(), picks_.end(), index);
}

void SheetFile::add(std::int64_t index, const FrameView& frame, double time) {
    const auto at = std::lower_bound(picks_.begin(), picks_.end(), index);
    // The place on the sheet is the index's position among the picks: with picks 0, 10 and 20,
    // frame 10 goes to place 1. Call it only for an index that wants() accepts, as another would
    // get a neighbour's place.
    sheet_->place(static_cast<std::int32_t>(at - picks_.begin()), frame, time);
}

void SheetFile::finish() { files_.write(path_, encodePicture(view(sheet_->image()), Format::Png)); }

}  // namespace vwrender
