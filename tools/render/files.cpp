#include "files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <system_error>

#include "errors.h"
#include "signals.h"

namespace fs = std::filesystem;

namespace vwrender {
namespace {

// Why `s` rules out an output file, or an empty text.
std::string refusal(const sys::Status& s, const std::string& hint) {
    const std::string tail = hint.empty() ? std::string() : " (" + hint + ")";
    switch (s.kind) {
    case sys::Kind::Missing:
    case sys::Kind::Link:  // replaced as a link, never followed
        return std::string();
    case sys::Kind::Regular:
        return s.readOnly ? "it is read-only" : std::string();
    case sys::Kind::Folder:
        return "it is a folder";
    case sys::Kind::Device:
        return "it is a device, not a regular file" + tail;
    case sys::Kind::Fifo:
        return "it is a FIFO, not a regular file" + tail;
    case sys::Kind::Socket:
        return "it is a socket, not a regular file" + tail;
    default:
        return "it is not a regular file";
    }
}

// Held for as long as it lives.
class Locked {
  public:
    explicit Locked(sys::Folder& f) : f_(f) { f_.lock(); }
    ~Locked() { f_.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    sys::Folder& f_;
};

}  // namespace

namespace sys {

namespace {

std::string randomHex(int digits) {
    static std::mt19937_64 random([] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now);
    }());
    static const char hex[] = "0123456789abcdef";
    std::string text;
    std::uint64_t bits = random();
    for (int i = 0; i < digits; ++i, bits >>= 4) {
        text += hex[bits & 15];
    }
    return text;
}

}  // namespace

const std::string& thisRun() {
    static const std::string run = randomHex(8);
    return run;
}

std::string temporaryName() { return ".veilwash-" + thisRun() + randomHex(8) + ".tmp"; }

std::string temporaryRun(const std::string& name) {
    const bool ours = name.size() == 30 && name.compare(0, 10, ".veilwash-") == 0 &&
                      name.compare(26, 4, ".tmp") == 0;
    return ours ? name.substr(10, 8) : std::string();
}

}  // namespace sys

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
        sys::setBinary(0);
    }
}

Input::~Input() {
    if (owned_) {
        sys::closeHandle(handle_);
    }
}

bool Input::fill(std::vector<std::uint8_t>& bytes, std::size_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (bytes.size() < size) {
        const std::size_t have = bytes.size();
        bytes.resize(have + std::min(size - have, kChunk));
        const long n = sys::readSome(handle_, bytes.data() + have, bytes.size() - have);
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
            throw Failure("cannot read " + name_ + ": " + std::strerror(error));
        }
    }
    return false;
}

std::vector<std::uint8_t> readAll(Input& in, std::size_t limit) {
    std::vector<std::uint8_t> bytes;
    in.fill(bytes, limit + 1);
    return bytes;
}

bool openStandardStreams() { return sys::openStandardStreams(); }

void setBinary(std::FILE* stream) { sys::setBinary(fileno(stream)); }

bool isTerminal(std::FILE* stream) { return sys::isTerminal(fileno(stream)); }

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
            throw Failure("cannot write " + what + ": " + sys::streamError());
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
        throw Failure("cannot write " + what + ": " + sys::streamError());
    }
}

StagedFiles::StagedFiles(sys::FileId input, std::string inputShown)
    : input_(input), inputShown_(std::move(inputShown)) {}

