// A tool run as a child process that the test steers while it runs: its
// standard input a pipe fed piece by piece, standard output anywhere (a
// full device), several at once, signalled; arguments and paths in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/process.h"

namespace vwtest {

struct ChildSetup {
    bool pipeInput = false;   // else standard input is empty
    std::string outputFile;   // standard output; empty: captured
    bool closedOutput = false;  // standard output a pipe nobody reads
    std::string folder;       // working folder; empty: the test's own
    std::string capture;      // prefix of the files that capture output
};

class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Writes to the input pipe, which holds at most a page: once this
    // returns, the child has read all but the last page of what it was fed.
    // False once the child no longer reads.
    bool feed(const std::vector<unsigned char>& bytes);
    void closeInput();
#if !defined(_WIN32)
    void signal(int sig);
#endif
    Outcome wait();

private:
    ChildSetup setup_;
    std::string outPath_, errPath_;
    bool done_ = false;
#if defined(_WIN32)
    void* process_ = nullptr;
    void* input_ = nullptr;
#else
    int pid_ = -1;
    int input_ = -1;
#endif
};

}  // namespace vwtest
