// Runs a program as a child process, the way a user's shell would, and
// collects its exit status and what it wrote.
#pragma once

#include <string>
#include <vector>

namespace vwtest {

struct Outcome {
    int status;       // exit status; 128 + signal if it was killed
    std::string out;  // standard output
    std::string err;  // standard error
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
