#include "files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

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

// Why `s` rules out an output file, or an empty text.
std::string refusal(const sys::Status& s, const std::string& hint) {
    const std::string tail = hint.empty() ? std::string() : " (" + hint + ")";
    const bool link = s.kind == sys::Kind::Link;
    const std::string it = link ? "it is a symbolic link to " : "it is ";
    switch (link ? s.target : s.kind) {
    case sys::Kind::Missing:
        return link ? "it is a symbolic link to nothing" : std::string();
    case sys::Kind::Regular:
        return s.readOnly ? "it is read-only" : std::string();
    case sys::Kind::Folder:
        return it + "a folder";
    case sys::Kind::Device:
        return it + "a device, not a regular file" + tail;
    case sys::Kind::Fifo:
        return it + "a FIFO, not a regular file" + tail;
    case sys::Kind::Socket:
        return it + "a socket, not a regular file" + tail;
    default:
        return it + "not a regular file";
    }
}

// Sixteen hex digits, seeded by the clock too where random_device is weak.
std::string randomHex() {
    static std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// Short, so that it fits wherever the output's name fits.
const char kTempHead[] = ".veilwash-", kTempTail[] = ".tmp";
constexpr std::size_t kTempDigits = 16;

bool isTemporary(const std::string& name) {
    const std::size_t head = sizeof kTempHead - 1, tail = sizeof kTempTail - 1;
    return name.size() == head + kTempDigits + tail && name.compare(0, head, kTempHead) == 0 &&
           name.compare(head + kTempDigits, tail, kTempTail) == 0;
}

// A new temporary file in `f`, for output `forName`.
sys::Handle createTemporary(sys::Folder& f, const std::string& forName, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = kTempHead + randomHex() + kTempTail;
        const sys::Handle h = f.create(name, forName);
        if (h.fd >= 0) return h;
    }
    throw Failure("cannot write " + f.shown(forName) + ": no free temporary name");
}

}  // namespace

fs::path osPath(const std::string& text) { return fs::u8path(text); }

std::string pathText(const fs::path& path) { return path.u8string(); }

bool isStandardInput(const std::string& path) { return path == "-"; }

std::string inputName(const std::string& path) {
    return isStandardInput(path) ? std::string("standard input") : path;
}

Input::Input(const std::string& path) : name_(inputName(path)), owned_(!isStandardInput(path)) {
    if (owned_) {
        handle_ = sys::openInput(path, name_);
    } else {
        handle_.fd = 0;
        setBinary(stdin);
    }
}

Input::~Input() {
    if (owned_) {
        sys::closeHandle(handle_);
    }
}

