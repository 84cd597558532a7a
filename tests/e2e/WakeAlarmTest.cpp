// WakeAlarmSetup on real firmware: its variable in OVMF's VARS file and its "RTC Wake Up" page in OVMF's
// form browser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Board.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kWakeGuid = "74A53716-BF54-4F03-BF02-6BA5F36ED341";
const StoredVariable kDefaults{7, {0, 0, 0, 0, 1}};  // Disabled, 00:00:00, day 1

std::optional<StoredVariable> WakeAlarmSetup(const Board &Board) { return Board.Variable("WakeAlarmSetup", kWakeGuid); }

// Loaded by real firmware on a first boot, the driver stores its defaults: afterwards the VARS file holds
// "WakeAlarmSetup" {74A53716-BF54-4F03-BF02-6BA5F36ED341} = 00 00 00 00 01 with attributes 7.
TEST(WakeAlarm, WakeAlarmFirstBoot) {
  Board Board;
  ASSERT_FALSE(Board.VariablesOrEmpty().contains({"WakeAlarmSetup", kWakeGuid})) << "not a first boot";
  BootResult Run = Board.Boot("load WakeAlarmSetup.efi\nshutdown\n");
  ASSERT_TRUE(Run.Finished());
  EXPECT_THAT(Run.Report, HasSubstr("load WakeAlarmSetup.efi status=0x0")) << "the driver did not start with status 0";
  EXPECT_EQ(WakeAlarmSetup(Board), kDefaults) << "WakeAlarmSetup variable after the first boot";
}

constexpr const char *kDefaultsKeys = R"(
wait-report "sendform opened"
wait-screen "RTC Wake From S5"
wait-quiet 1.5
screenshot 1-stored
key f9
wait-screen "Load default configuration?"
screenshot 2-load-defaults
key y
wait-quiet 1.5
screenshot 3-defaults
key f10
wait-screen "Save configuration changes?"
key y
wait-quiet 1.5
screenshot 4-saved
key esc
wait-report "end reset"
)";

// F9 on the page: stored settings "By Day of Month", 10:11:12, day 31 are shown; F9 and Y load the defaults (the
// page's Callback declines the default request, so the browser takes the form's own defaults), F10 and Y save,
// and the variable then holds 00 00 00 00 01 with attributes 7.
TEST(WakeAlarm, WakeAlarmDefaults) {
  Board Board;
  BootResult Run = Board.Boot("setvar WakeAlarmSetup " + kWakeGuid + " 7 020A0B0C1F\nload WakeAlarmSetup.efi\n"
                              "sendform " + kWakeGuid + "\ngetvar WakeAlarmSetup " + kWakeGuid + "\nshutdown\n",
                              {.Keys = kDefaultsKeys});
  ASSERT_TRUE(Run.Finished());
  EXPECT_THAT(Run.Report, HasSubstr("load WakeAlarmSetup.efi status=0x0"))
      << "stored settings in range must be accepted";

  const std::string Stored = Board.Screen("1-stored");
  for (const char *Shown : {"<By Day of Month>", "[10:11:12]", "[31]"}) {
    EXPECT_THAT(Stored, HasSubstr(Shown)) << "the stored settings are not on the page";
  }
  const std::string Defaults = Board.Screen("3-defaults");
  EXPECT_THAT(Defaults, HasSubstr("<Disabled>")) << "F9 did not load the defaults";
  EXPECT_THAT(Defaults, Not(HasSubstr("RTC Wake Time"))) << "F9 did not load the defaults";
  EXPECT_THAT(Defaults, Not(HasSubstr("Day of Month"))) << "F9 did not load the defaults";

  EXPECT_THAT(Run.Report, HasSubstr("getvar WakeAlarmSetup " + kWakeGuid +
                                    " attributes=0x7 size=5 data=0000000001 status=0x0"))
      << "the guest does not read the saved defaults back";
  EXPECT_EQ(WakeAlarmSetup(Board), kDefaults) << "VARS file after saving the defaults";
}

