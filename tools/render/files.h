// File access for the tool: inputs read as they arrive, and outputs that
// appear only when a run has succeeded. Paths are UTF-8 text on every build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vwrender {

// A UTF-8 path as the system takes it, and back.
std::filesystem::path osPath(const std::string& text);
std::string pathText(const std::filesystem::path& path);

// "-" names standard input, wherever a path is read.
bool isStandardInput(const std::string& path);

// The seam to the system, one file each (files_posix.cpp, files_windows.cpp).
namespace sys {

// What tells two files apart, whatever their names: device and inode (on
// Windows the volume serial and file index). All zero: no file.
struct FileId {
    std::uint64_t volume = 0, index = 0;
    bool known() const { return volume != 0 || index != 0; }
    bool operator<(const FileId& o) const {
        return volume != o.volume ? volume < o.volume : index < o.index;
    }
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
};

// The regular file descriptor `fd` reads or writes, if it is one; with
// `anyKind`, also a pipe or device the system can tell apart.
FileId idOf(int fd, bool anyKind = false);
bool isOpen(int fd);
// Why the last write to a descriptor failed; why a call that set `error` did.
std::string writeError();
std::string reason(int error);

// What a name in a folder is; of a link, what it leads to.
struct Node {
    bool exists = false;
    bool link = false;
    bool loop = false;           // a link in a loop of links
    const char* kind = nullptr;  // "a folder", "a FIFO", ...; none: a regular file
    bool readOnly = false;       // for this process, as for cp without -f
    FileId id;
};

// A folder opened once and held. Every name in it is one path component,
// resolved against that handle (on Windows against its path, which the
// handle keeps from moving). Failures throw Failure naming `shown`.
class Folder {
  public:
    // Throws Failure with what follows the folder's name: "does not exist", ...
    explicit Folder(const std::string& path);
    // Folder `name` in `parent`, never through a link; empty if there is none.
    static std::unique_ptr<Folder> inside(const Folder& parent, const std::string& name);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return path_; }
    FileId id() const { return id_; }
    Node node(const std::string& name) const;
    std::vector<std::string> list() const;
    // Turns with other runs into this folder: false if another run has
    // it; held until unlock() or until the object goes.
    bool tryLock();
    void unlock();
    // An exclusive lock on file `name` here (made if `make`), held until
    // the object goes; false if the file (or, making it, this folder) is
    // missing or the lock is taken.
    bool lockFile(const std::string& name, bool make);
    // A new folder that only this user may enter; false if `name` exists.
    // A failure is `shown` and the reason.
    bool makePrivate(const std::string& name, const std::string& shown);
    // A new file, never through a link, with the mode, ACL and (where
    // permitted) owner of regular file `like` in `final` if there is one,
    // else the mode a new file there gets; -1 if `name` exists.
    int create(const std::string& name, const Folder& final, const std::string& like,
               const std::string& shown);
    // Fails, naming `shown`, if `name` here could not be replaced now (on
    // Windows: another program has it open).
    void checkReplaceable(const std::string& name, const std::string& shown) const;
    // Renames; a failure is `shown` and the reason.
    void move(const std::string& from, Folder& to, const std::string& name,
              const std::string& shown);
    // Gives the new file `name` the ACL this folder gives a new file (on
    // Windows, where a moved file keeps its own).
    void inherit(const std::string& name);
    // Empty, or why `name` was not removed.
    std::string remove(const std::string& name, bool folder = false);

  private:
    Folder() = default;
    std::string path_;
    FileId id_;
    std::intptr_t handle_ = -1, lock_ = -1;
};

// A name as the file system compares it: on Windows case folded, and
// without the dots and spaces that end it.
std::string nameKey(const std::string& name);

}  // namespace sys

// A file, device or pipe ("-": standard input) read from the start.
class Input {
  public:
    explicit Input(const std::string& path);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const std::string& name() const { return name_; }
    sys::FileId id() const { return sys::idOf(fd_); }
    // Up to `size` bytes, fewer only where the input ends; or, not
    // `whole`, what has arrived (at least a byte unless the input ended).
    std::size_t read(std::uint8_t* to, std::size_t size, bool whole = true);

  private:
    std::string name_;
    int fd_ = 0;
};

// Descriptors 0 to 2 are open from here on; bit N of the result is set
// if descriptor N had been closed.
int openStandardStreams();
// Binary mode for a standard stream (Windows translates line ends otherwise).
void setBinary(std::FILE* stream);
bool isTerminal(std::FILE* stream);
// Writes every byte to descriptor `fd` (unbuffered) or throws Failure naming `what`.
void writeAll(int fd, const void* data, std::size_t size, const std::string& what);

// Output files of one run. Each output folder gets a folder of this run's
// own (prepare(), before the input is read), private and locked while the
// run lives, where each output is written to a temporary file. commit()
// then takes turns with other runs into those folders, checks every name,
// and renames the temporaries over their names. A failure before then
// leaves every earlier file as it was; the private folders go, folders the
// run created stay.
class StagedFiles {
  public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // No output may be file `id`, which messages call `shown`.
    void protect(sys::FileId id, const std::string& shown);
    // The frames folder `dir`, created if missing; on placement its
    // regular files whose names `ours` claims and that are no output go.
    sys::Folder& frames(const std::string& dir, bool (*ours)(const std::string& name));
    // Claims an output, `name` in `folder` or file `path`, which messages
    // call `what` and `path`; returns its number for write(). A missing
    // file or a regular file that may be written can be an output; `hint`,
    // " (...)", ends the message about a device or FIFO.
    std::size_t add(sys::Folder& folder, const std::string& name, const std::string& path,
                    const std::string& what, const std::string& hint);
    std::size_t add(const std::string& path, const std::string& what, const std::string& hint);
    // Makes the private folders and removes dead runs' ones.
    void prepare();
    void write(std::size_t output, const std::vector<std::uint8_t>& bytes);
    void commit();

  private:
    struct Output {
        sys::Folder* folder;
        std::string name, path, what, hint;
    };
    // An output folder and this run's own folder in it.
    struct Place {
        std::unique_ptr<sys::Folder> folder, own;
        std::string ownName, first;  // `first`: the path of an output there
    };
    sys::Folder& open(const std::string& dir);
    Place& place(const sys::Folder* folder);
    void check(const Output& o, const sys::Node& n) const;
    std::vector<std::string> stale() const;

    std::map<sys::FileId, std::string> protected_;
    std::map<sys::FileId, Place> places_;  // in the order they lock
    std::vector<Output> outputs_;
    std::set<std::pair<const sys::Folder*, std::string>> names_;
    std::set<sys::FileId> ids_;
    sys::Folder* frames_ = nullptr;
    bool (*ours_)(const std::string&) = nullptr;
    bool prepared_ = false;
};

}  // namespace vwrender