StagedFiles::~StagedFiles() {
    for (const Entry& e : entries_) {
        sys::closeHandle(e.handle);
        if (!committed_ && !e.placed) {
            folders_[e.folder]->remove(e.temp);
        }
    }
    folders_.clear();  // Windows removes no folder that is held open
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
        try {
            const sys::Folder named(dir);
        } catch (const Failure& e) {
            throw Failure("cannot write frames into " + dir + ": it " + e.what());
        }
        return;
    }
    // Remember each level this run creates, so that a failure removes them.
    std::vector<fs::path> missing;
    for (fs::path level = p; !level.empty(); level = level.parent_path()) {
        if (fs::symlink_status(level, ec).type() != fs::file_type::not_found) {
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

std::pair<std::size_t, std::string> StagedFiles::locate(const std::string& path) {
    const fs::path p = osPath(path);
    const std::string name = pathText(p.filename());
    if (name.empty() || name == "." || name == "..") {
        throw Failure("cannot write " + path + ": it is a folder");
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
    sys::Folder& f = *folders_[at.first];
    const sys::Status s = [&] {
        const Locked held(f);  // not while another run places its files
        return f.status(at.second);
    }();
    const std::string why = refusal(s, hint);
    if (!why.empty()) {
        throw Failure("cannot write " + path + ": " + why);
    }
    if (input_.known() && s.id == input_) {
        throw UsageError(what + " " + path + " is the input " + inputShown_ +
                         ": the output would replace it");
    }
    if (!claims_.insert(at).second) {
        throw UsageError(what + " " + path + " is also written as another output of this run");
    }
}

bool StagedFiles::claimed(const std::string& path) { return claims_.count(locate(path)) != 0; }

std::size_t StagedFiles::reserve(const std::string& path) {
    const auto at = locate(path);
    Entry e;
    e.folder = at.first;
    e.name = at.second;
    e.handle = folders_[e.folder]->createTemporary(e.temp, e.name);
    // The folder's first temporary stays open until the commit, and marks
    // this run alive there; the others are closed once written, however
    // many there are.
    e.anchor = anchored_.insert(e.folder).second;
    entries_.push_back(e);
    return entries_.size() - 1;
}

void StagedFiles::fill(std::size_t slot, const std::vector<std::uint8_t>& bytes) {
    Entry& e = entries_[slot];
    const std::string shown = folders_[e.folder]->shown(e.name);
    sys::writeAll(e.handle, bytes.data(), bytes.size(), shown);
    sys::syncFile(e.handle, shown);
    if (!e.anchor) {
        closeTemporary(e);
    }
}

void StagedFiles::closeTemporary(Entry& e) {
    const sys::Handle h = e.handle;
    e.handle = sys::Handle{};
    if (!sys::closeHandle(h)) {
        throw Failure("cannot write " + folders_[e.folder]->shown(e.name) + ": " +
                      std::strerror(errno));
    }
}

void StagedFiles::sweep(const std::string& dir, bool (*ours)(const std::string& name)) {
    const Sweep s{folderIndex(dir), ours};  // opened by check() already
    sweeps_.push_back(s);
    // Checked now, before the input is read, and again in the commit.
    const sys::Folder& f = *folders_[s.folder];
    for (const std::string& name : staleFiles(s)) {
        if (input_.known() && f.status(name).id == input_) {
            throw UsageError("the input " + inputShown_ + " is one of the earlier frames in " +
                             dir + ", which this run removes");
        }
    }
}

std::vector<std::string> StagedFiles::staleFiles(const Sweep& s) {
    const sys::Folder& f = *folders_[s.folder];
    std::vector<std::string> stale;
    for (const std::string& name : f.list()) {
        if (s.ours(name) && claims_.count({s.folder, name}) == 0 &&
            f.status(name).kind != sys::Kind::Folder) {
            stale.push_back(name);
        }
    }
    return stale;
}

void StagedFiles::place(Entry& e) {
    sys::Folder& f = *folders_[e.folder];
    // As checked before the run, unless something changed it since.
    const sys::Status s = f.status(e.name);
    const std::string why = refusal(s, std::string());
    if (!why.empty() || (input_.known() && s.id == input_)) {
        throw Failure("cannot write " + f.shown(e.name) + ": " +
                      (why.empty() ? "it is the input" : why));
    }
    if (s.kind == sys::Kind::Regular) {
        f.copyMode(e.temp, e.name);
    }
    closeTemporary(e);
    e.kept = f.replaceKeeping(e.temp, e.name);
    e.placed = true;
}

void StagedFiles::rollBack() {
    for (auto r = removed_.rbegin(); r != removed_.rend(); ++r) {
        folders_[r->folder]->replace(r->aside, r->name);
    }
    removed_.clear();
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        if (e->placed) {
            sys::Folder& f = *folders_[e->folder];
            if (e->kept.empty() ? f.remove(e->name) : f.replace(e->kept, e->name)) {
                e->kept.clear();
            }
            e->placed = false;
        }
    }
}

void StagedFiles::clearDeadRuns(sys::Folder& f) {
    std::map<std::string, std::vector<std::string>> runs;
    for (const std::string& name : f.list()) {
        const std::string run = sys::temporaryRun(name);
        if (!run.empty() && run != sys::thisRun()) {
            runs[run].push_back(name);
        }
    }
    for (const auto& [run, names] : runs) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return f.inUse(n); })) {
            for (const std::string& n : names) {
                f.remove(n);
            }
        }
    }
}

void StagedFiles::commit() {
    checkStop();
    {
        // Folders are locked in one order in every run: two runs never wait
        // for each other's second folder.
        const StopsHeld held;
        std::vector<std::size_t> order(folders_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return folders_[a]->id() < folders_[b]->id();
        });
        std::vector<std::unique_ptr<Locked>> locks;
        for (const std::size_t i : order) {
            locks.push_back(std::make_unique<Locked>(*folders_[i]));
        }
        try {
            for (const std::size_t i : order) {
                clearDeadRuns(*folders_[i]);
            }
            for (Entry& e : entries_) {
                place(e);
            }
            for (const Sweep& s : sweeps_) {
                for (const std::string& name : staleFiles(s)) {
                    if (!input_.known() || !(folders_[s.folder]->status(name).id == input_)) {
                        removed_.push_back(
                            Removal{s.folder, name, folders_[s.folder]->moveAside(name)});
                    }
                }
            }
            committed_ = true;
        } catch (...) {
            rollBack();
            throw;
        }
        for (const Entry& e : entries_) {
            if (!e.kept.empty()) folders_[e.folder]->remove(e.kept);
        }
        for (const Removal& r : removed_) {
            folders_[r.folder]->remove(r.aside);
        }
    }
    // A stop signal held during the commit ends the run now, its outputs whole.
    checkStop();
}

}  // namespace vwrender