std::size_t Input::read(std::uint8_t* to, std::size_t size, bool whole) {
    std::size_t done = 0;
    while (done < size && (whole || done == 0)) {
        const long n = sys::readSome(handle_, to + done, size - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) {
                checkStop();
                continue;
            }
            throw Failure("cannot read " + name_ + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int openStandardStreams() {
    int closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!sys::isOpen(fd)) {
#if defined(_WIN32)
            const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
#else
            const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
#endif
            if (null != fd && (null < 0 || dup2(null, fd) != fd)) std::_Exit(1);
            if (null != fd) close(null);
            closed |= 1 << fd;
        }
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

std::vector<std::uint8_t> readAll(Input& in, std::size_t limit) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<std::uint8_t> bytes;
    while (bytes.size() <= limit) {
        const std::size_t have = bytes.size();
        bytes.resize(have + std::min(limit + 1 - have, kChunk));
        bytes.resize(have + in.read(bytes.data() + have, bytes.size() - have));
        if (bytes.size() == have) break;
    }
    return bytes;
}

void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what) {
    flushStream(stream, what);  // what the stream holds goes first
    sys::writeAll(sys::Handle{fileno(stream)}, data, size, what);
}

void flushStream(std::FILE* stream, const std::string& what) {
    while (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        if (errno == EINTR) {
            checkStop();
            std::clearerr(stream);
            continue;
        }
        throw Failure("cannot write " + what + ": " + sys::streamError());
    }
}

namespace sys {

std::string reason(int error) {
    switch (error) {
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "too many levels of symbolic links";
    default:
        return std::strerror(error);
    }
}

Handle openInput(const std::string& path, const std::string& shown) {
#if defined(_WIN32)
    const int fd = _wopen(osPath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    const int error = errno;
    // Asked after the fact: Windows refuses to open a folder as "permission denied".
    std::error_code ec;
    if (fs::is_directory(osPath(path), ec)) {
        if (fd >= 0) close(fd);
        throw Failure("cannot read " + shown + ": it is a folder");
    }
    if (fd < 0) throw Failure("cannot open " + shown + ": " + reason(error));
    return Handle{fd};
}

void writeAll(Handle h, const void* data, std::size_t size, const std::string& shown) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const auto n = write(h.fd, p, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        if (n < 0 && errno == EINTR) {
            checkStop();
            continue;
        }
        if (n < 0) throw Failure("cannot write " + shown + ": " + streamError());
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void syncFile(Handle h, const std::string& shown) {
#if defined(_WIN32)
    const int synced = _commit(h.fd);
#else
    const int synced = fsync(h.fd);
#endif
    if (synced != 0) throw Failure("cannot write " + shown + ": " + std::strerror(errno));
}

bool closeHandle(Handle h) { return h.fd < 0 || close(h.fd) == 0; }

std::string Folder::shown(const std::string& name) const {
    if (path_ == ".") return name;
    const fs::path folder = osPath(path_);
    return folder.has_filename() ? pathText(folder / osPath(name)) : path_ + name;
}

std::vector<std::string> Folder::list() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator i(osPath(path_), ec), end; !ec && i != end; i.increment(ec)) {
        names.push_back(pathText(i->path().filename()));
    }
    if (ec) throw Failure("cannot list " + path_ + ": " + ec.message());
    return names;
}

}  // namespace sys

StagedFiles::~StagedFiles() {
    for (const Entry& e : entries_) {
        folders_[e.folder]->remove(e.temp);
    }
}

void StagedFiles::protect(sys::FileId id, const std::string& shown) {
    if (id.known()) protected_.emplace_back(id, shown);
}

void StagedFiles::refuseProtected(const sys::FileId& id, const std::string& text) {
    for (const auto& [file, shown] : protected_) {
        if (file == id) throw UsageError(text + " is " + shown + ": the output would replace it");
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
        try {
            const sys::Folder named(dir);
        } catch (const Failure& e) {
            throw Failure("cannot write frames into " + dir + ": it " + e.what());
        }
        return;
    }
    // Folders this run creates stay, whatever follows: another run may
    // already be writing into them.
    if (!fs::create_directories(p, ec) && ec) {
        throw Failure("cannot create " + dir + ": " + ec.message());
    }
}

std::pair<std::size_t, std::string> StagedFiles::locate(const std::string& path) {
    const fs::path p = osPath(path);
    const std::string name = pathText(p.filename());
    if (name.empty() || name == "." || name == "..") {
        throw Failure("cannot write " + path + ": the name ends in a folder's, not a file's");
    }
    const std::string folder = p.has_parent_path() ? pathText(p.parent_path()) : ".";
    try {
        return {folderIndex(folder), name};
    } catch (const Failure& e) {
        throw Failure("cannot write " + path + ": its folder " + folder + " " + e.what());
    }
}

std::size_t StagedFiles::folderIndex(const std::string& folder) {
    const auto known = spellings_.find(folder);
    if (known != spellings_.end()) {
        return known->second;
    }
    auto f = std::make_unique<sys::Folder>(folder);
    std::size_t i = 0;
    while (i < folders_.size() && !(folders_[i]->id() == f->id())) {
        ++i;
    }
    if (i == folders_.size()) {
        folders_.push_back(std::move(f));
    }
    spellings_[folder] = i;
    return i;
}

void StagedFiles::check(const std::string& path, const std::string& what, const std::string& hint) {
    const auto at = locate(path);
    const sys::Status s = folders_[at.first]->status(at.second);
    const std::string why = refusal(s, hint);
    if (!why.empty()) {
        throw Failure("cannot write " + path + ": " + why);
    }
    if (s.id.known()) {
        refuseProtected(s.id, what + " " + path);
    }
    if (!claims_.insert({at.first, sys::nameKey(at.second)}).second ||
        (s.id.known() && !claimedIds_.insert(s.id).second)) {
        throw UsageError(what + " " + path + " is also written as another output of this run");
    }
    firstNames_.emplace(at.first, at.second);
}

bool StagedFiles::claimed(const std::string& path) {
    const auto at = locate(path);
    return claims_.count({at.first, sys::nameKey(at.second)}) != 0;
}

void StagedFiles::lock() {
    // In one order in every run: two runs never wait for each other's
    // second folder.
    std::vector<std::size_t> order(folders_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return folders_[a]->id() < folders_[b]->id(); });
    for (const std::size_t i : order) {
        folders_[i]->lock();
    }
    locked_ = true;
    for (const auto& [folder, name] : firstNames_) {
        sys::Folder& f = *folders_[folder];
        // Whatever temporary is here belongs to a run that has died.
        for (const std::string& n : f.list()) {
            if (isTemporary(n) && f.status(n).kind == sys::Kind::Regular) f.remove(n);
        }
        // A folder this run cannot write stops it before the input is read.
        std::string probe;
        sys::closeHandle(createTemporary(f, name, probe));
        f.remove(probe);
    }
}

