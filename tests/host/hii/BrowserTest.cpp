// The model's form browser on the test page: what it shows under the page's conditions, the Callback actions it
// sends and in which order, value changes, defaults, submit, discard, BrowserCallback and SendForm.
#include "HiiBoard.h"

#include <uefi/Protocol/FormBrowser2.h>

namespace host::test {
namespace {

class BrowserTest : public HiiBoard {
 protected:
  std::vector<std::string> Prompts() {
    std::vector<std::string> Out;
    for (const auto &S : Browser().VisibleQuestions()) Out.push_back(Narrow(S.Prompt));
    return Out;
  }
  std::string ValueOf(std::u16string_view Prompt) {
    auto Q = Browser().Question(Prompt);
    return Q ? Narrow(Q->ValueText) : "(hidden)";
  }
  // The calls the driver saw, as "action:question" (FORM_OPEN = 3, CHANGING = 0, ...).
  std::vector<std::string> Calls() {
    std::vector<std::string> Out;
    for (const DriverCall &C : Driver.Calls) {
      char Text[32];
      std::snprintf(Text, sizeof(Text), "%llx:%04x", static_cast<unsigned long long>(C.Action), C.QuestionId);
      Out.push_back(Text);
    }
    return Out;
  }
  // HiiGetBrowserData's view: the <ConfigBody> of a varstore, through the protocol.
  std::pair<EFI_STATUS, std::u16string> BrowserData(const EFI_GUID *Guid, const CHAR16 *Name) {
    CHAR16 Buffer[512];
    UINTN Size = sizeof(Buffer);
    EFI_STATUS Status = FormBrowser2->BrowserCallback(FormBrowser2, &Size, Buffer, TRUE, Guid, Name);
    return {Status, EFI_ERROR(Status) ? u"" : std::u16string(Buffer)};
  }
  EFI_STATUS SetBrowserData(const EFI_GUID *Guid, const CHAR16 *Name, std::u16string Body) {
    UINTN Size = (Body.size() + 1) * sizeof(CHAR16);
    return FormBrowser2->BrowserCallback(FormBrowser2, &Size, Body.data(), FALSE, Guid, Name);
  }

  EFI_FORM_BROWSER2_PROTOCOL *FormBrowser2 = Locate<EFI_FORM_BROWSER2_PROTOCOL>();
};

TEST_F(BrowserTest, OpenLoadsTheVarstoresAndSendsFormOpenToFlaggedQuestionsInOrder) {
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"3:1001", "3:1005"}));
  EXPECT_EQ(Browser().Render(),
            "== Test Page ==\n"
            "Test Page\n"
            "Mode   [On]\n"
            "Level   [3]\n"
            "  Clock   [08:15:00]\n"
            "Extra   [B]\n"
            "Refresh\n"
            "> More Settings\n");
  auto Mode = Browser().Question(u"Mode");
  ASSERT_TRUE(Mode.has_value());
  ASSERT_EQ(Mode->Options.size(), 3u);
  EXPECT_EQ(Narrow(Mode->Options[2].Text), "Auto");
  EXPECT_TRUE(Mode->Callback);
}

struct ConditionCase {
  const char *What;
  bool HaveFlags;
  uint8_t Present, Locked;
  std::vector<std::string> Questions;
  bool ClockGrayed;
};

class BrowserConditions : public BrowserTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(BrowserConditions, FollowTheOtherVarstore) {
  const ConditionCase &Case = GetParam();
  if (Case.HaveFlags) {
    SetFlags(Case.Present, Case.Locked);
  } else {
    Board.Variables().Erase(u"TestFlags", gTestFlagsGuid);
  }
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  EXPECT_EQ(Prompts(), Case.Questions) << Case.What;
  auto Clock = Browser().Question(u"Clock");
  ASSERT_TRUE(Clock.has_value());
  EXPECT_EQ(Clock->Grayed, Case.ClockGrayed) << Case.What;
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_CLOCK, 0x000A09), Case.ClockGrayed ? EFI_WRITE_PROTECTED : EFI_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserConditions,
    testing::Values(
        ConditionCase{"present, unlocked", true, 1, 0, {"Mode", "Level", "  Clock", "Extra", "Refresh", "More Settings"},
                      false},
        ConditionCase{"absent: Level suppressed", true, 0, 0, {"Mode", "  Clock", "Extra", "Refresh", "More Settings"},
                      false},
        ConditionCase{"locked: Clock grayed", true, 1, 1,
                      {"Mode", "Level", "  Clock", "Extra", "Refresh", "More Settings"}, true},
        ConditionCase{"no variable: the varstore starts from its defaults (0)", false, 0, 0,
                      {"Mode", "  Clock", "Extra", "Refresh", "More Settings"}, false}));

