// BaseLib strings: comparisons and searches, the safe copies' documented results, and the decimal/hexadecimal
// readers with their EndPointer (the recovery driver steps over partition numbers with them).
#include <Library/BaseLib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr CHAR16 kFill = 0xBEEF;

int Sign(INTN Value) { return Value < 0 ? -1 : (Value > 0 ? 1 : 0); }

TEST(StrLen, CountsCharactersAndBytes) {
  EXPECT_EQ(StrLen(u""), 0u);
  EXPECT_EQ(StrLen(u"EFI\\BOOT\\backup.cfg"), 19u);
  EXPECT_EQ(StrSize(u"ab"), 6u);
  EXPECT_EQ(StrnLenS(u"abcdef", 4), 4u);
  EXPECT_EQ(StrnLenS(nullptr, 4), 0u);
  EXPECT_EQ(AsciiStrLen("BIOS.CFG"), 8u);
  EXPECT_EQ(AsciiStrSize("ab"), 3u);
  EXPECT_EQ(AsciiStrnLenS("abc", 10), 3u);
}

TEST(StrCmp, OrdersByUnsignedCharacterValues) {
  struct Case {
    const CHAR16 *First;
    const CHAR16 *Second;
    int Expected;
  };
  const Case Cases[] = {
      {u"", u"", 0},          {u"abc", u"abc", 0},       {u"abc", u"abd", -1},     {u"abd", u"abc", 1},
      {u"ab", u"abc", -1},    {u"abc", u"ab", 1},        {u"\u00e9", u"e", 1},      {u"\uffff", u"a", 1},
      {u"Backup", u"backup", -1},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(Sign(StrCmp(C.First, C.Second)), C.Expected) << std::u16string(C.First).size();
  }
  EXPECT_EQ(StrnCmp(u"abcX", u"abcY", 3), 0);
  EXPECT_LT(StrnCmp(u"abcX", u"abcY", 4), 0);
  EXPECT_EQ(StrnCmp(u"a", u"b", 0), 0);
  EXPECT_EQ(StrnCmp(u"ab", u"ab", 10), 0);

  EXPECT_GT(AsciiStrCmp("\xe9", "e"), 0);  // CHAR8 is signed; bytes compare as unsigned
  EXPECT_EQ(AsciiStrnCmp("UPDATE=YES", "UPDATE", 6), 0);
  EXPECT_EQ(AsciiStriCmp("BiosFile", "BIOSFILE"), 0);
  EXPECT_LT(AsciiStriCmp("abc", "ABD"), 0);
}

TEST(StrStr, FindsTheFirstOccurrence) {
  const CHAR16 *Text = u"GUID=1&NAME=2&PATH=3&NAME=4";
  EXPECT_EQ(StrStr(Text, u"&NAME="), Text + 6);
  EXPECT_EQ(StrStr(Text, u"GUID="), Text);
  EXPECT_EQ(StrStr(Text, u"=4"), Text + 25);
  EXPECT_EQ(StrStr(Text, u"&OFFSET="), nullptr);
  EXPECT_EQ(StrStr(Text, u""), Text);
  const CHAR16 *Partial = u"aaab";
  EXPECT_EQ(StrStr(Partial, u"aab"), Partial + 1);  // restarts after a partial match
  EXPECT_EQ(StrStr(u"ab", u"abc"), nullptr);

  const CHAR8 *Config = "linux /live/vmlinuz ocs_prerun=\"mount /dev/sda3\" sda3 sda";
  EXPECT_EQ(AsciiStrStr(Config, "sda"), Config + 43);
  EXPECT_EQ(AsciiStrStr(Config, "nvme0n1p"), nullptr);
}

TEST(StrCpyS, ReturnsTheDocumentedStatuses) {
  struct Case {
    const char *Name;
    bool NullDestination;
    UINTN DestMax;
    const CHAR16 *Source;
    RETURN_STATUS Expected;
    std::u16string Result;  // destination afterwards (when not NULL)
  };
  const Case Cases[] = {
      {"fits", false, 8, u"abc", RETURN_SUCCESS, u"abc"},
      {"exact fit", false, 4, u"abc", RETURN_SUCCESS, u"abc"},
      {"one short", false, 3, u"abc", RETURN_BUFFER_TOO_SMALL, u""},
      {"empty source", false, 1, u"", RETURN_SUCCESS, u""},
      {"null source", false, 8, nullptr, RETURN_INVALID_PARAMETER, u""},
      {"zero DestMax", false, 0, u"abc", RETURN_INVALID_PARAMETER, u"old"},
      {"DestMax too large", false, BASE_LIB_MAX_STRING_LENGTH + 1, u"abc", RETURN_INVALID_PARAMETER, u""},
      {"null destination", true, 8, u"abc", RETURN_INVALID_PARAMETER, u""},
  };
  for (const Case &C : Cases) {
    std::vector<CHAR16> Buffer(16, kFill);
    Buffer[0] = u'o';
    Buffer[1] = u'l';
    Buffer[2] = u'd';
    Buffer[3] = 0;
    EXPECT_EQ(StrCpyS(C.NullDestination ? nullptr : Buffer.data(), C.DestMax, C.Source), C.Expected) << C.Name;
    if (!C.NullDestination) {
      EXPECT_EQ(std::u16string(Buffer.data()), C.Result) << C.Name;
      for (UINTN Index = C.DestMax > 4 ? C.DestMax : 4; Index < Buffer.size(); Index++) {
        EXPECT_EQ(Buffer[Index], kFill) << C.Name << ": written past DestMax";
      }
    }
  }
}

