// File access for the tool: whole inputs, and outputs that appear only
// when a run has succeeded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vwrender {

// The bytes of `path` ("-": standard input). More than `limit` bytes stop
// the read at limit + 1, which the caller reports as it sees fit.
std::vector<std::uint8_t> readAll(const std::string& path, std::size_t limit);

// Binary mode for a standard stream (Windows translates line ends otherwise).
void setBinary(std::FILE* stream);
bool isTerminal(std::FILE* stream);

// Writes every byte or throws Failure naming `what`.
void writeBytes(std::FILE* stream, const void* data, std::size_t size, const std::string& what);

// Output files are written under temporary names and renamed into place by
// commit(), once everything else has succeeded. Whatever is not committed
// (temporary files, folders this run created) is removed again.
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Creates `dir` (and missing parents) unless it exists as a folder.
    void makeDir(const std::string& dir);
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes);
    void commit();

private:
    struct Entry {
        std::string temp, path;
        bool placed = false;
    };
    std::vector<Entry> entries_;
    std::vector<std::string> createdDirs_;
    bool committed_ = false;
};

}  // namespace vwrender
