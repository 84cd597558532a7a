// The "RTC Wake Up" page as the form browser shows it: which questions each wake mode shows, defaults, submit,
// and the page's Callback.
#include "WakeAlarmBoard.h"

#include <uefi/Uefi/UefiInternalFormRepresentation.h>

#include <cstring>
#include <string>

namespace wakealarm::test {
namespace {

using Bytes = std::vector<uint8_t>;

class WakeAlarmPage : public WakeAlarmBoard {
 protected:
  void OpenPage(const Bytes &Stored) {
    StoreSettings(Stored);
    ASSERT_EQ(StartDriver(), EFI_SUCCESS);
    ASSERT_EQ(Hii.Browser().Open(kWakeAlarmGuid), EFI_SUCCESS);
  }

  std::vector<std::u16string> VisiblePrompts() {
    std::vector<std::u16string> Prompts;
    for (const auto &Question : Hii.Browser().VisibleQuestions()) {
      Prompts.push_back(Question.Prompt);
    }
    return Prompts;
  }

  EFI_HII_CONFIG_ACCESS_PROTOCOL *PageAccess() {
    EXPECT_EQ(PageHandles().size(), 1u);
    return PageHandles().empty() ? nullptr : ConfigAccessOf(PageHandles().front());
  }
};

const std::u16string kModePrompt = u"RTC Wake From S5";
const std::u16string kTimePrompt = u"  RTC Wake Time";
const std::u16string kDayPrompt = u"  RTC Wake Day of Month";

struct ModeCase {
  uint8_t WakeMode;
  std::vector<std::u16string> Prompts;
};

class WakeAlarmModes : public WakeAlarmPage, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WakeAlarmModes, WakeModeDecidesWhichQuestionsAreShown) {
  OpenPage({GetParam().WakeMode, 0x06, 0x30, 0x00, 0x0F});
  EXPECT_EQ(VisiblePrompts(), GetParam().Prompts);
}

INSTANTIATE_TEST_SUITE_P(RtcWakeUp, WakeAlarmModes,
                         ::testing::Values(ModeCase{0, {kModePrompt}}, ModeCase{1, {kModePrompt, kTimePrompt}},
                                           ModeCase{2, {kModePrompt, kTimePrompt, kDayPrompt}}),
                         [](const auto &Info) { return "WakeMode" + std::to_string(Info.param.WakeMode); });

TEST_F(WakeAlarmPage, ShowsTheStoredValuesWithTheirTexts) {
  OpenPage({0x02, 0x06, 0x30, 0x05, 0x0F});
  auto Mode = Hii.Browser().Question(kModePrompt);
  ASSERT_TRUE(Mode.has_value());
  EXPECT_EQ(Mode->ValueText, u"By Day of Month");
  ASSERT_EQ(Mode->Options.size(), 3u);
  EXPECT_EQ(Mode->Options[0].Text, u"Disabled");
  EXPECT_EQ(Mode->Options[1].Text, u"By Every Day");
  EXPECT_TRUE(Mode->Callback);
  EXPECT_EQ(Mode->Help, u"Enable/Disable RTC Wake From S5");
  auto Time = Hii.Browser().Question(kTimePrompt);
  ASSERT_TRUE(Time.has_value());
  EXPECT_EQ(Time->ValueText, u"06:48:05");
  EXPECT_FALSE(Time->Callback);
  EXPECT_EQ(Time->Help,
            u"This is the help for the hour, minute, second field. Valid range is from 0 to 23, 0 to 59, 0 to 59. "
            u"INCREASE/REDUCE : +/-.");
  auto Day = Hii.Browser().Question(kDayPrompt);
  ASSERT_TRUE(Day.has_value());
  EXPECT_EQ(Day->ValueText, u"15");
  EXPECT_FALSE(Day->Callback);
  EXPECT_EQ(Day->Help,
            u"This is the help for the day field. Valid range is from 1 to 31. (Error checking will be done against "
            u"month/day/year combinations that are not suppo-ported. INCREASE/REDUCE : +/-.");
}

TEST_F(WakeAlarmPage, ChoosingAModeShowsItsQuestionsAndSubmitStoresTheBytes) {
  OpenPage({0x00, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(Hii.Browser().Select(kModePrompt, u"By Day of Month"), EFI_SUCCESS);
  EXPECT_EQ(VisiblePrompts(), (std::vector<std::u16string>{kModePrompt, kTimePrompt, kDayPrompt}));
  ASSERT_EQ(Hii.Browser().SetValue(kWakeDayQuestion, 29), EFI_SUCCESS);
  ASSERT_EQ(Hii.Browser().SetValue(kWakeTimeQuestion, 7 | 15 << 8 | 30 << 16), EFI_SUCCESS);
  // Nothing is stored before the user saves.
  EXPECT_EQ(StoredSettings(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
  ASSERT_EQ(Hii.Browser().Submit(), EFI_SUCCESS);
  EXPECT_EQ(StoredSettings(), (Bytes{0x02, 0x07, 0x0F, 0x1E, 0x1D}));
}

TEST_F(WakeAlarmPage, DayOutsideOneToThirtyOneIsRefusedByTheForm) {
  OpenPage({0x02, 0x00, 0x00, 0x00, 0x01});
  EXPECT_EQ(Hii.Browser().SetValue(kWakeDayQuestion, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Hii.Browser().SetValue(kWakeDayQuestion, 32), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Hii.Browser().SetValue(kWakeDayQuestion, 31), EFI_SUCCESS);
}

TEST_F(WakeAlarmPage, LoadingDefaultsAsksTheCallbackAndGivesTheFormDefaults) {
  OpenPage({0x02, 0x17, 0x3B, 0x3B, 0x1F});
  Hii.Browser().ClearCallbacks();
  ASSERT_EQ(Hii.Browser().LoadDefaults(), EFI_SUCCESS);
  EXPECT_EQ(Hii.Browser().EditBuffer(u"WakeAlarmSetup"), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
  // Only the flagged question reaches the Callback, which declines so the browser applies the form's default.
  ASSERT_FALSE(Hii.Browser().Callbacks().empty());
  for (const auto &Call : Hii.Browser().Callbacks()) {
    EXPECT_EQ(Call.QuestionId, kWakeModeQuestion);
    EXPECT_EQ(Call.Status, EFI_UNSUPPORTED);
  }
  ASSERT_EQ(Hii.Browser().Submit(), EFI_SUCCESS);
  EXPECT_EQ(StoredSettings(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST_F(WakeAlarmPage, ChangingTheModeCallsBackWithoutTouchingAnything) {
  OpenPage({0x00, 0x00, 0x00, 0x00, 0x01});
  Hii.Browser().ClearCallbacks();
  ASSERT_EQ(Hii.Browser().SetValue(kWakeModeQuestion, 1), EFI_SUCCESS);
  bool SawChanged = false;
  for (const auto &Call : Hii.Browser().Callbacks()) {
    EXPECT_EQ(Call.Status, EFI_UNSUPPORTED);
    EXPECT_EQ(Call.Request, EFI_BROWSER_ACTION_REQUEST_NONE);
    SawChanged |= Call.Action == EFI_BROWSER_ACTION_CHANGED;
  }
  EXPECT_TRUE(SawChanged);
  EXPECT_EQ(Hii.Browser().EditBuffer(u"WakeAlarmSetup"), (Bytes{0x01, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(StoredSettings(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
}

// The Callback called directly, as any browser may call it.
struct CallbackCase {
  const char *Name;
  EFI_BROWSER_ACTION Action;
  EFI_QUESTION_ID QuestionId;
  Bytes Expected;  // the first bytes of Value afterwards (Value starts as 0xAA bytes)
};

class WakeAlarmCallback : public WakeAlarmPage, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(WakeAlarmCallback, AnswersDefaultsAndAlwaysDeclines) {
  StoreSettings({0x00, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = PageAccess();
  ASSERT_NE(Access, nullptr);
  EFI_IFR_TYPE_VALUE Value;
  std::memset(&Value, 0xAA, sizeof(Value));
  EFI_BROWSER_ACTION_REQUEST Request = 0x55;
  EXPECT_EQ(Access->Callback(Access, GetParam().Action, GetParam().QuestionId, EFI_IFR_TYPE_NUM_SIZE_8, &Value,
                             &Request),
            EFI_UNSUPPORTED);
  const auto *Raw = reinterpret_cast<const uint8_t *>(&Value);
  EXPECT_EQ(Bytes(Raw, Raw + 4), GetParam().Expected);
  EXPECT_EQ(Request, 0x55u);  // never written
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WakeAlarmCallback,
    ::testing::Values(
        CallbackCase{"StandardDefaultMode", EFI_BROWSER_ACTION_DEFAULT_STANDARD, kWakeModeQuestion,
                     {0x00, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"StandardDefaultTime", EFI_BROWSER_ACTION_DEFAULT_STANDARD, kWakeTimeQuestion,
                     {0x00, 0x00, 0x00, 0xAA}},
        CallbackCase{"StandardDefaultDay", EFI_BROWSER_ACTION_DEFAULT_STANDARD, kWakeDayQuestion,
                     {0x01, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"ManufacturingDefaultMode", EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, kWakeModeQuestion,
                     {0x00, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"ManufacturingDefaultTime", EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, kWakeTimeQuestion,
                     {0x00, 0x00, 0x00, 0xAA}},
        CallbackCase{"ManufacturingDefaultDay", EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING, kWakeDayQuestion,
                     {0x01, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"DefaultOfAnotherQuestion", EFI_BROWSER_ACTION_DEFAULT_STANDARD, 0xD005,
                     {0xAA, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"OtherDefaultStore", EFI_BROWSER_ACTION_DEFAULT_SAFE, kWakeModeQuestion,
                     {0xAA, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"ChangedMode", EFI_BROWSER_ACTION_CHANGED, kWakeModeQuestion, {0xAA, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"ChangingMode", EFI_BROWSER_ACTION_CHANGING, kWakeModeQuestion, {0xAA, 0xAA, 0xAA, 0xAA}},
        CallbackCase{"RetrieveDay", EFI_BROWSER_ACTION_RETRIEVE, kWakeDayQuestion, {0xAA, 0xAA, 0xAA, 0xAA}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(WakeAlarmPage, CallbackRefusesMissingOutputs) {
  StoreSettings({0x00, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = PageAccess();
  ASSERT_NE(Access, nullptr);
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD, kWakeModeQuestion, 0, &Value, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, kWakeModeQuestion, 0, nullptr, &Request),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_DEFAULT_STANDARD, kWakeModeQuestion, 0, nullptr, &Request),
            EFI_INVALID_PARAMETER);
  // Form open and close carry no value.
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_FORM_OPEN, kWakeModeQuestion, 0, nullptr, &Request),
            EFI_UNSUPPORTED);
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_FORM_CLOSE, kWakeModeQuestion, 0, nullptr, &Request),
            EFI_UNSUPPORTED);
}

}  // namespace
}  // namespace wakealarm::test
