#include "support/process.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "module_loader.h"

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

extern char** environ;
#endif

namespace vwtest {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)
// The quoting rules of the C runtime's command-line parser.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + "\"";
}

HANDLE inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    return h;
}
#else
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}
#endif

}  // namespace

Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& inputFile, const std::string& capture) {
    const std::string outPath = capture + ".out", errPath = capture + ".err";
    const std::string emptyInput = capture + ".in";
    if (inputFile.empty()) {
        std::ofstream(emptyInput, std::ios::binary);
    }
    const std::string& input = inputFile.empty() ? emptyInput : inputFile;
    Outcome o{};
#if defined(_WIN32)
    std::string line = quoted(program);
    for (const std::string& a : args) {
        line += " " + quoted(a);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable(input, false);
    si.hStdOutput = inheritable(outPath, true);
    si.hStdError = inheritable(errPath, true);
    PROCESS_INFORMATION pi{};
    // Wine, busy with many tests at once, now and then fails a start that
    // succeeds a moment later; a few tries keep that from failing a test.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &si, &pi);
        if (!started) error = GetLastError();
    }
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (!started) {
        throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) +
                                 ")");
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    o.status = static_cast<int>(code);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = spawn(program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    o.status = exitStatus(pid);
#endif
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    return o;
}

#if !defined(_WIN32)
Outcome runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& capture) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal = ptsname(master);
    const std::string outPath = capture + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    const pid_t pid = spawn(program, args, actions);
    posix_spawn_file_actions_destroy(&actions);

    // Read while it runs, so that a full terminal buffer never stalls it.
    Outcome o{};
    int raw = 0;
    bool exited = false;
    while (true) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, exited ? 0 : 20) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0) {
                o.err.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (exited) {
            break;
        }
        exited = waitpid(pid, &raw, WNOHANG) == pid;
    }
    close(master);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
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
