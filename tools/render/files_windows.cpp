#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "files.h"
#include "signals.h"
#include "windows_text.h"

namespace vwrender {
namespace sys {
namespace {

std::string reason(DWORD code) {
    switch (code) {
    case ERROR_FILENAME_EXCED_RANGE:
        return "the name is too long";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "too many levels of symbolic links";
    default:
        return vwhost::systemMessage(code);
    }
}

[[noreturn]] void fail(const std::string& what, const std::string& name, DWORD code) {
    throw Failure(what + " " + name + ": " + reason(code));
}

HANDLE osHandle(Handle h) { return reinterpret_cast<HANDLE>(_get_osfhandle(h.fd)); }

bool information(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(h, &info) != 0;
}

FileId idFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileId{info.dwVolumeSerialNumber + (std::uint64_t{1} << 32),
                  std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

FileId idOf(Handle h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(osHandle(h)) == FILE_TYPE_DISK && information(osHandle(h), info)
               ? idFrom(info)
               : FileId{};
}

long readSome(Handle h, void* data, std::size_t size) {
    checkStop();
    return _read(h.fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

// Held without FILE_SHARE_DELETE, the folder cannot be renamed or replaced
// by a link while the run lasts; its path then keeps naming it.
Folder::Folder(const std::string& path) : path_(path) {
    HANDLE h =
        CreateFileW(osPath(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            throw Failure("does not exist");
        }
        throw Failure("cannot be opened: " + reason(code));
    }
    if (!information(h, info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        throw Failure("is not a folder");
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    id_ = idFrom(info);
}

Folder::~Folder() {
    if (lock_ != nullptr) {
        ReleaseMutex(lock_);
        CloseHandle(lock_);
    }
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

namespace {

// What the file at `path` is, a link as a link unless `follow`.
Status statusOf(const std::wstring& path, bool follow, DWORD& error) {
    HANDLE h = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    Status s;
    error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h == INVALID_HANDLE_VALUE) return s;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = information(h, info);
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    s.id = known ? idFrom(info) : FileId{};
    const DWORD a = info.dwFileAttributes;
    s.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) && !follow ? Kind::Link
             : (a & FILE_ATTRIBUTE_DIRECTORY)              ? Kind::Folder
             : type == FILE_TYPE_DISK                      ? Kind::Regular
             : type == FILE_TYPE_CHAR                      ? Kind::Device
             : type == FILE_TYPE_PIPE                      ? Kind::Fifo
                                                           : Kind::Other;
    s.readOnly = s.kind == Kind::Regular && (a & FILE_ATTRIBUTE_READONLY);
    return s;
}

}  // namespace

Status Folder::status(const std::string& name) const {
    DWORD error = 0;
    Status s = statusOf(osPath(shown(name)), false, error);
    if (error == ERROR_FILE_NOT_FOUND) return Status{};
    if (error != 0) fail("cannot write", shown(name), error);
    if (s.kind == Kind::Link) {
        const Status target = statusOf(osPath(shown(name)), true, error);
        s.target = target.kind;
        s.id = target.id;
    }
    return s;
}

// A mutex named by the folder's identity: one lock however the folder is
// named, and released by the system if the run dies.
void Folder::lock() {
    const std::wstring name = L"Local\\veilwash-render-" + std::to_wstring(id_.volume) + L"-" +
                              std::to_wstring(id_.index);
    lock_ = CreateMutexW(nullptr, FALSE, name.c_str());
    if (lock_ == nullptr) fail("cannot lock", path_, GetLastError());
    // An abandoned mutex is taken too: its run has died.
    while (WaitForSingleObject(lock_, 50) == WAIT_TIMEOUT) {
        checkStop();
    }
    checkStop();
}

Handle Folder::create(const std::string& name, const std::string& forName) {
    const int fd =
        _wopen(osPath(shown(name)).c_str(),
               _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) {
        throw Failure("cannot write " + shown(forName) + ": " + std::strerror(errno));
    }
    return Handle{fd};
}

// ReplaceFileW gives the new file the old one's attributes and security.
void Folder::copyMetadata(Handle, const std::string&) {}

void Folder::rename(const std::string& from, const std::string& to) {
    const std::wstring f = osPath(shown(from)), t = osPath(shown(to));
    const bool done = status(to).kind == Kind::Regular
                          ? ReplaceFileW(t.c_str(), f.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!done) fail("cannot write", shown(to), GetLastError());
}

bool Folder::remove(const std::string& name) {
    return DeleteFileW(osPath(shown(name)).c_str()) != 0;
}

std::string nameKey(const std::string& name) {
    std::wstring w = osPath(name);
    CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return vwhost::utf8(w);
}

std::string streamError() {
    // The C runtime reports a pipe whose reader has gone as "invalid argument".
    const DWORD code = GetLastError();
    if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) {
        return "the reader closed the pipe";
    }
    return std::strerror(errno);
}

// -2: the process was started without this handle.
bool isOpen(int fd) { return _get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2; }

}  // namespace sys
}  // namespace vwrender
