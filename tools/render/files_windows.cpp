/*
 * Implements the sys layer of files.h with Win32 calls. Names are joined to a folder's path rather
 * than resolved against its handle, so the handle that Folder holds matters chiefly because it
 * pins that path. A temporary file made by create() in a run's private folder reaches its place
 * through move(), which picks between replacing a regular file and a plain rename; inherit() then
 * suits files that replaced nothing. Locks are byte locks on files whose handle sits in lock_, so
 * closing that handle is what gives the turn to another run. Most failures become a Failure
 * carrying the system's message, while a name that is missing or already taken is usually an
 * ordinary result.
 */
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "errors.h"
#include "files.h"
#include "windows_text.h"

namespace vwrender {
namespace sys {
namespace {

// Takes a GetLastError() value, not an errno. Callers that do other work first save the code,
// since a later system call may overwrite it.
[[noreturn]] void fail(const std::string& message, DWORD code) {
    throw Failure(message + ": " + vwhost::systemMessage(code));
}

// Serial numbers have 32 bits, so the added bit 32 keeps volume from ever being zero: an id made
// here is always known(), even with serial 0 and index 0. Serial 0x1234ABCD gives 0x11234ABCD;
// index halves 1 and 2 give 0x100000002.
FileId idFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileId{info.dwVolumeSerialNumber + (std::uint64_t{1} << 32),
                  std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

std::wstring at(const std::string& folder, const std::string& name) {
    return osPath(folder) / osPath(name);
}

// Held without FILE_SHARE_DELETE, an output folder cannot be renamed or
// replaced by a link while the run lasts; its path then keeps naming it.
// A run's own folder is shared so: a run that looks into it to sweep it
// never keeps its run from removing it.
HANDLE openFolder(const std::wstring& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
    // The reparse flag also serves as the mark of a run's own folder: inside() passes it, the
    // public constructor passes 0.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE |
                        (flags & FILE_FLAG_OPEN_REPARSE_POINT ? FILE_SHARE_DELETE : 0);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. A plain file opens here
    // too, so both callers must still test the directory attribute in `info`.
    const HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, share, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) return h;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FileId idOf(int fd, bool anyKind) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info{};
    // Without `anyKind` the type test comes first, so a pipe or console gives the empty id.
    return (anyKind || GetFileType(h) == FILE_TYPE_DISK) && GetFileInformationByHandle(h, &info)
               ? idFrom(info)
               : FileId{};
}

// -2: the process was started without this handle.
bool isOpen(int fd) { return _get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2; }

std::string writeError() {
    // The C runtime reports a pipe whose reader has gone as "invalid argument".
    const DWORD code = GetLastError();
    // Both error stores are overwritten by later calls, so this is of use only directly after the
    // failed write.
    if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) return "the reader closed the pipe";
    return std::strerror(errno);
}

Folder::Folder(const std::string& path) : path_(path) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE h = openFolder(osPath(path), 0, info);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            throw Failure("does not exist");
        }
        throw Failure("cannot be opened: " + vwhost::systemMessage(code));
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A constructor that throws never reaches the destructor, so the handle has to be closed
        // here.
        CloseHandle(h);
        throw Failure("is not a folder");
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    id_ = idFrom(info);
}

std::unique_ptr<Folder> Folder::inside(const Folder& parent, const std::string& name) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE h = openFolder(at(parent.path_, name), FILE_FLAG_OPEN_REPARSE_POINT, info);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // The open did not follow a link, so these attributes are the link's own. A junction or folder
    // link carries the directory attribute as well, which is why the second test is needed.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        return nullptr;
    }
    std::unique_ptr<Folder> f(new Folder());
    f->path_ = vwhost::utf8(at(parent.path_, name));
    f->handle_ = reinterpret_cast<std::intptr_t>(h);
    f->id_ = idFrom(info);
    return f;
}

Folder::~Folder() {
    // INVALID_HANDLE_VALUE is -1, the value lock_ has when nothing is locked.
    if (lock_ != -1) CloseHandle(reinterpret_cast<HANDLE>(lock_));
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Looks twice: the attributes describe the name itself and show whether it is a link, then an open
// that follows links describes the target. A link to a missing file therefore comes back with link
// set and exists false.
Node Folder::node(const std::string& name) const {
    const std::wstring path = at(path_, name);
    Node n;
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return n;
        fail("cannot write " + vwhost::utf8(path), code);
    }
    n.link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opened through a link, to what it leads to.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        n.loop = n.link && GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
        return n;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    n.exists = true;
    n.id = known ? idFrom(info) : FileId{};
    // `info` starts zeroed, so where the query fails, as it can for a device, the directory test
    // is false and the handle's type decides.
    n.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "a folder"
             : type == FILE_TYPE_DISK                           ? nullptr
             : type == FILE_TYPE_CHAR                           ? "a device"
             : type == FILE_TYPE_PIPE                           ? "a FIFO"
                                                                : "a special file";
    // Limited to regular files, because on a folder Windows does not take this attribute as a ban
    // on writing.
    n.readOnly = n.kind == nullptr && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return n;
}

std::vector<std::string> Folder::list() const {
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW((osPath(path_) / L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) fail("cannot list " + path_, GetLastError());
    std::vector<std::string> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(vwhost::utf8(name));
    } while (FindNextFileW(h, &found));
    // FindNextFileW returns false both at the end and on an error; only this code tells them
    // apart, and it must be read before FindClose.
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) fail("cannot list " + path_, code);
    return names;
}

