// The harness's own pieces, without a board: how a program's output and end are collected, and how report
// lines are picked out. A fault here would make every end-to-end test read the wrong thing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board.h"
#include "Process.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(E2eHarness, RunProcessCollectsOutputAndStatus) {
  struct Case {
    const char *Script;
    bool Merge;
    int Status;
    const char *Output;
  };
  const Case Cases[] = {
      {"printf out; exit 0", false, 0, "out"},
      {"printf out; printf err >&2; exit 3", false, 3, "out"},
      {"printf out; printf err >&2; exit 3", true, 3, "outerr"},
      {"kill -TERM $$", false, 128 + 15, ""},
  };
  for (const Case &Case : Cases) {
    SCOPED_TRACE(Case.Script);
    ProcessResult Result = RunProcess({"sh", "-c", Case.Script}, Case.Merge);
    EXPECT_EQ(Result.Status, Case.Status);
    EXPECT_EQ(Result.Output, Case.Output);
  }
}

// More than a pipe holds: the output must be read while the program runs, not after it ends.
TEST(E2eHarness, RunProcessReadsLongOutput) {
  ProcessResult Result = RunProcess({"sh", "-c", "head -c 1000000 /dev/zero"}, false);
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Result.Output.size(), 1000000u);
}

TEST(E2eHarness, RunProcessReportsAProgramThatCannotStart) {
  ProcessResult Result = RunProcess({"/nonexistent/program"}, true);
  EXPECT_EQ(Result.Status, -1);
  EXPECT_THAT(Result.Output, HasSubstr("/nonexistent/program"));
}

TEST(E2eHarness, ReportLinesMatchTheWholeFirstWord) {
  const std::string Report = "load A.efi status=0x0\r\nloadx B status=0x0\nprobe load status=0x1\nload\n";
  EXPECT_THAT(ReportLines(Report, "load"), ElementsAre("load A.efi status=0x0", "load"));
  EXPECT_THAT(ReportLines(Report, "probe"), ElementsAre("probe load status=0x1"));
  EXPECT_TRUE(ReportLines(Report, "lo").empty());
  EXPECT_TRUE(ReportLines("", "load").empty());
}

TEST(E2eHarness, BytesReadHexInEitherCase) {
  EXPECT_EQ(Bytes("A1b2C3"), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
  EXPECT_EQ(Bytes("0000000001"), (std::vector<uint8_t>{0, 0, 0, 0, 1}));
  EXPECT_TRUE(Bytes("").empty());
}

}  // namespace
}  // namespace e2e
