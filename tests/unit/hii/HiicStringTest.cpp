// The string compiler: the string package bytes, escapes and continuations, and the errors it must report.
#include <gtest/gtest.h>

#include "CodeWriter.h"
#include "StringSource.h"

namespace {

using hiic::BuildStringPackage;
using hiic::CompileError;
using hiic::ParseStringSource;

TEST(HiicStrings, PackageBytesFollowTheStringPackageLayout) {
  hiic::StringTable Table = ParseStringSource(
      "#langdef en-US \"English\"\n"
      "#string STR_A #language en-US \"Hi\"\n"
      "#string STR_B #language en-US \"\"\n",
      "t.uni");
  std::vector<uint8_t> Expected = {
      // package header: length 0x50, type strings
      0x50, 0x00, 0x00, 0x04,
      // HdrSize and StringInfoOffset: 46 + "en-US\0"
      0x34, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,
      // LanguageWindow
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // LanguageName = string 1, Language
      0x01, 0x00, 'e', 'n', '-', 'U', 'S', 0x00,
      // string 1 "English"
      0x14, 'E', 0, 'n', 0, 'g', 0, 'l', 0, 'i', 0, 's', 0, 'h', 0, 0, 0,
      // string 2 "Hi", string 3 ""
      0x14, 'H', 0, 'i', 0, 0, 0, 0x14, 0, 0,
      // end block
      0x00};
  EXPECT_EQ(BuildStringPackage(Table), Expected);
  EXPECT_EQ(Table.IdOf("STR_A"), 2);
  EXPECT_EQ(Table.IdOf("STR_B"), 3);
  EXPECT_EQ(Table.IdOf("STR_C"), 0);
}

TEST(HiicStrings, EscapesContinuationsAndUtf8) {
  hiic::StringTable Table = ParseStringSource(
      "// comment\n#langdef en-US \"English\"\n"
      "#string STR_A #language en-US \"a\\r\\n\\\"b\\\\\" // trailing comment\n"
      "                              \" caf\xC3\xA9\"\n",
      "t.uni");
  ASSERT_EQ(Table.Strings.size(), 1u);
  EXPECT_EQ(Table.Strings[0].Text, u"a\r\n\"b\\ caf\u00E9");
}

TEST(HiicStrings, LengthPrefixCountsTheWholeArray) {
  std::vector<uint8_t> Prefixed = hiic::WithLengthPrefix({1, 2, 3});
  EXPECT_EQ(Prefixed, (std::vector<uint8_t>{7, 0, 0, 0, 1, 2, 3}));
}

struct StringErrorCase {
  const char *Source;
  int Line;
  const char *Message;
};

class HiicStringErrors : public ::testing::TestWithParam<StringErrorCase> {};

TEST_P(HiicStringErrors, ReportsFileLineAndCause) {
  const StringErrorCase &Case = GetParam();
  try {
    ParseStringSource(Case.Source, "bad.uni");
    FAIL() << "no error for: " << Case.Source;
  } catch (const CompileError &Error) {
    std::string Text = Error.what();
    EXPECT_NE(Text.find("bad.uni:" + std::to_string(Case.Line) + ":"), std::string::npos) << Text;
    EXPECT_NE(Text.find(Case.Message), std::string::npos) << Text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiicStringErrors,
    ::testing::Values(
        StringErrorCase{"#langdef en-US \"English\"\n#string A #language en-US \"x\"\n#string A #language en-US \"y\"\n",
                        3, "defined twice"},
        StringErrorCase{"#langdef en-US \"English\"\n\n#string A #language fr-FR \"x\"\n", 3, "not the package's"},
        StringErrorCase{"#string A #language en-US \"x\"\n", 1, "before #langdef"},
        StringErrorCase{"#langdef en-US \"English\"\n#string A #language en-US \"x\n", 2, "unterminated"},
        StringErrorCase{"#langdef en-US \"English\"\n#string A #language en-US \"\xF0\x9F\x98\x80\"\n", 2,
                        "UCS-2"},
        StringErrorCase{"#langdef en-US \"English\"\n#strin A\n", 2, "unknown directive"},
        StringErrorCase{"#langdef en-US \"English\"\n#string 9A #language en-US \"x\"\n", 2, "not a string name"},
        StringErrorCase{"#langdef en-US \"English\"\n#string A #language en-US \"\\q\"\n", 2, "unknown escape"},
        StringErrorCase{"", 1, "no #langdef"}));

}  // namespace
