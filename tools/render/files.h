// File access for the tool: bounded inputs, and outputs that appear only
// when a run has succeeded. Paths are UTF-8 text on every build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files_system.h"

namespace vwrender {

// A UTF-8 path as the system takes it, and back.
std::filesystem::path osPath(const std::string& text);
std::string pathText(const std::filesystem::path& path);

// "-" names standard input, wherever a path is read.
bool isStandardInput(const std::string& path);
// The name messages give a path that is read.
std::string inputName(const std::string& path);

// A file, device or pipe read from the start. A folder is refused when opened.
class Input {
  public:
    explicit Input(const std::string& path);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const std::string& name() const { return name_; }
    // Which file it is, if a regular file: no output may be that file.
    sys::FileId id() const { return sys::idOf(handle_); }

    // Appends to `bytes` until it holds `size` bytes or the input ends;
    // true when the input has ended.
    bool fill(std::vector<std::uint8_t>& bytes, std::size_t size);

  private:
    std::string name_;
    sys::Handle handle_;
    bool owned_;
};

// The bytes of `in`; more than `limit` bytes stop the read at limit + 1,
// which the caller reports as it sees fit.
std::vector<std::uint8_t> readAll(Input& in, std::size_t limit);

// Descriptors 0 to 2 are open from here on; true if standard output had
// been closed (a stream to it then has nowhere to go).
bool openStandardStreams();
// Binary mode for a standard stream (Windows translates line ends otherwise).
void setBinary(std::FILE* stream);
bool isTerminal(std::FILE* stream);
// Writes every byte or throws Failure naming `what`.
void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what);
// Flushes, or throws Failure naming `what`.
void flushStream(std::FILE* stream, const std::string& what);

// Output files are written under unique temporary names in their own
// folders, each opened once, and placed by commit() once everything else
// has succeeded, under each folder's lock. A failure before or during
// commit() leaves every earlier output as it was: what commit() replaced is
// put back, temporary files and the folders this run created are removed.
class StagedFiles {
  public:
    // `input`: the file no output may be (none: no such check).
    explicit StagedFiles(sys::FileId input = sys::FileId{}, std::string inputShown = "");
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Creates `dir` (and missing parents) unless it is a folder already.
    void makeDir(const std::string& dir);

    // Throws unless `path` can become an output: its folder exists and is
    // writable, and it is missing, a link, or a regular file that may be
    // written and is not the input. `hint` ends the message about a device
    // or FIFO. Claims the path: a second claim is a usage error naming `what`.
    void check(const std::string& path, const std::string& what, const std::string& hint = "");
    bool claimed(const std::string& path);

    // Creates the temporary file for a checked `path` now; fill() writes it.
    std::size_t reserve(const std::string& path);
    void fill(std::size_t slot, const std::vector<std::uint8_t>& bytes);
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        fill(reserve(path), bytes);
    }

    // commit() also removes the files of `dir` that `ours` claims and that
    // this run did not write (symbolic links as links, never folders).
    void sweep(const std::string& dir, bool (*ours)(const std::string& name));

    void commit();

  private:
    struct Entry {
        std::size_t folder;
        std::string name, temp, kept;
        sys::Handle handle;
        bool anchor = false;  // open until the commit
        bool placed = false;
    };
    struct Sweep {
        std::size_t folder;
        bool (*ours)(const std::string&);
    };
    struct Removal {
        std::size_t folder;
        std::string name, aside;
    };

    // The folder of `path` (opened once, whatever its spelling) and the name in it.
    std::pair<std::size_t, std::string> locate(const std::string& path);
    std::size_t folderIndex(const std::string& folder);
    std::vector<std::string> staleFiles(const Sweep& s);
    void closeTemporary(Entry& e);
    void clearDeadRuns(sys::Folder& f);
    void place(Entry& e);
    void rollBack();

    sys::FileId input_;
    std::string inputShown_;
    std::vector<std::unique_ptr<sys::Folder>> folders_;
    std::map<std::string, std::size_t> spellings_;
    std::set<std::pair<std::size_t, std::string>> claims_;
    std::set<std::size_t> anchored_;  // folders with a temporary held open
    std::vector<Entry> entries_;
    std::vector<Sweep> sweeps_;
    std::vector<Removal> removed_;
    std::vector<std::filesystem::path> createdDirs_;
    bool committed_ = false;
};

}  // namespace vwrender
