// File access for the tool: bounded inputs, and outputs that appear only
// when a run has succeeded. Paths are UTF-8 text on every build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vwrender {

// The command line in UTF-8. On Windows it comes from the wide one: the
// narrow one passes through the ANSI code page and loses other scripts.
class Arguments {
public:
    Arguments(int argc, char** argv);
    int count() const { return static_cast<int>(pointers_.size()); }
    const char* const* words() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

// A UTF-8 path as the system takes it, and back.
std::filesystem::path osPath(const std::string& text);
std::string pathText(const std::filesystem::path& path);

// A file, device or pipe read from the start ("-": standard input). A
// folder is refused when opened.
class Input {
public:
    explicit Input(const std::string& path);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const std::string& name() const { return name_; }

    // Appends to `bytes` until it holds `size` bytes or the input ends;
    // true when the input has ended.
    bool fill(std::vector<std::uint8_t>& bytes, std::size_t size);

private:
    std::string name_;
    int fd_;
    bool owned_;
};

// The bytes of `path`; more than `limit` bytes stop the read at limit + 1,
// which the caller reports as it sees fit.
std::vector<std::uint8_t> readAll(const std::string& path, std::size_t limit);

// Binary mode for a standard stream (Windows translates line ends otherwise).
void setBinary(std::FILE* stream);
bool isTerminal(std::FILE* stream);

// Writes every byte or throws Failure naming `what`.
void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what);
// Flushes, or throws Failure naming `what`.
void flushStream(std::FILE* stream, const std::string& what);

// Throws Failure unless `path` can become an output file: its folder exists,
// and it is missing or a regular file (a link counts as what it points to).
// `hint` ends the message about a device or FIFO.
void checkOutputFile(const std::string& path, const std::string& hint = std::string());

// Output files are written under unique temporary names in their own
// folders and placed by commit(), once everything else has succeeded. A
// failure before or during commit() leaves every earlier output as it was:
// what commit() replaced is put back, temporary files and the folders this
// run created are removed.
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Creates `dir` (and missing parents) unless it is a folder already.
    void makeDir(const std::string& dir);

    // Creates the temporary file for `path` now; fill() writes it.
    std::size_t reserve(const std::string& path);
    void fill(std::size_t slot, const std::vector<std::uint8_t>& bytes);
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        fill(reserve(path), bytes);
    }

    // commit() also removes the files of `dir` that `ours` claims and that
    // this run did not write (symbolic links as links, never folders).
    void sweep(const std::string& dir, bool (*ours)(const std::string& name));

    void commit();

private:
    struct Entry {
        std::filesystem::path temp, path, backup;
        int fd = -1;
        bool placed = false;
        bool backupIsCopy = false;  // a hard link: the old file is still in place
    };
    struct Sweep {
        std::filesystem::path dir;
        bool (*ours)(const std::string&);
    };
    struct Removal {
        std::filesystem::path path, aside;
    };

    void place(Entry& e);
    void removeStale(const Sweep& s);
    void rollBack();

    std::vector<Entry> entries_;
    std::vector<Sweep> sweeps_;
    std::vector<Removal> removed_;
    std::vector<std::filesystem::path> createdDirs_;
    bool committed_ = false;
};

}  // namespace vwrender
