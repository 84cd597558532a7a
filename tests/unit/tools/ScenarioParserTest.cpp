// The shim's scenario parser (platform/vboard/shim/ScenarioParser.cpp), built for the host: lines and words,
// the limits that keep a bad file from reading past its end, and the word converters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenarioParser.h"

namespace {

struct ParsedLine {
  size_t Number;
  std::vector<std::string> Words;
  std::string Problem;
  bool operator==(const ParsedLine &) const = default;
};

std::ostream &operator<<(std::ostream &Out, const ParsedLine &Line) {
  Out << Line.Number << ":";
  for (const auto &Word : Line.Words) Out << " [" << Word << "]";
  return Out << (Line.Problem.empty() ? "" : " problem=" + Line.Problem);
}

std::vector<ParsedLine> Parse(const std::string &Text) {
  // A heap copy of exactly the text, so AddressSanitizer catches a read past its end.
  std::vector<CHAR8> Copy(Text.begin(), Text.end());
  ScenarioReader Reader(Copy.data(), Copy.size());
  std::vector<ParsedLine> Lines;
  ScenarioLine Line;
  while (Reader.Next(Line)) {
    ParsedLine Parsed{Line.Number, {}, Line.Problem == nullptr ? "" : Line.Problem};
    for (UINTN Index = 0; Index < Line.WordCount; Index++) {
      Parsed.Words.emplace_back(Line.Words[Index].Text, Line.Words[Index].Length);
    }
    Lines.push_back(Parsed);
  }
  return Lines;
}

struct ParseCase {
  const char *What;
  std::string Text;
  std::vector<ParsedLine> Expected;
};

TEST(ScenarioParser, SplitsLinesAndWords) {
  const std::string LongLine(kScenarioMaxLine + 1, 'x');
  const std::string FullLine(kScenarioMaxLine, 'x');
  const ParseCase Cases[] = {
      {"empty file", "", {}},
      {"blank and comment lines are skipped", "\n   \n# note\n\t# indented note\n", {}},
      {"words split on blanks and tabs", "load  A.efi\tnow\n", {{1, {"load", "A.efi", "now"}, ""}}},
      {"CR LF endings and a last line without newline", "a\r\nb c", {{1, {"a"}, ""}, {2, {"b", "c"}, ""}}},
      {"line numbers count skipped lines", "\n# x\nshutdown\n", {{3, {"shutdown"}, ""}}},
      {"comment after words", "stall 5 # wait a bit\n", {{1, {"stall", "5"}, ""}}},
      {"quoted word keeps blanks", "menuitem \"RTC Wake Up\" \"sendform X; checkpoint\"\n",
       {{1, {"menuitem", "RTC Wake Up", "sendform X; checkpoint"}, ""}}},
      {"empty quoted word", "echo \"\"\n", {{1, {"echo", ""}, ""}}},
      {"hash inside a word is part of it", "echo a#b\n", {{1, {"echo", "a#b"}, ""}}},
      {"unterminated quote", "echo \"open\nnext\n", {{1, {"echo"}, "unterminated quote"}, {2, {"next"}, ""}}},
      {"control character", std::string("echo a\x01") + "b\n", {{1, {"echo"}, "control or non-ASCII character"}}},
      {"non-ASCII byte", "echo caf\xC3\xA9\n", {{1, {"echo"}, "control or non-ASCII character"}}},
      {"too many words", "w w w w w w w w w w w\n",
       {{1, {"w", "w", "w", "w", "w", "w", "w", "w", "w", "w"}, "too many words"}}},
      {"line of the maximum length", FullLine + "\n", {{1, {FullLine}, ""}}},
      {"line too long, next line still read", LongLine + "\nshutdown\n",
       {{1, {}, "line too long"}, {2, {"shutdown"}, ""}}},
  };
  for (const ParseCase &Case : Cases) {
    EXPECT_EQ(Parse(Case.Text), Case.Expected) << Case.What;
  }
}

TEST(ScenarioParser, NullTextIsAnEmptyScenario) {
  ScenarioReader Reader(nullptr, 100);
  ScenarioLine Line;
  EXPECT_FALSE(Reader.Next(Line));
}

ScenarioWord Word(const char *Text) { return ScenarioWord{Text, std::char_traits<char>::length(Text)}; }

TEST(ScenarioParser, WordIsComparesWholeWords) {
  EXPECT_TRUE(WordIs(Word("load"), "load"));
  EXPECT_FALSE(WordIs(Word("loa"), "load"));
  EXPECT_FALSE(WordIs(Word("loads"), "load"));
  EXPECT_FALSE(WordIs(Word(""), "load"));
  EXPECT_TRUE(WordIs(Word(""), ""));
}

TEST(ScenarioParser, ParseUnsignedTakesDecimalAndHexWithinRange) {
  struct Case {
    const char *Text;
    bool Ok;
    UINT64 Value;
  } Cases[] = {
      {"0", true, 0},
      {"4", true, 4},
      {"0x1F", true, 0x1F},
      {"0Xff", true, 0xFF},
      {"18446744073709551615", true, MAX_UINT64},
      {"0xFFFFFFFFFFFFFFFF", true, MAX_UINT64},
      {"18446744073709551616", false, 0},
      {"0x10000000000000000", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"12a", false, 0},
      {"-1", false, 0},
  };
  for (const Case &C : Cases) {
    UINT64 Value = 0;
    EXPECT_EQ(ParseUnsigned(Word(C.Text), &Value) != 0, C.Ok) << C.Text;
    if (C.Ok) EXPECT_EQ(Value, C.Value) << C.Text;
  }
}

TEST(ScenarioParser, ParseGuidReadsRegistryFormat) {
  const EFI_GUID Wake = {0x74A53716, 0xBF54, 0x4F03, {0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41}};
  EFI_GUID Parsed{};
  ASSERT_TRUE(ParseGuid(Word("74A53716-BF54-4F03-BF02-6BA5F36ED341"), &Parsed));
  EXPECT_TRUE(Parsed == Wake);
  ASSERT_TRUE(ParseGuid(Word("{74a53716-bf54-4f03-bf02-6ba5f36ed341}"), &Parsed));
  EXPECT_TRUE(Parsed == Wake);
  for (const char *Bad : {"74A53716-BF54-4F03-BF02-6BA5F36ED34", "74A53716BF54-4F03-BF02-6BA5F36ED3411",
                          "74A53716-BF54-4F03-BF02-6BA5F36ED34Z", "{74A53716-BF54-4F03-BF02-6BA5F36ED341",
                          "global"}) {
    EXPECT_FALSE(ParseGuid(Word(Bad), &Parsed)) << Bad;
  }
}

TEST(ScenarioParser, ParseHexBytesRespectsTheBuffer) {
  UINT8 Buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  UINTN Size = 99;
  ASSERT_TRUE(ParseHexBytes(Word("00a1FF"), Buffer, 3, &Size));
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(Buffer[0], 0x00);
  EXPECT_EQ(Buffer[1], 0xA1);
  EXPECT_EQ(Buffer[2], 0xFF);
  EXPECT_EQ(Buffer[3], 0xEE);
  ASSERT_TRUE(ParseHexBytes(Word("-"), Buffer, 0, &Size));
  EXPECT_EQ(Size, 0u);
  EXPECT_FALSE(ParseHexBytes(Word("00112233"), Buffer, 3, &Size));  // 4 bytes do not fit 3
  EXPECT_EQ(Buffer[3], 0xEE);
  EXPECT_FALSE(ParseHexBytes(Word("123"), Buffer, 4, &Size));  // odd digit count
  EXPECT_FALSE(ParseHexBytes(Word("zz"), Buffer, 4, &Size));
  EXPECT_FALSE(ParseHexBytes(Word(""), Buffer, 4, &Size));
}

TEST(ScenarioParser, WordToWideNeedsRoomForTheTerminator) {
  CHAR16 Buffer[5];
  ASSERT_TRUE(WordToWide(Word("Boot"), Buffer, 5));
  EXPECT_EQ(std::u16string(Buffer), u"Boot");
  EXPECT_FALSE(WordToWide(Word("Boot1"), Buffer, 5));
}

}  // namespace
