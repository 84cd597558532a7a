// ConOut through its protocol: the grid a user would see, the cursor, attributes, modes.
#include <host/TextConsole.h>

#include <gtest/gtest.h>

#include <string>

namespace host::test {
namespace {

class TextOutputTest : public ::testing::Test {
 protected:
  EFI_STATUS Print(std::u16string Text) { return mOut->OutputString(mOut, Text.data()); }
  ScreenPosition ModeCursor() const {
    return {static_cast<UINTN>(mOut->Mode->CursorColumn), static_cast<UINTN>(mOut->Mode->CursorRow)};
  }

  TextConsole mConsole;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *mOut = mConsole.ConOut();
};

struct WriteCase {
  const char *Label;
  std::u16string Text;
  std::vector<std::string> Rows;  // the top rows afterwards
  ScreenPosition Cursor;
};

class OutputStringCases : public TextOutputTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(OutputStringCases, GridAndCursor) {
  ASSERT_EQ(Print(GetParam().Text), EFI_SUCCESS);
  for (size_t Row = 0; Row < GetParam().Rows.size(); Row++) EXPECT_EQ(mConsole.Row(Row), GetParam().Rows[Row]);
  EXPECT_EQ(mConsole.Cursor(), GetParam().Cursor);
  EXPECT_EQ(ModeCursor(), GetParam().Cursor);  // the Mode structure follows
}

const std::u16string k80(80, u'x');

INSTANTIATE_TEST_SUITE_P(
    Terminal, OutputStringCases,
    ::testing::Values(
        WriteCase{"Plain", u"Hello", {"Hello", ""}, {5, 0}},
        WriteCase{"CarriageReturnLineFeed", u"ab\r\ncd", {"ab", "cd"}, {2, 1}},
        WriteCase{"LineFeedKeepsColumn", u"ab\ncd", {"ab", "  cd"}, {4, 1}},
        WriteCase{"CarriageReturnOverwrites", u"abc\rX", {"Xbc"}, {1, 0}},
        WriteCase{"BackspaceErases", u"abc\b", {"ab"}, {2, 0}},
        WriteCase{"BackspaceThenType", u"abc\b\bZ", {"aZ"}, {2, 0}},
        WriteCase{"BackspaceAtHomeDoesNothing", u"\bA", {"A"}, {1, 0}},
        WriteCase{"BackspaceWrapsToRowAbove", k80 + u"\b", {std::string(79, 'x'), ""}, {79, 0}},
        WriteCase{"WrapsAtTheLastColumn", k80 + u"yz", {std::string(80, 'x'), "yz"}, {2, 1}},
        WriteCase{"FullRowMovesCursorDown", k80, {std::string(80, 'x'), ""}, {0, 1}},
        WriteCase{"BoxDrawingKept", u"\u250c\u2500\u2510", {"┌─┐"}, {3, 0}}),
    [](const ::testing::TestParamInfo<WriteCase> &Info) { return std::string(Info.param.Label); });

TEST_F(TextOutputTest, ScrollsAtTheBottomAndKeepsATranscript) {
  for (int Line = 0; Line < 30; Line++) ASSERT_EQ(Print(u"L" + std::u16string(1, u'A' + Line) + u"\r\n"), EFI_SUCCESS);
  // 30 lines end with a line feed each on a 25-row screen: the first six scrolled away.
  EXPECT_EQ(mConsole.Row(0), "LG");
  EXPECT_EQ(mConsole.Row(23), "L^");
  EXPECT_EQ(mConsole.Row(24), "");
  EXPECT_EQ(mConsole.Cursor(), (ScreenPosition{0, 24}));
  EXPECT_EQ(mConsole.Text().find("LA"), std::string::npos);
  EXPECT_EQ(mConsole.Transcript().substr(0, 8), "LA\r\nLB\r\n");
}

TEST_F(TextOutputTest, WritingTheLastCellScrolls) {
  ASSERT_EQ(Print(u"top"), EFI_SUCCESS);
  ASSERT_EQ(mOut->SetCursorPosition(mOut, 79, 24), EFI_SUCCESS);
  ASSERT_EQ(Print(u"!"), EFI_SUCCESS);
  EXPECT_EQ(mConsole.Row(23), std::string(79, ' ') + "!");
  EXPECT_EQ(mConsole.Row(0), "");  // "top" scrolled away
  EXPECT_EQ(mConsole.Cursor(), (ScreenPosition{0, 24}));
}

TEST_F(TextOutputTest, AttributesFollowWritesClearsAndScrolls) {
  const UINTN Highlight = EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE);
  EXPECT_EQ(mOut->Mode->Attribute, EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK));
  ASSERT_EQ(Print(u"a"), EFI_SUCCESS);
  ASSERT_EQ(mOut->SetAttribute(mOut, Highlight), EFI_SUCCESS);
  EXPECT_EQ(mOut->Mode->Attribute, static_cast<INT32>(Highlight));
  ASSERT_EQ(Print(u"b"), EFI_SUCCESS);
  EXPECT_EQ(mConsole.AttributeAt(0, 0), EFI_LIGHTGRAY);
  EXPECT_EQ(mConsole.AttributeAt(1, 0), Highlight);
  EXPECT_EQ(mConsole.AttributeAt(2, 0), EFI_LIGHTGRAY);  // untouched cell