TEST(StrCpyS, RefusesOverlappingBuffers) {
  CHAR16 Buffer[16] = u"abcdef";
  EXPECT_EQ(StrCpyS(Buffer + 2, 10, Buffer), RETURN_ACCESS_DENIED);
  EXPECT_EQ(std::u16string(Buffer), u"abcdef");  // untouched: clearing it would damage the source
  EXPECT_EQ(StrCpyS(Buffer, 16, Buffer + 3), RETURN_ACCESS_DENIED);
}

TEST(StrnCpyS, CopiesAtMostLengthCharacters) {
  CHAR16 Buffer[8];
  EXPECT_EQ(StrnCpyS(Buffer, 8, u"abcdefghij", 3), RETURN_SUCCESS);
  EXPECT_EQ(std::u16string(Buffer), u"abc");
  EXPECT_EQ(StrnCpyS(Buffer, 8, u"ab", 5), RETURN_SUCCESS);
  EXPECT_EQ(std::u16string(Buffer), u"ab");
  EXPECT_EQ(StrnCpyS(Buffer, 4, u"abcdef", 4), RETURN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Buffer[0], 0);
  EXPECT_EQ(StrnCpyS(Buffer, 4, u"abcdef", 0), RETURN_SUCCESS);
  EXPECT_EQ(Buffer[0], 0);
}

TEST(StrCatS, AppendsOrLeavesTheDestinationUnchanged) {
  CHAR16 Buffer[8] = u"abc";
  EXPECT_EQ(StrCatS(Buffer, 8, u"def"), RETURN_SUCCESS);
  EXPECT_EQ(std::u16string(Buffer), u"abcdef");
  EXPECT_EQ(StrCatS(Buffer, 8, u"gh"), RETURN_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::u16string(Buffer), u"abcdef");
  EXPECT_EQ(StrCatS(Buffer, 8, u"g"), RETURN_SUCCESS);
  EXPECT_EQ(std::u16string(Buffer), u"abcdefg");
  EXPECT_EQ(StrCatS(Buffer, 7, u""), RETURN_BAD_BUFFER_SIZE);  // not terminated within DestMax
  EXPECT_EQ(StrCatS(nullptr, 8, u"x"), RETURN_INVALID_PARAMETER);
  EXPECT_EQ(StrnCatS(Buffer, 8, u"xyz", 0), RETURN_SUCCESS);

  CHAR8 Line[8] = "KEY";
  EXPECT_EQ(AsciiStrCatS(Line, 8, "=VAL"), RETURN_SUCCESS);
  EXPECT_STREQ(Line, "KEY=VAL");
  EXPECT_EQ(AsciiStrnCatS(Line, 8, "!", 1), RETURN_BUFFER_TOO_SMALL);
}

TEST(AsciiStrCpyS, CopiesLinesIntoAFixedBuffer) {
  CHAR8 Field[256];
  const std::string Long(255, 'x');
  EXPECT_EQ(AsciiStrCpyS(Field, sizeof(Field), Long.c_str()), RETURN_SUCCESS);
  EXPECT_EQ(std::string(Field), Long);
  const std::string TooLong(256, 'y');
  EXPECT_EQ(AsciiStrCpyS(Field, sizeof(Field), TooLong.c_str()), RETURN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Field[0], 0);
  EXPECT_EQ(AsciiStrnCpyS(Field, sizeof(Field), "BIOSFILE=X.BIN", 8), RETURN_SUCCESS);
  EXPECT_STREQ(Field, "BIOSFILE");
}

struct NumberCase {
  const char *Text;
  RETURN_STATUS Status;
  UINTN Value;
  UINTN EndOffset;  // characters consumed
};

