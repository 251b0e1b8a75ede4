#include "files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <system_error>

#include "errors.h"
#include "signals.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <sys/stat.h>
#  include <windows.h>
#  include <shellapi.h>
#else
#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vwrender {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

#if defined(_WIN32)
std::string windowsText(DWORD code) {
    wchar_t text[512] = {0};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.' ||
                     text[n - 1] == L' ')) {
        --n;
    }
    std::string out = n > 0 ? pathText(fs::path(std::wstring(text, n))) : "error";
    return out + " (Windows error " + std::to_string(code) + ")";
}
#endif

// Folder of an output path, "." for a bare name.
fs::path folderOf(const fs::path& p) {
    const fs::path parent = p.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// A name that no other run picks: short, so that it fits wherever the
// output's own name fits.
fs::path uniqueName(const fs::path& folder) {
    static std::mt19937_64 random([] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now);
    }());
    static const char digits[] = "0123456789abcdef";
    std::string name = ".veilwash-";
    std::uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) {
        name += digits[bits & 15];
    }
    return folder / (name + ".tmp");
}

// Creates `p` only if nothing, not even a dangling link, is there; returns
// the open descriptor, or -1 with the errno value in `error`.
int createExclusive(const fs::path& p, int& error) {
#if defined(_WIN32)
    const int fd = _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
#else
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
    error = fd < 0 ? errno : 0;
    return fd;
}

// A new empty file of a unique name in `folder`, closed.
fs::path reserveName(const fs::path& folder, int& fd, std::string& reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = uniqueName(folder);
        int error = 0;
        fd = createExclusive(p, error);
        if (fd >= 0) {
            return p;
        }
        if (error != EEXIST) {
            reason = errnoText(error);
            return fs::path();
        }
    }
    reason = "no unused temporary name";
    return fs::path();
}

void closeFd(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

// Moves `from` over `to`, which may exist; empty on success, else the reason.
std::string renameOver(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
    // Another run that holds `to` open for a moment, to link or replace it,
    // makes the move fail as denied; it is free again within milliseconds.
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
            break;
        }
        const DWORD error = GetLastError();
        const DWORD kind = GetFileAttributesW(to.c_str());
        const bool folder = kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY);
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || folder ||
            attempt == 100) {
            return windowsText(error);
        }
        Sleep(10);
    }
#else
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return errnoText(errno);
    }
#endif
    return std::string();
}

enum class Linked { Done, NameTaken, SourceGone, Unsupported };

