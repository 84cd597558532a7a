// Misuse of boot services that real firmware answers with an ASSERT in a debug build (raising the TPL to a lower
// level, restoring it to a higher one, calling a protocol service above TPL_NOTIFY) and that a release build lets
// pass. The model does what a release build does and records the misuse, so a test can insist on none.
#pragma once
#include <string>
#include <vector>

namespace host {

class Diagnostics {
 public:
  void Report(std::string Message);
  const std::vector<std::string> &Violations() const { return mViolations; }
  void Clear() { mViolations.clear(); }

 private:
  std::vector<std::string> mViolations;
};

}  // namespace host
