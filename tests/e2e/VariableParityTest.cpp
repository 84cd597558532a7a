// The shim's variable case table on OVMF answers as recorded in OvmfVariableResults.h, the table the host
// model's parity test (tests/host/runtime/OvmfParityTest.cpp) holds the model to. A difference here means the
// firmware changed (another OVMF build) or the case table did: the recorded results and the model are then out
// of date together, never the model alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../host/runtime/OvmfVariableResults.h"
#include "Board.h"

namespace e2e {
namespace {

const std::string kProbeGuid = "5A554C00-7A9B-4D1E-8F3C-0B1D2E3F4A5B";

// The report line varprobe writes for one case.
std::string ExpectedLine(const host::test::OvmfVariableResult &Result) {
  char Line[160];
  std::snprintf(Line, sizeof(Line), "varprobe %s status=0x%llX size=%llu attributes=0x%llX", Result.Case,
                static_cast<unsigned long long>(Result.Status), static_cast<unsigned long long>(Result.Size),
                static_cast<unsigned long long>(Result.Attributes));
  return Line;
}

std::vector<std::string> ExpectedLines(const auto &Results) {
  std::vector<std::string> Lines;
  for (const host::test::OvmfVariableResult &Result : Results) Lines.push_back(ExpectedLine(Result));
  return Lines;
}

TEST(VariableParity, VariableParity) {
  Board Board;
  BootResult Boot = Board.Boot("varprobe\nshutdown\n");
  ASSERT_TRUE(Boot.Finished());

  std::vector<std::string> Cases;
  std::string Summary;
  for (const std::string &Line : ReportLines(Boot.Report, "varprobe")) {
    if (Line.starts_with("varprobe cases=")) {
      Summary = Line;
    } else {
      Cases.push_back(Line);
    }
  }
  const std::vector<std::string> Expected = ExpectedLines(host::test::kOvmfResults);
  EXPECT_THAT(Cases, ::testing::ElementsAreArray(Expected));
  // The probe removed every variable it made: none of its vendor GUID in the guest, none in the VARS file.
  EXPECT_EQ(Summary, "varprobe cases=" + std::to_string(Expected.size()) + " left=0 status=0x0");
  for (const auto &[Key, Variable] : Board.Variables()) {
    EXPECT_NE(Key.second, kProbeGuid) << Key.first << " left in the VARS file";
  }
}

// The runtime table: after ExitBootServices (the shim ends the run itself). The boot-service-only variable it
// cannot delete at runtime is in the VARS file afterwards, and the next boot's varprobe removes it.
TEST(VariableParity, VariableParityAtRuntime) {
  Board Board;
  BootResult Boot = Board.Boot("varprobe runtime\n");
  ASSERT_TRUE(Boot.Finished());
  std::vector<std::string> Cases;
  for (const std::string &Line : ReportLines(Boot.Report, "varprobe")) {
    if (Line.starts_with("varprobe rt-")) Cases.push_back(Line);
  }
  EXPECT_THAT(Cases, ::testing::ElementsAreArray(ExpectedLines(host::test::kOvmfRuntimeResults)));
  EXPECT_THAT(Boot.Report, ::testing::HasSubstr("varprobe runtime cases=20 left=1 status=0x0\nend reset=shutdown"));
  ASSERT_TRUE(Board.Variable("VpBootOnly", kProbeGuid).has_value()) << "made before ExitBootServices";

  BootResult Next = Board.Boot("varprobe\nshutdown\n");
  ASSERT_TRUE(Next.Finished());
  EXPECT_EQ(Board.Variable("VpBootOnly", kProbeGuid), std::nullopt) << "the next varprobe removes it";
}

}  // namespace
}  // namespace e2e
