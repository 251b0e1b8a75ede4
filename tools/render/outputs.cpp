#include "outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "image_io.h"

namespace vwrender {

FrameFiles::FrameFiles(const std::string& dir, std::int64_t lastIndex, StagedFiles& files)
    : dir_(dir), lastIndex_(lastIndex), files_(files) {
    files_.makeDir(dir_);
}

std::string FrameFiles::fileName(std::int64_t index, std::int64_t lastIndex) {
    const std::size_t digits = std::max<std::size_t>(4, std::to_string(lastIndex).size());
    std::string number = std::to_string(index);
    number.insert(0, digits > number.size() ? digits - number.size() : 0, '0');
    return "frame-" + number + ".png";
}

void FrameFiles::write(std::int64_t index, const FrameView& frame) {
    const std::filesystem::path path = std::filesystem::path(dir_) / fileName(index, lastIndex_);
    files_.write(path.string(), encodePicture(frame, Format::Png));
}

RawStream::RawStream(std::FILE* out) : out_(out) { setBinary(out_); }

void RawStream::write(const FrameView& frame) {
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    for (std::int32_t r = 0; r < frame.height; ++r) {
        writeBytes(out_, frame.row(r), rowBytes, "standard output");
    }
}

void RawStream::finish() {
    if (std::fflush(out_) != 0) {
        throw Failure(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

SheetFile::SheetFile(const std::string& path, const SheetLayout& layout,
                     std::vector<std::int64_t> picks, StagedFiles& files)
    : path_(path), picks_(std::move(picks)), sheet_(layout), files_(files) {}

bool SheetFile::wants(std::int64_t index) const {
    return std::binary_search(picks_.begin(), picks_.end(), index);
}

void SheetFile::add(std::int64_t index, const FrameView& frame, double time) {
    const auto at = std::lower_bound(picks_.begin(), picks_.end(), index);
    sheet_.place(static_cast<std::int32_t>(at - picks_.begin()), frame, time);
}

void SheetFile::finish() { files_.write(path_, encodePicture(view(sheet_.image()), Format::Png)); }

}  // namespace vwrender
