#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Short, so that it fits wherever the output's name fits.
const char kTempHead[] = ".veilwash-", kTempTail[] = ".tmp";
constexpr std::size_t kTempDigits = 16;

bool isTemporary(const std::string& name) {
    const std::size_t head = sizeof kTempHead - 1, tail = sizeof kTempTail - 1;
    return name.size() == head + kTempDigits + tail && name.compare(0, head, kTempHead) == 0 &&
           name.compare(head + kTempDigits, tail, kTempTail) == 0;
}

#if defined(_WIN32)
int fsync(int fd) { return _commit(fd); }
#endif

[[noreturn]] void cannotWrite(const std::string& path) {
    throw Failure("cannot write " + path + ": " + std::strerror(errno));
}

bool isRegular(const sys::Node& n) { return n.exists && !n.link && n.kind == nullptr; }

std::vector<std::string> list(const sys::Folder& f) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator i(osPath(f.path()), ec), end; !ec && i != end; i.increment(ec)) {
        names.push_back(pathText(i->path().filename()));
    }
    if (ec) throw Failure("cannot list " + f.path() + ": " + ec.message());
    return names;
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
    const int error = errno;
    // Asked after the fact: Windows refuses to open a folder as "permission denied".
    std::error_code ec;
    if (fs::is_directory(osPath(path), ec)) {
        if (fd_ >= 0) close(fd_);
        throw Failure("cannot read " + name_ + ": it is a folder");
    }
    if (fd_ < 0) throw Failure("cannot open " + name_ + ": " + sys::reason(error));
}

Input::~Input() {
    if (fd_ > 0) close(fd_);
}

std::size_t Input::read(std::uint8_t* to, std::size_t size, bool whole) {
    std::size_t done = 0;
    while (done < size && (whole || done == 0)) {
        waitFor(fd_, 0);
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
    for (std::size_t i = placed_; i < outputs_.size(); ++i) {
        if (!outputs_[i].temp.empty()) outputs_[i].folder->remove(outputs_[i].temp);
    }
}

void StagedFiles::protect(sys::FileId id, const std::string& shown) {
    if (id.known()) protected_.emplace(id, shown);
}

sys::Folder& StagedFiles::open(const std::string& dir) {
    auto f = std::make_unique<sys::Folder>(dir);
    const sys::FileId id = f->id();
    return *folders_.emplace(id, std::move(f)).first->second;
}

sys::Folder& StagedFiles::frames(const std::string& dir, bool (*ours)(const std::string&)) {
    const fs::path p = osPath(dir);
    std::error_code ec;
    if (fs::status(p, ec).type() == fs::file_type::not_found) {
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

std::size_t StagedFiles::add(sys::Folder& folder, const std::string& name, const std::string& path,
                             const std::string& what, const std::string& hint) {
    const sys::Node n = folder.node(name);
    const std::string it = n.link ? "it is a symbolic link to " : "it is ";
    if (n.exists && n.kind != nullptr) {
        const bool folderKind = std::strcmp(n.kind, "a folder") == 0;
        throw Failure("cannot write " + path + ": " + it + n.kind +
                      (folderKind ? "" : ", not a regular file" + hint));
    }
    if (!n.exists && n.link) throw Failure("cannot write " + path + ": " + it + "nothing");
    if (n.readOnly) throw Failure("cannot write " + path + ": it is read-only");
    const auto kept = n.exists ? protected_.find(n.id) : protected_.end();
    if (kept != protected_.end()) {
        throw UsageError(what + " " + path + " is " + kept->second +
                         ": the output would replace it");
    }
    if (!names_.emplace(&folder, sys::nameKey(name)).second ||
        (n.exists && !ids_.insert(n.id).second)) {
        throw UsageError(what + " " + path + " is one of the frames this run writes");
    }
    outputs_.push_back(Output{&folder, name, path, std::string()});
    return outputs_.size() - 1;
}

std::vector<std::string> StagedFiles::stale() {
    std::vector<std::string> names;
    if (frames_ == nullptr) return names;
    for (const std::string& name : list(*frames_)) {
        if (ours_(name) && names_.count({frames_, sys::nameKey(name)}) == 0 &&
            isRegular(frames_->node(name))) {
            names.push_back(name);
        }
    }
    return names;
}

int StagedFiles::createTemporary(Output& o, const std::string& like) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[kTempDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx",
                      static_cast<unsigned long long>(nextTemp_++));
        o.temp = kTempHead + std::string(digits) + kTempTail;
        const int fd = o.folder->create(o.temp, like, o.path);
        if (fd >= 0) return fd;
    }
    o.temp.clear();
    throw Failure("cannot write " + o.path + ": no free temporary name");
}

void StagedFiles::lock() {
    if (locked_) return;
    locked_ = true;
    // In the order of their identities in every run: two runs never wait
    // for each other's second folder.
    for (auto& [id, f] : folders_) f->lock();
    for (const std::string& name : stale()) {
        const auto kept = protected_.find(frames_->node(name).id);
        if (kept != protected_.end()) {
            throw UsageError(kept->second + " is one of the earlier frames in " + frames_->path() +
                             ", which this run removes");
        }
    }
    for (const auto& entry : folders_) {
        sys::Folder& f = *entry.second;
        // Whatever temporary is here belongs to a run that has died.
        for (const std::string& n : list(f)) {
            if (isTemporary(n) && isRegular(f.node(n))) f.remove(n);
        }
        // A folder this run cannot write stops it before the input is read.
        const auto first = std::find_if(outputs_.begin(), outputs_.end(),
                                        [&](const Output& o) { return o.folder == &f; });
        if (first == outputs_.end()) continue;
        Output probe = *first;
        close(createTemporary(probe, ""));
        f.remove(probe.temp);
    }
}

void StagedFiles::write(std::size_t output, const std::vector<std::uint8_t>& bytes) {
    lock();
    Output& o = outputs_[output];
    const int fd = createTemporary(o, o.name);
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
    checkStop();
    // From here on the run completes: a stop signal is noted and left, and
    // a run killed now leaves each file whole, new or old.
    for (; placed_ < outputs_.size(); ++placed_) {
        const Output& o = outputs_[placed_];
        o.folder->rename(o.temp, o.name, o.path);
    }
    for (const std::string& name : stale()) frames_->remove(name);
}

}  // namespace vwrender