TEST_F(BrowserTest, ChangingSeesTheOldBufferThenTheValueIsStoredThenChanged) {
  std::u16string SeenDuringChanging;
  Driver.OnCallback = [&](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, EFI_IFR_TYPE_VALUE *,
                          EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    if (Action == EFI_BROWSER_ACTION_CHANGING && Id == TEST_QUESTION_MODE) {
      SeenDuringChanging = BrowserData(&gTestPageGuid, u"TestPage").second;
      // Like a page that keeps two questions consistent: it rewrites another field in the browser's copy.
      EXPECT_EQ(SetBrowserData(&gTestPageGuid, u"TestPage", u"OFFSET=0001&WIDTH=0001&VALUE=09"), EFI_SUCCESS);
      return EFI_SUCCESS;
    }
    return EFI_UNSUPPORTED;
  };
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  Driver.Calls.clear();
  ASSERT_EQ(Browser().Select(u"Mode", u"Auto"), EFI_SUCCESS);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"0:1001", "1:1001"}));
  EXPECT_EQ(Driver.Calls[0].Value, 2u) << "CHANGING carries the new value";
  EXPECT_EQ(Narrow(SeenDuringChanging.substr(0, 32)), "OFFSET=0000&WIDTH=0001&VALUE=01&") << "the old value";
  EXPECT_EQ(ValueOf(u"Mode"), "Auto");
  EXPECT_EQ(ValueOf(u"Level"), "9");
  EXPECT_EQ(Driver.Settings[0], 1) << "nothing reaches the driver before submit";
}

TEST_F(BrowserTest, CallbackMayRewriteTheValueOrRefuseTheChange) {
  Driver.OnCallback = [](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE *Value,
                         EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    if (Action != EFI_BROWSER_ACTION_CHANGING) return EFI_UNSUPPORTED;
    if (Value->u8 == 2) return EFI_DEVICE_ERROR;
    Value->u8 = 0;
    return EFI_SUCCESS;
  };
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  Driver.Calls.clear();
  EXPECT_EQ(Browser().Select(u"Mode", u"Auto"), EFI_DEVICE_ERROR);
  EXPECT_EQ(ValueOf(u"Mode"), "On");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"0:1001"})) << "no CHANGED after a refused change";
  EXPECT_EQ(Browser().Select(u"Mode", u"On"), EFI_SUCCESS);
  EXPECT_EQ(ValueOf(u"Mode"), "Off") << "the value the Callback left in *Value is stored";
  EXPECT_EQ(ValueOf(u"Extra"), "(hidden)") << "suppressed while Mode is 0";
}

TEST_F(BrowserTest, ChangesOutsideOptionsRangesOrTheFormAreRefused) {
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_MODE, 5), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 10), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_CLOCK, 0x3C0000), EFI_INVALID_PARAMETER) << "second 60";
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_SLOT, 0x200), EFI_NOT_FOUND) << "on another form";
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_PRESENT, 0), EFI_NOT_FOUND) << "disabled";
  EXPECT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 9), EFI_SUCCESS);
  EXPECT_EQ(ValueOf(u"Level"), "9");
}

