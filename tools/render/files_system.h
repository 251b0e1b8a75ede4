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

// Descriptors 0 to 2 open (on the null device where one was closed); bit
// N of the result is set if descriptor N had been closed.
int openStandardStreams();
void setBinary(int fd);
bool isTerminal(int fd);
// Why the last write to a stream failed.
std::string streamError();

}  // namespace sys
}  // namespace vwrender
