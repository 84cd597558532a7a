// The key script notation.
#include <host/KeyScript.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace host::test {
namespace {

struct ScriptCase {
  const char *Script;
  UINT16 ScanCode;
  CHAR16 Char;
  UINT32 Modifiers;
};

class KeyScriptCases : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptCases, OneKey) {
  std::vector<EFI_KEY_DATA> Keys = ParseKeyScript(GetParam().Script);
  ASSERT_EQ(Keys.size(), 1u);
  EXPECT_EQ(Keys[0].Key.ScanCode, GetParam().ScanCode);
  EXPECT_EQ(Keys[0].Key.UnicodeChar, GetParam().Char);
  EXPECT_EQ(Keys[0].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | GetParam().Modifiers);
  EXPECT_EQ(Keys[0].KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, KeyScriptCases,
    ::testing::Values(ScriptCase{"a", SCAN_NULL, u'a', 0}, ScriptCase{"é", SCAN_NULL, u'é', 0},
                      ScriptCase{"}", SCAN_NULL, u'}', 0}, ScriptCase{"{{", SCAN_NULL, u'{', 0},
                      ScriptCase{"{Enter}", SCAN_NULL, CHAR_CARRIAGE_RETURN, 0},
                      ScriptCase{"{Backspace}", SCAN_NULL, CHAR_BACKSPACE, 0},
                      ScriptCase{"{Tab}", SCAN_NULL, CHAR_TAB, 0}, ScriptCase{"{Space}", SCAN_NULL, u' ', 0},
                      ScriptCase{"{Esc}", SCAN_ESC, CHAR_NULL, 0}, ScriptCase{"{Up}", SCAN_UP, CHAR_NULL, 0},
                      ScriptCase{"{Down}", SCAN_DOWN, CHAR_NULL, 0}, ScriptCase{"{Left}", SCAN_LEFT, CHAR_NULL, 0},
                      ScriptCase{"{Right}", SCAN_RIGHT, CHAR_NULL, 0},
                      ScriptCase{"{PageDown}", SCAN_PAGE_DOWN, CHAR_NULL, 0},
                      ScriptCase{"{Delete}", SCAN_DELETE, CHAR_NULL, 0}, ScriptCase{"{F1}", SCAN_F1, CHAR_NULL, 0},
                      ScriptCase{"{F10}", SCAN_F10, CHAR_NULL, 0}, ScriptCase{"{F12}", SCAN_F12, CHAR_NULL, 0},
                      ScriptCase{"{F13}", SCAN_F13, CHAR_NULL, 0}, ScriptCase{"{F24}", SCAN_F24, CHAR_NULL, 0},
                      ScriptCase{"{Shift+Tab}", SCAN_NULL, CHAR_TAB, EFI_LEFT_SHIFT_PRESSED},
                      ScriptCase{"{Ctrl+C}", SCAN_NULL, u'C', EFI_LEFT_CONTROL_PRESSED},
                      ScriptCase{"{Alt+F4}", SCAN_F4, CHAR_NULL, EFI_LEFT_ALT_PRESSED},
                      ScriptCase{"{Ctrl+Alt+Delete}", SCAN_DELETE, CHAR_NULL,
                                 EFI_LEFT_CONTROL_PRESSED | EFI_LEFT_ALT_PRESSED}));

TEST(KeyScript, SequenceKeepsOrder) {
  std::vector<EFI_KEY_DATA> Keys = ParseKeyScript("{Down}{Enter}ab{F10}");
  ASSERT_EQ(Keys.size(), 5u);
  EXPECT_EQ(Keys[0].Key.ScanCode, SCAN_DOWN);
  EXPECT_EQ(Keys[1].Key.UnicodeChar, CHAR_CARRIAGE_RETURN);
  EXPECT_EQ(Keys[2].Key.UnicodeChar, u'a');
  EXPECT_EQ(Keys[3].Key.UnicodeChar, u'b');
  EXPECT_EQ(Keys[4].Key.ScanCode, SCAN_F10);
  EXPECT_TRUE(ParseKeyScript("").empty());
}

TEST(KeyScript, MalformedScriptsAreRejected) {
  for (const char *Bad : {"{Enter", "{}", "{Nope}", "{F0}", "{F25}", "{Ctrl+}", "{a}", "{Shift+Nope}", "x{"}) {
    EXPECT_THROW(ParseKeyScript(Bad), std::invalid_argument) << Bad;
  }
}

}  // namespace
}  // namespace host::test