TEST_F(BrowserTest, DefaultsAskTheCallbackFirstThenTakeTheFormsOwn) {
  Driver.OnCallback = [](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, EFI_IFR_TYPE_VALUE *Value,
                         EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    if (Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD && Id == TEST_QUESTION_SLOT) {
      Value->u16 = 0x100;
      return EFI_SUCCESS;  // the driver's answer stands
    }
    if (Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD && Id == TEST_QUESTION_MODE) {
      Value->u8 = 2;
      return EFI_UNSUPPORTED;  // like the pages: the form's own default applies
    }
    return EFI_UNSUPPORTED;
  };
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  ASSERT_EQ(Browser().SetValue(TEST_QUESTION_MODE, 0), EFI_SUCCESS);
  Driver.Calls.clear();
  ASSERT_EQ(Browser().LoadDefaults(EFI_HII_DEFAULT_CLASS_STANDARD), EFI_SUCCESS);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"1000:1001", "1000:1101"})) << "flagged questions of every form";
  EXPECT_EQ(ValueOf(u"Mode"), "On");
  EXPECT_EQ(Browser().EditBuffer(u"TestPage")[1], 5) << "Level";
  EXPECT_EQ(ValueOf(u"Level"), "(hidden)") << "the flags' numerics have no default: their minimum, 0, hides Level";
  EXPECT_EQ(ValueOf(u"Clock"), "12:30:00");
  EXPECT_EQ(ValueOf(u"Extra"), "B") << "no default: a valid current value stays";
  EXPECT_EQ(Browser().EditBuffer(u"TestPage")[6], 0x00) << "Slot from the Callback (0x100)";

  Driver.OnCallback = nullptr;
  ASSERT_EQ(Browser().LoadDefaults(EFI_HII_DEFAULT_CLASS_MANUFACTURING), EFI_SUCCESS);
  EXPECT_EQ(ValueOf(u"Mode"), "Auto");
  EXPECT_EQ(Browser().EditBuffer(u"TestPage")[1], 7) << "Level";
  EXPECT_EQ(ValueOf(u"Clock"), "12:30:00") << "the standard default stands in";
  EXPECT_EQ(Browser().EditBuffer(u"TestPage")[7], 0x02) << "Slot: Second (0x200)";
  EXPECT_EQ(Driver.Settings[1], 3) << "defaults change only the browser's copy";
}

TEST_F(BrowserTest, SubmitRoutesChangedVarstoresOnlyAndDiscardReverts) {
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  ASSERT_EQ(Browser().Submit(), EFI_SUCCESS);
  EXPECT_TRUE(Driver.Routed.empty()) << "nothing changed";
  ASSERT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 8), EFI_SUCCESS);
  ASSERT_EQ(Browser().Submit(), EFI_SUCCESS);
  ASSERT_EQ(Driver.Routed.size(), 1u);
  EXPECT_EQ(Narrow(Driver.Routed[0]), Narrow(PageHeader() +
                                             u"&OFFSET=0000&WIDTH=0001&VALUE=01&OFFSET=0001&WIDTH=0001&VALUE=08"
                                             u"&OFFSET=0002&WIDTH=0003&VALUE=000f08&OFFSET=0005&WIDTH=0001&VALUE=03"
                                             u"&OFFSET=0006&WIDTH=0002&VALUE=0100"));
  EXPECT_EQ(Driver.Settings[1], 8);
  EXPECT_EQ(Board.Variables().Get(u"TestFlags", gTestFlagsGuid)->Data, (std::vector<uint8_t>{1, 0}));

  ASSERT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 2), EFI_SUCCESS);
  Browser().Discard();
  EXPECT_EQ(ValueOf(u"Level"), "8") << "back to what was submitted";
  Driver.Calls.clear();
  EXPECT_EQ(Browser().Close(), EFI_SUCCESS);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4:1001", "4:1005"}));
  EXPECT_EQ(BrowserData(&gTestPageGuid, u"TestPage").first, EFI_NOT_FOUND) << "no form open";
}

TEST_F(BrowserTest, FormOpenCallbackCanFeedTheEfiVarstoreTheConditionsRead) {
  // Like a page that detects hardware when its form opens and hands the flags to the browser.
  Driver.OnCallback = [&](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, EFI_IFR_TYPE_VALUE *,
                          EFI_BROWSER_ACTION_REQUEST *) -> EFI_STATUS {
    if (Action == EFI_BROWSER_ACTION_FORM_OPEN && Id == TEST_QUESTION_REFRESH) {
      EXPECT_EQ(SetBrowserData(&gTestFlagsGuid, u"TestFlags", u"OFFSET=0&WIDTH=2&VALUE=0100"), EFI_SUCCESS);
    }
    return EFI_UNSUPPORTED;
  };
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"Mode", "  Clock", "Extra", "Refresh", "More Settings"}));
  EXPECT_TRUE(Browser().Question(u"Clock")->Grayed);
  EXPECT_EQ(Board.Variables().Get(u"TestFlags", gTestFlagsGuid)->Data, (std::vector<uint8_t>{1, 0}))
      << "the variable itself is untouched";
  EXPECT_EQ(BrowserData(&gTestFlagsGuid, u"OtherName").first, EFI_NOT_FOUND);
}

