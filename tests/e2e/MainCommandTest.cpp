// The main command's headless tour (run-board --tour): what a newcomer sees first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Board.h"

namespace e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr const char *kWakeGuid = "74A53716-BF54-4F03-BF02-6BA5F36ED341";

// Every driver loaded by the default scenario, the shim's menu, then each page in OVMF's form browser (the RTC
// Wake Up page also with "By Day of Month" chosen and left unsaved), with a screenshot of each (kept in
// build/e2e-artifacts/MainCommandTour/ as the pictures a newcomer sees first).
TEST(MainCommand, MainCommandTour) {
  Board Board;
  BootResult Tour = Board.Tour();
  ASSERT_TRUE(Tour.Finished()) << "the tour did not finish";

  const std::vector<std::string> Loads = ReportLines(Tour.Report, "load");
  EXPECT_EQ(Loads.size(), 5u) << ::testing::PrintToString(Loads);
  EXPECT_THAT(Loads, ::testing::Each(EndsWith("status=0x0"))) << "driver loads";

  const std::string Menu = Board.Screen("0-menu");
  for (const char *Item : {"Boot Priority page", "Recovery Configuration page", "Onboard Device Configuration page",
                           "RTC Wake Up page", "S. Shut down"}) {
    EXPECT_THAT(Menu, HasSubstr(Item)) << "menu item missing";
  }
  EXPECT_THAT(Board.Screen("4-rtc-wake-up"), HasSubstr("RTC Wake From S5")) << "the RTC Wake Up page was not shown";
  const std::string DayOfMonth = Board.Screen("4b-rtc-wake-up-day-of-month");
  EXPECT_THAT(DayOfMonth, HasSubstr("RTC Wake Time")) << "By Day of Month must show the time and the day";
  EXPECT_THAT(DayOfMonth, HasSubstr("RTC Wake Day of Month")) << "By Day of Month must show the time and the day";
  EXPECT_EQ(Board.Variable("WakeAlarmSetup", kWakeGuid), (StoredVariable{7, {0, 0, 0, 0, 1}}))
      << "the tour leaves without saving";
  EXPECT_THAT(Board.Screen("5-ovmf-settings"), HasSubstr("OVMF Settings")) << "OVMF's own page was not shown";

  for (const char *Shot : {"0-menu", "1-boot-priority", "2-recovery-configuration", "3-onboard-devices",
                           "4-rtc-wake-up", "4b-rtc-wake-up-day-of-month", "5-ovmf-settings"}) {
    const std::filesystem::path Picture = Board.Path("shots") / (std::string(Shot) + ".png");
    EXPECT_TRUE(std::filesystem::is_regular_file(Picture) && std::filesystem::file_size(Picture) > 1000)
        << Picture << " is missing or empty";
  }
}

}  // namespace
}  // namespace e2e
