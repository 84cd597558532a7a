// Running a program of the host and collecting what it printed: the board's runner, the disk builder and the
// disk tools the end-to-end tests read images with.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ProcessResult {
  int Status = -1;     // exit status, or 128 + signal number when a signal ended it; -1 when it did not start
  std::string Output;  // standard output, with standard error merged in when asked for
};

// Runs Argv[0] (searched in PATH) with Argv and waits for it. Standard input is /dev/null.
ProcessResult RunProcess(const std::vector<std::string> &Argv, bool MergeStandardError);

}  // namespace e2e
