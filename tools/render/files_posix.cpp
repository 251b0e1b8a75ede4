#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"
#include "files.h"
#include "signals.h"

namespace vwrender {
namespace sys {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& name, int error) {
    throw Failure(what + " " + name + ": " + reason(error));
}

FileId idFrom(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

FileId idOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? idFrom(st) : FileId{};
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

Folder::~Folder() { close(static_cast<int>(handle_)); }

Node Folder::node(const std::string& name) const {
    const int dir = static_cast<int>(handle_);
    struct stat st {};
    Node n;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) fail("cannot write", path_ + "/" + name, errno);
        return n;
    }
    n.link = S_ISLNK(st.st_mode);
    n.exists = !n.link || fstatat(dir, name.c_str(), &st, 0) == 0;
    const mode_t m = st.st_mode;
    n.kind = S_ISREG(m)                 ? nullptr
             : S_ISDIR(m)               ? "a folder"
             : S_ISCHR(m) || S_ISBLK(m) ? "a device"
             : S_ISFIFO(m)              ? "a FIFO"
             : S_ISSOCK(m)              ? "a socket"
                                        : "a special file";
    n.id = idFrom(st);
    // Root may write anything: a file that no one may write is read-only
    // for root too, as for cp without -f.
    n.readOnly = n.exists && S_ISREG(m) &&
                 ((m & 0222) == 0 || faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0);
    return n;
}

void Folder::lock() {
    while (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) fail("cannot lock", path_, errno);
        waitFor(-1, 20);
    }
    checkStop();
}

int Folder::create(const std::string& name, const std::string& like, const std::string& shown) {
    const int dir = static_cast<int>(handle_);
    const int fd =
        openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) fail("cannot write", shown, errno);
    struct stat st {};
    if (fd < 0 || like.empty() || fstatat(dir, like.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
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
    if (error != 0) close(fd), fail("cannot write", shown, error);
    return fd;
}

void Folder::rename(const std::string& from, const std::string& to, const std::string& shown) {
    const int dir = static_cast<int>(handle_);
    if (renameat(dir, from.c_str(), dir, to.c_str()) != 0) fail("cannot write", shown, errno);
}

void Folder::remove(const std::string& name) {
    unlinkat(static_cast<int>(handle_), name.c_str(), 0);
}

std::string nameKey(const std::string& name) { return name; }

}  // namespace sys
}  // namespace vwrender
