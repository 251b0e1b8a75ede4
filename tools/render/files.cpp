#include "files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "errors.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vwrender {
namespace {

std::string reason() { return std::strerror(errno); }

// Replaces `to` if it exists (Windows' rename() would refuse); returns
// the reason of a failure, or an empty text.
std::string placeFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
    }
#else
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return reason();
    }
#endif
    return std::string();
}

}  // namespace

std::vector<std::uint8_t> readAll(const std::string& path, std::size_t limit) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        throw Failure("cannot open " + name + ": " + reason());
    }
    if (standardInput) {
        setBinary(stdin);
    } else {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::fclose(in);
            throw Failure("cannot read " + name + ": it is a folder");
        }
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    while (bytes.size() <= limit) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        const std::size_t room = limit + 1 - bytes.size();
        bytes.insert(bytes.end(), chunk, chunk + (n < room ? n : room));
        if (n < sizeof chunk) {
            break;
        }
    }
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    if (!standardInput) {
        std::fclose(in);
    }
    if (failed) {
        throw Failure("cannot read " + name + ": " + std::strerror(error));
    }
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

void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what) {
    if (size > 0 && std::fwrite(data, 1, size, stream) != size) {
        throw Failure("cannot write " + what + ": " + reason());
    }
}

StagedFiles::~StagedFiles() {
    if (committed_) {
        return;
    }
    std::error_code ec;
    for (const Entry& e : entries_) {
        fs::remove(e.placed ? e.path : e.temp, ec);
    }
    for (auto dir = createdDirs_.rbegin(); dir != createdDirs_.rend(); ++dir) {
        fs::remove(*dir, ec);  // only removes it if it is empty
    }
}

void StagedFiles::makeDir(const std::string& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        return;
    }
    if (fs::exists(dir, ec)) {
        throw Failure("cannot write frames into " + dir + ": it is not a folder");
    }
    // Remember each level this run creates, so that a failure removes them.
    std::vector<std::string> missing;
    for (fs::path p = fs::path(dir); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p.string());
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (!fs::create_directory(*level, ec) && ec) {
            throw Failure("cannot create " + *level + ": " + ec.message());
        }
        createdDirs_.push_back(*level);
    }
}

void StagedFiles::write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Entry entry{path + ".part", path};
    std::FILE* out = std::fopen(entry.temp.c_str(), "wb");
    if (out == nullptr) {
        throw Failure("cannot write " + path + ": " + reason());
    }
    entries_.push_back(entry);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const int error = errno;
    if (std::fclose(out) != 0 || !written) {
        throw Failure("cannot write " + path + ": " + std::strerror(written ? errno : error));
    }
}

void StagedFiles::commit() {
    for (Entry& e : entries_) {
        const std::string failed = placeFile(e.temp, e.path);
        if (!failed.empty()) {
            throw Failure("cannot write " + e.path + ": " + failed);
        }
        e.placed = true;
    }
    committed_ = true;
}

}  // namespace vwrender
