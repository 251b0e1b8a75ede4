#include <fcntl.h>
#include <poll.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

Kind kindFrom(mode_t mode) {
    if (S_ISREG(mode)) return Kind::Regular;
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Kind::Device;
    if (S_ISFIFO(mode)) return Kind::Fifo;
    if (S_ISSOCK(mode)) return Kind::Socket;
    return Kind::Other;
}

}  // namespace

FileId idOf(Handle h) {
    struct stat st {};
    return fstat(h.fd, &st) == 0 && S_ISREG(st.st_mode) ? idFrom(st) : FileId{};
}

long readSome(Handle h, void* data, std::size_t size) {
    // A stop signal that lands just before the wait still ends it: it is
    // blocked until the wait itself unblocks it.
    const sigset_t stops = stopSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &stops, &before);
    if (stopSignal() == 0) {
        pollfd p{h.fd, POLLIN, 0};
        ppoll(&p, 1, nullptr, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    checkStop();
    return static_cast<long>(::read(h.fd, data, size));
}

Folder::Folder(const std::string& path) : path_(path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) throw Failure("does not exist");
        if (error == ENOTDIR) throw Failure("is not a folder");
        throw Failure("cannot be opened: " + reason(error));
    }
    struct stat st {};
    fstat(fd, &st);
    handle_ = fd;
    id_ = idFrom(st);
}

Folder::~Folder() { close(static_cast<int>(handle_)); }

Status Folder::status(const std::string& name) const {
    const int dir = static_cast<int>(handle_);
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Status{};
        fail("cannot write", shown(name), errno);
    }
    Status s{kindFrom(st.st_mode), Kind::Missing, idFrom(st), false};
    if (s.kind == Kind::Link && fstatat(dir, name.c_str(), &st, 0) == 0) {
        s.target = kindFrom(st.st_mode);
        s.id = idFrom(st);
    }
    // Root may write anything: a file that no one may write is read-only
    // for root too, as for cp without -f.
    s.readOnly = s.kind == Kind::Regular &&
                 ((st.st_mode & 0222) == 0 || faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0);
    return s;
}

void Folder::lock() {
    // Stop signals are blocked but for the sleep between tries, so that one
    // that lands just before a sleep still ends it.
    const sigset_t stops = stopSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &stops, &before);
    const timespec pause{0, 20 * 1000 * 1000};
    int error = 0;
    while (stopSignal() == 0 && flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0 &&
           (error = errno) == EWOULDBLOCK) {
        ppoll(nullptr, 0, &pause, &before);
        error = 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    checkStop();
    if (error != 0) fail("cannot lock", path_, error);
}

Handle Folder::create(const std::string& name, const std::string& forName) {
    const int fd = openat(static_cast<int>(handle_), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) fail("cannot write", shown(forName), errno);
    return Handle{fd};
}

void Folder::copyMetadata(Handle h, const std::string& like) {
    const int dir = static_cast<int>(handle_);
    const int old = openat(dir, like.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool known =
        old >= 0 ? fstat(old, &st) == 0 : fstatat(dir, like.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (known && S_ISREG(st.st_mode)) {
        // Only root may give a file away: others keep it as their own. The
        // owner first, since a change of owner clears the set-ID bits.
        if (fchown(h.fd, st.st_uid, st.st_gid) != 0) {
        }
        if (fchmod(h.fd, st.st_mode & 07777) != 0) fail("cannot write", shown(like), errno);
        // With an ACL, the group bits of the mode are its mask: the ACL
        // itself sets both.
        const acl_t acl = old >= 0 ? acl_get_fd(old) : nullptr;
        if (acl != nullptr) {
            const bool set = acl_set_fd(h.fd, acl) == 0;
            const int error = errno;
            acl_free(acl);
            if (!set && error != ENOTSUP) fail("cannot write", shown(like), error);
        }
    }
    if (old >= 0) close(old);
}

void Folder::rename(const std::string& from, const std::string& to) {
    const int dir = static_cast<int>(handle_);
    if (renameat(dir, from.c_str(), dir, to.c_str()) != 0) fail("cannot write", shown(to), errno);
}

bool Folder::remove(const std::string& name) {
    return unlinkat(static_cast<int>(handle_), name.c_str(), 0) == 0;
}

std::string nameKey(const std::string& name) { return name; }

std::string streamError() { return std::strerror(errno); }

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace sys
}  // namespace vwrender