TEST_F(BrowserTest, ActionRequestsFromChangedAreHonoured) {
  Driver.OnCallback = [](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Id, EFI_IFR_TYPE_VALUE *,
                         EFI_BROWSER_ACTION_REQUEST *Request) -> EFI_STATUS {
    if (Action == EFI_BROWSER_ACTION_CHANGED && Id == TEST_QUESTION_REFRESH) {
      *Request = EFI_BROWSER_ACTION_REQUEST_SUBMIT;
      return EFI_SUCCESS;
    }
    return EFI_UNSUPPORTED;
  };
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  ASSERT_EQ(Browser().SetValue(TEST_QUESTION_LEVEL, 6), EFI_SUCCESS);
  Driver.Calls.clear();
  ASSERT_EQ(Browser().Press(u"Refresh"), EFI_SUCCESS);
  EXPECT_EQ(Driver.Settings[1], 6) << "submitted";
  EXPECT_FALSE(Browser().IsOpen()) << "and the browser left the form set";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"0:1005", "1:1005", "4:1001", "4:1005"}));
}

TEST_F(BrowserTest, GoingToAnotherFormClosesOneAndOpensTheOther) {
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  Driver.Calls.clear();
  ASSERT_EQ(Browser().Press(u"More Settings"), EFI_SUCCESS);
  EXPECT_EQ(Browser().CurrentForm(), TEST_MORE_FORM_ID);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"4:1001", "4:1005", "3:1101"}));
  EXPECT_EQ(Browser().Render(), "== More Settings ==\nSlot   [First]\n");
}

TEST_F(BrowserTest, SendFormRunsTheUserScriptAndReportsAReset) {
  Driver.OnCallback = [](EFI_BROWSER_ACTION Action, EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE *,
                         EFI_BROWSER_ACTION_REQUEST *Request) -> EFI_STATUS {
    if (Action == EFI_BROWSER_ACTION_CHANGED) *Request = EFI_BROWSER_ACTION_REQUEST_RESET;
    return EFI_SUCCESS;
  };
  std::string Page;
  Browser().SetUserScript([&Page](hii::FormBrowser &B) {
    Page = B.Render();
    B.Select(u"Mode", u"Off");
  });
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EFI_HII_HANDLE Handles[] = {Driver.HiiHandle};
  ASSERT_EQ(FormBrowser2->SendForm(FormBrowser2, Handles, 1, &gTestPageGuid, 0, nullptr, &Request), EFI_SUCCESS);
  EXPECT_EQ(Page.substr(0, 15), "== Test Page ==");
  EXPECT_EQ(Request, EFI_BROWSER_ACTION_REQUEST_RESET);
  EXPECT_EQ(Driver.Settings[0], 1) << "a reset request discards";
  EXPECT_FALSE(Browser().IsOpen());
  EXPECT_EQ(FormBrowser2->SendForm(FormBrowser2, Handles, 1, &gTestFlagsGuid, 0, nullptr, &Request), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace host::test

namespace host::test {
namespace {

TEST_F(BrowserTest, PlatformVarStoreStandsInWhenTheRoutingCannotLoadIt) {
  // Without the variable the flags come from the defaults (Level hidden); a platform varstore supplies them.
  Board.Variables().Erase(u"TestFlags", gTestFlagsGuid);
  Browser().SetPlatformVarStore(gTestFlagsGuid, u"TestFlags", {1, 1});
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  EXPECT_TRUE(Browser().Question(u"Level").has_value());
  EXPECT_TRUE(Browser().Question(u"Clock")->Grayed);
  EXPECT_EQ(Browser().Submit(), EFI_SUCCESS);
  EXPECT_FALSE(Board.Variables().Contains(u"TestFlags", gTestFlagsGuid)) << "the browser never creates it";
}

}  // namespace
}  // namespace host::test