TEST(AsciiStrDecimalToUintnS, SkipsBlanksAndZerosAndStopsAtTheFirstNonDigit) {
  const NumberCase Cases[] = {
      {"3", RETURN_SUCCESS, 3, 1},
      {"  007abc", RETURN_SUCCESS, 7, 5},
      {"\t 12 34", RETURN_SUCCESS, 12, 4},
      {"", RETURN_SUCCESS, 0, 0},
      {"abc", RETURN_SUCCESS, 0, 0},
      {"  00 5", RETURN_SUCCESS, 0, 4},  // blanks and zeros go even without digits
      {"   ", RETURN_SUCCESS, 0, 3},
      {"-5", RETURN_SUCCESS, 0, 0},
      {"4095\"", RETURN_SUCCESS, 4095, 4},
      {"18446744073709551615", RETURN_SUCCESS, MAX_UINTN, 20},
      {"18446744073709551616", RETURN_UNSUPPORTED, MAX_UINTN, 19},
      {"99999999999999999999999", RETURN_UNSUPPORTED, MAX_UINTN, 19},
  };
  for (const NumberCase &C : Cases) {
    CHAR8 *End = nullptr;
    UINTN Value = 12345;
    EXPECT_EQ(AsciiStrDecimalToUintnS(C.Text, &End, &Value), C.Status) << '"' << C.Text << '"';
    EXPECT_EQ(Value, C.Value) << '"' << C.Text << '"';
    EXPECT_EQ(static_cast<UINTN>(End - C.Text), C.EndOffset) << '"' << C.Text << '"';
    EXPECT_EQ(AsciiStrDecimalToUintn(C.Text), C.Value) << '"' << C.Text << '"';
  }
  UINTN Value;
  EXPECT_EQ(AsciiStrDecimalToUintnS(nullptr, nullptr, &Value), RETURN_INVALID_PARAMETER);
  EXPECT_EQ(AsciiStrDecimalToUintnS("1", nullptr, nullptr), RETURN_INVALID_PARAMETER);
  EXPECT_EQ(AsciiStrDecimalToUintnS("42", nullptr, &Value), RETURN_SUCCESS);
  EXPECT_EQ(Value, 42u);
}

TEST(AsciiStrHexToUintnS, ReadsHexadecimalWithAnOptionalPrefix) {
  const NumberCase Cases[] = {
      {"1F", RETURN_SUCCESS, 0x1F, 2},
      {"0x1f", RETURN_SUCCESS, 0x1F, 4},
      {"  0XfFg", RETURN_SUCCESS, 0xFF, 6},
      {"x12", RETURN_SUCCESS, 0, 0},  // "x" without a zero before it is not a prefix
      {"000x10", RETURN_SUCCESS, 0x10, 6},
      {"FFFFFFFFFFFFFFFF", RETURN_SUCCESS, MAX_UINTN, 16},
      {"10000000000000000", RETURN_UNSUPPORTED, MAX_UINTN, 16},
  };
  for (const NumberCase &C : Cases) {
    CHAR8 *End = nullptr;
    UINTN Value = 12345;
    EXPECT_EQ(AsciiStrHexToUintnS(C.Text, &End, &Value), C.Status) << '"' << C.Text << '"';
    EXPECT_EQ(Value, C.Value) << '"' << C.Text << '"';
    EXPECT_EQ(static_cast<UINTN>(End - C.Text), C.EndOffset) << '"' << C.Text << '"';
  }
}

TEST(StrDecimalToUintnS, ReadsCharacterStringsTheSameWay) {
  const CHAR16 *Text = u" 0042rest";
  CHAR16 *End = nullptr;
  UINTN Value = 0;
  EXPECT_EQ(StrDecimalToUintnS(Text, &End, &Value), RETURN_SUCCESS);
  EXPECT_EQ(Value, 42u);
  EXPECT_EQ(End, Text + 5);
  EXPECT_EQ(StrHexToUintn(u"0xBEEF"), 0xBEEFu);
  EXPECT_EQ(StrDecimalToUintn(u"123"), 123u);
}

TEST(UnicodeStrToAsciiStrS, ConvertsIntoA32ByteBuffer) {
  CHAR8 Name[32];
  EXPECT_EQ(UnicodeStrToAsciiStrS(u"nvme0n1p3", Name, sizeof(Name)), RETURN_SUCCESS);
  EXPECT_STREQ(Name, "nvme0n1p3");
  const std::u16string Longest(31, u'a');
  EXPECT_EQ(UnicodeStrToAsciiStrS(Longest.c_str(), Name, sizeof(Name)), RETURN_SUCCESS);
  EXPECT_EQ(AsciiStrLen(Name), 31u);
  const std::u16string TooLong(32, u'a');
  EXPECT_EQ(UnicodeStrToAsciiStrS(TooLong.c_str(), Name, sizeof(Name)), RETURN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Name[0], 0);
  EXPECT_EQ(UnicodeStrToAsciiStrS(nullptr, Name, sizeof(Name)), RETURN_INVALID_PARAMETER);
}

TEST(AsciiStrToUnicodeStrS, WidensBytesAsUnsignedValues) {
  CHAR16 Wide[8];
  EXPECT_EQ(AsciiStrToUnicodeStrS("A\xe9z", Wide, 8), RETURN_SUCCESS);
  EXPECT_EQ(std::u16string(Wide), u"A\u00e9z");
  EXPECT_EQ(AsciiStrToUnicodeStrS("12345678", Wide, 8), RETURN_BUFFER_TOO_SMALL);
  EXPECT_EQ(Wide[0], 0);
}

TEST(CharToUpper, ChangesOnlyLatinLetters) {
  EXPECT_EQ(CharToUpper(u'a'), u'A');
  EXPECT_EQ(CharToUpper(u'z'), u'Z');
  EXPECT_EQ(CharToUpper(u'A'), u'A');
  EXPECT_EQ(CharToUpper(u'\u00e9'), u'\u00e9');
  EXPECT_EQ(AsciiCharToUpper('q'), 'Q');
  EXPECT_EQ(AsciiCharToUpper('='), '=');
}

}  // namespace
