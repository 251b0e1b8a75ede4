// File access for the tool: bounded inputs, and outputs that appear only
// when a run has succeeded. Paths are UTF-8 text on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vwrender {

// The system's file primitives under the output layer, one set per system
// (files_posix.cpp, files_windows.cpp). A folder is opened once and held;
// every name inside it is one path component, resolved against that handle
// (on Windows, against its path while the handle keeps it from moving).
// Failures throw Failure naming the file.
namespace sys {

// What tells two files apart, whatever their names: device and inode (on
// Windows the volume serial and file index). All zero: no file.
struct FileId {
    std::uint64_t volume = 0, index = 0;
    bool known() const { return volume != 0 || index != 0; }
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
    bool operator<(const FileId& o) const {
        return volume != o.volume ? volume < o.volume : index < o.index;
    }
};

enum class Kind { Missing, Regular, Link, Folder, Device, Fifo, Socket, Other };

struct Status {
    Kind kind = Kind::Missing;
    Kind target = Kind::Missing;  // of a link: what it leads to
    FileId id;                    // of a link: its target's
    bool readOnly = false;        // a regular file this process may not write
};

// An open file: a C runtime descriptor on both systems.
struct Handle {
    int fd = -1;
};

// The input: a file, device or pipe, opened for reading; a folder is refused.
Handle openInput(const std::string& path, const std::string& shown);
FileId idOf(Handle h);  // of a regular file, else none
// Waits for input (a stop signal ends the wait) and reads what is there:
// the count, 0 at the end, -1 with errno set.
long readSome(Handle h, void* data, std::size_t size);
void writeAll(Handle h, const void* data, std::size_t size, const std::string& shown);
// Flushes what was written to the disk.
void syncFile(Handle h, const std::string& shown);
// True if it closed cleanly (or there was nothing to close).
bool closeHandle(Handle h);

class Folder {
  public:
    // `path` as the user gave it; messages name files below it. Throws
    // Failure with what follows the folder's name: "does not exist", ...
    explicit Folder(const std::string& path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const FileId& id() const { return id_; }
    std::string shown(const std::string& name) const;

    Status status(const std::string& name) const;
    std::vector<std::string> list() const;

    // Held until the folder is closed or the process ends; a stop signal
    // ends the wait for it (Interrupted).
    void lock();

    // A new file, never through a link; an invalid handle if `name` exists.
    Handle create(const std::string& name, const std::string& forName);
    // Gives `h` the mode and ACL (and owner, where permitted) of regular
    // file `like`.
    void copyMetadata(Handle h, const std::string& like);
    // Renames over what is there.
    void rename(const std::string& from, const std::string& to);
    bool remove(const std::string& name);

  private:
    std::string path_;
    FileId id_;
    std::intptr_t handle_ = -1;  // the open folder
#if defined(_WIN32)
    void* lock_ = nullptr;  // the folder's mutex
#endif
};

// A name as the file system compares it: case folded on Windows.
std::string nameKey(const std::string& name);

// Why the last write failed.
std::string streamError();
// Why a call that set `error` failed, in the words of the tool's messages.
std::string reason(int error);
// Whether descriptor `fd` is open.
bool isOpen(int fd);

}  // namespace sys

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
