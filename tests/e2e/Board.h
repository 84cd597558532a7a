// What the end-to-end tests share: running the virtual board (platform/vboard/run-board) and reading what it
// left behind: the shim's report, the console text of each screenshot, the OVMF VARS file.
//
// Each test gets its own work folder build/e2e/<Test>/ (the board's VARS file, disks, report and screenshots live
// there), and after every boot the screenshots, report and logs are copied to build/e2e-artifacts/<Test>/ as
// boot<N>-<name> so they outlive the next run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// Where the sources and the build are; set by tests/e2e/CMakeLists.txt.
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

inline constexpr int kBootTimeoutSeconds = 120;  // one boot under software emulation, with a wide margin

struct BootOptions {
  std::optional<std::string> Keys;    // a key script for the display (platform/vboard/run-board --keys)
  std::vector<std::string> Disks;     // KIND:IMAGE
  std::vector<std::string> EspFiles;  // SRC[:DEST]
  int TimeoutSeconds = kBootTimeoutSeconds;
};

struct BootResult {
  int Number = 0;       // 1 for the first boot of the test's machine
  int Status = -1;      // run-board's exit status
  std::string Report;   // the shim's report.txt after the boot

  // Success when run-board ended with status 0 (the shim reached the end of its scenario).
  ::testing::AssertionResult Finished() const;
};

// A variable as the VARS file holds it.
struct StoredVariable {
  uint32_t Attributes = 0;
  std::vector<uint8_t> Data;
  bool operator==(const StoredVariable &) const = default;
};
void PrintTo(const StoredVariable &Variable, std::ostream *Stream);

// (printable name, GUID text in capitals) -> the variable.
using VariableMap = std::map<std::pair<std::string, std::string>, StoredVariable>;

class Board {
 public:
  // The machine of the running test: a fresh work folder and an empty artifacts folder named after the test.
  Board();

  const std::string &Name() const { return TestName; }
  std::filesystem::path Path(std::string_view Relative) const { return Work / Relative; }
  const std::filesystem::path &Artifacts() const { return ArtifactsDir; }

  // One boot of the same machine: the VARS file and the disks carry over from the previous boot. The scenario
  // is written as its bytes are (0-255). run-board's output and the report go to the test's log.
  BootResult Boot(std::string_view Scenario, const BootOptions &Options = {});

  // The main command's headless tour (run-board --tour); its screenshots are kept under their own names.
  BootResult Tour();

  std::string Report() const;
  // The console text at a screenshot (shots/<Shot>.txt); a missing shot is a test failure.
  std::string Screen(std::string_view Shot) const;

  // Every live variable in the VARS file; a missing or damaged file is a test failure.
  VariableMap Variables() const;
  // The same, but no variables at all before the first boot (the work folder starts without a VARS file).
  VariableMap VariablesOrEmpty() const;
  std::optional<StoredVariable> Variable(const std::string &Name, const std::string &Guid) const;

 private:
  BootResult RunBoard(std::vector<std::string> Arguments);
  void KeepArtifacts(std::string_view Prefix) const;

  std::string TestName;
  std::filesystem::path Work;
  std::filesystem::path ArtifactsDir;
  int Boots = 0;
};

// The report lines of one command, e.g. ReportLines(Report, "load").
std::vector<std::string> ReportLines(std::string_view Report, std::string_view Command);
// Every line of a text, without the line ends.
std::vector<std::string> Lines(std::string_view Text);
// Bytes from hexadecimal text, e.g. Bytes("A1B2C3").
std::vector<uint8_t> Bytes(std::string_view Hex);

}  // namespace e2e
