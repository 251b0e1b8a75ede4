#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "errors.h"
#include "signals.h"

namespace fs = std::filesystem;

namespace vwrender {
namespace {

// A run's own folder: this head and random letters, short enough to fit
// wherever an output's name fits. Its lock file lives in it.
const char kOwnHead[] = ".veilwash-", kLockName[] = "lock";

std::string randomName() {
    static std::random_device random;
    const char letters[] = "0123456789abcdefghijklmnopqrstuv";
    std::string name = kOwnHead;
    for (int i = 0; i < 12; ++i) name += letters[random() % 32];
    return name;
}

#if defined(_WIN32)
int fsync(int fd) { return _commit(fd); }
#endif

// Reads errno, so it has to follow the failed call directly.
[[noreturn]] void cannotWrite(const std::string& path) {
    throw Failure("cannot write " + path + ": " + std::strerror(errno));
}

// A null `kind` alone is not enough: a missing name has one too, and for a link it describes the
// target.
bool isRegular(const sys::Node& n) { return n.exists && !n.link && n.kind == nullptr; }

// Removes a run's own folder `name` in `parent` and what it holds; the
// reason if something it held stays. The folder itself may stay empty
// while a sweeping run looks into it, and that run or the next removes it.
std::string clear(sys::Folder& parent, const std::string& name, std::unique_ptr<sys::Folder> own) {
    std::string why;
    try {
        for (const std::string& n : own->list()) {
            const std::string w = own->remove(n);
            if (why.empty()) why = w;
        }
    } catch (const Failure& e) {
        return e.what();
    }
    own.reset();  // the lock goes with it
    parent.remove(name, true);
    return why;
}

// Another run's folder whose lock is free is a dead run's; an empty one is
// being made or removed, and its run makes another. One that goes away
// meanwhile is left.
void sweep(sys::Folder& f, const std::string& name) {
    try {
        auto dead = sys::Folder::inside(f, name);  // a folder, not a link
        if (dead && dead->lockFile(kLockName, false)) {
            clear(f, name, std::move(dead));
        } else if (dead && dead->list().empty()) {
            dead.reset();
            f.remove(name, true);  // only while it is empty
        }
    } catch (const Failure&) {
    }
}

}  // namespace

std::string sys::reason(int error) {
    return error == ENAMETOOLONG ? "the name is too long"
           : error == ELOOP      ? "too many levels of symbolic links"
                                 : std::strerror(error);
}

fs::path osPath(const std::string& text) { return fs::u8path(text); }

std::string pathText(const fs::path& path) { return path.u8string(); }

bool isStandardInput(const std::string& path) { return path == "-"; }

// For standard input `fd_` keeps its initial 0.
Input::Input(const std::string& path) : name_(isStandardInput(path) ? "standard input" : path) {
    if (isStandardInput(path)) {
        setBinary(stdin);
        return;
    }
#if defined(_WIN32)
    fd_ = _wopen(osPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    // Saved at once, since is_directory() below may change errno.
    const int error = errno;
    // Asked after the fact: Windows refuses to open a folder as "permission denied".
    std::error_code ec;
    if (fs::is_directory(osPath(path), ec)) {
        // POSIX opens a folder for reading without complaint. The descriptor is closed here
        // because a constructor that throws gets no destructor call.
        if (fd_ >= 0) close(fd_);
        throw Failure("cannot read " + name_ + ": it is a folder");
    }
    if (fd_ < 0) throw Failure("cannot open " + name_ + ": " + sys::reason(error));
}

Input::~Input() {
    // Descriptor 0 is standard input and not this object's to close.
    if (fd_ > 0) close(fd_);
}

// With `whole` the loop runs until `size` bytes or the end of input; without it, the first bytes
// end it. An interrupted read adds nothing and goes round again.
std::size_t Input::read(std::uint8_t* to, std::size_t size, bool whole) {
    std::size_t done = 0;
    while (done < size && (whole || done == 0)) {
        waitFor(fd_, 0);
        // At most 1 GiB per call, which fits the unsigned count and int result of the Windows
        // runtime.
        const auto n = ::read(fd_, to + done,
                              static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30)));
        if (n == 0) break;
        if (n < 0 && errno != EINTR) {
            throw Failure("cannot read " + name_ + ": " + std::strerror(errno));
        }
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    return done;
}

int openStandardStreams() {
    int closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (sys::isOpen(fd)) continue;
#if defined(_WIN32)
        const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
#else
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
#endif
#if defined(_WIN32)
        const bool moved = null >= 0 && _dup2(null, fd) == 0;  // 0, not the descriptor
#else
        const bool moved = null >= 0 && dup2(null, fd) == fd;
#endif
        if (null != fd && !moved) std::_Exit(1);
        if (null != fd) close(null);
        closed |= 1 << fd;
    }
    return closed;
}

