#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"
#include "files.h"

namespace vwrender {
namespace sys {
namespace {

[[noreturn]] void fail(const std::string& message, int error) {
    throw Failure(message + ": " + reason(error));
}

FileId idFrom(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A record lock of the open file, as Wine's LockFileEx takes one: a run
// under Wine and a native run see each other's.
bool recordLock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

}  // namespace

FileId idOf(int fd, bool anyKind) {
    struct stat st {};
    return fstat(fd, &st) == 0 && (anyKind || S_ISREG(st.st_mode)) ? idFrom(st) : FileId{};
}

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

std::string writeError() { return std::strerror(errno); }

Folder::Folder(const std::string& path) : path_(path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) throw Failure("does not exist");
    if (fd < 0 && errno == ENOTDIR) throw Failure("is not a folder");
    if (fd < 0) throw Failure("cannot be opened: " + reason(errno));
    struct stat st {};
    fstat(fd, &st);
    handle_ = fd;
    id_ = idFrom(st);
}

std::unique_ptr<Folder> Folder::inside(const Folder& parent, const std::string& name) {
    const int fd = openat(static_cast<int>(parent.handle_), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<Folder> f(new Folder());
    struct stat st {};
    fstat(fd, &st);
    f->path_ = parent.path_ + "/" + name;
    f->handle_ = fd;
    f->id_ = idFrom(st);
    return f;
}

Folder::~Folder() {
    if (lock_ >= 0) close(static_cast<int>(lock_));
    close(static_cast<int>(handle_));
}

Node Folder::node(const std::string& name) const {
    const int dir = static_cast<int>(handle_);
    struct stat st {};
    Node n;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) fail("cannot write " + path_ + "/" + name, errno);
        return n;
    }
    n.link = S_ISLNK(st.st_mode);
    n.exists = !n.link || fstatat(dir, name.c_str(), &st, 0) == 0;
    n.loop = !n.exists && errno == ELOOP;
    const mode_t m = st.st_mode;
    n.kind = S_ISREG(m)                 ? nullptr
             : S_ISDIR(m)               ? "a folder"
             : S_ISCHR(m) || S_ISBLK(m) ? "a device"
             : S_ISFIFO(m)              ? "a FIFO"
             : S_ISSOCK(m)              ? "a socket"
                                        : "a special file";
    n.id = idFrom(st);
    // Root may write anything: a file that no one may write is read-only
    // for root too, as for cp without -f. A read-only file system is said
    // so when the run's own folder cannot be made.
    n.readOnly = n.exists && S_ISREG(m) &&
                 ((m & 0222) == 0 ||
                  (faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != EROFS));
    return n;
}

std::vector<std::string> Folder::list() const {
    // A handle of its own, so that no other read of the folder moves it.
    const int fd = openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (d == nullptr) {
        const int error = errno;
        if (fd >= 0) close(fd);
        fail("cannot list " + path_, error);
    }
    std::vector<std::string> names;
    errno = 0;
    for (const dirent* e; (e = readdir(d)) != nullptr; errno = 0) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    closedir(d);
    if (error != 0) fail("cannot list " + path_, error);
    return names;
}

// flock on the folder, which anyone who may list it can take; and where a
// run under Windows or Wine has made its lock file, the record lock it
// takes there too, so that native runs and those take turns as well.
bool Folder::tryLock() {
    const int dir = static_cast<int>(handle_);
    if (flock(dir, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) fail("cannot lock " + path_, errno);
        return false;
    }
    const int fd = openat(dir, ".veilwash-lock", O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && !recordLock(fd)) {
        close(fd);
        flock(dir, LOCK_UN);
        return false;
    }
    lock_ = fd;
    return true;
}

void Folder::unlock() {
    flock(static_cast<int>(handle_), LOCK_UN);
    if (lock_ >= 0) close(static_cast<int>(lock_));
    lock_ = -1;
}

bool Folder::lockFile(const std::string& name, bool make) {
    const int fd =
        openat(static_cast<int>(handle_), name.c_str(),
               O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (make ? O_CREAT : 0), 0600);
    if (fd < 0 && make && errno != ENOENT) fail("cannot lock " + path_, errno);
    if (fd < 0) return false;
    if (!recordLock(fd)) return close(fd), false;
    lock_ = fd;
    return true;
}

bool Folder::makePrivate(const std::string& name, const std::string& shown) {
    if (mkdirat(static_cast<int>(handle_), name.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) fail(shown, errno);
    return false;
}

int Folder::create(const std::string& name, const Folder& final, const std::string& like,
                   const std::string& shown) {
    // Made in a run's own folder, which passes on the default ACL of the
    // folder it lies in: a new file gets what it would get there.
    const int fd = openat(static_cast<int>(handle_), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) fail("cannot write " + shown, errno);
    const int dir = static_cast<int>(final.handle_);
    struct stat st {};
    if (fd < 0 || fstatat(dir, like.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
        return fd;
    }
    // Only root may give a file away: others keep it as their own. The
    // owner first, since a change of owner clears the set-ID bits.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    }
    int error = fchmod(fd, st.st_mode & 07777) != 0 ? errno : 0;
    // With an ACL, the group bits of the mode are its mask: the ACL itself
    // sets both. A file this run may not read gives its mode only.
    const int old = openat(dir, like.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const acl_t acl = old >= 0 && error == 0 ? acl_get_fd(old) : nullptr;
    if (acl != nullptr && acl_set_fd(fd, acl) != 0 && errno != ENOTSUP) error = errno;
    if (acl != nullptr) acl_free(acl);
    if (old >= 0) close(old);
    if (error != 0) close(fd), fail("cannot write " + shown, error);
    return fd;
}

void Folder::checkReplaceable(const std::string&, const std::string&) const {}

void Folder::move(const std::string& from, Folder& to, const std::string& name,
                  const std::string& shown) {
    if (renameat(static_cast<int>(handle_), from.c_str(), static_cast<int>(to.handle_),
                 name.c_str()) != 0) {
        fail(shown, errno);
    }
}

void Folder::inherit(const std::string&) {}

std::string Folder::remove(const std::string& name, bool folder) {
    const bool done =
        unlinkat(static_cast<int>(handle_), name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
    return done || errno == ENOENT ? std::string() : reason(errno);
}

std::string nameKey(const std::string& name) { return name; }

}  // namespace sys
}  // namespace vwrender
