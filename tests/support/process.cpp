#include "support/process.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "module_loader.h"
#include "windows_text.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstdlib>

// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace vwtest {
namespace {

std::string slurp(const std::string& path) {
    // A file that cannot be opened reads as empty text, not as an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)
using vwhost::wide;

// The C runtime's rules for splitting a command line, in reverse.
std::wstring commandWord(const std::wstring& arg) {
    // An empty argument has to be quoted too, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote, where n of them become 2n + 1: one
        // backslash and a quote turn into three backslashes and a quote. Elsewhere they are copied
        // as they are.
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote.
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

HANDLE inheritableFile(const std::string& path, bool write) {
    // TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    return h;
}
#else
// posix_spawn's result: 0 once `pid` runs `program`.
int spawn(const std::string& program, const std::vector<std::string>& args,
          const posix_spawn_file_actions_t& actions, pid_t& pid) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // The array borrows the strings of program and args, which outlive the call, and must end in a
    // null pointer.
    argv.push_back(nullptr);
    return posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
}

// A death by signal is reported as a shell does it: SIGTERM, 15, gives 143.
int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }
#endif

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const ChildSetup& setup)
    : setup_(setup), outPath_(setup.capture + ".out"), errPath_(setup.capture + ".err") {
    const std::string& outPath = setup.outputFile.empty() ? outPath_ : setup.outputFile;
#if defined(_WIN32)
    std::wstring line = commandWord(wide(program));
    for (const std::string& a : args) {
        line += L" " + commandWord(wide(a));
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    if (setup.pipeInput) {
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &sa, 4096)) {
            throw std::runtime_error("no pipe");
        }
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        input_ = writeEnd;
    } else if (!setup.inputFile.empty()) {
        readEnd = inheritableFile(setup.inputFile, false);
    } else {
        readEnd = inheritableFile(setup.capture + ".in", true);
        CloseHandle(readEnd);
        readEnd = inheritableFile(setup.capture + ".in", false);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = readEnd;
    HANDLE unread = nullptr;
    if (setup.noOutput) {
        si.hStdOutput = nullptr;
    } else if (setup.closedOutput) {
        CreatePipe(&unread, &si.hStdOutput, &sa, 4096);
        CloseHandle(unread);
    } else {
        si.hStdOutput = inheritableFile(outPath, true);
    }
    si.hStdError = inheritableFile(errPath_, true);
    PROCESS_INFORMATION pi{};
    const std::wstring folder = wide(setup.folder);
    // Wine, busy with many tests at once, now and then fails a start that
    // succeeds a moment later; a few tries keep that from failing a test.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(wide(program).c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                                 nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi);
        if (!started) error = GetLastError();
    }
    CloseHandle(si.hStdInput);
    if (si.hStdOutput != nullptr) CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!started) {
        throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) +
                                 ")");
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (setup.pipeInput) {
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        fcntl(fds[1], F_SETPIPE_SZ, 4096);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        input_ = fds[1];
    } else {
        const std::string& input = setup.inputFile.empty() ? "/dev/null" : setup.inputFile;
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    int out[2] = {-1, -1};
    if (setup.noOutput) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else if (setup.closedOutput && pipe2(out, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        close(out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!setup.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
    }
    pid_t pid = 0;
    const int failed = spawn(program, args, actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {fds[0], out[1]}) {
        if (fd >= 0) close(fd);
    }
    if (failed != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    pid_ = pid;
#endif
}

Child::~Child() {
    // wait() must not run twice, since the first call gives up the process. The kill comes first
    // because wait() would otherwise block until the child ended by itself.
    if (!done_) {
#if defined(_WIN32)
        TerminateProcess(process_, 1);
#else
        kill(pid_, SIGKILL);
#endif
        wait();
    }
}

bool Child::feed(const std::vector<unsigned char>& bytes) {
#if defined(_WIN32)
    DWORD written = 0;
    return WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
#else
    ::signal(SIGPIPE, SIG_IGN);  // a child that stopped reading fails the write instead
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part of the bytes, so the loop goes on from where the last write
        // stopped.
        const ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
#endif
}

void Child::closeInput() {
#if defined(_WIN32)
    if (input_ != nullptr) {
        CloseHandle(input_);
        input_ = nullptr;
    }
#else
    // The reset to -1 makes a second call harmless: a test may close the input early, and wait()
    // closes it again.
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
#endif
}

#if !defined(_WIN32)
// Only for use before wait(): once the child is reaped, its pid may belong to another process.
void Child::signal(int sig) { kill(pid_, sig); }
#endif

Outcome Child::wait() {
    closeInput();
    Outcome o{};
#if defined(_WIN32)
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    o.status = static_cast<int>(code);
#else
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    o.status = exitStatus(raw);
#endif
    done_ = true;
    if (setup_.outputFile.empty() && !setup_.closedOutput && !setup_.noOutput) {
        o.out = slurp(outPath_);
    }
    o.err = slurp(errPath_);
    return o;
}

Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& inputFile, const std::string& capture) {
    ChildSetup setup;
    setup.capture = capture;
    setup.inputFile = inputFile;
    if (inputFile.empty()) {
        setup.inputFile = capture + ".in";
        // The temporary stream creates or empties the file and closes it within this statement,
        // before the child opens it.
        std::ofstream(setup.inputFile, std::ios::binary);
    }
    return Child(program, args, setup).wait();
}

#if !defined(_WIN32)
// Only standard error is the terminal; input is empty and output goes to a file, so o.err holds
// just what the program writes to a terminal.
Outcome runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& capture) {
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test program.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // Copied at once, because ptsname returns a buffer that a later call may overwrite.
    const std::string terminal = ptsname(master);
    const std::string outPath = capture + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    // The child inherits the master end, which is not marked close-on-exec, and has to drop it.
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = 0;
    const int failed = spawn(program, args, actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        close(master);
        throw std::runtime_error("cannot start " + program);
    }

    // Read while it runs, so that a full terminal buffer never stalls it.
    Outcome o{};
    int raw = 0;
    bool exited = false;
    while (true) {
        pollfd p{master, POLLIN, 0};
        // Once the child has ended, nothing new can come from it, so poll only asks for what is
        // left and does not wait.
        if (poll(&p, 1, exited ? 0 : 20) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0) {
                o.err.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
        }
        // Leaves only after a poll that followed the exit found nothing. If the child writes and
        // ends just after an empty poll, waitpid sets exited, the next turn reads the text, and
        // the one after that stops.
        if (exited) {
            break;
        }
        exited = waitpid(pid, &raw, WNOHANG) == pid;
    }
    close(master);
    o.status = exitStatus(raw);
    o.out = slurp(outPath);
    return o;
}
#endif

std::string besideTestProgram(const std::string& fileName) {
#if defined(_WIN32)
    return vwhost::executableDir() + "\\" + fileName;
#else
    return vwhost::executableDir() + "/" + fileName;
#endif
}

}  // namespace vwtest
