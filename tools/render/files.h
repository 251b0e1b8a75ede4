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

    // Up to `size` bytes, fewer only where the input ends; or, not
    // `whole`, what has arrived (at least a byte unless the input ended).
    std::size_t read(std::uint8_t* to, std::size_t size, bool whole = true);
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

// Descriptors 0 to 2 are open from here on; bit N of the result is set
// if descriptor N had been closed.
int openStandardStreams();
// Binary mode for a standard stream (Windows translates line ends otherwise).
void setBinary(std::FILE* stream);
bool isTerminal(std::FILE* stream);
// The file a standard descriptor writes to or reads, if a regular file.
inline sys::FileId streamId(int fd) { return sys::idOf(sys::Handle{fd}); }
// Writes every byte or throws Failure naming `what`.
void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what);
// Flushes, or throws Failure naming `what`.
void flushStream(std::FILE* stream, const std::string& what);

// Output files of one run. Each folder an output goes to is locked for the
// whole run (lock(), before the input is read), so runs into one folder
// take turns; each output is written to a temporary file beside it, and
// commit() renames them over their names only once all are written. A
// failure before then leaves every earlier file as it was; the temporaries
// go, folders the run created stay.
class StagedFiles {
  public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // No output may be file `id` (none: no such check), which messages
    // call `shown`: the input, standard output.
    void protect(sys::FileId id, const std::string& shown);

    // Creates `dir` (and missing parents) unless it is a folder already.
    void makeDir(const std::string& dir);

    // Throws unless `path` can become an output: its folder exists, and it
    // is missing, a link to a regular file, or a regular file that may be
    // written and is no protected file. `hint` ends the message about a
    // device or FIFO. Claims the path: a second claim is a usage error
    // naming `what`.
    void check(const std::string& path, const std::string& what, const std::string& hint = "");
    bool claimed(const std::string& path);

    // Locks every folder of a checked output and removes the temporaries
    // of dead runs there.
    void lock();

    // Writes the temporary file of a checked `path`.
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes);

    // commit() also removes the regular files of `dir` whose names `ours`
    // claims and that this run did not write.
    void sweep(const std::string& dir, bool (*ours)(const std::string& name));

    void commit();

  private:
    struct Entry {
        std::size_t folder;
        std::string name, temp;
    };
    struct Sweep {
        std::size_t folder;
        bool (*ours)(const std::string&);
    };

    // The folder of `path` (opened once, whatever its spelling) and the name in it.
    std::pair<std::size_t, std::string> locate(const std::string& path);
    std::size_t folderIndex(const std::string& folder);
    std::vector<std::string> staleFiles(const Sweep& s);
    void refuseProtected(const sys::FileId& id, const std::string& text);

    std::vector<std::pair<sys::FileId, std::string>> protected_;
    std::vector<std::unique_ptr<sys::Folder>> folders_;
    std::map<std::string, std::size_t> spellings_;
    std::set<std::pair<std::size_t, std::string>> claims_;
    std::set<sys::FileId> claimedIds_;
    std::map<std::size_t, std::string> firstNames_;  // of each folder's outputs
    std::vector<Entry> entries_;
    std::vector<Sweep> sweeps_;
    bool locked_ = false;
};

}  // namespace vwrender
