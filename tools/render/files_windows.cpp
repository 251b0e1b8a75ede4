/*
 * Implements the `sys` functions and Folder on the Win32 API and the C runtime's descriptors. A
 * Folder holds a directory handle that pins its path, and each operation on a name joins that path
 * with the name anew. The identity read at opening also names the mutex that lock() takes. Outputs
 * are created as plain new files; the attributes of a file being replaced are carried over only at
 * rename().
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "errors.h"
#include "files.h"
#include "signals.h"
#include "windows_text.h"

namespace vwrender {
namespace sys {
namespace {

// Takes the code as an argument because later calls, even those that build the message, may
// overwrite GetLastError().
[[noreturn]] void fail(const std::string& name, DWORD code) {
    throw Failure("cannot write " + name + ": " + vwhost::systemMessage(code));
}

// The serial has 32 bits, so adding 2^32 keeps `volume` above zero and known() true even for
// serial 0. The index joins two halves: high 1 and low 2 give 4294967298.
FileId idFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileId{info.dwVolumeSerialNumber + (std::uint64_t{1} << 32),
                  std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

// `name` must be a single component: joining an absolute path would drop `folder`.
std::wstring at(const std::string& folder, const std::string& name) {
    return osPath(folder) / osPath(name);
}

}  // namespace

// Pipes and consoles are not disk files and get the all-zero identity, which
// StagedFiles::protect() ignores.
FileId idOf(int fd) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) ? idFrom(info)
                                                                                    : FileId{};
}

// -2: the process was started without this handle.
bool isOpen(int fd) { return _get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2; }

std::string writeError() {
    // The C runtime reports a pipe whose reader has gone as "invalid argument".
    const DWORD code = GetLastError();
    // Both error values belong to the last failure, so this has to be called before anything else
    // can change them.
    if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) return "the reader closed the pipe";
    return std::strerror(errno);
}

// Held without FILE_SHARE_DELETE, the folder cannot be renamed or replaced
// by a link while the run lasts; its path then keeps naming it.
Folder::Folder(const std::string& path) : path_(path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
    const HANDLE h =
        CreateFileW(osPath(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // The second code means that a folder further up the path is missing.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            throw Failure("does not exist");
        }
        throw Failure("cannot be opened: " + vwhost::systemMessage(code));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The open above succeeds for an ordinary file too, so the attribute decides.
    if (!GetFileInformationByHandle(h, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Closed by hand, since the destructor does not run when the constructor throws.
        CloseHandle(h);
        throw Failure("is not a folder");
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    id_ = idFrom(info);
}

// `mutex_` is null if lock() was never called. A mutex belongs to a thread, so this has to run on
// the one that locked. After a wait cut short by a stop signal ReleaseMutex merely fails, and the
// handle is still closed.
Folder::~Folder() {
    if (mutex_ != nullptr) ReleaseMutex(mutex_), CloseHandle(mutex_);
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Attributes are read twice: by path for the name itself, which shows whether it is a link, then
// by handle for what it leads to.
Node Folder::node(const std::string& name) const {
    const std::wstring path = at(path_, name);
    Node n;
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return n;
        fail(vwhost::utf8(path), code);
    }
    n.link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opened through a link, to what it leads to.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A link whose target is gone returns with `link` set and `exists` false, which
    // StagedFiles::add() reports as a link to nothing.
    if (h == INVALID_HANDLE_VALUE) return n;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    n.exists = true;
    n.id = known ? idFrom(info) : FileId{};
    // The folder attribute is tested first, because a folder's handle also has the disk type.
    n.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "a folder"
             : type == FILE_TYPE_DISK                           ? nullptr
             : type == FILE_TYPE_CHAR                           ? "a device"
             : type == FILE_TYPE_PIPE                           ? "a FIFO"
                                                                : "a special file";
    n.readOnly = n.kind == nullptr && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return n;
}

// A mutex named by the folder's identity: one lock however the folder is
// named, and released by the system if the run dies (an abandoned mutex is
// taken too).
void Folder::lock() {
    const std::wstring name = L"Local\\veilwash-render-" + std::to_wstring(id_.volume) + L"-" +
                              std::to_wstring(id_.index);
    // Opens the mutex if another run has already made it. It is created unowned, so only the wait
    // takes it; slices of 50 ms let checkStop() end a long wait.
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex_ == nullptr) {
        throw Failure("cannot lock " + path_ + ": " + vwhost::systemMessage(GetLastError()));
    }
    while (WaitForSingleObject(mutex_, 50) == WAIT_TIMEOUT) checkStop();
    // Catches a stop signal that came just as the wait succeeded.
    checkStop();
}

// ReplaceFileW gives the new file the old one's attributes and security.
int Folder::create(const std::string& name, const std::string&, const std::string& shown) {
    const int fd =
        _wopen(at(path_, name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    // An existing name is no failure: -1 goes back and createTemporary() tries the next number.
    if (fd < 0 && errno != EEXIST) {
        throw Failure("cannot write " + shown + ": " + std::strerror(errno));
    }
    return fd;
}

// ReplaceFileW needs an existing file to replace, so a missing name or a link goes to MoveFileExW.
// The target is examined now, as it may have changed since add().
void Folder::rename(const std::string& from, const std::string& to, const std::string& shown) {
    const std::wstring f = at(path_, from), t = at(path_, to);
    const Node old = node(to);
    const bool done = old.exists && !old.link && old.kind == nullptr
                          ? ReplaceFileW(t.c_str(), f.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!done) fail(shown, GetLastError());
}

// The result is ignored, so a missing file is no error. The C runtime opens files without delete
// sharing, so a descriptor on the file must be closed first, as StagedFiles::write() does before
// it rethrows.
void Folder::remove(const std::string& name) { DeleteFileW(at(path_, name).c_str()); }

// For comparison only, not for opening: "Frame1.png" and "FRAME1.PNG" give the same key, so they
// count as one output.
std::string nameKey(const std::string& name) {
    std::wstring w = osPath(name);
    CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return vwhost::utf8(w);
}

}  // namespace sys
}  // namespace vwrender