void StagedFiles::write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!locked_) lock();
    const auto at = locate(path);
    sys::Folder& f = *folders_[at.first];
    Entry e{at.first, at.second, std::string()};
    const sys::Handle h = createTemporary(f, e.name, e.temp);
    entries_.push_back(e);
    const std::string shown = f.shown(e.name);
    try {
        if (f.status(e.name).kind == sys::Kind::Regular) f.copyMetadata(h, e.name);
        sys::writeAll(h, bytes.data(), bytes.size(), shown);
        sys::syncFile(h, shown);
    } catch (...) {
        sys::closeHandle(h);
        throw;
    }
    if (!sys::closeHandle(h)) {
        throw Failure("cannot write " + shown + ": " + std::strerror(errno));
    }
}

void StagedFiles::sweep(const std::string& dir, bool (*ours)(const std::string& name)) {
    const Sweep s{folderIndex(dir), ours};
    sweeps_.push_back(s);
    const sys::Folder& f = *folders_[s.folder];
    for (const std::string& name : staleFiles(s)) {
        for (const auto& [file, shown] : protected_) {
            if (file == f.status(name).id) {
                throw UsageError(shown + " is one of the earlier frames in " + dir +
                                 ", which this run removes");
            }
        }
    }
}

std::vector<std::string> StagedFiles::staleFiles(const Sweep& s) {
    const sys::Folder& f = *folders_[s.folder];
    std::vector<std::string> stale;
    for (const std::string& name : f.list()) {
        if (s.ours(name) && claims_.count({s.folder, sys::nameKey(name)}) == 0 &&
            f.status(name).kind == sys::Kind::Regular) {
            stale.push_back(name);
        }
    }
    return stale;
}

void StagedFiles::commit() {
    checkStop();
    // From here on the run completes: a stop signal is noted and left, and
    // a run killed now leaves each file whole, new or old.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        sys::Folder& f = *folders_[e.folder];
        try {
            f.rename(e.temp, e.name);
        } catch (...) {
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i));
            throw;
        }
    }
    entries_.clear();
    for (const Sweep& s : sweeps_) {
        for (const std::string& name : staleFiles(s)) {
            folders_[s.folder]->remove(name);
        }
    }
}

}  // namespace vwrender