// A lock file, not a named object: runs in other sessions, other Wine
// prefixes or on other machines take turns too.
bool Folder::tryLock() { return lockFile(".veilwash-lock", true); }

void Folder::unlock() {
    if (lock_ != -1) CloseHandle(reinterpret_cast<HANDLE>(lock_));
    lock_ = -1;
}

// Every kind of sharing is allowed, so a second run can open the file and it is the byte lock that
// turns it away, at once and without waiting. With `make`, an open that fails for a reason other
// than a missing path throws; without it, any failed open is false. lock_ holds one handle, so a
// Folder must not take a second lock while it has one.
bool Folder::lockFile(const std::string& name, bool make) {
    const HANDLE h = CreateFileW(at(path_, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 make ? OPEN_ALWAYS : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const DWORD code = GetLastError();
    if (h == INVALID_HANDLE_VALUE && make && code != ERROR_FILE_NOT_FOUND &&
        code != ERROR_PATH_NOT_FOUND) {
        fail("cannot lock " + path_, code);
    }
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED from{};
    // Locks one byte at offset 0. Windows allows a lock past the end of a file, so an empty lock
    // file will do.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &from)) {
        CloseHandle(h);
        return false;
    }
    lock_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

// Its one entry lets this user do anything, and no one else anything;
// files made in it inherit that until they are placed. (Named by the
// user's SID: Wine gives OWNER RIGHTS no Unix mode bits.)
bool Folder::makePrivate(const std::string& name, const std::string& shown) {
    HANDLE token = nullptr;
    DWORD size = 0;
    std::vector<unsigned char> user;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // This first call is meant to fail: it only reports in `size` how large the buffer must
        // be.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
        CloseHandle(token);
    }
    wchar_t* sid = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // In the descriptor, P shuts out entries from the parent folder, and OICI passes the single
    // entry on to files and folders made inside.
    if (user.empty() ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid) ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(
            (L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")").c_str(), SDDL_REVISION_1, &sd,
            nullptr)) {
        // Saved before LocalFree can change it. `sid` may still be null here, which LocalFree
        // accepts.
        const DWORD code = GetLastError();
        LocalFree(sid);
        fail(shown, code);
    }
    LocalFree(sid);
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    // The descriptor goes in with the creation itself, so the folder never exists with wider
    // access.
    const bool made = CreateDirectoryW(at(path_, name).c_str(), &sa) != 0;
    const DWORD code = GetLastError();
    LocalFree(sd);
    if (!made && code != ERROR_ALREADY_EXISTS) fail(shown, code);
    return made;
}

// ReplaceFileW gives the new file the old one's attributes and security.
int Folder::create(const std::string& name, const Folder&, const std::string&,
                   const std::string& shown) {
    // _O_EXCL makes an existing name fail with EEXIST, which is returned as -1 instead of thrown.
    // _O_BINARY keeps line ends untranslated, and _O_NOINHERIT keeps child processes from holding
    // the file open.
    const int fd =
        _wopen(at(path_, name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) {
        throw Failure("cannot write " + shown + ": " + std::strerror(errno));
    }
    return fd;
}

void Folder::checkReplaceable(const std::string& name, const std::string& shown) const {
    // Asks for DELETE access without deleting anything: the open meets a sharing violation if
    // another handle to the file does not share deletion. Other failures, a missing file among
    // them, pass here.
    const HANDLE h = CreateFileW(at(path_, name).c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        throw Failure("cannot write " + shown + ": another program has it open");
    }
}

void Folder::move(const std::string& from, Folder& to, const std::string& name,
                  const std::string& shown) {
    const std::wstring f = at(path_, from), t = at(to.path_, name);
    // ReplaceFileW needs an existing target, so a missing one is renamed to instead. A link also
    // takes the MoveFileExW branch, which replaces the link and not the file it leads to.
    const Node old = to.node(name);
    const bool done = old.exists && !old.link && old.kind == nullptr
                          ? ReplaceFileW(t.c_str(), f.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!done) fail(shown, GetLastError());
}

// An empty DACL, no longer protected, takes what the folder passes on.
void Folder::inherit(const std::string& name) {
    // The ACL must be empty, not null: a null DACL would give everyone full access, while an empty
    // one adds nothing to the inherited entries.
    ACL empty{};
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    std::wstring path = at(path_, name);
    SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, &empty, nullptr);
}

std::string Folder::remove(const std::string& name, bool folder) {
    const std::wstring path = at(path_, name);
    // An earlier frame that is read-only goes too, as on POSIX.
    if (!folder) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // RemoveDirectoryW takes only an empty folder, so its files must be removed first. A name that
    // is already gone counts as removed.
    const bool done = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    const DWORD code = GetLastError();
    if (done || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::string();
    return vwhost::systemMessage(code);
}

// As the file system compares names: without the dots and spaces that end
// them, and case folded.
std::string nameKey(const std::string& name) {
    // "Out.png. " and "OUT.PNG" both give "OUT.PNG", so two spellings of one file compare equal. A
    // name of dots and spaces alone gives an empty key.
    std::wstring w = osPath(name);
    while (!w.empty() && (w.back() == L'.' || w.back() == L' ')) w.pop_back();
    CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return vwhost::utf8(w);
}

}  // namespace sys
}  // namespace vwrender