  EXPECT_EQ(mOut->SetAttribute(mOut, 0x80), EFI_UNSUPPORTED);
  EXPECT_EQ(mOut->Mode->Attribute, static_cast<INT32>(Highlight));

  ASSERT_EQ(mOut->ClearScreen(mOut), EFI_SUCCESS);
  EXPECT_EQ(mConsole.Text(), "");
  EXPECT_EQ(mConsole.AttributeAt(79, 24), Highlight);
  EXPECT_EQ(mConsole.Cursor(), (ScreenPosition{0, 0}));

  ASSERT_EQ(mOut->SetAttribute(mOut, EFI_TEXT_ATTR(EFI_WHITE, EFI_RED)), EFI_SUCCESS);
  ASSERT_EQ(mOut->SetCursorPosition(mOut, 0, 24), EFI_SUCCESS);
  ASSERT_EQ(Print(u"\n"), EFI_SUCCESS);
  EXPECT_EQ(mConsole.AttributeAt(0, 24), EFI_TEXT_ATTR(EFI_WHITE, EFI_RED));  // the row scrolled in
  EXPECT_EQ(mConsole.AttributeAt(0, 23), Highlight);
}

struct ModeCase {
  UINTN Mode;
  EFI_STATUS Expected;
  UINTN Columns;
  UINTN Rows;
};

class ModeCases : public TextOutputTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeCases, QueryAndSet) {
  const ModeCase &Case = GetParam();
  UINTN Columns = 0, Rows = 0;
  EXPECT_EQ(mOut->QueryMode(mOut, Case.Mode, &Columns, &Rows), Case.Expected);
  ASSERT_EQ(Print(u"before"), EFI_SUCCESS);
  EXPECT_EQ(mOut->SetMode(mOut, Case.Mode), Case.Expected);
  EXPECT_EQ(mOut->Mode->MaxMode, 3);
  if (Case.Expected != EFI_SUCCESS) {
    EXPECT_EQ(mOut->Mode->Mode, 0);
    EXPECT_EQ(mConsole.Row(0), "before");
    return;
  }
  EXPECT_EQ(Columns, Case.Columns);
  EXPECT_EQ(Rows, Case.Rows);
  EXPECT_EQ(mOut->Mode->Mode, static_cast<INT32>(Case.Mode));
  EXPECT_EQ(mConsole.Text(), "");  // setting a mode clears the screen
  EXPECT_EQ(mOut->SetCursorPosition(mOut, Case.Columns - 1, Case.Rows - 1), EFI_SUCCESS);
  EXPECT_EQ(mOut->SetCursorPosition(mOut, Case.Columns, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(mOut->SetCursorPosition(mOut, 0, Case.Rows), EFI_UNSUPPORTED);
  EXPECT_EQ(mConsole.Cursor(), (ScreenPosition{Case.Columns - 1, Case.Rows - 1}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeCases,
                         ::testing::Values(ModeCase{0, EFI_SUCCESS, 80, 25}, ModeCase{1, EFI_SUCCESS, 80, 50},
                                           ModeCase{2, EFI_SUCCESS, 100, 31}, ModeCase{3, EFI_UNSUPPORTED, 0, 0}));

TEST_F(TextOutputTest, ResetRestoresModeZeroDefaultsAndCursorCanBeHidden) {
  ASSERT_EQ(mOut->SetMode(mOut, 2), EFI_SUCCESS);
  ASSERT_EQ(mOut->SetAttribute(mOut, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE)), EFI_SUCCESS);
  ASSERT_EQ(Print(u"text"), EFI_SUCCESS);
  ASSERT_EQ(mOut->EnableCursor(mOut, FALSE), EFI_SUCCESS);
  EXPECT_EQ(mOut->Mode->CursorVisible, FALSE);
  ASSERT_EQ(mOut->Reset(mOut, FALSE), EFI_SUCCESS);
  EXPECT_EQ(mOut->Mode->Mode, 0);
  EXPECT_EQ(mOut->Mode->Attribute, EFI_LIGHTGRAY);
  EXPECT_EQ(mConsole.Text(), "");
  EXPECT_EQ(mConsole.AttributeAt(0, 0), EFI_LIGHTGRAY);
  EXPECT_EQ(mConsole.Screen().Columns(), 80u);
  ASSERT_EQ(mOut->EnableCursor(mOut, TRUE), EFI_SUCCESS);
  EXPECT_EQ(mOut->Mode->CursorVisible, TRUE);
}

TEST_F(TextOutputTest, TextAndFindReadTheWholeScreen) {
  ASSERT_EQ(Print(u"Menu\r\n\r\n  Save and Exit\r\n"), EFI_SUCCESS);
  EXPECT_EQ(mConsole.Text(), "Menu\n\n  Save and Exit\n");
  EXPECT_EQ(mConsole.Screen().Find("Save"), (ScreenPosition{2, 2}));
  EXPECT_FALSE(mConsole.Screen().Find("Discard").has_value());
  EXPECT_EQ(mConsole.Row16(0).size(), 80u);
}

TEST_F(TextOutputTest, NullStringRefused) {
  EXPECT_EQ(mOut->OutputString(mOut, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mOut->TestString(mOut, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host::test
