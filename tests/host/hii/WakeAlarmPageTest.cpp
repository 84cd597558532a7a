// The model's HII side under a real page driver: the WakeAlarmSetup host image registers its page through the
// UefiHiiLib (HiiAddPackages, HiiSetToDefaults / HiiValidateSettings over ExtractConfig with ALTCFG), and the
// browser model then shows and edits the "RTC Wake Up" page through the driver's own config access protocol.
#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include <gtest/gtest.h>

namespace host::test {
namespace {

EFI_GUID gWakeAlarmGuid = {0x74A53716, 0xBF54, 0x4F03, {0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41}};

class WakeAlarmPageTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> Stored() {
    auto Variable = Board.Variables().Get(u"WakeAlarmSetup", gWakeAlarmGuid);
    return Variable ? Variable->Data : std::vector<uint8_t>{};
  }
  std::vector<std::string> Prompts() {
    std::vector<std::string> Out;
    for (const auto &S : Hii.Browser().VisibleQuestions()) Out.emplace_back(S.Prompt.begin(), S.Prompt.end());
    return Out;
  }

  Platform Board;
  HiiProvider &Hii = Board.Emplace<HiiProvider>();
};

TEST_F(WakeAlarmPageTest, FirstBootStoresTheFormDefaultsThroughTheRouting) {
  ASSERT_EQ(Board.LoadAndStart(Platform::HostImagePath("WakeAlarmSetup")), EFI_SUCCESS);
  EXPECT_EQ(Stored(), (std::vector<uint8_t>{0, 0, 0, 0, 1}));
}

TEST_F(WakeAlarmPageTest, StoredOutOfRangeSettingsFailValidation) {
  const uint8_t Bad[] = {3, 0, 0, 0, 1};
  ASSERT_EQ(Board.Variables().Set(u"WakeAlarmSetup", gWakeAlarmGuid, 7, Bad), EFI_SUCCESS);
  EXPECT_EQ(Board.LoadAndStart(Platform::HostImagePath("WakeAlarmSetup")), EFI_NOT_FOUND);
}

TEST_F(WakeAlarmPageTest, BrowserShowsTheQuestionsOfTheChosenModeAndSubmitWritesTheVariable) {
  ASSERT_EQ(Board.LoadAndStart(Platform::HostImagePath("WakeAlarmSetup")), EFI_SUCCESS);
  hii::FormBrowser &Browser = Hii.Browser();
  ASSERT_EQ(Browser.Open(gWakeAlarmGuid), EFI_SUCCESS);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"RTC Wake From S5"}));
  ASSERT_EQ(Browser.Select(u"RTC Wake From S5", u"By Every Day"), EFI_SUCCESS);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"RTC Wake From S5", "  RTC Wake Time"}));
  ASSERT_EQ(Browser.Select(u"RTC Wake From S5", u"By Day of Month"), EFI_SUCCESS);
  ASSERT_EQ(Browser.SetValue(0xD003, 6 | 30 << 8 | 15 << 16), EFI_SUCCESS);
  ASSERT_EQ(Browser.SetValue(0xD004, 31), EFI_SUCCESS);
  EXPECT_EQ(Browser.Render(),
            "== RTC Wake Up ==\n"
            "RTC Wake From S5   [By Day of Month]\n"
            "  RTC Wake Time   [06:30:15]\n"
            "  RTC Wake Day of Month   [31]\n");
  EXPECT_EQ(Stored(), (std::vector<uint8_t>{0, 0, 0, 0, 1})) << "nothing stored before submit";
  ASSERT_EQ(Browser.Submit(), EFI_SUCCESS);
  EXPECT_EQ(Stored(), (std::vector<uint8_t>{2, 6, 30, 15, 31}));

  // Defaults: the page's Callback answers 0xD002 and declines, the form's own defaults apply.
  Browser.ClearCallbacks();
  ASSERT_EQ(Browser.LoadDefaults(), EFI_SUCCESS);
  ASSERT_EQ(Browser.Callbacks().size(), 1u);
  EXPECT_EQ(Browser.Callbacks()[0].Action, EFI_BROWSER_ACTION_DEFAULT_STANDARD);
  EXPECT_EQ(Browser.Callbacks()[0].QuestionId, 0xD002);
  EXPECT_EQ(Browser.Callbacks()[0].Status, EFI_UNSUPPORTED);
  EXPECT_EQ(Browser.EditBuffer(u"WakeAlarmSetup"), (std::vector<uint8_t>{0, 0, 0, 0, 1}));
  ASSERT_EQ(Browser.Submit(), EFI_SUCCESS);
  EXPECT_EQ(Stored(), (std::vector<uint8_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(Browser.Close(), EFI_SUCCESS);
}

}  // namespace
}  // namespace host::test
