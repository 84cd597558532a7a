// Errors of the form/string compiler: every one names the file and line it was found at, and the compiler
// exits non-zero after printing it.
#pragma once
#include <stdexcept>
#include <string>

namespace hiic {

struct SourceLocation {
  std::string File;
  int Line = 0;
};

class CompileError : public std::runtime_error {
 public:
  CompileError(const SourceLocation &Where, const std::string &Message)
      : std::runtime_error(Where.File + ":" + std::to_string(Where.Line) + ": error: " + Message) {}
};

}  // namespace hiic
