// Where a run's frames go: numbered PNG files, a raw stream, a contact sheet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"
#include "sheet.h"

namespace vwrender {

// --frames DIR: DIR/frame-0000.png, ..., numbered by frame index. Once the
// run has succeeded, DIR holds no other frame files of this naming.
class FrameFiles {
  public:
    // Checks every file the run will write before it renders any; `indices`
    // ascending, not empty.
    FrameFiles(const std::string& dir, const std::vector<std::int64_t>& indices,
               std::int64_t lastIndex, StagedFiles& files);
    void write(std::int64_t index, const FrameView& frame);

    // At least four digits, more when the clip needs them.
    static std::string fileName(std::int64_t index, std::int64_t lastIndex);
    // Whether `name` is of that naming, with any count of digits.
    static bool isFrameName(const std::string& name);

  private:
    std::string path(std::int64_t index) const;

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
    // Checks the path before anything renders; after the frames'
    // FrameFiles, which it must not be one of.
    SheetFile(const std::string& path, std::vector<std::int64_t> picks, StagedFiles& files);
    void start(const SheetLayout& layout);
    bool wants(std::int64_t index) const;
    void add(std::int64_t index, const FrameView& frame, double time);
    void finish();

  private:
    std::vector<std::int64_t> picks_;
    std::unique_ptr<ContactSheet> sheet_;
    std::string path_;
    StagedFiles& files_;
};

}  // namespace vwrender