void setBinary(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    static_cast<void>(stream);
#endif
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

// A write may take only part of the data, so the pointer and the remaining size move by what was
// accepted. checkStop() runs after each piece, so a stop signal need not wait for a large output
// to finish.
void writeAll(int fd, const void* data, std::size_t size, const std::string& what) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const auto n = write(fd, p, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        if (n < 0 && errno != EINTR)
            throw Failure("cannot write " + what + ": " + sys::writeError());
        checkStop();
        if (n > 0) p += n, size -= static_cast<std::size_t>(n);
    }
}

StagedFiles::~StagedFiles() {
    for (auto& entry : places_) {
        Place& p = entry.second;
        if (p.own) clear(*p.folder, p.ownName, std::move(p.own));
    }
}

// An unknown identity, such as a pipe's, is left out because all such inputs would share the one
// all-zero key. The first name given for a file is kept.
void StagedFiles::protect(sys::FileId id, const std::string& shown) {
    if (id.known()) protected_.emplace(id, shown);
}

sys::Folder& StagedFiles::open(const std::string& dir) {
    auto f = std::make_unique<sys::Folder>(dir);
    const sys::FileId id = f->id();
    Place& p = places_[id];
    if (!p.folder) p.folder = std::move(f);
    return *p.folder;
}

StagedFiles::Place& StagedFiles::place(const sys::Folder* folder) {
    return places_.at(folder->id());
}

sys::Folder& StagedFiles::frames(const std::string& dir, bool (*ours)(const std::string&)) {
    const fs::path p = osPath(dir);
    std::error_code ec;
    if (fs::status(p, ec).type() == fs::file_type::not_found) {
        // status() follows links, so a link leading nowhere also looks like a missing folder.
        if (fs::is_symlink(fs::symlink_status(p, ec))) {
            throw Failure("cannot write frames into " + dir +
                          ": it is a symbolic link to a folder that does not exist (" +
                          pathText(fs::read_symlink(p, ec)) + ")");
        }
        // Folders this run creates stay, whatever follows: another run may
        // already be writing into them.
        if (!fs::create_directories(p, ec) && ec) {
            throw Failure("cannot create " + dir + ": " + ec.message());
        }
    }
    try {
        // Failures from open() hold only the end of a sentence ("is not a folder"), which the
        // handler completes.
        frames_ = &open(dir);
    } catch (const Failure& e) {
        throw Failure("cannot write frames into " + dir + ": it " + e.what());
    }
    ours_ = ours;
    return *frames_;
}

std::size_t StagedFiles::add(const std::string& path, const std::string& what,
                             const std::string& hint) {
    const fs::path p = osPath(path);
    const std::string name = pathText(p.filename());
    // "out/" has an empty last component and is refused here; "a.png" has no parent and goes to
    // ".".
    if (name.empty() || name == "." || name == "..") {
        throw Failure("cannot write " + path + ": the name ends in a folder's, not a file's");
    }
    const std::string dir = p.has_parent_path() ? pathText(p.parent_path()) : ".";
    sys::Folder* folder = nullptr;
    try {
        folder = &open(dir);
    } catch (const Failure& e) {
        throw Failure("cannot write " + path + ": its folder " + dir + " " + e.what());
    }
    return add(*folder, name, path, what, hint);
}

// What may stand in an output's place: nothing, or a regular file this run
// may write. A link is never followed, nor replaced.
void StagedFiles::check(const Output& o, const sys::Node& n) const {
    const std::string it =
        "cannot write " + o.path + ": it is " + (n.link && !n.loop ? "a symbolic link to " : "");
    if (n.exists && n.kind != nullptr) {
        const bool folderKind = std::strcmp(n.kind, "a folder") == 0;
        throw Failure(it + n.kind + (folderKind ? "" : ", not a regular file" + o.hint));
    }
    if (n.loop) throw Failure(it + "a loop of symbolic links");
    if (!n.exists && n.link) throw Failure(it + "nothing");
    if (n.link) {
        throw Failure(it + "a regular file; links are not followed: give the file's own name");
    }
    if (n.readOnly) throw Failure(it + "read-only");
}

std::size_t StagedFiles::add(sys::Folder& folder, const std::string& name, const std::string& path,
                             const std::string& what, const std::string& hint) {
    const sys::Node n = folder.node(name);
    // A stream is said so when the name is a link to it (/dev/stdout).
    const bool stream = n.exists && (n.kind == nullptr || n.link);
    const auto kept = stream ? protected_.find(n.id) : protected_.end();
    if (kept != protected_.end()) {
        throw UsageError(what + " " + path + " is " +
                         (n.link ? "a symbolic link to " + kept->second
                                 : kept->second + ": the output would replace it"));
    }
    const Output o{&folder, name, path, what, hint};
    check(o, n);
    if (!names_.emplace(&folder, sys::nameKey(name)).second ||
        (n.exists && !ids_.insert(n.id).second)) {
        throw UsageError(what + " " + path + " is one of the frames this run writes");
    }
    outputs_.push_back(o);
    if (place(&folder).first.empty()) place(&folder).first = path;
    return outputs_.size() - 1;
}

