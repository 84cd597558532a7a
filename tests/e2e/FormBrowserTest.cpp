// OVMF's own form browser driven from outside: keys in, screenshots and console text out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board.h"

namespace e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char *kOvmfSettings = "7235C51C-0C80-4CAB-87AC-3B084A6304B1";

constexpr const char *kOpenPageKeys = R"(
wait-report "sendform opened"
wait-screen "Preferred Resolution"
wait-quiet 1.5
screenshot page
key ret
wait-quiet 1.5
screenshot popup
key esc
key esc
wait-report "end reset"
)";

// The shim finds a form set in OVMF's HII database by its GUID and opens it in OVMF's own form browser; keys
// reach the browser, screenshots and the console text show the page, and leaving the page returns to the shim.
// The page is OVMF's "OVMF Settings" (PlatformDxe), so this holds whatever state the drivers are in.
TEST(FormBrowser, FormBrowserOpensPage) {
  const std::string Settings = kOvmfSettings;
  Board Board;
  BootResult Run = Board.Boot("listforms\nsendform " + Settings +
                                  "\nsendform 5A554C00-0000-4000-8000-00000000DEAD\nshutdown\n",
                              {.Keys = kOpenPageKeys});
  ASSERT_TRUE(Run.Finished());
  EXPECT_THAT(Run.Report, HasSubstr("formset guid=" + Settings)) << "listforms did not list OVMF's settings page";
  const std::vector<std::string> Sent = ReportLines(Run.Report, "sendform");
  ASSERT_GE(Sent.size(), 3u) << ::testing::PrintToString(Sent);
  EXPECT_EQ(Sent[0], "sendform opened");
  EXPECT_EQ(Sent[1], "sendform " + Settings + " action=0 status=0x0") << "after the page";
  EXPECT_THAT(Sent[2], EndsWith("step=find status=0x800000000000000E")) << "unknown form set";

  const std::string Page = Board.Screen("page");
  EXPECT_THAT(Page, HasSubstr("OVMF Settings")) << "the page is not on the console";
  EXPECT_THAT(Page, HasSubstr("F10=Save")) << "the page is not on the console";
  EXPECT_THAT(Page, Not(HasSubstr("640x480")));
  EXPECT_THAT(Board.Screen("popup"), HasSubstr("640x480")) << "Enter did not open the resolution list";
}

}  // namespace
}  // namespace e2e
