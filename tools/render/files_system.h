// The system's file primitives under the output layer, one set per system
// (files_posix.cpp, files_windows.cpp). A folder is opened once and held;
// every name inside it is one path component, resolved against that handle
// (on Windows, against its path while the handle keeps it from moving).
// Failures throw Failure naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vwrender {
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
    FileId id;
    bool readOnly = false;  // a regular file this process may not write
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

    Status status(const std::string& name) const;  // a link as a link
    std::vector<std::string> list() const;

    // Exclusive between processes, around a commit and its sweep.
    void lock();
    void unlock();

    // A new file of a unique name ".veilwash-RUN-*.tmp" (RUN: this process),
    // open for writing; while any of a run's temporaries stays open, no
    // other run takes that run for dead.
    Handle createTemporary(std::string& name, const std::string& forName);
    // Gives temporary `name` the mode (and owner, where permitted) of `like`,
    // a regular file.
    void copyMode(const std::string& name, const std::string& like);
    // Whether a process holds `name` open as one of its temporaries.
    bool inUse(const std::string& name);

    // `from` takes the place of `to` without a moment where `to` is missing;
    // what `to` was is kept under a new temporary name, returned (empty
    // when the system cannot keep it, or `to` did not exist).
    std::string replaceKeeping(const std::string& from, const std::string& to);
    // Renames over what is there; false on failure (for putting back).
    bool replace(const std::string& from, const std::string& to);
    // Moves `name` to a new temporary name, returned.
    std::string moveAside(const std::string& name);
    bool remove(const std::string& name);

  private:
    std::string path_;
    FileId id_;
    std::intptr_t handle_ = -1;  // the open folder
#if defined(_WIN32)
    void* lock_ = nullptr;  // the folder's mutex
#endif
};

// A unique temporary name: short, so that it fits wherever the output's
// fits. Every name of one process shares its run, which temporaryRun() of
// a name gives back (empty if it is not such a name).
std::string temporaryName();
std::string temporaryRun(const std::string& name);
const std::string& thisRun();

// Standard streams: descriptors 0 to 2 open (on /dev/null where one was
// closed); true if standard output had been closed.
bool openStandardStreams();
void setBinary(int fd);
bool isTerminal(int fd);
// Why the last write to a stream failed.
std::string streamError();

}  // namespace sys
}  // namespace vwrender