// A second name for the file `existing`.
Linked hardLink(const fs::path& existing, const fs::path& link) {
#if defined(_WIN32)
    if (CreateHardLinkW(link.c_str(), existing.c_str(), nullptr) != 0) {
        return Linked::Done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Linked::NameTaken
           : error == ERROR_FILE_NOT_FOUND                             ? Linked::SourceGone
                                                                       : Linked::Unsupported;
#else
    if (::link(existing.c_str(), link.c_str()) == 0) {
        return Linked::Done;
    }
    // ENOENT also when another run has just renamed a file over `existing`.
    return errno == EEXIST ? Linked::NameTaken : errno == ENOENT ? Linked::SourceGone
                                                                 : Linked::Unsupported;
#endif
}

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The reason `status` rules out an output file, or an empty text.
std::string refusal(const fs::file_status& status, const std::string& hint) {
    const std::string tail = hint.empty() ? std::string() : " (" + hint + ")";
    switch (status.type()) {
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return std::string();
        case fs::file_type::directory:
            return "it is a folder";
        case fs::file_type::character:
        case fs::file_type::block:
            return "it is a device, not a regular file" + tail;
        case fs::file_type::fifo:
            return "it is a FIFO, not a regular file" + tail;
        case fs::file_type::socket:
            return "it is a socket, not a regular file" + tail;
        default:
            return "it is not a regular file";
    }
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
#if defined(_WIN32)
        const int n = _write(fd, data, chunk);
#else
        const ssize_t n = ::write(fd, data, chunk);
#endif
        if (n < 0) {
            if (errno == EINTR) {
                checkStop();
                continue;
            }
            throw Failure("cannot write " + path + ": " + errnoText(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

#if !defined(_WIN32)
// Waits until `fd` has data, or throws Interrupted: a stop signal that lands
// just before the wait still ends it, since the wait alone unblocks it.
void awaitInput(int fd) {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, sig);
    }
    sigprocmask(SIG_BLOCK, &stops, &before);
    if (stopSignal() == 0) {
        pollfd p{fd, POLLIN, 0};
        ppoll(&p, 1, nullptr, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    checkStop();
}
#endif

}  // namespace

Arguments::Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide != nullptr && i < count; ++i) {
        words_.push_back(pathText(fs::path(wide[i])));
    }
    LocalFree(wide);
#endif
    if (words_.empty()) {
        words_.assign(argv, argv + argc);
    }
    for (const std::string& w : words_) {
        pointers_.push_back(w.c_str());
    }
    pointers_.push_back(nullptr);
    pointers_.pop_back();
}

fs::path osPath(const std::string& text) { return fs::u8path(text); }

std::string pathText(const fs::path& path) { return path.u8string(); }

Input::Input(const std::string& path)
    : name_(path == "-" ? "standard input" : path), fd_(0), owned_(path != "-") {
    if (!owned_) {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
#endif
        return;
    }
    const fs::path p = osPath(path);
    std::error_code ec;
#if defined(_WIN32)
    fd_ = _wopen(p.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    fd_ = open(p.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    const int error = errno;
    // Asked after the fact: Windows refuses to open a folder as "permission denied".
    if (fs::is_directory(p, ec)) {
        if (fd_ >= 0) {
            closeFd(fd_);
        }
        throw Failure("cannot read " + name_ + ": it is a folder");
    }
    if (fd_ < 0) {
        throw Failure("cannot open " + name_ + ": " + errnoText(error));
    }
}

Input::~Input() {
    if (owned_) {
        closeFd(fd_);
    }
}

bool Input::fill(std::vector<std::uint8_t>& bytes, std::size_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (bytes.size() < size) {
        const std::size_t have = bytes.size();
        const std::size_t want = std::min(size - have, kChunk);
        bytes.resize(have + want);
#if defined(_WIN32)
        checkStop();
        const int n = _read(fd_, bytes.data() + have, static_cast<unsigned>(want));
#else
        awaitInput(fd_);
        const ssize_t n = ::read(fd_, bytes.data() + have, want);
#endif
        const int error = errno;
        bytes.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (error == EINTR) {
                checkStop();
                continue;
            }
            throw Failure("cannot read " + name_ + ": " + errnoText(error));
        }
    }
    return false;
}

std::vector<std::uint8_t> readAll(const std::string& path, std::size_t limit) {
    Input in(path);
    std::vector<std::uint8_t> bytes;
    in.fill(bytes, limit + 1);
    return bytes;
}

void setBinary(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool isTerminal(std::FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

namespace {

std::string streamReason() {
#if defined(_WIN32)
    // The C runtime reports a pipe whose reader has gone as "invalid argument".
    const DWORD code = GetLastError();
    if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) {
        return "the reader closed the pipe";
    }
#endif
    return errnoText(errno);
}

}  // namespace

void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t n = std::fwrite(p, 1, size, stream);
        p += n;
        size -= n;
        if (size > 0) {
            if (errno == EINTR) {
                checkStop();
                std::clearerr(stream);
                continue;
            }
            throw Failure("cannot write " + what + ": " + streamReason());
        }
    }
}

void flushStream(std::FILE* stream, const std::string& what) {
    while (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        if (errno == EINTR) {
            checkStop();
            std::clearerr(stream);
            continue;
        }
        throw Failure("cannot write " + what + ": " + streamReason());
    }
}

void checkOutputFile(const std::string& path, const std::string& hint) {
    const fs::path p = osPath(path);
    const fs::path folder = folderOf(p);
    std::error_code ec;
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (folderStatus.type() == fs::file_type::not_found) {
        throw Failure("cannot write " + path + ": its folder " + pathText(folder) +
                      " does not exist");
    }
    if (folderStatus.type() != fs::file_type::directory) {
        throw Failure("cannot write " + path + ": " + pathText(folder) + " is not a folder");
    }
    const fs::file_status status = fs::status(p, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        throw Failure("cannot write " + path + ": " + ec.message());
    }
    const std::string why = refusal(status, hint);
    if (!why.empty()) {
        throw Failure("cannot write " + path + ": " + why);
    }
}

StagedFiles::~StagedFiles() {
    for (const Entry& e : entries_) {
        if (e.fd >= 0) {
            closeFd(e.fd);
        }
        if (!committed_ && !e.placed) {
            removeQuietly(e.temp);
        }
    }
    if (committed_) {
        return;
    }
    std::error_code ec;
    for (auto dir = createdDirs_.rbegin(); dir != createdDirs_.rend(); ++dir) {
        fs::remove(*dir, ec);  // only removes it if it is empty
    }
}

void StagedFiles::makeDir(const std::string& dir) {
    const fs::path p = osPath(dir);
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (status.type() == fs::file_type::directory) {
        return;
    }
    if (status.type() == fs::file_type::not_found && fs::is_symlink(fs::symlink_status(p, ec))) {
        throw Failure("cannot write frames into " + dir +
                      ": it is a symbolic link to a folder that does not exist (" +
                      pathText(fs::read_symlink(p, ec)) + ")");
    }
    if (status.type() != fs::file_type::not_found) {
        throw Failure("cannot write frames into " + dir + ": it is not a folder");
    }
    // Remember each level this run creates, so that a failure removes them.
    std::vector<fs::path> missing;
    for (fs::path level = p; !level.empty(); level = level.parent_path()) {
        const fs::file_status s = fs::symlink_status(level, ec);
        if (s.type() != fs::file_type::not_found) {
            if (!fs::is_directory(level, ec)) {
                throw Failure("cannot write frames into " + dir + ": " + pathText(level) +
                              " is not a folder");
            }
            break;
        }
        missing.push_back(level);
        if (level == level.parent_path()) {
            break;
        }
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (!fs::create_directory(*level, ec) && ec) {
            throw Failure("cannot create " + pathText(*level) + ": " + ec.message());
        }
        createdDirs_.push_back(*level);
    }
}

std::size_t StagedFiles::reserve(const std::string& path) {
    Entry e;
    e.path = osPath(path);
    std::string reason;
    e.temp = reserveName(folderOf(e.path), e.fd, reason);
    if (e.fd < 0) {
        throw Failure("cannot write " + path + ": " + reason);
    }
    entries_.push_back(e);
    return entries_.size() - 1;
}

void StagedFiles::fill(std::size_t slot, const std::vector<std::uint8_t>& bytes) {
    Entry& e = entries_[slot];
    const std::string name = pathText(e.path);
    writeAll(e.fd, bytes.data(), bytes.size(), name);
    const int fd = e.fd;
    e.fd = -1;
#if defined(_WIN32)
    const int closed = _close(fd);
#else
    const int closed = close(fd);
#endif
    if (closed != 0) {
        throw Failure("cannot write " + name + ": " + errnoText(errno));
    }
}

void StagedFiles::sweep(const std::string& dir, bool (*ours)(const std::string& name)) {
    sweeps_.push_back(Sweep{osPath(dir), ours});
}

void StagedFiles::place(Entry& e) {
    const std::string name = pathText(e.path);
    std::error_code ec;
    // Keep what is there under a second name until the whole run is placed.
    // A folder is never moved: the rename below then fails on it.
    bool linkable = true;
    for (int attempt = 0; attempt < 100 && e.backup.empty() && linkable; ++attempt) {
        const fs::file_type old = fs::symlink_status(e.path, ec).type();
        if (old == fs::file_type::not_found || old == fs::file_type::directory) {
            break;
        }
        const fs::path candidate = uniqueName(folderOf(e.path));
        switch (hardLink(e.path, candidate)) {
            case Linked::Done:
                e.backup = candidate;
                e.backupIsCopy = true;
                break;
            case Linked::Unsupported: linkable = false; break;
            default: break;  // another name, or the file another run has just placed
        }
    }
    if (!linkable) {
        // No hard links here: move the old file aside instead.
        int fd = -1;
        std::string reason;
        e.backup = reserveName(folderOf(e.path), fd, reason);
        if (fd < 0) {
            throw Failure("cannot write " + name + ": " + reason);
        }
        closeFd(fd);
        const std::string failed = renameOver(e.path, e.backup);
        if (!failed.empty()) {
            removeQuietly(e.backup);
            e.backup.clear();
            if (fs::exists(fs::symlink_status(e.path, ec))) {
                throw Failure("cannot write " + name + ": " + failed);
            }
            // Gone meanwhile (another run moved it): nothing to keep.
        }
    }
    const std::string failed = renameOver(e.temp, e.path);
    if (!failed.empty()) {
        if (!e.backup.empty()) {
            if (e.backupIsCopy) {
                removeQuietly(e.backup);
            } else {
                renameOver(e.backup, e.path);
            }
            e.backup.clear();
        }
        throw Failure("cannot write " + name + ": " + failed);
    }
    e.placed = true;
}

void StagedFiles::removeStale(const Sweep& s) {
    std::set<fs::path> written;
    for (const Entry& e : entries_) {
        if (folderOf(e.path) == s.dir) {
            written.insert(e.path.filename());
        }
    }
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(s.dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (s.ours(pathText(name)) && written.count(name) == 0 &&
            fs::symlink_status(it->path(), ec).type() != fs::file_type::directory) {
            stale.push_back(it->path());
        }
    }
    if (ec) {
        throw Failure("cannot list " + pathText(s.dir) + ": " + ec.message());
    }
    for (const fs::path& p : stale) {
        int fd = -1;
        std::string reason;
        const fs::path aside = reserveName(s.dir, fd, reason);
        if (fd < 0) {
            throw Failure("cannot remove " + pathText(p) + ": " + reason);
        }
        closeFd(fd);
        const std::string failed = renameOver(p, aside);
        if (!failed.empty()) {
            removeQuietly(aside);
            if (fs::exists(fs::symlink_status(p, ec))) {
                throw Failure("cannot remove " + pathText(p) + ": " + failed);
            }
            continue;
        }
        removed_.push_back(Removal{p, aside});
    }
}

void StagedFiles::rollBack() {
    for (auto r = removed_.rbegin(); r != removed_.rend(); ++r) {
        renameOver(r->aside, r->path);
    }
    removed_.clear();
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        if (!e->placed) {
            continue;
        }
        if (e->backup.empty()) {
            removeQuietly(e->path);
        } else if (renameOver(e->backup, e->path).empty()) {
            e->backup.clear();
        }
        e->placed = false;
    }
}

void StagedFiles::commit() {
    checkStop();
    try {
        for (Entry& e : entries_) {
            place(e);
        }
        for (const Sweep& s : sweeps_) {
            removeStale(s);
        }
    } catch (...) {
        rollBack();
        throw;
    }
    committed_ = true;
    for (const Entry& e : entries_) {
        if (!e.backup.empty()) {
            removeQuietly(e.backup);
        }
    }
    for (const Removal& r : removed_) {
        removeQuietly(r.aside);
    }
}

}  // namespace vwrender
