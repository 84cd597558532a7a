// The console text rebuilt from OVMF's serial terminal stream: a table of escape sequences and control bytes
// with the screen each leaves, wrapping and scrolling on a small screen, and input cut at any byte.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "TerminalScreen.h"

namespace {

using board::ScreenText;
using board::TerminalScreen;

std::span<const uint8_t> Bytes(std::string_view Text) {
  return {reinterpret_cast<const uint8_t *>(Text.data()), Text.size()};
}

struct ScreenCase {
  const char *What;
  std::string Serial;
  std::string Expected;
};

const ScreenCase kScreenCases[] = {
    {"plain lines", "one\r\ntwo\r\n", "one\ntwo\n"},
    {"nothing at all is one empty line", "", "\n"},
    {"cursor positions are 1-based row;column", "\x1b[02;05Hxy\x1b[01;01Ha", "a\n    xy\n"},
    {"f moves the cursor as H does", "\x1b[2;3fz", "\n  z\n"},
    {"H without parameters goes home", "abc\x1b[Hx", "xbc\n"},
    {"a missing column is column 1", "\x1b[3Hq", "\n\nq\n"},
    {"row and column 0 count as 1", "\x1b[0;0Hw", "w\n"},
    {"non-numeric fields count as 0", "\x1b[=;2Hv", " v\n"},
    {"clear screen forgets what was there", "old\x1b[2J\x1b[01;01Hnew", "new\n"},
    {"clear screen also sends the cursor home", "old\x1b[2Jn", "n\n"},
    {"J other than 2 does not clear", "keep\x1b[J\x1b[0J", "keep\n"},
    {"attributes draw nothing", "\x1b[0m\x1b[37m\x1b[40m\x1b[1;33;44mok", "ok\n"},
    {"private modes draw nothing", "\x1b[?25l\x1b[?25hok", "ok\n"},
    {"unknown sequences draw nothing", "a\x1b[5Ab\x1b[3C", "ab\n"},
    {"box drawing arrives as code page 437", "\xda\xc4\xbf\r\n\xb3 \xb3", "\u250c\u2500\u2510\n\u2502 \u2502\n"},
    {"accented letters from code page 437", "\x82\x81\xe1", "\u00e9\u00fc\u00df\n"},
    {"backspace moves left", "ab\x08" "c", "ac\n"},
    {"backspace stops at the left edge", "\x08\x08z", "z\n"},
    {"erase to end of line", "abcdef\x1b[01;03H\x1b[K", "ab\n"},
    {"erase keeps other lines", "top\r\nabcdef\x1b[2;4H\x1b[K", "top\nabc\n"},
    {"a sequence cut at the end is left for later", "done\x1b[12;", "done\n"},
    {"a lone ESC at the end is left for later", "done\x1b", "done\n"},
    {"ESC not followed by [ is dropped", "a\x1b" "b", "ab\n"},
    {"other control bytes and DEL draw nothing", "a\x01\x07\x7f\tb", "ab\n"},
    {"an overlong sequence is text after its ESC", "\x1b[" + std::string(40, '1') + "Z",
     "[" + std::string(40, '1') + "Z\n"},
    {"positions beyond the screen are clamped", "\x1b[99;999Hz", std::string(30, '\n') + std::string(99, ' ') + "z\n"},
    {"huge parameters are clamped, not overflowed", "\x1b[99999999999999999999;2Hy",
     std::string(30, '\n') + " y\n"},
    {"CR returns to column 1 of the same line", "abc\rX", "Xbc\n"},
    {"LF keeps the column", "ab\ncd", "ab\n  cd\n"},
};

void PrintTo(const ScreenCase &Case, std::ostream *Out) { *Out << Case.What; }

class ScreenCaseTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCaseTest, LeavesTheExpectedText) {
  EXPECT_EQ(ScreenText(Bytes(GetParam().Serial)), GetParam().Expected) << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(Sequences, ScreenCaseTest, testing::ValuesIn(kScreenCases));

TEST(TerminalScreen, TextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  TerminalScreen Screen(2, 4);
  Screen.Feed(Bytes("abcdefgh\r\nij"));
  EXPECT_EQ(Screen.Text(), "efgh\nij\n");
}

TEST(TerminalScreen, ACharacterInTheLastColumnDoesNotWrapUntilTheNextOne) {
  TerminalScreen Screen(3, 4);
  Screen.Feed(Bytes("abcd\x1b[K"));  // the cursor sits past the edge: nothing is left to erase on this line
  EXPECT_EQ(Screen.Text(), "abcd\n");
  Screen.Feed(Bytes("\x08Z"));  // backspace from past the edge lands on the last column
  EXPECT_EQ(Screen.Text(), "abcZ\n");
}

TEST(TerminalScreen, FeedingInPiecesGivesTheSameScreenAsFeedingAtOnce) {
  // Sequences split across pieces are dropped by design (the log is reread whole), so pieces end between them.
  const std::string_view Pieces[] = {"\x1b[2J\x1b[01;01H", "Menu\r\n", "\x1b[03;05H\xc9\xcd\xbb", "\x1b[1;5H!"};
  TerminalScreen Screen;
  std::string Whole;
  for (std::string_view Piece : Pieces) {
    Screen.Feed(Bytes(Piece));
    Whole += Piece;
  }
  EXPECT_EQ(Screen.Text(), ScreenText(Bytes(Whole)));
  EXPECT_EQ(Screen.Text(), "Menu!\n\n    \u2554\u2550\u2557\n");
}

TEST(TerminalScreen, EveryPrefixOfARealLookingStreamIsReadWithoutFault) {
  const std::string Stream =
      "\x1b[2J\x1b[01;01H\x1b[0m\x1b[37m\x1b[40m\x1b[?25l\xda\xc4\xc4\xbf\r\n\xb3RTC Wake Up\xb3\x1b[05;10H"
      "\x1b[1;33;44m[00:00:00]\x1b[K\x08\x08\r\n";
  for (size_t Length = 0; Length <= Stream.size(); ++Length) {
    std::string Text = ScreenText(Bytes(std::string_view(Stream).substr(0, Length)));
    ASSERT_FALSE(Text.empty()) << Length;
    EXPECT_EQ(Text.back(), '\n') << Length;
  }
  EXPECT_NE(ScreenText(Bytes(Stream)).find("\u2502RTC Wake Up\u2502"), std::string::npos);
}

}  // namespace
