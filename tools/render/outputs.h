// Where a run's frames go: numbered PNG files, a raw stream, a contact sheet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"
#include "sheet.h"

namespace vwrender {

// --frames DIR: DIR/frame-0000.png, ..., numbered by frame index.
class FrameFiles {
public:
    FrameFiles(const std::string& dir, std::int64_t lastIndex, StagedFiles& files);
    void write(std::int64_t index, const FrameView& frame);

    // At least four digits, more when the clip needs them.
    static std::string fileName(std::int64_t index, std::int64_t lastIndex);

private:
    std::string dir_;
    std::int64_t lastIndex_;
    StagedFiles& files_;
};

// --raw: packed RGBA frames, one after the other.
class RawStream {
public:
    explicit RawStream(std::FILE* out);
    void write(const FrameView& frame);
    void finish();

private:
    std::FILE* out_;
};

// --sheet FILE.png: the frames whose indices are `picks`.
class SheetFile {
public:
    SheetFile(const std::string& path, const SheetLayout& layout, std::vector<std::int64_t> picks,
              StagedFiles& files);
    bool wants(std::int64_t index) const;
    void add(std::int64_t index, const FrameView& frame, double time);
    void finish();

private:
    std::string path_;
    std::vector<std::int64_t> picks_;
    ContactSheet sheet_;
    StagedFiles& files_;
};

}  // namespace vwrender
