// UTF-8 <-> UTF-16 used to read the screen and write key scripts.
#include <host/TextScreen.h>

#include <gtest/gtest.h>

namespace host::test {
namespace {

struct UtfCase {
  const char *Label;
  std::string Utf8;
  std::u16string Utf16;
};

class RoundTrip : public ::testing::TestWithParam<UtfCase> {};

TEST_P(RoundTrip, BothDirections) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().Utf8), GetParam().Utf16);
  EXPECT_EQ(Utf16ToUtf8(GetParam().Utf16), GetParam().Utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, RoundTrip,
    ::testing::Values(UtfCase{"Ascii", "Save & Exit", u"Save & Exit"}, UtfCase{"TwoBytes", "é", u"\u00e9"},
                      UtfCase{"ThreeBytes", "┌─┐", u"\u250c\u2500\u2510"},
                      UtfCase{"SurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"}, UtfCase{"Empty", "", u""}),
    [](const ::testing::TestParamInfo<UtfCase> &Info) { return std::string(Info.param.Label); });

struct MalformedCase {
  const char *Label;
  std::string Utf8;
  std::u16string Expected;
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, BecomesReplacementCharacters) { EXPECT_EQ(Utf8ToUtf16(GetParam().Utf8), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Utf8, Malformed,
    ::testing::Values(MalformedCase{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      MalformedCase{"Truncated", "a\xE2\x94", u"a\uFFFD\uFFFD"},
                      MalformedCase{"Overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
                      MalformedCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      MalformedCase{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const ::testing::TestParamInfo<MalformedCase> &Info) { return std::string(Info.param.Label); });

TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace host::test