std::vector<std::string> StagedFiles::stale() const {
    std::vector<std::string> names;
    if (frames_ == nullptr) return names;
    for (const std::string& name : frames_->list()) {
        if (!ours_(name) || names_.count({frames_, sys::nameKey(name)}) != 0) continue;
        const sys::Node n = frames_->node(name);
        if (!isRegular(n)) continue;
        const auto kept = protected_.find(n.id);
        if (kept != protected_.end()) {
            throw UsageError(kept->second + " is one of the earlier frames in " + frames_->path() +
                             ", which this run removes");
        }
        names.push_back(name);
    }
    return names;
}

void StagedFiles::prepare() {
    if (prepared_) return;
    prepared_ = true;
    stale();  // refuses an earlier frame that is also an input, before it is read
    for (auto& entry : places_) {
        Place& p = entry.second;
        sys::Folder& f = *p.folder;
        if (p.first.empty()) continue;
        // Made here, it shows that the folder may be written before the
        // input is read; locked, no other run takes it for a dead run's.
        const std::string shown =
            "cannot write " + p.first + ": its folder " + f.path() + " cannot be written";
        for (int attempt = 0; !p.own; ++attempt) {
            if (attempt == 100) throw Failure(shown + ": no free name");
            const std::string name = randomName();
            if (!f.makePrivate(name, shown)) continue;
            auto own = sys::Folder::inside(f, name);
            if (!own) continue;
            // A sweeping run may have locked and removed it meanwhile.
            if (own->lockFile(kLockName, true) && f.node(name).id == own->id() &&
                own->node(kLockName).exists) {
                p.own = std::move(own);
                p.ownName = name;
            } else {
                clear(f, name, std::move(own));
            }
        }
        for (const std::string& name : f.list()) {
            if (name.compare(0, sizeof kOwnHead - 1, kOwnHead) == 0 && name != p.ownName) {
                sweep(f, name);
            }
        }
    }
}

void StagedFiles::write(std::size_t output, const std::vector<std::uint8_t>& bytes) {
    prepare();
    const Output& o = outputs_[output];
    const int fd = place(o.folder).own->create(std::to_string(output), *o.folder, o.name, o.path);
    if (fd < 0) throw Failure("cannot write " + o.path + ": " + std::strerror(EEXIST));
    try {
        writeAll(fd, bytes.data(), bytes.size(), o.path);
        if (fsync(fd) != 0) cannotWrite(o.path);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) cannotWrite(o.path);
}

void StagedFiles::commit() {
    prepare();
    checkStop();
    // All or none: a run never holds one folder while it waits for another,
    // so runs that order them differently (native and under Wine) never
    // wait for each other for ever.
    for (auto held = places_.begin(); held != places_.end();) {
        if (held->second.folder->tryLock()) {
            ++held;
            continue;
        }
        for (auto it = places_.begin(); it != held; ++it) it->second.folder->unlock();
        held = places_.begin();
        waitFor(-1, 20);
    }
    checkStop();
    // From here on the run completes: a stop signal is noted and left.
    // Every name is checked before any is placed, and the earlier frames
    // are moved aside first, so that either can fail with nothing changed.
    std::vector<bool> replaces;
    for (const Output& o : outputs_) {
        const sys::Node n = o.folder->node(o.name);
        check(o, n);
        o.folder->checkReplaceable(o.name, o.path);
        replaces.push_back(n.exists);
    }
    if (frames_ != nullptr) {
        const std::vector<std::string> old = stale();
        sys::Folder& aside = *place(frames_).own;
        std::size_t moved = 0;
        try {
            for (; moved < old.size(); ++moved) {
                frames_->move(old[moved], aside, "old-" + std::to_string(moved),
                              "cannot remove " + pathText(osPath(frames_->path()) / old[moved]));
            }
        } catch (const Failure&) {
            while (moved-- > 0) {
                try {
                    aside.move("old-" + std::to_string(moved), *frames_, old[moved], "");
                } catch (const Failure&) {
                }
            }
            throw;
        }
    }
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const Output& o = outputs_[i];
        place(o.folder).own->move(std::to_string(i), *o.folder, o.name, "cannot write " + o.path);
        if (!replaces[i]) o.folder->inherit(o.name);
    }
    for (auto& entry : places_) {
        Place& p = entry.second;
        if (!p.own) continue;
        const std::string why = clear(*p.folder, p.ownName, std::move(p.own));
        if (!why.empty()) {
            throw Failure("cannot remove " + pathText(osPath(p.folder->path()) / p.ownName) + ": " +
                          why);
        }
    }
}

}  // namespace vwrender
