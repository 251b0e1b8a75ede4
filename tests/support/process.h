// Runs a program as a child process, the way a user's shell would, and
// collects its exit status and what it wrote; arguments and paths in UTF-8.
#pragma once

#include <string>
#include <vector>

namespace vwtest {

struct Outcome {
    int status;       // exit status; 128 + signal if it was killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// A child that the test steers while it runs: its standard input a pipe fed
// piece by piece, standard output anywhere (a full device), several at once,
// signalled.
struct ChildSetup {
    bool pipeInput = false;     // else standard input is `inputFile`
    std::string inputFile;      // empty: an empty input
    std::string outputFile;     // standard output; empty: captured
    bool closedOutput = false;  // standard output a pipe nobody reads
    bool noOutput = false;      // no standard output at all, as `>&-` leaves it
    std::string folder;         // working folder; empty: the test's own
    std::string capture;        // prefix of the files that capture output
};

class Child {
  public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const ChildSetup& setup);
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

// Standard input comes from `inputFile` (empty: an empty input); the
// output goes through the files `capture`.out and `capture`.err.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& inputFile, const std::string& capture);

#if !defined(_WIN32)
// As runProgram, with standard error on a new pseudo-terminal; `err` is
// what the terminal received.
Outcome runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& capture);
#endif

// A file built into the folder of the running test program.
std::string besideTestProgram(const std::string& fileName);

}  // namespace vwtest