// Stored settings outside the form's ranges (WakeMode 3, or day 0) make the driver's entry fail with
// EFI_NOT_FOUND on real firmware: the page is gone from OVMF's HII database and the variable is left as it was.
TEST(WakeAlarm, WakeAlarmInvalidSettings) {
  Board Board;
  for (const char *Stored : {"0300000001", "0000000000"}) {
    SCOPED_TRACE(Stored);
    BootResult Run = Board.Boot("setvar WakeAlarmSetup " + kWakeGuid + " 7 " + Stored +
                                "\nload WakeAlarmSetup.efi\nlistforms\nshutdown\n");
    ASSERT_TRUE(Run.Finished());
    EXPECT_EQ(ReportLines(Run.Report, "load"),
              std::vector<std::string>{"load WakeAlarmSetup.efi step=StartImage status=0x800000000000000E"})
        << "the entry point must fail with EFI_NOT_FOUND";
    EXPECT_THAT(Run.Report, Not(HasSubstr("formset guid=" + kWakeGuid))) << "the page stayed in the HII database";
    EXPECT_EQ(WakeAlarmSetup(Board), (StoredVariable{7, Bytes(Stored)})) << "the variable changed";
  }
}

constexpr const char *kEveryDayKeys = R"(
wait-report "sendform opened"
wait-screen "RTC Wake From S5"
wait-quiet 1.5
screenshot 1-disabled
key ret
wait-quiet 1.5
screenshot 2-options
key down
key ret
wait-screen "RTC Wake Time"
wait-quiet 1.5
screenshot 3-every-day
key f10
wait-screen "Save configuration changes?"
screenshot 4-confirm
key y
wait-quiet 1.5
screenshot 5-saved
key esc
wait-report "end reset"
)";

// At first only "RTC Wake From S5" is shown (no time or day question); choosing "By Every Day" and saving with
// F10 shows the time question, and after the next boot the variable holds WakeMode 1. The screenshots stay in
// build/e2e-artifacts/WakeAlarmPage/.
TEST(WakeAlarm, WakeAlarmPage) {
  Board Board;
  BootResult Run = Board.Boot("load WakeAlarmSetup.efi\nsendform " + kWakeGuid + "\nshutdown\n",
                              {.Keys = kEveryDayKeys});
  ASSERT_TRUE(Run.Finished());
  EXPECT_THAT(Run.Report, HasSubstr("sendform " + kWakeGuid + " action=")) << "the page was not opened and left";

  const std::string First = Board.Screen("1-disabled");
  EXPECT_THAT(First, HasSubstr("RTC Wake From S5")) << "the page does not show its one-of";
  EXPECT_THAT(First, Not(HasSubstr("RTC Wake Time"))) << "time question shown while WakeMode is Disabled";
  EXPECT_THAT(First, Not(HasSubstr("Day of Month"))) << "day question shown while WakeMode is Disabled";
  const std::string EveryDay = Board.Screen("3-every-day");
  EXPECT_THAT(EveryDay, HasSubstr("RTC Wake Time")) << "By Every Day must show the time question";
  EXPECT_THAT(EveryDay, Not(HasSubstr("Day of Month"))) << "By Every Day must show the time question only";
  EXPECT_THAT(EveryDay, HasSubstr("[00:00:00]")) << "the time question must show hour, minute and second";

  BootResult Next = Board.Boot("load WakeAlarmSetup.efi\ngetvar WakeAlarmSetup " + kWakeGuid + "\nshutdown\n");
  ASSERT_TRUE(Next.Finished());
  const std::optional<StoredVariable> Stored = WakeAlarmSetup(Board);
  ASSERT_TRUE(Stored.has_value()) << "no WakeAlarmSetup variable after the next boot";
  EXPECT_EQ(Stored->Attributes, 7u);
  ASSERT_FALSE(Stored->Data.empty());
  EXPECT_EQ(Stored->Data[0], 1) << "WakeMode after the next boot";
}

}  // namespace
}  // namespace e2e
